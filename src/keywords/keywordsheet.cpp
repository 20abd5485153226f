#include "keywords/keywordsheet.h"

#include <algorithm>

namespace quarrow {

namespace {
const QString kBlank = QStringLiteral(" ");

bool isBlankText(const CellValue& v)
{
    const auto* s = std::get_if<QString>(&v);
    return s && *s == kBlank;
}
} // namespace

CellValue KeywordSheet::cell(int row, int column) const
{
    const auto it = m_cells.find({row, column});
    return it == m_cells.end() ? CellValue{} : it->second;
}

void KeywordSheet::setCell(int row, int column, const CellValue& value)
{
    if (row < 1 || column < 1)
        return;
    // Writing an empty text empties the cell, as assigning "" to a cell does in Excel;
    // the sheet then never holds a cell that is "used" but shows nothing.
    const auto* text = std::get_if<QString>(&value);
    if (isEmpty(value) || (text && text->isEmpty()))
        m_cells.erase({row, column});
    else
        m_cells[{row, column}] = value;
}

int KeywordSheet::firstUsedRow() const
{
    return m_cells.empty() ? 0 : m_cells.begin()->first.first;
}

int KeywordSheet::lastUsedRow() const
{
    return m_cells.empty() ? 0 : m_cells.rbegin()->first.first;
}

int KeywordSheet::usedRowCount() const
{
    return m_cells.empty() ? 0 : lastUsedRow() - firstUsedRow() + 1;
}

int KeywordSheet::lastUsedColumn() const
{
    int last = 0;
    for (const auto& [key, value] : m_cells)
        last = std::max(last, key.second);
    return last;
}

std::vector<KeywordRow> readKeywordRows(const KeywordSheet& sheet, DocumentKind kind, RunMode mode)
{
    std::vector<KeywordRow> rows;
    if (mode == RunMode::None)
        return rows;

    // Up to the last used row, whatever row 1 holds: counting the used range's rows
    // instead would drop the last keyword rows whenever the header is emptied.
    const int n = sheet.lastUsedRow();
    for (int r = 2; r <= n; ++r) {
        const CellValue a = sheet.cell(r, 1);
        if (kind == DocumentKind::Excel) {
            if (isEmpty(a))
                continue;
            if (mode == RunMode::Find) {
                rows.push_back({r, a, {}});
                continue;
            }
            if (isBlankText(a))
                continue;
            CellValue b = sheet.cell(r, 2);
            if (isBlankText(b))
                b = QString();
            rows.push_back({r, a, b});
        } else {
            const QString keyword = cellText(a);
            if (keyword.isEmpty())
                continue;
            if (mode == RunMode::Find)
                rows.push_back({r, keyword, {}});
            else
                rows.push_back({r, keyword, cellText(sheet.cell(r, 2))});
        }
    }
    return rows;
}

bool hasKeywordRows(const KeywordSheet& sheet, RunMode mode)
{
    for (DocumentKind kind : {DocumentKind::Excel, DocumentKind::Word, DocumentKind::PowerPoint})
        if (!readKeywordRows(sheet, kind, mode).empty())
            return true;
    return false;
}

} // namespace quarrow
