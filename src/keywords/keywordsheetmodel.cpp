#include "keywords/keywordsheetmodel.h"

#include <QBrush>
#include <QColor>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarrow {

namespace {
const QString kNumberToolTip = QStringLiteral("数字");
const QString kHeaderToolTip = QStringLiteral("标题行（不作为关键字）");
} // namespace

KeywordSheetModel::KeywordSheetModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

KeywordSheetModel::KeywordSheetModel(const KeywordSheet& sheet, QObject* parent)
    : QAbstractTableModel(parent), m_sheet(sheet)
{
    growToContent();
}

void KeywordSheetModel::setSheet(const KeywordSheet& sheet)
{
    // No model reset: a reset would drop the view's column widths. The visible block
    // only ever grows, as in a spreadsheet.
    m_sheet = sheet;
    ensureRows(std::max(m_rows, sheet.lastUsedRow() + 100));
    ensureColumns(sheet.lastUsedColumn());
    Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1), {Qt::DisplayRole, Qt::EditRole});
}

void KeywordSheetModel::setCell(int row, int column, const CellValue& value)
{
    if (row < 1 || column < 1)
        return;
    ensureRows(row);
    ensureColumns(column);
    m_sheet.setCell(row, column, value);
    const QModelIndex i = index(row - 1, column - 1);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

void KeywordSheetModel::applyWrites(const CellWrites& writes)
{
    int top = std::numeric_limits<int>::max(), bottom = 0;
    int left = std::numeric_limits<int>::max(), right = 0;
    for (const CellWrite& w : writes) {
        if (w.row < 1 || w.column < 1)
            continue;
        top = std::min(top, w.row);
        bottom = std::max(bottom, w.row);
        left = std::min(left, w.column);
        right = std::max(right, w.column);
    }
    if (bottom == 0)
        return;
    ensureRows(bottom);
    ensureColumns(right);
    for (const CellWrite& w : writes)
        m_sheet.setCell(w.row, w.column, w.value);
    Q_EMIT dataChanged(index(top - 1, left - 1), index(bottom - 1, right - 1), {Qt::DisplayRole, Qt::EditRole});
}

void KeywordSheetModel::ensureRows(int rows)
{
    if (rows <= m_rows)
        return;
    beginInsertRows({}, m_rows, rows - 1);
    m_rows = rows;
    endInsertRows();
}

void KeywordSheetModel::ensureColumns(int columns)
{
    if (columns <= m_columns)
        return;
    beginInsertColumns({}, m_columns, columns - 1);
    m_columns = columns;
    endInsertColumns();
}

void KeywordSheetModel::growToContent()
{
    // Keep room to type below the last used row.
    m_rows = std::max(m_rows, m_sheet.lastUsedRow() + 100);
    m_columns = std::max(m_columns, m_sheet.lastUsedColumn());
}

CellValue KeywordSheetModel::parseInput(const QString& text)
{
    if (text.isEmpty())
        return {};
    // A leading apostrophe makes the rest a text, as in spreadsheets: "'00123" is
    // the text 00123. The apostrophe is not part of the text.
    if (text.front() == u'\'')
        return text.mid(1);
    // Only a text the number gives back exactly becomes that number: "00123", "1.50",
    // "1e3", "+86" or "1,000" as numbers would make a run look for, and replace,
    // something else than what the user sees (00123 as a number is found inside 99123).
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double d = c.toDouble(text, &ok);
    if (ok && std::isfinite(d) && cellText(d) == text)
        return d;
    return text;
}

QString KeywordSheetModel::columnName(int column)
{
    QString name;
    while (column > 0) {
        const int digit = (column - 1) % 26;
        name.prepend(QChar(u'A' + digit));
        column = (column - 1) / 26;
    }
    return name;
}

int KeywordSheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int KeywordSheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant KeywordSheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const CellValue v = m_sheet.cell(index.row() + 1, index.column() + 1);
    const bool number = std::holds_alternative<double>(v);
    if (role == Qt::TextAlignmentRole) {
        // Numbers to the right, texts to the left, as a spreadsheet shows them.
        const Qt::Alignment h = number ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    if (role == Qt::ToolTipRole && number)
        return kNumberToolTip;
    if (role == Qt::ToolTipRole && index.row() == 0)
        return kHeaderToolTip;
    // The header row looks like one, so nobody takes it for a keyword row.
    if (role == Qt::BackgroundRole && index.row() == 0)
        return QBrush(QColor(0xEE, 0xEE, 0xEE));
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (isEmpty(v))
        return role == Qt::EditRole ? QVariant(QString()) : QVariant();
    return role == Qt::EditRole ? editText(v) : cellText(v);
}

QString KeywordSheetModel::editText(const CellValue& value)
{
    const QString text = cellText(value);
    // A text that would read back as something else (a number, or a text losing
    // its own leading apostrophe) is edited with the apostrophe in front, so
    // opening and closing the editor never changes the cell.
    if (std::holds_alternative<QString>(value) && !(parseInput(text) == value))
        return u'\'' + text;
    return text;
}

bool KeywordSheetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() < kFirstKeywordRow - 1)
        return false;
    CellValue v;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        v = value.toDouble();
        break;
    default:
        v = parseInput(value.toString());
    }
    setCell(index.row() + 1, index.column() + 1, v);
    return true;
}

QVariant KeywordSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return columnName(section + 1);
    return section + 1;
}

Qt::ItemFlags KeywordSheetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The header row is shown, not typed over: what stands there is never read.
    if (index.row() < kFirstKeywordRow - 1)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

} // namespace quarrow
