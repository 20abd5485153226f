#pragma once

#include "keywords/cellwrite.h"
#include "keywords/keywordsheet.h"

namespace quarrow {

class KeywordGrid;
class KeywordSheetModel;

// Which of the two keyword grids: the find list (sp1, page "查找") or the
// find-and-replace table (sp2, page "查找并替换").
enum class SheetKind { Find, Replace };

// The run mode a sheet stands for.
inline RunMode runModeOf(SheetKind kind) { return kind == SheetKind::Find ? RunMode::Find : RunMode::Replace; }

// Keyword columns of a sheet: A for the find list, A and B for the table.
inline int keywordColumnCount(SheetKind kind) { return kind == SheetKind::Find ? 1 : 2; }

// A fresh sheet: only the header captions in row 1.
KeywordSheet initialSheet(SheetKind kind);

// Column widths of the sheet's header columns (the rest keep the grid's default).
void applyColumnWidths(KeywordGrid& grid, SheetKind kind);

// "清空": empties every cell below the header row, so that the sheet holds no keyword
// at all (a blank left behind would be one: every Word and PowerPoint document would be
// searched for it). The header captions stay.
void clearKeywordCells(KeywordSheetModel& model);

// "导入": the rows below the header become exactly those of `writes` (rows from 2);
// nothing that stood there before survives. The header row stays as it is.
void replaceKeywordRows(KeywordSheetModel& model, const CellWrites& writes);

// Rows below the header that hold at least one non-empty cell.
int keywordRowCount(const KeywordSheet& sheet);

} // namespace quarrow
