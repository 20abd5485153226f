/*
 * Looks for ten numbered driver keys in the machine-wide settings and writes the folder only to
 * the current user's matching key, so the machine-wide branch is read but never changed.
 */
#include "printjob/pdfprinter.h"

#include "platform/settingsstore.h"

#include <QDir>

namespace quarrow::printjob {

void configurePdfPrinter(platform::SettingsStore& store, const QString& autoSaveFolder)
{
    const QString product = QStringLiteral("Software/FinePrint Software/pdfFactory");
    for (int n = 1; n <= 10; ++n) {
        const QString subKey = product + QString::number(n);
        if (!store.keyExists(QStringLiteral("HKEY_LOCAL_MACHINE/") + subKey))
            continue;
        store.setStringValue(QStringLiteral("HKEY_CURRENT_USER/") + subKey, QStringLiteral("AutoSaveDir"),
                             QDir::toNativeSeparators(autoSaveFolder));
    }
    // One sync after the loop covers the writes for all the keys found.
    store.sync();
}

} // namespace quarrow::printjob
