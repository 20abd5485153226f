#pragma once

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

// "清空": empties the keyword columns of sheet rows 2–21. Nothing is written into the
// cleared cells, so a cleared sheet holds no keyword at all (a blank would be one: every
// Word and PowerPoint document would be searched for it). The header captions stay, so
// the used range keeps starting at row 1; rows from 22 on keep their content.
void clearKeywordCells(KeywordSheetModel& model, SheetKind kind);

inline constexpr int kFirstClearedRow = 2;
inline constexpr int kClearedRowCount = 20;

} // namespace quarrow
