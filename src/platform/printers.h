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

// Where a PDF queue of the print system (a cups-pdf queue) saves the PDFs of this
// user's jobs; empty when the printer is no such queue or the folder is unknown.
QString pdfQueueFolder(const QString& printer);

// Waits until the named printer has no unfinished job of this user, at most
// `timeoutMs`; true when none is left.
bool waitForPrintJobs(const QString& printer, int timeoutMs);

} // namespace quarrow::platform
