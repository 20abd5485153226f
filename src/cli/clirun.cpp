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

namespace quarrow::cli {

namespace {

QString programName() { return QStringLiteral("quarrow-cli"); }

bool namesOfficeFormat(const QString& path)
{
    return engine::isExcelPath(path) || engine::isWordPath(path) || engine::isPowerPointPath(path);
}

} // namespace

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
    return entries;
}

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
    int row = sheet.lastUsedRow();
    for (const QString& keyword : options.keywords)
        sheet.setCell(++row, 1, keyword);
    for (const auto& [keyword, replacement] : options.replacements) {
        sheet.setCell(++row, 1, keyword);
        sheet.setCell(row, 2, replacement);
    }
    return sheet;
}

int runCli(const QStringList& args, office::Office& office, QTextStream& out, QTextStream& err,
           const engine::OfficeFactory& moreOffices, const CliEnvironment& environment)
{
    if (!args.isEmpty() && isBackupCommand(args.first()))
        return runBackupCommand(args, environment.backups, out, err);
    if (!args.isEmpty() && isPrintCommand(args.first()))
        return runPrintCommand(args, office, environment.standardInput, out, err, environment.signals);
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

    QStringList skipped;
    const QStringList entries = expandPaths(paths, &skipped);
    for (const QString& path : std::as_const(skipped))
        err << programName() << ": "
            << QCoreApplication::translate("quarrow", "skipping %1: not an Excel, Word or PowerPoint file name")
                   .arg(::quarrow::paths::escapedPath(path))
            << '\n';
    err.flush();

    QString error;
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
    pool.setWorkerCount(options.jobs > 0 ? options.jobs : engine::defaultWorkerCount());
    pool.setRecyclePolicy(environment.recycle);
    if (environment.signals)
        environment.signals->onFirstSignal([&pool] { pool.requestStop(); });

    if (!options.noIndex)
        pool.setIndex(index::openConfiguredIndex(index::readIndexConfig(platform::ProgramSettings())));

    ProgressLine progress(err, environment.errIsTerminal && !options.quiet, environment.terminalColumns);
    const KeywordPairs pairs(*sheet, options.mode);
    const RowFormat format = options.json ? RowFormat::Json : options.csv ? RowFormat::Csv : RowFormat::Tsv;
    RowPrinter printer(format, pairs, out, err, &progress);
    printer.begin();
    if (!entries.isEmpty())
        progress.start(entries, std::min<qsizetype>(pool.usableWorkerCount(), entries.size()) == 1);
    // One run folder per replace run, made when its first document is kept.
    std::optional<backup::BackupRun> backupRun;
    std::optional<engine::BackupSaveGuard> guard;
    const BackupSettings& backups = environment.backups;
    if (options.mode == RunMode::Replace && options.backup && backups.enabled && !backups.folder.isEmpty()) {
        backupRun.emplace(backups.folder);
        guard.emplace(*backupRun);
    }
    pool.run(
        entries, options.mode, *sheet, printer, [&progress](int value, int max) { progress.update(value, max); },
        guard ? &*guard : nullptr);
    progress.clear();
    if (backupRun && backupRun->documentCount() > 0) {
        err << programName() << ": "
            << QCoreApplication::translate("quarrow", "the originals of %1 changed document(s) are in %2; \"quarrow-cli restore\" puts them back")
                   .arg(backupRun->documentCount())
                   .arg(::quarrow::paths::escapedPath(backupRun->folder()))
            << '\n';
        err.flush();
    }
    if (environment.signals) {
        environment.signals->onFirstSignal({});
        if (const int number = environment.signals->signalNumber())
            return 128 + number;
    }
    return printer.failed() ? 1 : 0;
}

} // namespace quarrow::cli
