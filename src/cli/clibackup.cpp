/*
 * Carries out the runs and restore commands: checks their arguments, calls the backup functions on
 * the configured folder, and turns what they return into text and an exit status. Result lines go
 * to out with tabs between the fields; errors, the reasons for documents not restored and the
 * closing summary go to err. runBackupCommand is the way in and hands over to listRuns or restore,
 * whose return value becomes its own. Each path flushes the streams it wrote to before it returns.
 */
#include "cli/clibackup.h"

#include "cli/cliargs.h"

#include "backup/restore.h"
#include "paths/filepath.h"

#include <QCoreApplication>
#include <QLocale>

namespace quarrow::cli {

namespace {

QString programName() { return QStringLiteral("quarrow-cli"); }

// One line, as every usage error of the command.
int usageError(QTextStream& err, const QString& message)
{
    // usageErrorLine already ends the line, so no line feed is added here.
    err << usageErrorLine(message);
    err.flush();
    return 2;
}

QString sizeText(qint64 bytes)
{
    // The C locale keeps the output independent of the user's language settings. The traditional
    // format counts in steps of 1024 but writes kB and MB: 1536 bytes become "1.5 kB".
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// Without any runs it prints nothing and still returns 0. The backup:: prefix in the loop is
// needed, since the bare name would mean this function.
int listRuns(const BackupSettings& backups, QTextStream& out)
{
    // One line per run, oldest first: name, start (local time), documents, size.
    for (const backup::RunInfo& run : backup::listRuns(backups.folder)) {
        out << run.name << '\t' << run.started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\t'
            << run.documents << (run.documents == 1 ? " document" : " documents") << '\t' << sizeText(run.bytes)
            << '\n';
    }
    out.flush();
    return 0;
}

// An empty name is passed on as it is; findRun takes it as the last run.
int restore(const BackupSettings& backups, const QString& name, QTextStream& out, QTextStream& err)
{
    // Shared by both calls below and read only after one of them has returned no value.
    QString reason;
    const std::optional<QString> folder = backup::findRun(backups.folder, name, &reason);
    if (!folder) {
        err << programName() << ": " << reason << '\n';
        err.flush();
        return 1;
    }
    const std::optional<QList<backup::RestoreOutcome>> outcomes = backup::restoreRun(*folder, &reason);
    if (!outcomes) {
        err << programName() << ": " << QCoreApplication::translate("quarrow", "cannot read the run %1: %2").arg(*folder, reason) << '\n';
        err.flush();
        return 1;
    }
    // left counts both the documents changed since and the failed ones, and it alone decides the
    // exit status.
    int restored = 0, already = 0, left = 0;
    for (const backup::RestoreOutcome& outcome : *outcomes) {
        switch (outcome.kind) {
        case backup::RestoreOutcome::Restored:
            ++restored;
            out << "restored\t" << paths::escapedPath(outcome.path) << '\n';
            break;
        // Counted without a line of its own, so a second restore of the same run prints just the
        // summary and returns 0.
        case backup::RestoreOutcome::AlreadyOriginal:
            ++already;
            break;
        case backup::RestoreOutcome::ChangedSince:
            ++left;
            out << "left alone\t" << paths::escapedPath(outcome.path) << '\t' << outcome.detail << '\n';
            err << programName() << ": "
                << QCoreApplication::translate("quarrow", "left alone %1: %2").arg(paths::escapedPath(outcome.path), outcome.detail) << '\n';
            break;
        case backup::RestoreOutcome::Failed:
            // One failure is enough for exit status 1, but the loop goes on and reports the other
            // documents.
            ++left;
            out << "failed\t" << paths::escapedPath(outcome.path) << '\t' << outcome.detail << '\n';
            err << programName() << ": "
                << QCoreApplication::translate("quarrow", "cannot restore %1: %2").arg(paths::escapedPath(outcome.path), outcome.detail) << '\n';
            break;
        }
    }
    // Goes to err so that out holds nothing but lines about documents. One outcome each of
    // Restored, AlreadyOriginal and ChangedSince gives the counts 1, 1 and 1, and status 1.
    err << programName() << ": "
        << QCoreApplication::translate("quarrow", "run %1: %2 restored, %3 already as before the run, %4 left alone")
               .arg(*folder).arg(restored).arg(already).arg(left)
        << '\n';
    out.flush();
    err.flush();
    return left > 0 ? 1 : 0;
}

} // namespace

// A command added here needs its own branch in runBackupCommand, which treats everything other
// than "runs" as restore.
bool isBackupCommand(const QString& command)
{
    return command == QStringLiteral("runs") || command == QStringLiteral("restore");
}

int runBackupCommand(const QStringList& args, const BackupSettings& backups, QTextStream& out, QTextStream& err)
{
    // value(0) gives an empty string for an empty list, where first() would not be allowed.
    const QString command = args.value(0);
    const QStringList given = args.mid(1);
    // Answered before the options and the folder are checked, so help works without a backup
    // folder.
    if (given.contains(QStringLiteral("--help")) || given.contains(QStringLiteral("-h"))) {
        out << usageText();
        out.flush();
        return 0;
    }
    QStringList rest;
    bool onlyNames = false;
    for (const QString& arg : given) {
        // After "--" a run name may begin with a dash.
        if (!onlyNames && arg == QStringLiteral("--"))
            onlyNames = true;
        else if (!onlyNames && arg.startsWith(u'-'))
            return usageError(err, QStringLiteral("unknown option \"%1\"").arg(arg));
        else
            rest << arg;
    }
    if (backups.folder.isEmpty())
        return usageError(err, QCoreApplication::translate("quarrow", "no backup folder"));
    if (command == QStringLiteral("runs")) {
        if (!rest.isEmpty())
            return usageError(err, QCoreApplication::translate("quarrow", "runs takes no arguments"));
        return listRuns(backups, out);
    }
    if (rest.size() > 1)
        return usageError(err, QCoreApplication::translate("quarrow", "restore takes at most one run"));
    // With no name given, value(0) is empty and selects the last run.
    return restore(backups, rest.value(0), out, err);
}

} // namespace quarrow::cli
