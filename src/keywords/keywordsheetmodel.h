#pragma once

#include "keywords/cellwrite.h"
#include "keywords/keywordsheet.h"

#include <QAbstractTableModel>

namespace quarrow {

// A keyword sheet as a spreadsheet-like table: columns "A", "B", …, rows 1, 2, …,
// always a generous block of empty cells to type into, growing when content or the
// cursor goes beyond it. Lives on the GUI thread; hand sheet() (a copy) to workers.
class KeywordSheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kMinimumRows = 1000;
    static constexpr int kMinimumColumns = 26;
    // Row 1 is the header: shown, never edited through the grid, never read as a keyword.
    static constexpr int kFirstKeywordRow = 2;

    explicit KeywordSheetModel(QObject* parent = nullptr);
    explicit KeywordSheetModel(const KeywordSheet& sheet, QObject* parent = nullptr);

    const KeywordSheet& sheet() const { return m_sheet; }
    void setSheet(const KeywordSheet& sheet);

    // Rows and columns from 1, as on the sheet.
    CellValue cell(int row, int column) const { return m_sheet.cell(row, column); }
    void setCell(int row, int column, const CellValue& value);
    void applyWrites(const CellWrites& writes);
    int usedRowCount() const { return m_sheet.usedRowCount(); }

    // Makes at least this many rows / columns visible.
    void ensureRows(int rows);
    void ensureColumns(int columns);

    // Typed text to cell value: a number becomes that number only when its own text
    // form is exactly what was typed ("12.5", "-3"; not "00123", "1.50", "1e3",
    // "+86", " 7"), an empty text empties the cell, a leading apostrophe makes the
    // rest a text ("'12" is the text 12), anything else stays text as typed.
    static CellValue parseInput(const QString& text);
    // What the cell editor starts with: the shown text, with an apostrophe in front
    // of a text that parseInput would otherwise read as something else.
    static QString editText(const CellValue& value);
    // Column letters of a column from 1: 1 -> "A", 26 -> "Z", 27 -> "AA".
    static QString columnName(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void growToContent();

    KeywordSheet m_sheet;
    int m_rows = kMinimumRows;
    int m_columns = kMinimumColumns;
};

} // namespace quarrow
