#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace quarrow::platform {

// A registry-like store of string values under key paths such as
// "HKEY_CURRENT_USER/Software/FinePrint Software/pdfFactory1". On Windows this
// role belongs to the registry; here it is an INI file with the same key paths.
// A key exists as soon as a value or a sub-key lies under it.
class SettingsStore {
public:
    explicit SettingsStore(const QString& iniPath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The store the program uses when nothing else is given (a file in the
    // user's configuration folder).
    static QString defaultPath();

    bool keyExists(const QString& keyPath) const;
    QString stringValue(const QString& keyPath, const QString& name) const;
    // Creates the key path as needed. Failures are not reported.
    void setStringValue(const QString& keyPath, const QString& name, const QString& value);
    // Writes pending changes to the file.
    void sync();

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace quarrow::platform
