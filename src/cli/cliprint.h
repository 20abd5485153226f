#pragma once

// quarrow-cli convert / print: the print/convert job of the window's panel over
// files and folders, for scripts and headless machines.

#include "printjob/driver/jobparts.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace quarrow::office {
class Office;
}

class QIODevice;

namespace quarrow::cli {

struct PrintCommand {
    bool print = false;          // "print"; otherwise "convert"
    printjob::JobOptions options;
    QString outFolder;           // --out DIR
    QString mergeFile;           // --merge FILE
    QStringList paths;
    QString filesFrom;           // --files-from FILE ("-": standard input)
    bool nulSeparated = false;   // -0
    bool help = false;
};

struct ParsedPrintCommand {
    std::optional<PrintCommand> command;
    QString error;
};

// Whether the first argument names one of these commands.
bool isPrintCommand(const QString& firstArgument);

// args start with "convert" or "print".
ParsedPrintCommand parsePrintCommand(const QStringList& args);

QString printUsageText();

// Runs the command: one line per document with its outcome on `out`, a summary at the
// end; problems on `err`. Returns 0 when every document came out, 1 when any did not,
// 2 on a usage error. standardInput serves "--files-from -" (the process's own when null).
int runPrintCommand(const QStringList& args, office::Office& office, QIODevice* standardInput, QTextStream& out,
                    QTextStream& err);

} // namespace quarrow::cli
