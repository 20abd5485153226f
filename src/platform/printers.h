#pragma once

#include <QString>
#include <QStringList>

namespace quarrow::platform {

// Names of the installed printers ("name" or "name/instance"), as the print
// system lists them. Empty when the print system cannot be reached.
QStringList installedPrinters();

// The user's default printer, or an empty text when there is none.
QString defaultPrinter();

// Makes the named printer the user's default printer (what "lpoptions -d NAME"
// does here, SetDefaultPrinter on Windows). A name that is no installed printer
// changes nothing; the result is not reported, as no caller acts on it.
void setDefaultPrinter(const QString& name);

} // namespace quarrow::platform
