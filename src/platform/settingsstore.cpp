/*
 * Stores strings in an INI file through QSettings, under a key path and a value name joined by a
 * slash. Reading, writing and the existence test all pass the key path through normalised() first,
 * so different spellings of one path meet at the same entry.
 */
#include "platform/settingsstore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace quarrow::platform {

namespace {
// "HKEY_CURRENT_USER\Software\" becomes "HKEY_CURRENT_USER/Software"; a path of slashes alone
// becomes empty.
QString normalised(const QString& keyPath)
{
    QString key = keyPath;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}
} // namespace

SettingsStore::SettingsStore(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

// Defined here because the unique_ptr needs the complete QSettings type, which the header only
// declares.
SettingsStore::~SettingsStore() = default;

QString SettingsStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/quarrow/registry.ini");
}

bool SettingsStore::keyExists(const QString& keyPath) const
{
    const QString key = normalised(keyPath);
    if (key.isEmpty())
        return false;
    // The group is state of the shared QSettings object, so endGroup must run before returning, or
    // later reads and writes would land below this key.
    m_settings->beginGroup(key);
    const bool exists = !m_settings->childKeys().isEmpty() || !m_settings->childGroups().isEmpty();
    m_settings->endGroup();
    return exists;
}

QString SettingsStore::stringValue(const QString& keyPath, const QString& name) const
{
    return m_settings->value(normalised(keyPath) + QLatin1Char('/') + name).toString();
}

void SettingsStore::setStringValue(const QString& keyPath, const QString& name, const QString& value)
{
    m_settings->setValue(normalised(keyPath) + QLatin1Char('/') + name, value);
}

void SettingsStore::sync()
{
    m_settings->sync();
}

} // namespace quarrow::platform
