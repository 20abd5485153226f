/*
 * Sends the command line to the backup, print or index command when its first word names one, and
 * otherwise runs a find or replace over documents. For that run it gathers the documents, builds
 * the keyword sheet, and hands both to an OfficePool, which feeds a RowPrinter and a progress
 * line. Signals and lost output both stop the run by asking the pool to stop, so the callbacks
 * must not outlive the pool. Problems met while gathering documents are told before the run and
 * count again in the exit status.
 */
#include "cli/clirun.h"

#include "backup/backuprun.h"
#include "cli/cliindex.h"
#include "cli/cliprint.h"
#include "cli/filelist.h"
#include "cli/progressline.h"
#include "cli/rowprinter.h"
#include "engine/saveguard.h"
#include "engine/typetest.h"
#include "index/indexconfig.h"
#include "joblist/joblist.h"
#include "keywords/keywordexchange.h"
#include "keywords/sheetkind.h"
#include "paths/filepath.h"
#include "platform/programsettings.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>

namespace quarrow::cli {

namespace {

QString programName() { return QStringLiteral("quarrow-cli"); }

// Judges by the path alone and opens nothing, so it also works for a document that does not exist.
bool namesOfficeFormat(const QString& path)
{
    return engine::isExcelPath(path) || engine::isWordPath(path) || engine::isPowerPointPath(path);
}

// How the row output ended. A closed pipe is kept apart from other write errors because it has its
// own message and exit status.
enum class OutputEnd { Written, PipeClosed, WriteFailed };

QString signalName(int number)
{
    switch (number) {
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGHUP: return QStringLiteral("SIGHUP");
    default: return QStringLiteral("signal %1").arg(number);
    }
}

// What a run did, on stderr, however it ended: why it stopped early, and for a replace
// how many documents were saved with a replacement (not those tried, nor the originals
// kept) and where their originals lie.
void writeClosingLines(QTextStream& err, int signalNumber, OutputEnd output, std::optional<int> changed,
                       const QString& backupFolder)
{
    // Only one reason is given, and the signal comes first: a stopped run may have lost its output
    // as well.
    if (signalNumber != 0)
        err << programName() << ": "
            << QCoreApplication::translate("quarrow", "stopped by %1; documents not yet begun were left as they are")
                   .arg(signalName(signalNumber))
            << '\n';
    else if (output == OutputEnd::PipeClosed)
        err << programName() << ": "
            << QCoreApplication::translate("quarrow", "standard output was closed; stopped, documents not yet begun were left as they are")
            << '\n';
    else if (output == OutputEnd::WriteFailed)
        err << programName() << ": "
            << QCoreApplication::translate("quarrow", "standard output could not be written; stopped, documents not yet begun were left as they are")
            << '\n';
    // changed is empty for a run that does not replace, and then nothing is said about changes.
    // The restore hint needs both a changed document and a backup folder; a replace without either
    // gets the plain count.
    if (changed && *changed > 0 && !backupFolder.isEmpty())
        err << programName() << ": "
            << QCoreApplication::translate("quarrow", "the originals of %1 changed document(s) are in %2; \"quarrow-cli restore\" puts them back")
                   .arg(*changed)
                   .arg(::quarrow::paths::escapedPath(backupFolder))
            << '\n';
    else if (changed)
        err << programName() << ": " << QCoreApplication::translate("quarrow", "%1 document(s) changed").arg(*changed) << '\n';
    err.flush();
}

} // namespace

// The short form of the search, used by the print command: problems met inside a folder are not
// reported. A missing file with an office name stays in the list and is left to fail in the job.
// skipped may be null, and otherwise receives the path as the user wrote it.
QStringList expandPaths(const QStringList& paths, QStringList* skipped)
{
    QStringList entries;
    for (const QString& path : paths) {
        // Paths are the program's path texts (any bytes): Qt's file classes would
        // lose a name that is not UTF-8.
        const QString absolute = paths::absolutePath(path);
        const std::optional<paths::FileStatus> status = paths::fileStatus(absolute);
        if (status && status->isDirectory) {
            QStringList found = joblist::addFolder(absolute).found;
            // The format boxes "Excel" and "Word" are always checked.
            joblist::geshifile(found, true, true);
            entries << found;
        } else if (namesOfficeFormat(absolute) && !paths::isOfficeLockFile(absolute)) {
            entries << absolute;
        } else if (skipped) {
            *skipped << path;
        }
    }
    // A document can be named by itself and also lie in a folder that was given, or be given
    // twice.
    joblist::keepEachDocumentOnce(entries);
    return entries;
}

// Works like expandPaths but tells what was left out and why. It also looks at the file type, so
// that only folders, regular files and missing documents get through. Messages show the path as
// given, while the entries are absolute.
CollectedDocuments collectDocuments(const QStringList& paths)
{
    using ::quarrow::paths::escapedPath;
    CollectedDocuments collected;
    const auto problem = [&collected](const QString& message) { collected.problems << message; };
    const auto cannotRead = [&problem](const QString& path, int error) {
        problem(QCoreApplication::translate("quarrow", "cannot read %1: %2")
                    .arg(escapedPath(path), QString::fromLocal8Bit(std::strerror(error))));
    };
    for (const QString& path : paths) {
        const QString absolute = paths::absolutePath(path);
        struct stat st {};
        if (::stat(paths::encodePath(absolute).constData(), &st) != 0) {
            // Saved at once, because the calls that follow may change errno before the message is
            // made.
            const int error = errno;
            // A document that is not there gets its row from the run ("打开失败", and
            // the reason on stderr), as in the window; any other name is told here.
            if (error == ENOENT && namesOfficeFormat(absolute) && !paths::isOfficeLockFile(absolute))
                collected.entries << absolute;
            else
                cannotRead(path, error);
            continue;
        }
        // stat() follows links, so a link to a folder given on the command line is searched like
        // the folder itself.
        if (S_ISDIR(st.st_mode)) {
            joblist::AddFolderResult found = joblist::addFolder(absolute);
            // The format boxes "Excel" and "Word" are always checked.
            joblist::geshifile(found.found, true, true);
            for (const joblist::SearchProblem& met : std::as_const(found.problems)) {
                if (met.kind == joblist::SearchProblem::Kind::LinkLeaves)
                    problem(QCoreApplication::translate("quarrow", "not following %1: the link leads out of the folder %2")
                                .arg(escapedPath(met.path), escapedPath(absolute)));
                else
                    cannotRead(met.path, met.error);
            }
            // Said only when the search met no problem: a folder that could not be read has been
            // reported already and may well hold documents.
            if (found.found.isEmpty() && found.problems.isEmpty())
                problem(QCoreApplication::translate("quarrow", "%1: the folder holds no Excel, Word or PowerPoint document")
                            .arg(escapedPath(path)));
            collected.entries << found.found;
        } else if (!namesOfficeFormat(absolute) || paths::isOfficeLockFile(absolute)) {
            problem(QCoreApplication::translate("quarrow", "skipping %1: not an Excel, Word or PowerPoint file name")
                        .arg(escapedPath(path)));
        } else if (!S_ISREG(st.st_mode)) {
            // A pipe or a device named like a document would hang the office.
            problem(QCoreApplication::translate("quarrow", "skipping %1: not a regular file").arg(escapedPath(path)));
        } else {
            collected.entries << absolute;
        }
    }
    joblist::keepEachDocumentOnce(collected.entries);
    return collected;
}

// Fills the sheet from the workbook first and then adds the command line's keywords below it, so
// neither overwrites the other. Returns nothing only when the workbook gave an error and no cell
// at all; an error along with some cells still gives a sheet. error may be null.
std::optional<KeywordSheet> buildKeywordSheet(const CliOptions& options, office::Office& office, QString* error)
{
    const SheetKind kind = options.mode == RunMode::Replace ? SheetKind::Replace : SheetKind::Find;
    KeywordSheet sheet = initialSheet(kind);
    if (!options.keywordBook.isEmpty()) {
        const QString book = QFileInfo(options.keywordBook).absoluteFilePath();
        const KeywordImport import = readKeywordWorkbook(office, book, kind);
        if (import.error && import.writes.empty()) {
            if (error)
                *error = *import.error;
            return std::nullopt;
        }
        for (const CellWrite& write : import.writes)
            sheet.setCell(write.row, write.column, write.value);
    }
    // Each keyword goes one row further down. If the workbook ends in row 4, two keywords take
    // rows 5 and 6, and a replacement pair takes row 7, with the keyword in column 1 and its
    // replacement in column 2.
    int row = sheet.lastUsedRow();
    for (const QString& keyword : options.keywords)
        sheet.setCell(++row, 1, keyword);
    for (const auto& [keyword, replacement] : options.replacements) {
        sheet.setCell(++row, 1, keyword);
        sheet.setCell(row, 2, replacement);
    }
    return sheet;
}

// Command words are tested before the options are parsed, since those commands read their
// arguments by their own rules. The exit status is decided in a fixed order: signal, lost output,
// then failures.
int runCli(const QStringList& args, office::Office& office, QTextStream& out, QTextStream& err,
           const engine::OfficeFactory& moreOffices, const CliEnvironment& environment)
{
    if (!args.isEmpty() && isBackupCommand(args.first()))
        return runBackupCommand(args, environment.backups, out, err);
    if (!args.isEmpty() && isPrintCommand(args.first()))
        return runPrintCommand(args, office, environment.standardInput, out, err, environment.signals);
    // The index command expects its arguments without the command word, unlike the two above,
    // which get the whole list.
    if (!args.isEmpty() && args.first() == QStringLiteral("index"))
        return runIndexCommand(args.mid(1), office, out, err);
    const ParsedArguments parsed = parseArguments(args);
    if (!parsed.options) {
        err << usageErrorLine(parsed.error);
        err.flush();
        return 2;
    }
    const CliOptions& options = *parsed.options;
    if (options.help) {
        out << usageText();
        out.flush();
        return 0;
    }
    if (options.version) {
        out << versionText() << '\n';
        out.flush();
        return 0;
    }

    QStringList paths = options.paths;
    if (!options.filesFrom.isEmpty()) {
        FileList list;
        QString error;
        const bool read = readNamedFileList(options.filesFrom, options.nulSeparated, environment.standardInput, list, &error);
        if (!read) {
            err << programName() << ": "
                << QCoreApplication::translate("quarrow", "cannot read the file list %1: %2")
                       .arg(::quarrow::paths::escapedPath(options.filesFrom), error)
                << '\n';
            err.flush();
            return 2;
        }
        paths << list.paths;
    }

    const CollectedDocuments collected = collectDocuments(paths);
    // A reference into collected, which therefore has to stay alive until the run is over.
    const QStringList& entries = collected.entries;
    for (const QString& problem : collected.problems)
        err << programName() << ": " << problem << '\n';
    err.flush();

    QString error;
    // Built with the caller's office before that office is handed to the pool.
    const std::optional<KeywordSheet> sheet = buildKeywordSheet(options, office, &error);
    if (!sheet) {
        err << programName() << ": "
            << QCoreApplication::translate("quarrow", "cannot read keywords from %1: %2")
                   .arg(::quarrow::paths::escapedPath(options.keywordBook), error)
            << '\n';
        err.flush();
        return 1;
    }

    engine::OfficePool pool({&office}, moreOffices);
    // A job count of 0 or less means that none was chosen, and the default is used.
    pool.setWorkerCount(options.jobs > 0 ? options.jobs : engine::defaultWorkerCount());
    pool.setRecyclePolicy(environment.recycle);
    pool.setMatchCase(options.matchCase);
    // The callback holds a reference to the local pool, so it is taken back before this function
    // returns.
    if (environment.signals)
        environment.signals->onFirstSignal([&pool] { pool.requestStop(); });

    if (!options.noIndex)
        pool.setIndex(index::openConfiguredIndex(index::readIndexConfig(platform::ProgramSettings())));

    ProgressLine progress(err, environment.errIsTerminal && !options.quiet, environment.terminalColumns);
    const KeywordPairs pairs(*sheet, options.mode);
    // JSON wins if both formats are set; tab-separated rows are the default.
    const RowFormat format = options.json ? RowFormat::Json : options.csv ? RowFormat::Csv : RowFormat::Tsv;
    RowPrinter printer(format, pairs, out, err, &progress);
    // No one reads the rows any more: the run ends as on Ctrl-C.
    printer.onOutputLost([&pool] { pool.requestStop(); });
    printer.begin();
    // The flag says whether documents are handled one at a time. With 4 workers and 1 document the
    // smaller number is 1 and it is true; with 4 workers and 3 documents it is false.
    if (!entries.isEmpty())
        progress.start(entries, std::min<qsizetype>(pool.usableWorkerCount(), entries.size()) == 1);
    // One run folder per replace run, made when its first document is kept.
    std::optional<backup::BackupRun> backupRun;
    // Declared after backupRun, which it is built on, so it is destroyed first. It stays empty
    // unless this is a replace with backups wanted, enabled and given a folder; the pool then gets
    // a null guard.
    std::optional<engine::BackupSaveGuard> guard;
    const BackupSettings& backups = environment.backups;
    if (options.mode == RunMode::Replace && options.backup && backups.enabled && !backups.folder.isEmpty()) {
        backupRun.emplace(backups.folder);
        guard.emplace(*backupRun);
    }
    pool.run(
        entries, options.mode, *sheet, printer, [&progress](int value, int max) { progress.update(value, max); },
        guard ? &*guard : nullptr);
    // Clears the progress line before the closing lines go to the same stream.
    progress.clear();
    // Read once, so that the closing message and the exit status agree.
    const int signalNumber = environment.signals ? environment.signals->signalNumber() : 0;
    // A closed pipe counts only if the printer really lost its output.
    const bool pipeClosed = printer.outputLost() && SignalStop::pipeClosed();
    writeClosingLines(err, signalNumber, printer.outputLost() ? (pipeClosed ? OutputEnd::PipeClosed : OutputEnd::WriteFailed)
                                                            : OutputEnd::Written,
                      options.mode == RunMode::Replace ? std::optional<int>(printer.changedDocuments()) : std::nullopt,
                      backupRun && backupRun->documentCount() > 0 ? backupRun->folder() : QString());
    if (environment.signals) {
        // Removes the callback before any return below, because the pool it refers to is destroyed
        // when the function ends.
        environment.signals->onFirstSignal({});
        if (signalNumber)
            return 128 + signalNumber;
    }
    // A closed pipe gives 128 plus SIGPIPE, which is 13, so 141, as a shell reports a program
    // ended by that signal. Any other write failure gives 2.
    if (printer.outputLost())
        return pipeClosed ? 128 + SIGPIPE : 2;
    // A path that gave no document, or a document a folder search could not reach,
    // is work not done, as a document that failed is.
    return printer.failed() || !collected.problems.isEmpty() ? 1 : 0;
}

} // namespace quarrow::cli
