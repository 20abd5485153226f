/*
 * Looks a key up in a list of INI files, walking from the last file to the first and stopping at
 * the first one that holds it. The fallback is used only when no file does.
 */
#include "platform/programsettings.h"

#include "platform/folders.h"

#include <QFileInfo>
#include <QSettings>

namespace quarrow::platform {

ProgramSettings::ProgramSettings() : ProgramSettings(QStringList{defaultsFile(), userFile()}) {}

ProgramSettings::ProgramSettings(QStringList files) : m_files(std::move(files)) {}

QVariant ProgramSettings::value(const QString& key, const QVariant& fallback) const
{
    for (auto file = m_files.crbegin(); file != m_files.crend(); ++file) {
        if (file->isEmpty() || !QFileInfo(*file).isFile())
            continue;
        const QSettings settings(*file, QSettings::IniFormat);
        // Presence decides, not content: a key with an empty value in a later file still hides the
        // earlier file's value.
        if (settings.contains(key))
            return settings.value(key);
    }
    return fallback;
}

QString ProgramSettings::defaultsFile()
{
    return dataFolder() + QStringLiteral("/quarrow.ini");
}

QString ProgramSettings::userFile()
{
    return userConfigFolder() + QStringLiteral("/quarrow.ini");
}

} // namespace quarrow::platform
