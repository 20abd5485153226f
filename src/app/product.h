#pragma once

#include <QIcon>
#include <QString>

namespace quarrow::app {

inline const QString kProductName = QStringLiteral("Quarrow");
inline const QString kVersionText = QStringLiteral("V2.0");

// "Quarrow V2.0": the main window's caption.
inline QString windowCaption() { return kProductName + QLatin1Char(' ') + kVersionText; }

// The program icon, drawn rather than shipped as a file.
QIcon programIcon();

} // namespace quarrow::app
