#pragma once

#include "cli/cliargs.h"
#include "engine/officepool.h"
#include "office/office.h"

#include <QTextStream>

#include <optional>

namespace quarrow::cli {

// One field list as a CSV record (RFC 4180: fields with a comma, a quote, CR or LF are
// quoted, quotes doubled; the record ends with CRLF).
QString csvRecord(const QStringList& fields);
// One field list as a tab-separated line; tab, CR and LF inside a field are written as
// \t, \r and \n so that a line stays one row.
QString tsvLine(const QStringList& fields);

// The job list the window would build from these paths: a file stays as it is (made
// absolute), a folder becomes what "添加目录" finds in it after the format filter.
// Files that name no Office format are left out and reported in skipped.
QStringList expandPaths(const QStringList& paths, QStringList* skipped = nullptr);

// The keyword sheet: the workbook's rows by the import rule (workbook row k is sheet
// row k + 1), then the inline keywords below them. nullopt and the reason when the
// workbook cannot be read.
std::optional<KeywordSheet> buildKeywordSheet(const CliOptions& options, office::Office& office, QString* error);

// The whole command: parse, build the job, run it and print. Returns the exit status.
// office reads the keyword workbook and is the first worker's; moreOffices makes one
// office for each further worker that --jobs asks for (without it the run uses one).
int runCli(const QStringList& args, office::Office& office, QTextStream& out, QTextStream& err,
           const engine::OfficeFactory& moreOffices = {});

} // namespace quarrow::cli
