#include "platform/shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace quarrow::platform {

void openWithDefault(const QString& pathOrUrl)
{
    if (pathOrUrl.isEmpty())
        return;
    const QUrl url = QUrl(pathOrUrl).scheme().size() > 1 ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
    QDesktopServices::openUrl(url);
}

} // namespace quarrow::platform
