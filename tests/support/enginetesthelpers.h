/*
 * Builds keyword sheets for engine tests and collects results in memory. The two sheet functions
 * turn plain lists into sheets with their data from row 2 on, while RowList stores the rows
 * appended to it and flattens them into strings that a test can compare as one list.
 */
#pragma once

#include "engine/resultrow.h"
#include "keywords/keywordsheet.h"

#include <QList>
#include <QStringList>

namespace quarrow::enginetest {

class RowList : public ResultSink {
public:
    void append(const ResultRow& row) override { rows.append(row); }
    QStringList lines() const
    {
        QStringList out;
        // An empty field keeps its separator, so the remaining fields stay in place.
        for (const ResultRow& row : rows)
            out << QStringList{row.path, row.keyword, row.status, row.remark}.join(u'|');
        return out;
    }
    QList<ResultRow> rows;
};

// A find list: header in row 1, one keyword per row from row 2.
inline KeywordSheet findSheet(const QList<CellValue>& keywords)
{
    KeywordSheet sheet;
    sheet.setCell(1, 1, QStringLiteral("查找字符串"));
    // Starts on the header row; the increment comes before the write.
    int row = 1;
    for (const CellValue& keyword : keywords)
        sheet.setCell(++row, 1, keyword);
    return sheet;
}

// A find-and-replace table: headers in row 1, pairs from row 2.
inline KeywordSheet replaceSheet(const QList<std::pair<CellValue, CellValue>>& pairs)
{
    KeywordSheet sheet;
    sheet.setCell(1, 1, QStringLiteral("老字符串"));
    sheet.setCell(1, 2, QStringLiteral("新字符串"));
    int row = 1;
    for (const auto& [keyword, replacement] : pairs) {
        ++row;
        sheet.setCell(row, 1, keyword);
        sheet.setCell(row, 2, replacement);
    }
    return sheet;
}

inline QString t(const char* utf8) { return QString::fromUtf8(utf8); }

} // namespace quarrow::enginetest
