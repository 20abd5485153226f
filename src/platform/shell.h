#pragma once

#include <QString>

namespace quarrow::platform {

// Hands a document, folder or address to the desktop's default program
// (ShellExecute on Windows, xdg-open through Qt here). The result is not reported:
// callers of this program never check it.
void openWithDefault(const QString& pathOrUrl);

} // namespace quarrow::platform
