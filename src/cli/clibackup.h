#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace quarrow::cli {

// Where a replace run keeps the originals of the documents it changes, and whether it does.
struct BackupSettings {
    QString folder;        // holds one run folder per replace run
    bool enabled = false;  // replace --no-backup turns it off for one run
};

// "restore" and "runs" are the commands of this file.
bool isBackupCommand(const QString& command);

// quarrow-cli runs | restore [RUN]: args start with the command. Returns the exit status:
// 0 done, 1 some document was left alone or could not be put back (or no such run),
// 2 usage error.
int runBackupCommand(const QStringList& args, const BackupSettings& backups, QTextStream& out, QTextStream& err);

} // namespace quarrow::cli
