/*
 * Gives a cell's text form; numbers keep at most 15 significant digits.
 */
#include "office/cellvalue.h"

namespace quarrow {

QString cellText(const CellValue& v)
{
    if (const auto* s = std::get_if<QString>(&v))
        return *s;
    if (const auto* d = std::get_if<double>(&v))
        return QString::number(*d, 'g', 15);
    return {};
}

} // namespace quarrow
