#include "office/uno/unoutil.h"

#include <QFileInfo>
#include <QUrl>

namespace quarrow::office::uno {

OUString fileUrl(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    return toOUString(QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded));
}

Sequence<css::beans::PropertyValue> props(std::initializer_list<css::beans::PropertyValue> list)
{
    Sequence<css::beans::PropertyValue> seq(static_cast<sal_Int32>(list.size()));
    sal_Int32 i = 0;
    for (const auto& p : list)
        seq[i++] = p;
    return seq;
}

} // namespace quarrow::office::uno
