#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace quarrow::platform {

// The program's settings file "quarrow.ini", in two layers: the copy in the data folder
// (shipped with the program, or put there by whoever runs a build folder) supplies the
// defaults, the user's own copy in userConfigFolder() overrides them key by key. Both are
// only read: the program never writes either, and a missing or unreadable file counts
// as empty.
class ProgramSettings {
public:
    ProgramSettings(); // dataFolder()/quarrow.ini, then userConfigFolder()/quarrow.ini
    explicit ProgramSettings(QStringList files); // later files win

    // "group/key" as in an INI file ([links] web=... is "links/web").
    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    const QStringList& files() const { return m_files; }

    static QString defaultsFile();
    static QString userFile();

private:
    QStringList m_files;
};

} // namespace quarrow::platform
