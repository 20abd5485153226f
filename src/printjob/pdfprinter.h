#pragma once

#include <QString>

namespace quarrow::platform {
class SettingsStore;
}

namespace quarrow::printjob {

// Points the auto-save folder of the pdfFactory printer driver at ours: for
// n = 1 … 10, when "HKEY_LOCAL_MACHINE/Software/FinePrint Software/pdfFactory<n>"
// exists, writes "AutoSaveDir" = autoSaveFolder under the same path in
// HKEY_CURRENT_USER. Missing keys are passed over; failures are ignored.
void configurePdfPrinter(platform::SettingsStore& store, const QString& autoSaveFolder);

} // namespace quarrow::printjob
