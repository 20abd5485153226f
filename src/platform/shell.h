#pragma once

#include <QString>

class QUrl;

namespace quarrow::platform {

// Hands a document, folder or address to the desktop's default program
// (ShellExecute on Windows, xdg-open through Qt here). The result is not reported:
// callers of this program never check it.
void openWithDefault(const QString& pathOrUrl);

// The file URL handed to the desktop for a path: it names the bytes on disk, also
// for a name that is not UTF-8.
QUrl fileUrlOf(const QString& path);

} // namespace quarrow::platform
