/*
 * Turns a convert or print command line into a PrintCommand, checks the targets it names, and then
 * runs a PrintJobDriver over the documents found. The driver expects a window, a progress display,
 * dialogs and job services, so small adapter classes answer those calls from the parsed options
 * and the signal state without showing anything. Parsing touches no file; runPrintCommand does the
 * checks, and their order matters because the merge target can be judged only once the document
 * list is known. The driver reports back through two callbacks that print a line per document and
 * count the outcomes. A merge is built inside a temporary folder and moved to its target after the
 * run, and the counts, the merge result and the signal decide the exit status.
 */
#include "cli/cliprint.h"

#include "cli/cliargs.h"
#include "cli/clirun.h"
#include "cli/clisignals.h"
#include "cli/filelist.h"
#include "office/officethread.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/printers.h"
#include "printjob/driver/outputcheck.h"
#include "printjob/driver/printjobdriver.h"
#include "printjob/outputpath.h"
#include "printjob/pdfmerge.h"

#include "paths/filepath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarrow::cli {

namespace {

QString programName() { return QStringLiteral("quarrow-cli"); }

// The least length of a tick list, not a limit on positions: positionTicks makes a longer list
// when a higher position is asked for.
constexpr int kSheetPositions = 301;

// The window's main form stands in for nothing here: every entry is a selected one.
class CommandWindow final : public printjob::JobWindow {
public:
    CommandWindow(printjob::JobOptions options, QStringList entries)
        : m_options(std::move(options)), m_entries(std::move(entries)) {}
    printjob::JobOptions options() override { return m_options; }
    void minimize() override {}
    void show() override {}
    QStringList keepSelectedEntries() override { return m_entries; }
    void selectEntry(int) override {}

private:
    printjob::JobOptions m_options;
    QStringList m_entries;
};

// No progress window: the lines go nowhere; the stop flag is up once a signal came.
class CommandProgress final : public printjob::JobProgress {
public:
    // signals may be null, which means that no signal can stop the job. The pointer is not owned
    // and must stay valid as long as this object is used.
    explicit CommandProgress(const SignalStop* signals) : m_signals(signals) {}
    void setPdfLabelsVisible(bool) override {}
    void setPdfLabelText(const QString&) override {}
    void resetBars() override {}
    void setDocumentCount(int) override {}
    void setDocumentNumber(int) override {}
    void setCounterText(const QString&) override {}
    void addLine(const QString&) override {}
    void show() override {}
    void hide() override {}
    QWidget* dialogParent() override { return nullptr; }
    // The flag is worked out from the signal number at each call, so a signal that comes in the
    // middle of the job is seen the next time the driver asks.
    int stopFlag() const override { return m_signals && m_signals->signalNumber() != 0 ? 1 : 0; }
    // Ignored on purpose of the design above: the flag depends on the signal alone, so nothing the
    // job sets can clear a stop or cause one.
    void setStopFlag(int) override {}

private:
    const SignalStop* m_signals;
};

// Messages of the job are the window's; the command reports on its own. The job's one
// question is whether to stop, asked only once a signal came: the signal was the answer.
class SilentDialogs final : public platform::Dialogs {
public:
    QStringList openFiles(QWidget*, const QString&) override { return {}; }
    QString existingDirectory(QWidget*, const QString&) override { return {}; }
    void message(QWidget*, const QString&) override {}
    Answer question(QWidget*, const QString&) override { return Answer::Yes; }
};

// Outputs beside the sources or in --out; merges in a private work folder of the
// command's own, so that the window's auto-save folder is never touched.
class CommandServices final : public printjob::JobServices {
public:
    // mergedName: the --merge file's name, which the merge writes under (and takes
    // for its title) before the command moves it into place.
    CommandServices(QString outFolder, QString workFolder, QString mergedName)
        : m_outFolder(std::move(outFolder)), m_work(std::move(workFolder)), m_mergedName(std::move(mergedName)) {}
    // Must name the same folder that runPrintCommand creates under the work folder before the job
    // starts. Nothing is created here.
    QString autoSaveFolder() const { return m_work + QStringLiteral("/autosave"); }

    // The user's default printer stays as it is: the office is pointed at --printer
    // through this process's own environment instead (see runPrintCommand).
    void setDefaultPrinter(const QString&) override {}
    // Nothing to clear: the work folder is new for each command and is removed with it, so no
    // numbered PDFs of an earlier run can be in it.
    void clearAutoSave() override {}
    // m_outFolder is empty unless --out was given. The automatic-save folder is passed every time,
    // and the option says which kind of place the path is for.
    QString outputPath(const QString& documentPath, int index, printjob::OutputOption option) override
    {
        return printjob::outputPath(documentPath, index, option, m_outFolder, autoSaveFolder());
    }
    Merged merge() override
    {
        printjob::PdfMerger::Options options{platform::programFolder(), m_work, autoSaveFolder()};
        options.startDelay = std::chrono::milliseconds(0);
        options.mergedName = m_mergedName;
        const printjob::PdfMerger::Result result = printjob::PdfMerger(options).merge();
        const QFileInfo merged(result.mergedPath);
        // An exit code of 0 is not enough: the merged file must also exist and hold at least one
        // byte. The path is returned in either case, so the second value has to be looked at
        // before the file is used.
        return {result.mergedPath, result.exitCode == 0 && merged.isFile() && merged.size() > 0};
    }

private:
    QString m_outFolder;
    QString m_work;
    QString m_mergedName;
};

// Turns "2,5" into a list of 301 values in which indexes 1 and 4 are true. Empty parts are
// skipped, so "2,,5" gives the same list, and a repeated position just sets its tick again. One
// bad part rejects the whole text, and so does a text without any number, such as ",".
std::optional<QList<bool>> positionTicks(const QString& text)
{
    QList<int> positions;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        // The lower bound keeps n - 1 a valid index below; the upper bound keeps a mistyped number
        // from asking for a huge list.
        if (!ok || n < 1 || n > 32767)
            return std::nullopt;
        positions << n;
    }
    if (positions.isEmpty())
        return std::nullopt;
    const int last = *std::max_element(positions.begin(), positions.end());
    // The list covers the highest position asked for: "400" gives 400 entries with the last one
    // true, while "3" still gives 301.
    QList<bool> ticks(std::max(kSheetPositions, last), false);
    for (int n : positions)
        ticks[n - 1] = true;
    return ticks;
}

// What stands at `path` is a document of the office formats (by its name or by the
// first bytes: an OLE2 compound file or a zip package), not something a PDF may replace.
bool isOfficeDocument(const QString& path)
{
    // Compared with the lower-cased suffix, so new entries must be in lower case and without the
    // dot.
    static const QStringList kSuffixes{"doc", "docx", "docm", "dot", "dotx", "dotm", "xls", "xlsx", "xlsm", "xlsb",
                                       "xlt", "xltx", "xltm", "ppt", "pptx", "pptm", "pps", "ppsx", "pot", "potx",
                                       "odt", "ods", "odp", "ott", "ots", "otp", "rtf", "wps", "et", "dps"};
    const QString name = path.section(QLatin1Char('/'), -1);
    // The test for a dot is needed because section() returns the whole name when there is none: a
    // file called just "doc" would otherwise pass for a Word document.
    if (name.contains(QLatin1Char('.')) && kSuffixes.contains(name.section(QLatin1Char('.'), -1).toLower()))
        return true;
    // A name that says nothing leads to a look at the content, which finds a document saved
    // without its suffix or under another one. A file that cannot be opened counts as not
    // recognised.
    const int fd = ::open(paths::encodePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char head[8] = {};
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    static const unsigned char kOle[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // The OLE2 mark needs all eight bytes, the zip mark only the first four, "PK" followed by 3
    // and 4. The byte counts are tested as well, so a file too short for a mark never matches. A
    // PDF starts with "%PDF" and matches neither.
    return (got == 8 && std::equal(head, head + 8, kOle)) || (got >= 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4);
}

// Compares device and inode, so two spellings of a path, a symbolic link and its target, or two
// hard links count as one file. If either path cannot be examined the answer is false.
bool sameFile(const QString& a, const QString& b)
{
    struct stat sa {};
    struct stat sb {};
    return ::stat(paths::encodePath(a).constData(), &sa) == 0 && ::stat(paths::encodePath(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Why --merge FILE must not be written, or an empty text. The everyday way here is a
// shell pattern: "convert --merge *.doc*" makes the first document the merge target.
QString mergeTargetRefusal(const QString& target, const QStringList& entries)
{
    // No status means that nothing was found at the target, so there is nothing to protect and the
    // remaining tests are skipped.
    const std::optional<paths::FileStatus> status = paths::fileStatus(target);
    if (!status)
        return {};
    if (status->isDirectory)
        return QCoreApplication::translate("quarrow", "it is a folder");
    // Equal texts settle the usual case without a system call; sameFile then catches a document
    // that is reached by another path or through a link.
    for (const QString& entry : entries)
        if (entry == target || sameFile(entry, target))
            return QCoreApplication::translate("quarrow", "it is one of the documents to convert");
    // This catches the shell pattern when the first document is not in the list: "--merge a.docx
    // b.docx" takes a.docx as the target and leaves only b.docx to convert, so the loop above
    // finds no match.
    if (isOfficeDocument(target))
        return QCoreApplication::translate("quarrow", "it is an existing office document");
    return {};
}

} // namespace

// The one list that canonicalPaperName accepts from and that the error for a wrong --paper prints,
// in this order. The usage text repeats the names by hand and has to be changed along with it.
QStringList paperNames()
{
    return {QStringLiteral("A0"), QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3"),
            QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("B4"), QStringLiteral("B5"),
            QStringLiteral("Letter"), QStringLiteral("Legal")};
}

// Returns the spelling from the list rather than the user's, and ignores blanks around the name: "
// a4 " gives "A4". The empty result for an unknown name is what the parser tests for.
QString canonicalPaperName(const QString& name)
{
    for (const QString& paper : paperNames())
        if (paper.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return paper;
    return {};
}

// The match is exact and case-sensitive. runCli asks this before its own argument parsing, so
// these words are commands only as the first argument.
bool isPrintCommand(const QString& firstArgument)
{
    return firstArgument == QLatin1String("convert") || firstArgument == QLatin1String("print");
}

// Written out by hand, so options, defaults and exit codes given here must be kept in step with
// parsePrintCommand and runPrintCommand.
QString printUsageText()
{
    return QStringLiteral(
        "usage: quarrow-cli convert [OPTIONS] PATH...\n"
        "       quarrow-cli print [--printer NAME] [OPTIONS] PATH...\n"
        "\n"
        "Converts every Excel, Word and PowerPoint document under the PATHs (files, or\n"
        "folders searched as 'find' does) into PDF, or prints them.\n"
        "  --files-from FILE   read more PATHs from FILE, one per line (\"-\": standard\n"
        "                      input); they follow the PATHs given\n"
        "  -0, --null          the --files-from list is NUL-separated\n"
        "\n"
        "convert output:\n"
        "  (default)           one PDF beside each document\n"
        "  --out DIR           one PDF per document in DIR\n"
        "  --merge FILE        all documents merged into the one PDF FILE, in order;\n"
        "                      refused when FILE is a folder, one of the documents or\n"
        "                      an existing office document\n"
        "  --overwrite         a PDF replaces a file of its name that is there already\n"
        "                      (by default it gets the next free name, \"report (2).pdf\",\n"
        "                      and a line on stderr says so)\n"
        "print:\n"
        "  --printer NAME      print on the print queue NAME (default: the default\n"
        "                      printer); the default printer is left as it is\n"
        "workbooks:\n"
        "  --sheets all|N,M,...|names:A,B\n"
        "                      every sheet (default), sheets at these positions, or\n"
        "                      sheets whose name occurs in the joined names\n"
        "  --paper NAME        paper size, applied with --fit-width / --fit-height:\n"
        "                      A0 A1 A2 A3 A4 A5 B4 B5 Letter Legal, in any letter case\n"
        "                      (without it a sheet keeps its own paper)\n"
        "  --orientation portrait|landscape\n"
        "  --fit-width         each sheet one page wide, as many tall as needed\n"
        "  --fit-height        each sheet one page tall, as many wide as needed\n"
        "                      (both: one page)\n"
        "\n"
        "A workbook whose chosen sheets are all past its end or hidden, or whose sheet\n"
        "names match no --sheets names:, gives nothing and a FAILED line.\n"
        "\n"
        "One line per document: OK, the document and its PDF, or FAILED, the document\n"
        "and why. Exit status 0 when every document came out, 1 when any did not, 2 on\n"
        "a usage error (also: an output folder that cannot be written, checked before\n"
        "any document is opened). Ctrl-C or SIGTERM ends the job after the document at\n"
        "hand, without a merge, with status 130 or 143.\n");
}

// Sets the defaults, then goes through the arguments once from left to right, so a repeated option
// generally takes its last value. The first error ends the parse and returns no command. Rules
// that involve two options are checked after the loop, when their order no longer matters.
ParsedPrintCommand parsePrintCommand(const QStringList& args)
{
    PrintCommand c;
    // value(0) gives an empty text for an empty list, which then reads as convert and fails
    // further down for want of paths.
    c.print = args.value(0) == QLatin1String("print");
    printjob::JobOptions& o = c.options;
    o.convert = !c.print;
    o.print = c.print;
    // The default destination; --out and --merge replace it below.
    o.output = c.print ? printjob::OutputOption::Printer : printjob::OutputOption::BesideSource;
    o.allSheets = true;
    o.positionTicks = QList<bool>(kSheetPositions, true);
    // Without --paper a fit option leaves each sheet on its own paper; --fit-width is
    // one page wide and as many tall as needed (and --fit-height the other way round)
    // whichever sheets are chosen.
    o.paperText.clear();
    o.fitExactly = true;
    o.existing = printjob::ExistingPdf::NewName;

    auto fail = [](const QString& error) { return ParsedPrintCommand{std::nullopt, error}; };
    bool onlyPaths = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Tested ahead of the path rule because "-0" has a single dash and would otherwise be
        // taken for a file name. After "--" it is a file name.
        if (!onlyPaths && (a == QLatin1String("-0") || a == QLatin1String("--null"))) {
            c.nulSeparated = true;
            continue;
        }
        // Anything that does not begin with two dashes is a path, so "-x" and "-" are paths too. A
        // name that does begin with two dashes has to come after "--".
        if (onlyPaths || !a.startsWith(QLatin1String("--"))) {
            c.paths << a;
            continue;
        }
        // Takes the next argument whatever it looks like and moves i past it, so the loop does not
        // read it again as an option or a path. In "--paper --fit-width" the paper name is
        // therefore "--fit-width", which is then refused. It returns false only when no argument
        // is left.
        auto value = [&](QString* into) {
            if (i + 1 >= args.size())
                return false;
            *into = args.at(++i);
            return true;
        };
        QString v;
        if (a == QLatin1String("--")) {
            onlyPaths = true;
        } else if (a == QLatin1String("--help")) {
            // Only noted, and parsing goes on: a wrong option after --help is still an error.
            c.help = true;
        } else if (a == QLatin1String("--files-from")) {
            if (!value(&c.filesFrom) || c.filesFrom.isEmpty())
                return fail(QCoreApplication::translate("quarrow", "--files-from needs a file (or - for standard input)"));
        } else if (a == QLatin1String("--fit-width")) {
            o.fitWide = true;
        } else if (a == QLatin1String("--fit-height")) {
            o.fitTall = true;
        } else if (a == QLatin1String("--paper")) {
            if (!value(&v))
                return fail(QCoreApplication::translate("quarrow", "--paper needs a paper size"));
            // A name that is not in the list comes back empty, so the options never carry a paper
            // name outside it.
            o.paperText = canonicalPaperName(v);
            if (o.paperText.isEmpty())
                return fail(QCoreApplication::translate("quarrow", "--paper takes %1, not %2")
                                .arg(paperNames().join(QLatin1Char(' ')), v));
        } else if (a == QLatin1String("--orientation")) {
            if (!value(&v))
                return fail(QCoreApplication::translate("quarrow", "--orientation needs portrait or landscape"));
            // The job options hold the orientation as a Chinese word, 纵向 for portrait and 横向 for
            // landscape. These are values passed to the job, not messages, so they are not
            // translated.
            if (v == QLatin1String("portrait"))
                o.orientationText = QStringLiteral("纵向");
            else if (v == QLatin1String("landscape"))
                o.orientationText = QStringLiteral("横向");
            else
                return fail(QCoreApplication::translate("quarrow", "--orientation takes portrait or landscape, not %1").arg(v));
        } else if (a == QLatin1String("--sheets")) {
            if (!value(&v))
                return fail(QCoreApplication::translate("quarrow", "--sheets needs all, positions or names:"));
            if (v == QLatin1String("all")) {
                // Resets the choice by name as well, so that "--sheets names:A --sheets all" ends
                // with every sheet.
                o.byName = false;
                o.allSheets = true;
            } else if (v.startsWith(QLatin1String("names:"))) {
                o.byName = true;
                // mid(6) drops the prefix "names:", so "names:Jan,Feb" gives "Jan" and "Feb".
                // Blanks around a name are kept, and "names:," leaves no name and is refused.
                o.chosenNames = v.mid(6).split(QLatin1Char(','), Qt::SkipEmptyParts);
                if (o.chosenNames.isEmpty())
                    return fail(QCoreApplication::translate("quarrow", "--sheets names: needs at least one name"));
            } else if (const auto ticks = positionTicks(v)) {
                o.byName = false;
                // allSheets starts as true and has to be cleared here for the command to ask for
                // chosen positions.
                o.allSheets = false;
                o.positionTicks = *ticks;
            } else {
                return fail(QCoreApplication::translate("quarrow", "--sheets takes all, N,M,... (from 1) or names:A,B, not %1").arg(v));
            }
        } else if (a == QLatin1String("--printer") && c.print) {
            // With convert the condition fails and the option falls through to the unknown option
            // error. The options below that test !c.print do the same for print.
            if (!value(&o.printerName) || o.printerName.isEmpty())
                return fail(QCoreApplication::translate("quarrow", "--printer needs a printer name"));
        } else if (a == QLatin1String("--out") && !c.print) {
            if (!value(&c.outFolder) || c.outFolder.isEmpty())
                return fail(QCoreApplication::translate("quarrow", "--out needs a folder"));
            o.output = printjob::OutputOption::ChosenFolder;
        } else if (a == QLatin1String("--overwrite") && !c.print) {
            c.overwrite = true;
            o.existing = printjob::ExistingPdf::Overwrite;
        } else if (a == QLatin1String("--merge") && !c.print) {
            if (!value(&c.mergeFile) || c.mergeFile.isEmpty())
                return fail(QCoreApplication::translate("quarrow", "--merge needs a file name"));
            o.output = printjob::OutputOption::Merge;
        } else {
            return fail(QCoreApplication::translate("quarrow", "unknown option for %1: %2").arg(args.value(0), a));
        }
    }
    // Both options set o.output, so without this test the later one would quietly win.
    if (!c.outFolder.isEmpty() && !c.mergeFile.isEmpty())
        return fail(QCoreApplication::translate("quarrow", "--out and --merge exclude each other"));
    if (c.nulSeparated && c.filesFrom.isEmpty())
        return fail(QCoreApplication::translate("quarrow", "-0 belongs to --files-from"));
    // --help is excused, so that the usage text can be asked for without naming a path. A
    // --files-from list counts as paths here even if it later proves to be empty.
    if (c.paths.isEmpty() && c.filesFrom.isEmpty() && !c.help)
        return fail(QCoreApplication::translate("quarrow", "no files or folders given"));
    return {c, {}};
}

// args still begin with the command word, which the parser reads and the error line repeats in its
// hint. Everything that can be refused is checked before the driver is made, and the driver itself
// can still end the run as unwritable.
int runPrintCommand(const QStringList& args, office::Office& office, QIODevice* standardInput, QTextStream& out,
                    QTextStream& err, SignalStop* signals)
{
    const ParsedPrintCommand parsed = parsePrintCommand(args);
    if (!parsed.command) {
        // One line, as every usage error of the command line.
        QString line = parsed.error;
        // Option values appear in the error text and may contain line breaks, which would split
        // the message.
        line.replace(u'\n', u' ');
        err << QCoreApplication::translate("quarrow", "quarrow-cli: %1 (see quarrow-cli %2 --help)").arg(line, args.value(0)) << '\n';
        err.flush();
        return 2;
    }
    const PrintCommand& c = *parsed.command;
    if (c.help) {
        out << printUsageText();
        out.flush();
        return 0;
    }

    // Usage errors: one line, status 2, before any document is opened.
    const auto refuse = [&](const QString& line) {
        err << programName() << ": " << line << '\n';
        err.flush();
        return 2;
    };

    QString outFolder;
    if (!c.outFolder.isEmpty()) {
        // The folder has to exist already; it is not created.
        const std::optional<paths::FileStatus> folder = paths::fileStatus(c.outFolder);
        if (!folder || !folder->isDirectory)
            return refuse(QStringLiteral("--out %1: no such folder").arg(paths::escapedPath(c.outFolder)));
        outFolder = paths::absolutePath(c.outFolder);
    }
    QString mergeFile;
    if (!c.mergeFile.isEmpty()) {
        mergeFile = paths::absolutePath(c.mergeFile);
        // Cuts off the file name and puts the slash back. For "/b.pdf" the cut leaves an empty
        // text, and only the added slash makes it the root folder.
        const std::optional<paths::FileStatus> folder = paths::fileStatus(mergeFile.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/'));
        if (!folder || !folder->isDirectory)
            return refuse(QStringLiteral("--merge %1: its folder does not exist").arg(paths::escapedPath(c.mergeFile)));
    }
    // An empty printer name means the default printer and needs no lookup. The name must equal an
    // installed queue exactly.
    if (c.print && !c.options.printerName.isEmpty() && !platform::installedPrinters().contains(c.options.printerName))
        return refuse(QCoreApplication::translate("quarrow", "--printer %1: no such print queue (lpstat -p lists them)")
                          .arg(paths::escapedPath(c.options.printerName)));

    QStringList pathsGiven = c.paths;
    if (!c.filesFrom.isEmpty()) {
        FileList list;
        QString error;
        if (!readNamedFileList(c.filesFrom, c.nulSeparated, standardInput, list, &error)) {
            err << programName() << ": "
                << QCoreApplication::translate("quarrow", "cannot read the file list %1: %2").arg(paths::escapedPath(c.filesFrom), error)
                << '\n';
            err.flush();
            return 2;
        }
        pathsGiven << list.paths;
    }
    QStringList skipped;
    // Folders are searched and repeated documents dropped here, so the merge check below sees the
    // very list that will be converted.
    const QStringList entries = expandPaths(pathsGiven, &skipped);
    if (!mergeFile.isEmpty()) {
        const QString why = mergeTargetRefusal(mergeFile, entries);
        if (!why.isEmpty())
            return refuse(QCoreApplication::translate("quarrow", "--merge %1: refused, %2").arg(paths::escapedPath(c.mergeFile), why));
        // Asked now, so that a long conversion does not run to its end before the target proves
        // unwritable.
        const printjob::UnwritableFolder target = printjob::unwritableFolder({mergeFile});
        if (!target.isEmpty())
            return refuse(QStringLiteral("--merge %1: %2").arg(paths::escapedPath(c.mergeFile), target.reason));
    }
    for (const QString& path : std::as_const(skipped))
        err << programName() << ": "
            << QCoreApplication::translate("quarrow", "skipping %1: not an Excel, Word or PowerPoint file name").arg(paths::escapedPath(path))
            << '\n';
    err.flush();
    // The command line was valid but there is no work, so the status is 1 and not the 2 of a usage
    // error.
    if (entries.isEmpty()) {
        err << programName() << ": no documents to " << (c.print ? "print" : "convert") << '\n';
        err.flush();
        return 1;
    }

    // Numbered PDFs of a merge and the merge script live in a private folder that
    // goes away with the command.
    QTemporaryDir work;
    // The subfolder has to be the one CommandServices::autoSaveFolder names. The folder object is
    // declared before the services and the driver, so it is destroyed, and its files removed,
    // after them.
    if (!work.isValid() || !QDir().mkpath(work.path() + QStringLiteral("/autosave"))) {
        err << programName() << ": cannot make a temporary folder\n";
        err.flush();
        return 1;
    }
    // The office prints on the print system's default printer as this process sees it:
    // LPDEST names it for this process alone, so the user's own default printer
    // (lpoptions) is never changed. Set before any office thread runs.
    if (c.print && !c.options.printerName.isEmpty())
        qputenv("LPDEST", c.options.printerName.toLocal8Bit());
    // The adapters are local objects declared ahead of the driver, which is therefore destroyed
    // before any of them.
    CommandWindow window(c.options, entries);
    CommandProgress progress(signals);
    // The work folder's own names (the merge script, the numbered PDFs' folder) cannot
    // be the merged file's; such a target is merged under the stamped name instead.
    QString mergedName = mergeFile.section(QLatin1Char('/'), -1);
    if (mergedName == QLatin1String("zqpdfm.sh") || mergedName == QLatin1String("autosave"))
        mergedName.clear();
    CommandServices services(outFolder, work.path(), mergedName);
    SilentDialogs dialogs;
    office::OfficeThread thread;
    printjob::PrintJobDriver driver(office, thread, window, progress, services, dialogs);
    int done = 0;
    int failed = 0;
    // Runs once per reported document and is the only place that changes the two counters, on
    // which the summary and the exit status rest. With --merge the output path is left out of the
    // line, since that PDF lies in the temporary folder.
    driver.setDocumentDone([&](const QString& path, const QString& output, bool ok, const QString& failure) {
        ok ? ++done : ++failed;
        out << (ok ? "OK" : "FAILED") << '\t' << paths::escapedPath(path);
        if (ok && !output.isEmpty() && c.mergeFile.isEmpty())
            out << '\t' << paths::escapedPath(output);
        // The fields are separated by tabs and each document has one line, so tabs and line breaks
        // in the reason become blanks. The copy is needed because replace() changes the string it
        // is called on.
        if (!ok)
            out << '\t' << QString(failure).replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        out << '\n';
        // Flushed after each document, so that a script reading through a pipe sees a result as
        // soon as it is known.
        out.flush();
    });
    // Nothing is said during a merge, where the renamed file would be one of the temporary PDFs
    // that the user never sees.
    driver.setOutputRenamed([&](const QString& wanted, const QString& used) {
        if (c.mergeFile.isEmpty())
            err << programName() << ": "
                << QCoreApplication::translate("quarrow", "%1 is taken: writing %2").arg(paths::escapedPath(wanted), paths::escapedPath(used))
                << '\n';
        err.flush();
    });
    const printjob::JobResult result = driver.run();
    // Handled before the merge and the summary, so such a run ends with the reason and status 2,
    // as the other refusals do.
    if (result.end == printjob::JobEnd::Unwritable)
        return refuse(QStringLiteral("%1: %2").arg(paths::escapedPath(result.unwritable.folder), result.unwritable.reason));
    // Read once after the job, so that the merge, the message and the exit status all go by the
    // same answer even if a signal arrives later.
    const int signal = signals ? signals->signalNumber() : 0;

    bool mergeFailed = false;
    // Failed documents do not rule out the merge here; what counts is whether the job returned a
    // merged file. After a signal the step is skipped, so part of the documents is not passed off
    // as the whole.
    if (!c.mergeFile.isEmpty() && signal == 0) {
        // The merge never replaces a file it did not write, unless told to.
        const QString target = c.overwrite ? mergeFile : printjob::freeOutputPath(mergeFile, printjob::pathOccupied);
        if (target != mergeFile)
            err << programName() << ": "
                << QCoreApplication::translate("quarrow", "%1 is taken: writing %2").arg(paths::escapedPath(mergeFile), paths::escapedPath(target))
                << '\n';
        // The job's merged file lies in the temporary folder and has to be moved out before that
        // folder is removed on return.
        if (!result.mergedFile.isEmpty() && paths::moveFile(result.mergedFile, target)) {
            out << "MERGED\t" << paths::escapedPath(target) << '\n';
        } else {
            mergeFailed = true;
            err << programName() << ": the merged PDF " << paths::escapedPath(target) << " could not be written\n";
        }
    }
    // Printed after a signal too, so the two counts can then add up to less than the number of
    // documents.
    out << entries.size() << (entries.size() == 1 ? " document: " : " documents: ") << done
        << (c.print ? " printed, " : " converted, ") << failed << " failed\n";
    out.flush();
    // Documents not started are those with no reported outcome: of 10 entries with 3 done and 1
    // failed, 6 are left.
    if (signal != 0) {
        err << programName() << ": "
            << QCoreApplication::translate("quarrow", "stopped by %1: %2 documents not started%3")
                   .arg(signal == SIGINT ? QStringLiteral("SIGINT") : signal == SIGTERM ? QStringLiteral("SIGTERM")
                                                                                        : QStringLiteral("signal %1").arg(signal))
                   .arg(entries.size() - done - failed)
                   .arg(c.mergeFile.isEmpty() ? QString() : QCoreApplication::translate("quarrow", ", no merge written"))
            << '\n';
        err.flush();
        // Comes before the test for failures, so a stopped run reports the signal even when some
        // documents failed: SIGINT is 2 and gives 130.
        return 128 + signal;
    }
    err.flush();
    // A merge that could not be written gives 1 even when every single document was converted.
    return failed > 0 || mergeFailed ? 1 : 0;
}

} // namespace quarrow::cli
