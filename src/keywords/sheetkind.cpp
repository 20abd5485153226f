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
}

void clearKeywordCells(KeywordSheetModel& model, SheetKind kind)
{
    std::vector<CellWrite> writes;
    for (int r = kFirstClearedRow; r < kFirstClearedRow + kClearedRowCount; ++r)
        for (int c = 1; c <= keywordColumnCount(kind); ++c)
            writes.push_back({r, c, CellValue{}});
    model.applyWrites(writes);
}

} // namespace quarrow
