#include "office/uno/unobareloop.h"

#include "office/uno/unosession.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <QFileInfo>

namespace quarrow::office::uno::bare {

namespace {

const char* filterFor(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("xls")) return "MS Excel 97";
    if (ext == QLatin1String("xlsx")) return "Calc MS Excel 2007 XML";
    if (ext == QLatin1String("doc")) return "MS Word 97";
    if (ext == QLatin1String("docx")) return "MS Word 2007 XML";
    if (ext == QLatin1String("ppt")) return "MS PowerPoint 97";
    return "Impress MS PowerPoint 2007 XML";
}

Reference<css::lang::XComponent> load(UnoOffice& office, const QString& path)
{
    office.start();
    Reference<css::frame::XComponentLoader> loader(office.session()->desktop(), UNO_QUERY_THROW);
    return loader->loadComponentFromURL(
        fileUrl(path), OUString("_blank"), 0,
        props({prop("Hidden", Any(true)), prop("MacroExecutionMode", Any(sal_Int16(0))),
               prop("UpdateDocMode", Any(sal_Int16(0))),
               prop("FilterName", Any(OUString::createFromAscii(filterFor(path))))}));
}

void close(const Reference<css::lang::XComponent>& doc)
{
    Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
}

template <class D>
void describe(const Reference<D>& d, const QString& keyword, bool calc)
{
    d->setSearchString(toOUString(keyword));
    Reference<css::beans::XPropertySet> p(d, UNO_QUERY_THROW);
    setProp(p, "SearchCaseSensitive", false);
    if (calc)
        setProp(p, "SearchWildcard", true);
}

bool isCalc(const QString& path) { return path.contains(QLatin1String(".xls")); }
bool isWriter(const QString& path) { return path.contains(QLatin1String(".doc")); }

bool findIn(const Reference<css::lang::XComponent>& doc, const QString& path, const QString& keyword)
{
    bool found = false;
    if (isCalc(path)) {
        Reference<css::container::XIndexAccess> sheets(
            Reference<css::sheet::XSpreadsheetDocument>(doc, UNO_QUERY_THROW)->getSheets(), UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < sheets->getCount() && !found; ++i) {
            Reference<css::sheet::XSpreadsheet> sheet(sheets->getByIndex(i), UNO_QUERY_THROW);
            Reference<css::sheet::XSheetCellCursor> cursor = sheet->createCursor();
            Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
            used->gotoStartOfUsedArea(false);
            used->gotoEndOfUsedArea(true);
            Reference<css::util::XSearchable> s(cursor, UNO_QUERY_THROW);
            auto d = s->createSearchDescriptor();
            describe(d, keyword, true);
            found = s->findFirst(d).is();
        }
    } else if (isWriter(path)) {
        Reference<css::util::XSearchable> s(doc, UNO_QUERY_THROW);
        auto d = s->createSearchDescriptor();
        describe(d, keyword, false);
        found = s->findFirst(d).is();
    } else {
        auto pages = Reference<css::drawing::XDrawPagesSupplier>(doc, UNO_QUERY_THROW)->getDrawPages();
        for (sal_Int32 i = 0; i < pages->getCount() && !found; ++i) {
            Reference<css::container::XIndexAccess> shapes(pages->getByIndex(i), UNO_QUERY_THROW);
            for (sal_Int32 k = 0; k < shapes->getCount() && !found; ++k) {
                Reference<css::text::XText> t(shapes->getByIndex(k), UNO_QUERY);
                found = t.is() && toQString(t->getString()).contains(keyword);
            }
        }
    }
    return found;
}

void replaceIn(const Reference<css::lang::XComponent>& doc, const QString& path, const QString& keyword,
               const QString& replacement)
{
    if (isCalc(path)) {
        Reference<css::container::XIndexAccess> sheets(
            Reference<css::sheet::XSpreadsheetDocument>(doc, UNO_QUERY_THROW)->getSheets(), UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
            Reference<css::util::XReplaceable> r(sheets->getByIndex(i), UNO_QUERY_THROW);
            auto d = r->createReplaceDescriptor();
            describe(d, keyword, true);
            d->setReplaceString(toOUString(replacement));
            r->replaceAll(Reference<css::util::XSearchDescriptor>(d.get()));
        }
    } else if (isWriter(path)) {
        Reference<css::util::XReplaceable> r(doc, UNO_QUERY_THROW);
        auto d = r->createReplaceDescriptor();
        describe(d, keyword, false);
        d->setReplaceString(toOUString(replacement));
        r->replaceAll(Reference<css::util::XSearchDescriptor>(d.get()));
    } else {
        auto pages = Reference<css::drawing::XDrawPagesSupplier>(doc, UNO_QUERY_THROW)->getDrawPages();
        for (sal_Int32 i = 0; i < pages->getCount(); ++i) {
            Reference<css::container::XIndexAccess> shapes(pages->getByIndex(i), UNO_QUERY_THROW);
            for (sal_Int32 k = 0; k < shapes->getCount(); ++k) {
                Reference<css::text::XText> t(shapes->getByIndex(k), UNO_QUERY);
                if (!t.is())
                    continue;
                const QString text = toQString(t->getString());
                if (text.contains(keyword))
                    t->setString(toOUString(QString(text).replace(keyword, replacement)));
            }
        }
    }
}

} // namespace

bool openFindClose(UnoOffice& office, const QString& path, const QString& keyword)
{
    auto doc = load(office, path);
    const bool found = findIn(doc, path, keyword);
    close(doc);
    return found;
}

void openReplaceSaveClose(UnoOffice& office, const QString& path, const QString& keyword,
                          const QString& replacement)
{
    auto doc = load(office, path);
    replaceIn(doc, path, keyword, replacement);
    Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)->store();
    close(doc);
}

int openFindAllClose(UnoOffice& office, const QString& path, const QStringList& keywords)
{
    auto doc = load(office, path);
    int found = 0;
    for (const QString& keyword : keywords)
        found += findIn(doc, path, keyword) ? 1 : 0;
    close(doc);
    return found;
}

void openReplaceAllSaveClose(UnoOffice& office, const QString& path,
                             const QList<std::pair<QString, QString>>& pairs)
{
    auto doc = load(office, path);
    for (const auto& [keyword, replacement] : pairs)
        replaceIn(doc, path, keyword, replacement);
    Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)->store();
    close(doc);
}

} // namespace quarrow::office::uno::bare
