// The document builder's reading of every cell of a workbook, for tests that compare a
// whole workbook before and after a change.

#include "office/uno/documentbuilder.h"

#include "office/uno/unosession.h"

#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QScopeGuard>

namespace quarrow::office::uno {

namespace {

// Goes two levels down, since the office lists a cell's text as paragraphs and each paragraph as
// portions. The links come out in reading order, and a cell without link fields gives an empty
// list.
QStringList linksOf(const Reference<css::table::XCell>& cell)
{
    QStringList links;
    const auto paragraphs = Reference<css::container::XEnumerationAccess>(cell, UNO_QUERY_THROW)->createEnumeration();
    while (paragraphs->hasMoreElements()) {
        const auto portions =
            Reference<css::container::XEnumerationAccess>(paragraphs->nextElement(), UNO_QUERY_THROW)->createEnumeration();
        while (portions->hasMoreElements()) {
            Reference<css::beans::XPropertySet> p(portions->nextElement(), UNO_QUERY_THROW);
            if (getProp<OUString>(p, "TextPortionType") != "TextField")
                continue;
            // Queried without throwing, so that a portion with no usable field gives a null
            // reference, tested next. Other kinds of field have no URL property, and reading it
            // from them would throw and end the whole reading.
            Reference<css::beans::XPropertySet> field(p->getPropertyValue(OUString("TextField")), UNO_QUERY);
            if (field.is() && field->getPropertySetInfo()->hasPropertyByName(OUString("URL")))
                links << toQString(getProp<OUString>(field, "URL"));
        }
    }
    return links;
}

} // namespace

// Gives the cells sheet by sheet, then by row, then by column, so that two readings of an
// unchanged workbook can be compared entry by entry.
std::vector<WorkbookCell> DocumentBuilder::readWorkbookCells(const QString& path)
{
    UnoSession& s = *m_office.session();
    s.leaveHandedOverOffice();
    return s.call(QStringLiteral("read workbook cells"), [&] {
        const Reference<css::lang::XComponent> doc = s.load(path, DocKind::Spreadsheet, OpenIntent::Read);
        // Set up only once the load has succeeded; from here on the document is closed on return
        // and also when a query below throws.
        const auto close = qScopeGuard([&] { s.closeDocument(doc); });
        std::vector<WorkbookCell> cells;
        const Reference<css::container::XIndexAccess> sheets(
            Reference<css::sheet::XSpreadsheetDocument>(doc, UNO_QUERY_THROW)->getSheets(), UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
            const Reference<css::sheet::XSpreadsheet> sheet(sheets->getByIndex(i), UNO_QUERY_THROW);
            const QString name = toQString(Reference<css::container::XNamed>(sheet, UNO_QUERY_THROW)->getName());
            const Reference<css::sheet::XSheetCellCursor> cursor = sheet->createCursor();
            // The cursor starts as the whole sheet; passing false shrinks it to the last used
            // cell, whose address then bounds the loops.
            Reference<css::sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
            const auto end = Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
            // Both bounds are inclusive and counting starts at A1, not at the first used cell:
            // with B2:C3 in use, EndRow and EndColumn are 2 and nine cells are visited.
            for (sal_Int32 r = 0; r <= end.EndRow; ++r) {
                for (sal_Int32 c = 0; c <= end.EndColumn; ++c) {
                    const Reference<css::table::XCell> cell = sheet->getCellByPosition(c, r);
                    const auto type = cell->getType();
                    if (type == css::table::CellContentType_EMPTY)
                        continue;
                    WorkbookCell out;
                    out.sheet = name;
                    // The office counts from 0, the result from 1: cell C5 is read at column 2,
                    // row 4 and recorded as row 5, column 3.
                    out.row = int(r + 1);
                    out.column = int(c + 1);
                    out.kind = type == css::table::CellContentType_TEXT    ? QStringLiteral("text")
                               : type == css::table::CellContentType_VALUE ? QStringLiteral("value")
                                                                           : QStringLiteral("formula");
                    out.text = toQString(Reference<css::text::XText>(cell, UNO_QUERY_THROW)->getString());
                    // A formula cell gives its numeric result here, while its expression goes to
                    // formula below.
                    out.value = type == css::table::CellContentType_TEXT ? 0 : cell->getValue();
                    out.formula = toQString(cell->getFormula());
                    if (type == css::table::CellContentType_TEXT)
                        out.links = linksOf(cell);
                    cells.push_back(out);
                }
            }
        }
        return cells;
    });
}

} // namespace quarrow::office::uno
