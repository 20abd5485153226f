#pragma once

// Word members on Writer. Internal to src/office/uno/.

#include "office/office.h"
#include "office/uno/unodocument.h"

#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XReplaceable.hpp>

#include <QDateTime>

#include <memory>
#include <vector>

namespace quarrow::office::uno {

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

    // A closed document that was never changed is kept loaded: the find mode opens the
    // same file once per keyword, and the file has not changed in between.
    bool parked() const { return m_parked; }
    bool canReopen() const;
    void reopen();
    void dropParked();

private:
    // asked once per document: every keyword of a run searches it again
    Reference<css::util::XReplaceable> m_replaceable;
    Reference<css::text::XText> m_body;
    bool m_parked = false;
    qint64 m_size = 0;
    QDateTime m_modified;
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
