#include "keywords/sheetkind.h"

#include "keywords/keywordgrid.h"
#include "keywords/keywordsheetmodel.h"

namespace quarrow {

namespace {
// Widths in points, as the workbook defines them; the grid works in pixels at 96 dpi.
int pointsToPixels(double points) { return qRound(points * 4.0 / 3.0); }
} // namespace

KeywordSheet initialSheet(SheetKind kind)
{
    KeywordSheet sheet;
    if (kind == SheetKind::Find) {
        sheet.setCell(1, 1, QStringLiteral("查找字符串"));
    } else {
        sheet.setCell(1, 1, QStringLiteral("老字符串"));
        sheet.setCell(1, 2, QStringLiteral("新字符串"));
    }
    return sheet;
}

void applyColumnWidths(KeywordGrid& grid, SheetKind kind)
{
    if (kind == SheetKind::Find) {
        grid.setColumnWidth(0, pointsToPixels(259.5));
    } else {
        grid.setColumnWidth(0, pointsToPixels(130.5));
        grid.setColumnWidth(1, pointsToPixels(174.0));
    }
    grid.setColumnsToFit(keywordColumnCount(kind));
}

void clearKeywordCells(KeywordSheetModel& model)
{
    // Every cell below the header, wherever it lies: a cleared grid holds no keyword,
    // and nothing that is no longer seen stays behind to be read.
    const KeywordSheet& sheet = model.sheet();
    CellWrites writes;
    for (int r = KeywordSheetModel::kFirstKeywordRow; r <= sheet.lastUsedRow(); ++r)
        for (int c = 1; c <= sheet.lastUsedColumn(); ++c)
            if (!isEmpty(sheet.cell(r, c)))
                writes.push_back({r, c, CellValue{}});
    model.applyWrites(writes);
}

void replaceKeywordRows(KeywordSheetModel& model, const CellWrites& writes)
{
    KeywordSheet sheet = model.sheet();
    for (int r = KeywordSheetModel::kFirstKeywordRow; r <= sheet.lastUsedRow(); ++r)
        for (int c = 1; c <= sheet.lastUsedColumn(); ++c)
            sheet.clearCell(r, c);
    for (const CellWrite& w : writes)
        if (w.row >= KeywordSheetModel::kFirstKeywordRow)
            sheet.setCell(w.row, w.column, w.value);
    model.setSheet(sheet);
}

int keywordRowCount(const KeywordSheet& sheet)
{
    int rows = 0;
    for (int r = KeywordSheetModel::kFirstKeywordRow; r <= sheet.lastUsedRow(); ++r)
        for (int c = 1; c <= sheet.lastUsedColumn(); ++c)
            if (!isEmpty(sheet.cell(r, c))) {
                ++rows;
                break;
            }
    return rows;
}

} // namespace quarrow
