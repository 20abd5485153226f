#pragma once

#include <QString>

namespace quarrow {

// Status texts of a result row.
inline const QString kStatusFound = QStringLiteral("找到");         // Excel, PowerPoint find
inline const QString kStatusWordFound = QStringLiteral("查找到");   // Word find
inline const QString kStatusReplaced = QStringLiteral("替换成功");  // replace, all three
inline const QString kStatusReplaceFailed = QStringLiteral("替换失败"); // replace or save failed
inline const QString kStatusFindFailed = QStringLiteral("查找失败");    // a search step failed
inline const QString kStatusOpenFailed = QStringLiteral("打开失败");    // could not open

// One row of the results list (the number is given by its position).
struct ResultRow {
    QString path;
    QString keyword;
    QString status;
    QString remark;
    bool operator==(const ResultRow&) const = default;
};

// Where a procedure writes its rows.
class ResultSink {
public:
    virtual ~ResultSink() = default;
    virtual void append(const ResultRow& row) = 0;
};

} // namespace quarrow
