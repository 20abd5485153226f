#pragma once

#include "engine/resultrow.h"

#include <QAbstractTableModel>
#include <QList>

namespace quarrow::engine {

// The results list: one read-only row per hit (or failure) of the last run, numbered
// 1, 2, ... in the order the rows arrived. It is also a ResultSink, so the engine can
// write into it directly when it runs on the model's own thread.
class ResultsModel : public QAbstractTableModel, public ResultSink {
    Q_OBJECT
public:
    enum Column { NumberColumn, PathColumn, KeywordColumn, StatusColumn, RemarkColumn, ColumnCount };

    explicit ResultsModel(QObject* parent = nullptr);

    static QString headerText(int column);
    // Column widths as laid out on the window: twips, and pixels (15 twips each) for a view.
    static int columnWidthTwips(int column);
    static int columnWidthPixels(int column) { return columnWidthTwips(column) / 15; }

    // Set up the list anew: rows and columns removed, the five columns added again.
    void setUp();
    // Remove the rows; the columns stay.
    void clearRows();
    // Row number n = current row count + 1.
    void appendRow(const quarrow::ResultRow& row);
    void appendRows(const QList<quarrow::ResultRow>& rows);
    void append(const ResultRow& row) override { appendRow(row); }

    const ResultRow& resultRow(int row) const { return m_rows.at(row).row; }
    int rowNumber(int row) const { return m_rows.at(row).number; }

    // The given rows as shown, in list order, one line each with the columns
    // separated by tabs (the form spreadsheets paste into cells).
    QString rowsAsTabText(QList<int> rows) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct NumberedRow {
        int number = 0;
        ResultRow row;
    };
    QList<NumberedRow> m_rows;
};

} // namespace quarrow::engine
