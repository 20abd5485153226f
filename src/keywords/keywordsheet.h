#pragma once

#include "office/cellvalue.h"

#include <QString>

#include <map>
#include <vector>

namespace quarrow {

// The first worksheet of a keyword grid (sp1 / sp2), as plain data: a sparse store of
// cells, rows and columns from 1. The grid's model wraps one; the job run works on a copy.
class KeywordSheet {
public:
    CellValue cell(int row, int column) const;
    void setCell(int row, int column, const CellValue& value);
    void clearCell(int row, int column) { setCell(row, column, CellValue{}); }
    // UsedRange.Rows.Count: from the first to the last row holding a non-empty cell
    // (" " counts as non-empty); 0 when the sheet is empty.
    int usedRowCount() const;
    int firstUsedRow() const;  // 0 when empty
    int lastUsedRow() const;   // 0 when empty
    int lastUsedColumn() const; // 0 when empty
    bool operator==(const KeywordSheet&) const = default;

private:
    std::map<std::pair<int, int>, CellValue> m_cells; // (row, column) -> non-empty value
};

enum class DocumentKind { Excel, Word, PowerPoint };
enum class RunMode { Find, Replace, None };

// One keyword row as an application procedure uses it. Excel keeps cell values
// (a number stays a number); Word and PowerPoint get text.
struct KeywordRow {
    int sheetRow = 0;
    CellValue keyword;
    CellValue replacement; // Replace mode only
};

// The reading rule: rows 2..lastUsedRow (whatever row 1 holds), skip rules and the replacement adjustment
// per document kind and mode. RunMode::None yields nothing.
std::vector<KeywordRow> readKeywordRows(const KeywordSheet& sheet, DocumentKind kind, RunMode mode);

// True when some document kind would read at least one keyword row in this mode.
bool hasKeywordRows(const KeywordSheet& sheet, RunMode mode);

} // namespace quarrow
