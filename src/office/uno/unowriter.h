#pragma once

// Word members on Writer. Internal to src/office/uno/.

#include "office/office.h"
#include "office/uno/unodocument.h"

#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/util/XReplaceable.hpp>

#include <QDateTime>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quarrow::office::uno {

// A loose form of a text for telling whether the office's search could find a keyword
// in it; and whether a field's shown text holds the keyword by the search's rules.
QString folded(const QString& text);
bool shownTextMatches(const QString& shown, const WordFind& find);

class UnoWordDocument final : public WordDocument, public UnoDocumentBase {
public:
    UnoWordDocument(std::shared_ptr<UnoSession> session, Reference<css::lang::XComponent> doc,
                    QString path);
    QString path() override { return m_path; }
    bool execute(const WordFind& find, WordReplace replace) override;
    void save() override;
    void close() override;
    void saveAs(const QString& path, WordFormat format) override;
    void printOut() override;
    WordMainText mainText() override;

    // A closed document that was never changed is kept loaded: the find mode opens the
    // same file once per keyword, and the file has not changed in between.
    bool parked() const { return m_parked; }
    // Lets go of what holdEdits() holds (what: the member in failure reports); never throws.
    void endEdits(const QString& what);
    bool canReopen() const;
    void reopen();
    void dropParked();

private:
    const Reference<css::util::XSearchDescriptor>& keywordSearch(const WordFind& find);
    bool findInMainText(const Reference<css::util::XSearchDescriptor>& search, const WordFind& find);
    bool replaceInMainText(const Reference<css::util::XSearchDescriptor>& search, const WordFind& find,
                           WordReplace replace);
    bool replaceHitByHit(const WordFind& find, const OUString& with, bool tracked, WordReplace replace);
    std::optional<bool> replaceAllButProtected(const WordFind& find, const QString& keyword, const OUString& with,
                                               bool tracked);
    // A stretch of the main text whose hits a replace leaves as they are (a tracked
    // deletion, a field's result, a protected section), with its text folded.
    struct Stretch {
        Reference<css::text::XTextRange> range;
        QString folded;
    };
    int hitsOutsideMainText(const Reference<css::util::XSearchDescriptor>& search, bool mask);
    int hitsIn(const Reference<css::util::XSearchDescriptor>& search, const std::vector<Stretch>& stretches,
               const QString& keyword, bool overlapping, bool mask);
    bool inMainText(const Reference<css::text::XTextRange>& range);
    bool tableInMainText(const Reference<css::text::XTextTable>& table);
    void learnOtherTexts();
    bool isFloatingTableOfBody(const Reference<css::text::XText>& frame);
    void learnFields();
    void finishStatistics();

    // unowriterchecks.cpp: what a replace must not harm.
    // Fails, before the first change a keyword makes, where a hit its find reports could
    // not be changed (ReplaceRefused), or where saving would lose what the document links
    // to or its protection (OfficeError: the document is not changed at all).
    void ensureReplaceable(const Reference<css::util::XSearchDescriptor>& search, const WordFind& find,
                           const QString& keyword);
    void ensurePackageKept();
    void learnPackage();
    void learnDeletions();
    bool inDeletion(const Reference<css::text::XTextRange>& hit);
    bool recordsChanges();
    void setRecordsChanges(bool on);
    // The changes a replace records carry the user's name.
    void ensureAuthor();
    struct PackageFacts {
        bool isPackage = false;      // a Word package (.docx), which tells its protection
        bool linksLost = false;      // a save in the document's format drops a link
        bool protectionLost = false; // ... or a protection the document carries
        bool locked = false;         // protected against changes as a whole
    };
    std::optional<PackageFacts> m_package;
    std::optional<std::vector<Stretch>> m_deletions;    // tracked deletions of the main text
    std::optional<std::vector<Stretch>> m_protectedSections;

    // From the first change until the document is stored or closed: its views do not
    // lay it out again after every change, and no undo steps are kept.
    void holdEdits();
    Reference<css::frame::XModel> m_heldModel;
    Reference<css::document::XUndoManager> m_heldUndo;

    // asked once per document: every keyword of a run searches it again
    Reference<css::util::XReplaceable> m_replaceable;
    Reference<css::text::XText> m_body;
    // The outermost tables of what lies outside the main text (headers, footers, frames,
    // notes), learnt when first needed.
    bool m_otherTextsLearnt = false;
    std::set<OUString> m_otherTables;
    std::map<OUString, bool> m_tableInMain; // by table name, unique in a document
    // The fields of the main text: what each shows, and where a field's result is
    // ordinary text of the document (Word fields read from .doc files).
    struct Field {
        QString shown;
        Reference<css::text::XTextRange> anchor;
        bool resultIsText = false;
    };
    std::optional<std::vector<Field>> m_fields;
    bool m_parked = false;
    qint64 m_size = 0;
    qint64 m_modifiedMs = 0;
};

class UnoWordApplication final : public WordApplication {
public:
    explicit UnoWordApplication(std::shared_ptr<UnoSession> session);
    ~UnoWordApplication() override;
    void setVisible(bool visible) override;
    WordDocument& open(const QString& path, OpenIntent intent = OpenIntent::Edit) override;
    void quit() override;
    void dropReusableDocuments() override;

private:
    std::shared_ptr<UnoSession> m_session;
    std::vector<std::unique_ptr<UnoWordDocument>> m_docs;
};

} // namespace quarrow::office::uno
