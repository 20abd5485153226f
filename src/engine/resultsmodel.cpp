/*
 * Holds the result rows as a flat, read-only table for Qt views and turns chosen rows into
 * tab-separated text. Rows are added only at the end and removed only all together, so a row's
 * number stays its position plus one. Each change to the rows sits between the matching begin and
 * end calls, which keep attached views in step. The text export reads cells through data(), so it
 * holds what the table displays.
 */
#include "engine/resultsmodel.h"

#include "paths/filepath.h"

#include <algorithm>

#include <array>

namespace quarrow::engine {

namespace {
struct ColumnSpec {
    const char16_t* header;
    int widthTwips;
};

// Indexed by column number, so the order here must match the column cases in data(). Widths are in
// twips, 1440 to the inch: 600 is 40 pixels at 96 dpi.
constexpr std::array<ColumnSpec, ResultsModel::ColumnCount> kColumns{{
    {u"序号", 600},
    {u"文件名 [查找到的才显示]  [双击可以打开文件]", 6000},
    {u"关键字", 2500},
    {u"状态", 1000},
    {u"备注", 1000},
}};
} // namespace

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

QString ResultsModel::headerText(int column)
{
    if (column < 0 || column >= ColumnCount)
        return {};
    return QString::fromUtf16(kColumns[column].header);
}

int ResultsModel::columnWidthTwips(int column)
{
    if (column < 0 || column >= ColumnCount)
        return 0;
    return kColumns[column].widthTwips;
}

void ResultsModel::setUp()
{
    // Columns are fixed, so removing and adding them again is a reset: views drop their
    // selection and header state with it.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void ResultsModel::clearRows()
{
    // With no rows the last index below would be -1, which is not a valid range to remove.
    if (m_rows.isEmpty())
        return;
    beginRemoveRows({}, 0, int(m_rows.size()) - 1);
    m_rows.clear();
    endRemoveRows();
}

void ResultsModel::appendRow(const ResultRow& row)
{
    appendRows({row});
}

void ResultsModel::appendRows(const QList<ResultRow>& rows)
{
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    // Both ends are inclusive: three rows added to five announce 5 to 7.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    // The size is read before the row goes in, so those three get the numbers 6, 7 and 8.
    for (const ResultRow& row : rows)
        m_rows.append({int(m_rows.size()) + 1, row});
    endInsertRows();
}

int ResultsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells in a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const NumberedRow& entry = m_rows.at(index.row());
    switch (index.column()) {
    case NumberColumn: return QString::number(entry.number);
    // Readable and always one line, whatever bytes the name holds; the row keeps
    // the real path for opening.
    case PathColumn: return paths::displayPath(entry.row.path);
    case KeywordColumn: return entry.row.keyword;
    case StatusColumn: return entry.row.status;
    case RemarkColumn: return entry.row.remark;
    default: return {};
    }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and out-of-range sections get the base class's default.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return headerText(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable; // never editable
}

QString ResultsModel::rowsAsTabText(QList<int> rows) const
{
    // Sorts the by-value copy, so the text follows table order whatever order the rows came in; a
    // row listed twice is written twice.
    std::sort(rows.begin(), rows.end());
    QString text;
    for (const int row : std::as_const(rows)) {
        if (row < 0 || row >= m_rows.size())
            continue;
        QStringList fields;
        for (int column = 0; column < ColumnCount; ++column) {
            // A tab or line break inside a field would split it; it shows as its mark.
            QString field = data(index(row, column)).toString();
            // Codes below 0x20 move to the Unicode control pictures: a tab, 0x09, becomes U+2409.
            for (QChar& c : field)
                if (c.unicode() < 0x20)
                    c = QChar(char16_t(0x2400 + c.unicode()));
            fields << field;
        }
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

} // namespace quarrow::engine
