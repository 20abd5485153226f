/*
 * Turns the settings into an IndexConfig and opens the store it describes. A null store is a
 * normal result: silent when the index is turned off, with a warning when opening fails.
 */
#include "index/indexconfig.h"

#include "platform/programsettings.h"

namespace quarrow::index {

IndexConfig readIndexConfig(const platform::ProgramSettings& ini)
{
    IndexConfig config;
    config.enabled = ini.value(QStringLiteral("index/enabled"), true).toBool();
    bool ok = false;
    // A missing, non-numeric or negative number leaves the default cap; 300 becomes 314572800
    // bytes.
    const qint64 mb = ini.value(QStringLiteral("index/max_mb")).toLongLong(&ok);
    if (ok && mb >= 0)
        config.store.capBytes = mb * 1024 * 1024;
    config.store.folder = ini.value(QStringLiteral("index/folder")).toString();
    return config;
}

std::shared_ptr<IndexStore> openConfiguredIndex(const IndexConfig& config)
{
    if (!config.enabled)
        return nullptr;
    QString error;
    std::shared_ptr<IndexStore> store = IndexStore::open(config.store, &error);
    if (!store)
        qWarning("quarrow: running without the index of searched text: %s", qPrintable(error));
    return store;
}

} // namespace quarrow::index
