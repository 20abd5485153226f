#pragma once

#include "cli/cliargs.h"
#include "cli/clisignals.h"
#include "cli/clibackup.h"
#include "cli/rowprinter.h"
#include "engine/officepool.h"
#include "office/office.h"

#include <QTextStream>

#include <optional>

namespace quarrow::cli {

// What the command sees of its surroundings besides the arguments.
struct CliEnvironment {
    // Where --files-from - reads; null: the process's standard input.
    QIODevice* standardInput = nullptr;
    // The progress line is drawn only on a terminal, as wide as it is.
    bool errIsTerminal = false;
    int terminalColumns = 80;
    // Where replace keeps the originals, and where runs / restore look.
    BackupSettings backups;
    // Ctrl-C and kill stop the run (see clisignals.h); null: signals are not watched.
    SignalStop* signals = nullptr;
    // When each worker's office is ended and started afresh.
    engine::RecyclePolicy recycle;
};

// The job list the window would build from these paths: a file stays as it is (made
// absolute), a folder becomes what "添加目录" finds in it after the format filter;
// each document once, in the place of its first mention (joblist::keepEachDocumentOnce).
// Files that name no Office format are left out and reported in skipped.
QStringList expandPaths(const QStringList& paths, QStringList* skipped = nullptr);

// The documents of a find or replace run, as expandPaths() finds them, and one line
// for the user for every path that gives no document or hides some: a path that
// cannot be read, one that is no document, a folder holding none, and what a folder
// search could not reach or would not follow (joblist::FindFilesAPI). Such a path is
// not handed to the run; the run's status says that not all was done. A missing file
// named like a document is handed on: the run reports it in its row.
struct CollectedDocuments {
    QStringList entries;
    QStringList problems; // messages without the program's name, in the order met
};
CollectedDocuments collectDocuments(const QStringList& paths);

// The keyword sheet: the workbook's rows by the import rule (workbook row k is sheet
// row k + 1), then the inline keywords below them. nullopt and the reason when the
// workbook cannot be read.
std::optional<KeywordSheet> buildKeywordSheet(const CliOptions& options, office::Office& office, QString* error);

// The whole command: parse, build the job, run it and print. Returns the exit status.
// office reads the keyword workbook and is the first worker's; moreOffices makes one
// office for each further worker that --jobs asks for (without it the run uses one).
int runCli(const QStringList& args, office::Office& office, QTextStream& out, QTextStream& err,
           const engine::OfficeFactory& moreOffices = {}, const CliEnvironment& environment = {});

} // namespace quarrow::cli
