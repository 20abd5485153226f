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

class SignalStop;

struct PrintCommand {
    bool print = false;          // "print"; otherwise "convert"
    printjob::JobOptions options;
    QString outFolder;           // --out DIR
    QString mergeFile;           // --merge FILE
    QStringList paths;
    QString filesFrom;           // --files-from FILE ("-": standard input)
    bool nulSeparated = false;   // -0
    bool overwrite = false;      // --overwrite: PDFs replace files already there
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

// The paper names --paper takes, in any letter case, as the panel's paper box writes
// them ("a4" -> "A4", "letter" -> "Letter"); empty for any other name.
QString canonicalPaperName(const QString& name);
QStringList paperNames();

// Runs the command: one line per document with its outcome on `out`, a summary at the
// end; problems on `err`. Returns 0 when every document came out, 1 when any did not,
// 2 on a usage error, 128 + the signal when `signals` saw one (the job then ends after
// the document at hand, and writes no merge). standardInput serves "--files-from -"
// (the process's own when null).
int runPrintCommand(const QStringList& args, office::Office& office, QIODevice* standardInput, QTextStream& out,
                    QTextStream& err, SignalStop* signals = nullptr);

} // namespace quarrow::cli
