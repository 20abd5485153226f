#include "office/uno/unoutil.h"

#include "paths/filepath.h"

#include <com/sun/star/lang/XMultiComponentFactory.hpp>

namespace quarrow::office::uno {

OUString fileUrl(const QString& path)
{
    // The bytes on disk, percent-encoded: a name that is not UTF-8 reaches the
    // office unchanged (QUrl would have replaced its bytes).
    return toOUString(QString::fromLatin1(paths::fileUrl(paths::absolutePath(path))));
}

Reference<css::container::XNameAccess> zipPackage(const Reference<css::uno::XComponentContext>& context,
                                                  const QString& path)
{
    const Any url(fileUrl(path));
    return Reference<css::container::XNameAccess>(
        context->getServiceManager()->createInstanceWithArgumentsAndContext(
            OUString("com.sun.star.packages.zip.ZipFileAccess"), Sequence<Any>(&url, 1), context),
        UNO_QUERY_THROW);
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
