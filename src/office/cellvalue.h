#pragma once

#include <QString>

#include <variant>

namespace quarrow {

// A spreadsheet cell as the keyword grids and the workbooks hold it:
// nothing, a number, or a text. A number stays a number on the way to Excel's Find.
using CellValue = std::variant<std::monostate, double, QString>;

inline bool isEmpty(const CellValue& v) { return std::holds_alternative<std::monostate>(v); }

// The text form of a cell, as Word and PowerPoint take their keywords:
// 12.5 -> "12.5", 3 -> "3", nothing -> "".
QString cellText(const CellValue& v);

} // namespace quarrow
