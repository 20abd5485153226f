#include "office/uno/unoutil.h"

#include "paths/filepath.h"

namespace quarrow::office::uno {

OUString fileUrl(const QString& path)
{
    // The bytes on disk, percent-encoded: a name that is not UTF-8 reaches the
    // office unchanged (QUrl would have replaced its bytes).
    return toOUString(QString::fromLatin1(paths::fileUrl(paths::absolutePath(path))));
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
