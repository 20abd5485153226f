#include "platform/shell.h"

#include "paths/filepath.h"

#include <QDesktopServices>
#include <QUrl>

namespace quarrow::platform {

namespace {
bool isAddress(const QString& text)
{
    // "http://...", "mailto:..."; a one-letter scheme would be a drive letter.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return colon > 1 && !text.startsWith(QLatin1Char('/')) && QUrl(text).scheme().size() > 1;
}
} // namespace

QUrl fileUrlOf(const QString& path)
{
    // Built from the bytes on disk: QUrl::fromLocalFile would encode a name that is
    // not UTF-8 lossily, and the desktop would open a file that does not exist.
    return QUrl::fromEncoded(paths::fileUrl(paths::absolutePath(path)), QUrl::StrictMode);
}

void openWithDefault(const QString& pathOrUrl)
{
    if (pathOrUrl.isEmpty())
        return;
    QDesktopServices::openUrl(isAddress(pathOrUrl) ? QUrl(pathOrUrl) : fileUrlOf(pathOrUrl));
}

} // namespace quarrow::platform
