#pragma once

#include "quarrow_version.h"

#include <QIcon>
#include <QString>

namespace quarrow::app {

inline const QString kProductName = QStringLiteral("Quarrow");
// "2.0": what --version prints, from the project version.
inline const QString kVersion = QStringLiteral(QUARROW_VERSION);
inline const QString kVersionText = QLatin1Char('V') + kVersion;

// "Quarrow V2.0": the main window's caption.
inline QString windowCaption() { return kProductName + QLatin1Char(' ') + kVersionText; }

// The program icon, drawn rather than shipped as a file.
QIcon programIcon();

} // namespace quarrow::app
