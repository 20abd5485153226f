/*
 * Finds or replaces keywords in one office document per call, with as few requests to the office
 * as it can. Each entry function builds a Doc, which loads the file and collects what its kind
 * needs, then runs the keywords against it and lets the destructor close it. Spreadsheets and text
 * documents are searched by the office through one shared descriptor; for presentations the
 * shapes' texts are fetched at load and searched here. Replacements stay in the loaded document
 * until store() writes them, so a caller that skips it leaves the file as it was.
 */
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
#include <com/sun/star/util/XReplaceDescriptor.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <QFileInfo>

#include <vector>

namespace quarrow::office::uno::bare {

namespace {

// Chooses by the extension in any letter case; whatever is not listed is taken for the newer
// presentation format. The names are plain ASCII literals, as load() needs for createFromAscii.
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
    // Must come first: the session's desktop is asked for on the next line.
    office.start();
    Reference<css::frame::XComponentLoader> loader(office.session()->desktop(), UNO_QUERY_THROW);
    return loader->loadComponentFromURL(
        fileUrl(path), OUString("_blank"), 0,
        props({prop("Hidden", Any(true)), prop("MacroExecutionMode", Any(sal_Int16(0))),
               prop("UpdateDocMode", Any(sal_Int16(0))),
               prop("FilterName", Any(OUString::createFromAscii(filterFor(path))))}));
}

// ".xls" is also the start of ".xlsx", so one test covers both formats; isWriter does the same
// with ".doc". A path that matches neither is handled as a presentation throughout Doc.
bool isCalc(const QString& path) { return path.contains(QLatin1String(".xls")); }
bool isWriter(const QString& path) { return path.contains(QLatin1String(".doc")); }

// One loaded document and what searching it needs, each asked of the office once: the
// sheets' used areas, one descriptor, the shapes' texts.
class Doc {
public:
    // A text document needs nothing collected here, since it is searched as a whole through m_doc.
    Doc(UnoOffice& office, const QString& path) : m_path(path), m_doc(load(office, path))
    {
        if (isCalc(path)) {
            Reference<css::container::XIndexAccess> sheets(
                Reference<css::sheet::XSpreadsheetDocument>(m_doc, UNO_QUERY_THROW)->getSheets(), UNO_QUERY_THROW);
            for (sal_Int32 i = 0; i < sheets->getCount(); ++i)
                m_sheets.push_back(Reference<css::sheet::XSpreadsheet>(sheets->getByIndex(i), UNO_QUERY_THROW));
        } else if (!isWriter(path)) {
            auto pages = Reference<css::drawing::XDrawPagesSupplier>(m_doc, UNO_QUERY_THROW)->getDrawPages();
            for (sal_Int32 i = 0; i < pages->getCount(); ++i) {
                Reference<css::container::XIndexAccess> shapes(pages->getByIndex(i), UNO_QUERY_THROW);
                for (sal_Int32 k = 0; k < shapes->getCount(); ++k) {
                    // Queried without throwing: a shape that offers no text interface gives a null
                    // reference and is left out.
                    Reference<css::text::XText> t(shapes->getByIndex(k), UNO_QUERY);
                    if (t.is())
                        m_shapes.push_back({t, toQString(t->getString())});
                }
            }
        }
    }
    // Passing true hands the duty to close to whoever objects to closing now. Exceptions are
    // swallowed because one leaving a destructor during unwinding would end the program.
    ~Doc()
    {
        try {
            Reference<css::util::XCloseable>(m_doc, UNO_QUERY_THROW)->close(true);
        } catch (...) {
        }
    }

    // Stops at the first hit. For a spreadsheet the first call builds the used areas, and later
    // calls reuse them until replace() drops them.
    bool find(const QString& keyword)
    {
        if (isCalc(m_path)) {
            if (m_usedAreas.empty())
                for (const auto& sheet : m_sheets) {
                    Reference<css::sheet::XSheetCellCursor> cursor = sheet->createCursor();
                    Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
                    // First to the start, then to the end with true, which extends the cursor
                    // instead of moving it, so that it spans the whole used area.
                    used->gotoStartOfUsedArea(false);
                    used->gotoEndOfUsedArea(true);
                    m_usedAreas.push_back(Reference<css::util::XSearchable>(cursor, UNO_QUERY_THROW));
                }
            if (m_usedAreas.empty())
                return false;
            const auto d = descriptor(m_usedAreas.front(), keyword);
            for (const auto& area : m_usedAreas)
                if (area->findFirst(d).is())
                    return true;
            return false;
        }
        if (isWriter(m_path))
            return Reference<css::util::XSearchable>(m_doc, UNO_QUERY_THROW)
                ->findFirst(descriptor(m_doc, keyword))
                .is();
        for (const auto& shape : m_shapes)
            if (shape.text.contains(keyword))
                return true;
        return false;
    }

    // How many cells, hits or shapes changed.
    int replace(const QString& keyword, const QString& replacement)
    {
        int changed = 0;
        if (isCalc(m_path) || isWriter(m_path)) {
            // Any sheet can create the descriptor, so the first one serves for all; a workbook
            // that gave no sheets leaves this null and counts as 0 changes.
            const Reference<css::uno::XInterface> source =
                isCalc(m_path) ? Reference<css::uno::XInterface>(m_sheets.empty() ? nullptr : m_sheets.front().get())
                               : Reference<css::uno::XInterface>(m_doc.get());
            if (!source.is())
                return 0;
            const auto d = descriptor(source, keyword);
            // Set after descriptor(), which creates m_descriptor when needed. d refers to the same
            // object, so it carries this replacement too.
            m_descriptor->setReplaceString(toOUString(replacement));
            if (isCalc(m_path)) {
                for (const auto& sheet : m_sheets)
                    changed += Reference<css::util::XReplaceable>(sheet, UNO_QUERY_THROW)->replaceAll(d);
                // The new content may reach other cells than before, so the next find() measures
                // the areas again.
                m_usedAreas.clear();
            } else {
                changed = Reference<css::util::XReplaceable>(m_doc, UNO_QUERY_THROW)->replaceAll(d);
            }
            return changed;
        }
        for (auto& shape : m_shapes) {
            if (!shape.text.contains(keyword))
                continue;
            // The copy is changed along with the shape, so a later pair sees the result of an
            // earlier one: "a" to "b" followed by "b" to "c" leaves "c". A shape counts once,
            // however many hits it has.
            shape.text.replace(keyword, replacement);
            shape.text_->setString(toOUString(shape.text));
            ++changed;
        }
        return changed;
    }

    // Writes back to the place the document was loaded from.
    void store() { Reference<css::frame::XStorable>(m_doc, UNO_QUERY_THROW)->store(); }

private:
    // Created once and then reused with only the search string exchanged, so a descriptor returned
    // earlier changes with the next call. The source matters for the first call only, and must
    // support replacing even when the caller just searches.
    Reference<css::util::XSearchDescriptor> descriptor(const Reference<css::uno::XInterface>& source,
                                                       const QString& keyword)
    {
        if (!m_descriptor.is()) {
            m_descriptor = Reference<css::util::XReplaceable>(source, UNO_QUERY_THROW)->createReplaceDescriptor();
            Reference<css::beans::XPropertySet> p(m_descriptor, UNO_QUERY_THROW);
            setProp(p, "SearchCaseSensitive", false);
            // In a spreadsheet, "*" and "?" in a keyword therefore act as wildcards, while the
            // shape search takes them literally.
            if (isCalc(m_path))
                setProp(p, "SearchWildcard", true);
        }
        m_descriptor->setSearchString(toOUString(keyword));
        return Reference<css::util::XSearchDescriptor>(m_descriptor.get());
    }

    // text_ is the office's live object, text the local copy that searches read; replace() must
    // keep the two equal.
    struct ShapeText {
        Reference<css::text::XText> text_;
        QString text;
    };

    QString m_path;
    Reference<css::lang::XComponent> m_doc;
    std::vector<Reference<css::sheet::XSpreadsheet>> m_sheets;
    std::vector<Reference<css::util::XSearchable>> m_usedAreas;
    std::vector<ShapeText> m_shapes;
    Reference<css::util::XReplaceDescriptor> m_descriptor;
};

} // namespace

bool openFindClose(UnoOffice& office, const QString& path, const QString& keyword)
{
    Doc doc(office, path);
    return doc.find(keyword);
}

void openReplaceSaveClose(UnoOffice& office, const QString& path, const QString& keyword,
                          const QString& replacement)
{
    openReplaceAllSaveClose(office, path, {{keyword, replacement}});
}

// Counts keywords, not hits: of three keywords with two present the result is 2, and a keyword
// listed twice counts twice.
int openFindAllClose(UnoOffice& office, const QString& path, const QStringList& keywords)
{
    Doc doc(office, path);
    int found = 0;
    for (const QString& keyword : keywords)
        found += doc.find(keyword) ? 1 : 0;
    return found;
}

// The pairs run in list order on the same document, and their counts are added up.
int openReplaceAllSaveClose(UnoOffice& office, const QString& path,
                            const QList<std::pair<QString, QString>>& pairs)
{
    Doc doc(office, path);
    int changed = 0;
    // Replace-all is the search: it changes what it finds and nothing else.
    for (const auto& [keyword, replacement] : pairs)
        changed += doc.replace(keyword, replacement);
    // With nothing changed the file is not written at all.
    if (changed > 0)
        doc.store();
    return changed;
}

} // namespace quarrow::office::uno::bare
