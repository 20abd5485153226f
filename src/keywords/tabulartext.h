#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace quarrow {

// Rectangular blocks of cells as spreadsheet programs put them on the clipboard:
// fields separated by tabs, rows by newlines. A field holding a tab, a newline or a
// leading quote is written in double quotes with inner quotes doubled.
using TextBlock = std::vector<QStringList>;

QString toTabularText(const TextBlock& rows);

// The reverse. Accepts "\r\n" and "\n", ignores one trailing line break, and reads a
// quoted field only where it is well-formed (a text that merely starts with a quote
// stays as it is). Empty text gives no rows.
TextBlock fromTabularText(const QString& text);

} // namespace quarrow
