#include "office/uno/unowriter.h"

#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XReplaceable.hpp>

#include <QFileInfo>

#include <algorithm>

namespace quarrow::office::uno {

namespace {

// The tables of the main text, nested ones included: hits inside them belong to the
// main text, hits in tables of headers, footers or frames do not.
void collectTables(const Reference<css::text::XText>& text,
                   std::vector<Reference<css::text::XTextTable>>& tables)
{
    Reference<css::container::XEnumerationAccess> access(text, UNO_QUERY);
    if (!access.is())
        return;
    Reference<css::container::XEnumeration> e = access->createEnumeration();
    while (e->hasMoreElements()) {
        Reference<css::text::XTextTable> table(e->nextElement(), UNO_QUERY);
        if (!table.is())
            continue;
        tables.push_back(table);
        for (const auto& name : table->getCellNames()) {
            Reference<css::text::XText> cellText(table->getCellByName(name), UNO_QUERY);
            if (cellText.is())
                collectTables(cellText, tables);
        }
    }
}

} // namespace

UnoWordDocument::UnoWordDocument(std::shared_ptr<UnoSession> session,
                                 Reference<css::lang::XComponent> doc, QString path)
    : UnoDocumentBase(std::move(session), std::move(doc), std::move(path))
{
}

bool UnoWordDocument::execute(const WordFind& find, WordReplace replace)
{
    UnoSession::checkText(find.text);
    UnoSession::checkText(find.replacementText);
    if (find.matchWildcards || find.matchSoundsLike || find.matchAllWordForms)
        throw OfficeError(QStringLiteral("Find.Execute: pattern, sounds-like and word-form "
                                         "matching are not supported"));
    if (find.text.isEmpty())
        return false;
    return call(QStringLiteral("Find.Execute"), [&] {
        if (!m_replaceable.is()) {
            m_replaceable.set(m_doc, UNO_QUERY_THROW);
            m_body = Reference<css::text::XTextDocument>(m_doc, UNO_QUERY_THROW)->getText();
        }
        const Reference<css::util::XReplaceable>& replaceable = m_replaceable;
        const Reference<css::text::XText>& body = m_body;
        const Reference<css::util::XSearchDescriptor>& search =
            m_session->search(DocKind::Text)
                .prepare(replaceable,
                         {{"SearchCaseSensitive", Any(find.matchCase)},
                          {"SearchWords", Any(find.matchWholeWord)},
                          {"SearchRegularExpression", Any(false)},
                          {"SearchSimilarity", Any(false)},
                          {"SearchStyles", Any(false)}},
                         toOUString(find.text));
        std::vector<Reference<css::text::XTextTable>> tables;
        bool tablesCollected = false;
        auto inMainText = [&](const Reference<css::text::XTextRange>& hit) {
            if (hit->getText() == body)
                return true;
            Reference<css::beans::XPropertySet> hp(hit, UNO_QUERY);
            Reference<css::text::XTextTable> table;
            if (hp.is() && hp->getPropertySetInfo()->hasPropertyByName(OUString("TextTable")))
                hp->getPropertyValue(OUString("TextTable")) >>= table;
            if (!table.is())
                return false;
            if (!tablesCollected) {
                collectTables(body, tables);
                tablesCollected = true;
            }
            return std::find(tables.begin(), tables.end(), table) != tables.end();
        };
        // Find mode replaces each keyword by itself: nothing is touched then, and the
        // first hit in the main text decides.
        if (replace == WordReplace::None || find.replacementText == find.text) {
            Reference<css::text::XTextRange> hit(replaceable->findFirst(search), UNO_QUERY);
            while (hit.is()) {
                if (inMainText(hit))
                    return true;
                hit.set(replaceable->findNext(hit->getEnd(), search), UNO_QUERY);
            }
            return false;
        }
        Reference<css::container::XIndexAccess> found = replaceable->findAll(search);
        const sal_Int32 count = found.is() ? found->getCount() : 0;
        std::vector<Reference<css::text::XTextRange>> hits;
        for (sal_Int32 i = 0; i < count; ++i) {
            Reference<css::text::XTextRange> hit(found->getByIndex(i), UNO_QUERY);
            if (hit.is() && inMainText(hit))
                hits.push_back(hit);
        }
        if (hits.empty())
            return false;
        const OUString with = toOUString(find.replacementText);
        if (replace == WordReplace::One)
            hits.resize(1);
        for (const auto& hit : hits)
            hit->setString(with);
        return true;
    });
}

void UnoWordDocument::save()
{
    call(QStringLiteral("Document.Save"), [&] { storeInPlace(); });
}

void UnoWordDocument::close()
{
    if (m_closed || m_parked)
        return;
    if (!isOpen()) {
        closeQuietly();
        return;
    }
    bool modified = true;
    try {
        modified = m_session->call(QStringLiteral("Document.Close"), [&] {
            Reference<css::util::XModifiable> m(m_doc, UNO_QUERY);
            return !m.is() || m->isModified();
        });
    } catch (const OfficeError&) {
    }
    const QFileInfo fi(m_path);
    if (modified || !fi.exists()) {
        closeQuietly();
        return;
    }
    m_parked = true;
    m_size = fi.size();
    m_modified = fi.lastModified();
}

bool UnoWordDocument::canReopen() const
{
    if (!m_parked || !isOpen())
        return false;
    const QFileInfo fi(m_path);
    return fi.exists() && fi.size() == m_size && fi.lastModified() == m_modified;
}

void UnoWordDocument::reopen()
{
    m_parked = false;
}

void UnoWordDocument::dropParked()
{
    if (!m_parked)
        return;
    m_parked = false;
    closeQuietly();
}

void UnoWordDocument::saveAs(const QString& path, WordFormat format)
{
    if (format != WordFormat::Pdf)
        throw OfficeError(QStringLiteral("SaveAs: unsupported format"));
    call(QStringLiteral("Document.SaveAs"), [&] { storeAsPdf(path, "writer_pdf_Export"); });
}

void UnoWordDocument::printOut()
{
    call(QStringLiteral("Document.PrintOut"), [&] { printWith({}); });
}

UnoWordApplication::UnoWordApplication(std::shared_ptr<UnoSession> session)
    : m_session(std::move(session))
{
}

UnoWordApplication::~UnoWordApplication()
{
    quit();
}

void UnoWordApplication::setVisible(bool)
{
    // Word documents are never shown: every caller keeps Word invisible.
}

WordDocument& UnoWordApplication::open(const QString& path, OpenIntent intent)
{
    m_session->leaveHandedOverOffice();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (auto& d : m_docs) {
        if (d->path() != absolute)
            continue;
        // A document opened for reading is no document to save: open it anew.
        if (intent == OpenIntent::Edit && d->openedReadOnly()) {
            d->dropParked();
            d->closeQuietly();
            continue;
        }
        if (d->isOpen() && !d->parked())
            return *d;
        if (d->canReopen()) {
            d->reopen();
            return *d;
        }
        d->dropParked();
    }
    auto doc = m_session->call(QStringLiteral("Documents.Open"), [&] {
        return m_session->load(absolute, DocKind::Text, intent);
    });
    m_docs.push_back(std::make_unique<UnoWordDocument>(m_session, doc, absolute));
    m_docs.back()->setOpenIntent(intent);
    return *m_docs.back();
}

void UnoWordApplication::dropReusableDocuments()
{
    for (auto& d : m_docs)
        d->dropParked();
}

void UnoWordApplication::quit()
{
    for (auto& d : m_docs) {
        d->dropParked();
        d->closeQuietly();
    }
}

} // namespace quarrow::office::uno
