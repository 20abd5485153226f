/*
 * Turns the arguments of the find and replace commands into a CliOptions or one error text, and
 * builds the texts the command prints about itself. parseArguments answers help and version
 * requests first, then takes the command word, walks the remaining arguments once from left to
 * right, and checks combinations of options after the walk. The first problem found ends the
 * parse, so a failed result carries one message and no options. Nothing here prints or opens a
 * file; paths and list names are only collected as text.
 */
#include "cli/cliargs.h"

#include "quarrow_version.h"

#include <QCoreApplication>

namespace quarrow::cli {

namespace {

// The braces fill ParsedArguments in the order of its fields, so options stays empty and only
// error is set. The successful returns do the reverse with {options, {}}.
ParsedArguments failure(const QString& error) { return {std::nullopt, error}; }

// "--name=value" or "--name value"; nullopt when the value is missing.
std::optional<QString> optionValue(const QStringList& args, qsizetype& i, const QString& arg, const QString& name)
{
    // The "=" is part of the test, so only the exact name matches. For "--jobs=4" the name has 6
    // characters and mid(7) gives "4". "--jobs=" gives an empty string rather than nullopt, which
    // is why callers that need a text also test for empty.
    if (arg.startsWith(name + u'='))
        return arg.mid(name.size() + 1);
    // Must come before the increment below, since args.at() needs an index inside the list.
    if (i + 1 >= args.size())
        return std::nullopt;
    // i is the caller's loop index. Moving it onto the value lets the loop's own ++i step past it,
    // so the value is not read again as an option or a path. The value is taken whatever it looks
    // like: "--keywords --csv" makes "--csv" the workbook.
    return args.at(++i);
}

} // namespace

// The text already ends in a line feed, so callers write it as it is. It states rules that
// parseArguments keeps, such as the split at the first "=" and the lower bound of --jobs, so the
// two have to change together.
QString usageText()
{
    return QStringLiteral(
        "Usage: quarrow-cli find [-k TEXT]... [--keywords BOOK] [OPTION]... [PATH]...\n"
        "       quarrow-cli replace [-r OLD=NEW]... [--keywords BOOK] [OPTION]... [PATH]...\n"
        "       quarrow-cli runs\n"
        "       quarrow-cli restore [RUN]\n"
        "       quarrow-cli convert|print [OPTION]... PATH...   (see quarrow-cli convert --help)\n"
        "       quarrow-cli index --verify [-k TEXT]... PATH...\n"
        "       quarrow-cli --help | --version\n"
        "\n"
        "Finds keywords in Excel, Word and PowerPoint documents, or replaces them and saves\n"
        "the documents in their own formats.\n"
        "\n"
        "  -k TEXT          a text to find (find; may be repeated)\n"
        "  -r OLD=NEW       a text to find and its replacement, split at the first \"=\"\n"
        "                   (replace; may be repeated; NEW may be empty)\n"
        "  --keywords BOOK  keyword workbook: first worksheet, no header row, column A the\n"
        "                   text to find, column B the replacement; its rows come before\n"
        "                   the -k / -r keywords\n"
        "  --match-case     match keywords in the exact case (by default a keyword matches\n"
        "                   in any case, in workbooks, Word documents and presentations\n"
        "                   alike, as the office applications' Find does)\n"
        "  --files-from FILE  read more PATHs from FILE, one per line (\"-\": standard\n"
        "                   input); blank lines are skipped, CRLF line ends are accepted\n"
        "  -0, --null       the --files-from list is NUL-separated (find -print0, fd -0)\n"
        "  --csv            CSV with a header row instead of tab-separated lines\n"
        "  --json           one JSON object per result row (number, path, keyword,\n"
        "                   replacement, status, remark) instead of tab-separated lines\n"
        "  --jobs N         work on up to N documents at once, each in an office process of\n"
        "                   its own (N at least 1; default: the number of processor cores,\n"
        "                   at most 4); the output is the same for every N\n"
        "  --no-backup      replace without keeping the originals (by default each changed\n"
        "                   document's original is copied, before its first save, into a\n"
        "                   run folder under ~/trellin/backup)\n"
        "  --no-index       open every document in the office: the index of searched text,\n"
        "                   which answers documents unchanged since they were last\n"
        "                   searched, is left alone (as with [index] enabled=0)\n"
        "  -q, --quiet      no progress line (it is shown on stderr only when stderr is a\n"
        "                   terminal)\n"
        "  -h, --help       this text\n"
        "  -V, --version    the version\n"
        "  index --verify   read the documents again through the office and report any\n"
        "                   difference from what the index holds (with -k: its answers)\n"
        "\n"
        "PATH is a document or a folder; a folder is searched with its subfolders for\n"
        "*.xls, *.doc and *.ppt names (which include .xlsx, .docx and .pptx). The job list\n"
        "is the PATHs in the order given, then those of --files-from.\n"
        "\n"
        "runs lists the backup runs: name, date, documents and size. restore puts back the\n"
        "documents of a run (the last one unless RUN names another) that are still as the\n"
        "run left them; documents changed since are listed and left alone.\n"
        "\n"
        "Output: one line per result row: number, path, keyword, status and, when present,\n"
        "a remark. A document that cannot be opened, searched, replaced or saved is also\n"
        "reported on stderr.\n"
        "Exit status: 0 done, 1 some document or listed name failed, 2 usage error or an\n"
        "unreadable --files-from list.\n");
}

QString versionText()
{
    // QUARROW_VERSION has to be a string literal: the compiler joins it to the text before it,
    // which a number or a variable would not allow.
    return QStringLiteral("quarrow-cli " QUARROW_VERSION);
}

QString usageErrorLine(const QString& error)
{
    QString line = error;
    // Some messages quote an argument, and an argument may contain line feeds. Turning them into
    // spaces keeps the message on one line: an option "-a", line feed, "b" is reported as "-a b".
    line.replace(u'\n', u' ');
    // The closing line feed is added outside the translated text, so a translation cannot lose it.
    return QCoreApplication::translate("quarrow", "quarrow-cli: %1 (see quarrow-cli --help)").arg(line) + QLatin1Char('\n');
}

// Expects args without the program name, so the first entry is the command. A help or version
// result comes back before the command is read, with mode still RunMode::None, so callers must
// look at those two flags before using the mode.
ParsedArguments parseArguments(const QStringList& args)
{
    CliOptions options;
    // --help wins wherever it stands among the options (not among paths after "--").
    const QStringList optionPart = args.mid(0, args.indexOf(QStringLiteral("--")) < 0 ? args.size()
                                                                                        : args.indexOf(QStringLiteral("--")));
    // Done before anything is validated, so help is given even with no command, an unknown option
    // or missing keywords in the same call.
    if (optionPart.contains(QStringLiteral("--help")) || optionPart.contains(QStringLiteral("-h"))) {
        options.help = true;
        return {options, {}};
    }
    // Tested after help, so help is the answer when both are present. Like help, it needs no
    // command.
    if (optionPart.contains(QStringLiteral("--version")) || optionPart.contains(QStringLiteral("-V"))) {
        options.version = true;
        return {options, {}};
    }
    // args.first() below needs a list that is not empty, and an empty one passes both tests above.
    if (args.isEmpty())
        return failure(QCoreApplication::translate("quarrow", "no command given"));

    // The command has to stand first. "--csv find" is refused as an unknown command "--csv".
    // Knowing the mode before the walk lets the branches below refuse an option of the other
    // command on the spot.
    const QString command = args.first();
    if (command == QStringLiteral("find"))
        options.mode = RunMode::Find;
    else if (command == QStringLiteral("replace"))
        options.mode = RunMode::Replace;
    else
        return failure(QStringLiteral("unknown command \"%1\"").arg(command));

    // Set by "--" and not cleared again: every later argument is a path, even "-k" or a second
    // "--".
    bool onlyPaths = false;
    // Starts after the command. Branches whose option takes a value advance i themselves.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // This test has to come first, or arguments after "--" would reach the option branches. A
        // lone "-" counts as a path, and so does an empty argument, as it does not start with "-".
        if (onlyPaths || arg == QStringLiteral("-") || !arg.startsWith(u'-')) {
            options.paths << arg;
        } else if (arg == QStringLiteral("--")) {
            onlyPaths = true;
        } else if (arg == QStringLiteral("-k")) {
            if (options.mode != RunMode::Find)
                return failure(QCoreApplication::translate("quarrow", "-k belongs to find; replace takes -r OLD=NEW"));
            if (i + 1 >= args.size())
                return failure(QCoreApplication::translate("quarrow", "-k needs a text"));
            // Taken as it stands, so a text may begin with a dash: "-k -x" looks for "-x".
            const QString text = args.at(++i);
            if (text.isEmpty())
                return failure(QCoreApplication::translate("quarrow", "-k needs a text that is not empty"));
            options.keywords << text;
        } else if (arg == QStringLiteral("-r")) {
            if (options.mode != RunMode::Replace)
                return failure(QCoreApplication::translate("quarrow", "-r belongs to replace; find takes -k TEXT"));
            if (i + 1 >= args.size())
                return failure(QCoreApplication::translate("quarrow", "-r needs OLD=NEW"));
            const QString pair = args.at(++i);
            // Only the first "=" splits: "a=b=c" gives eq 1, the text "a" and the replacement
            // "b=c". A text to find therefore cannot contain "=" here.
            const qsizetype eq = pair.indexOf(u'=');
            if (eq < 0)
                return failure(QStringLiteral("-r needs OLD=NEW, got \"%1\"").arg(pair));
            // "=x" has nothing to find. An empty right side is allowed: "a=" gives eq 1 and
            // mid(2), an empty replacement.
            if (eq == 0)
                return failure(QStringLiteral("-r needs a text to find before \"=\""));
            options.replacements.append({pair.left(eq), pair.mid(eq + 1)});
        } else if (arg == QStringLiteral("--keywords") || arg.startsWith(QStringLiteral("--keywords="))) {
            const auto book = optionValue(args, i, arg, QStringLiteral("--keywords"));
            if (!book || book->isEmpty())
                return failure(QCoreApplication::translate("quarrow", "--keywords needs a workbook"));
            // An empty name was refused just above, so a keywordBook that is not empty means the
            // option was already given. Unlike -k and -r, which add up, there is room for one
            // workbook.
            if (!options.keywordBook.isEmpty())
                return failure(QCoreApplication::translate("quarrow", "--keywords given twice"));
            options.keywordBook = *book;
        } else if (arg == QStringLiteral("--jobs") || arg.startsWith(QStringLiteral("--jobs="))) {
            const auto value = optionValue(args, i, arg, QStringLiteral("--jobs"));
            // Stays false when the value is missing. toInt also leaves it false for text such as
            // "4x" and for numbers too large for an int.
            bool ok = false;
            const int jobs = value ? value->toInt(&ok) : 0;
            // "0" and "-2" are valid numbers, so they need the second test. Refusing 0 keeps it
            // free to mean "not given" in CliOptions::jobs.
            if (!ok || jobs < 1)
                return failure(QCoreApplication::translate("quarrow", "--jobs needs a whole number of at least 1"));
            // No check for a repeat: with "--jobs 2 --jobs 4" the last one counts and jobs is 4.
            options.jobs = jobs;
        } else if (arg == QStringLiteral("--files-from") || arg.startsWith(QStringLiteral("--files-from="))) {
            const auto list = optionValue(args, i, arg, QStringLiteral("--files-from"));
            if (!list || list->isEmpty())
                return failure(QCoreApplication::translate("quarrow", "--files-from needs a file (or - for standard input)"));
            // Works like the test for --keywords: a stored name is not empty, so one found here
            // came from an earlier --files-from.
            if (!options.filesFrom.isEmpty())
                return failure(QCoreApplication::translate("quarrow", "--files-from given twice"));
            options.filesFrom = *list;
        } else if (arg == QStringLiteral("-0") || arg == QStringLiteral("--null")) {
            // Only noted here. --files-from may still follow, as in "-0 --files-from list", so
            // whether the two belong together is tested after the loop.
            options.nulSeparated = true;
        } else if (arg == QStringLiteral("--no-backup")) {
            if (options.mode != RunMode::Replace)
                return failure(QCoreApplication::translate("quarrow", "--no-backup belongs to replace"));
            options.backup = false;
        } else if (arg == QStringLiteral("--match-case")) {
            options.matchCase = true;
        } else if (arg == QStringLiteral("--no-index")) {
            options.noIndex = true;
        } else if (arg == QStringLiteral("--csv")) {
            options.csv = true;
        } else if (arg == QStringLiteral("--json")) {
            options.json = true;
        } else if (arg == QStringLiteral("-q") || arg == QStringLiteral("--quiet")) {
            options.quiet = true;
        } else {
            // Short options are not combined or joined to their value: "-q0" and "-kTEXT" end
            // here.
            return failure(QStringLiteral("unknown option \"%1\"").arg(arg));
        }
    }

    // One test serves both modes, because the walk lets -k through only for find and -r only for
    // replace. A workbook name is enough; whether the workbook holds any keywords is not known at
    // this point.
    if (options.keywords.isEmpty() && options.replacements.isEmpty() && options.keywordBook.isEmpty())
        return failure(options.mode == RunMode::Find ? QCoreApplication::translate("quarrow", "no keywords: give -k TEXT or --keywords BOOK")
                                                     : QCoreApplication::translate("quarrow", "no keywords: give -r OLD=NEW or --keywords BOOK"));
    // These checks wait until the walk is over so that the order of the options does not matter.
    if (options.csv && options.json)
        return failure(QCoreApplication::translate("quarrow", "--csv and --json exclude each other"));
    if (options.nulSeparated && options.filesFrom.isEmpty())
        return failure(QCoreApplication::translate("quarrow", "-0 belongs to --files-from"));
    // An empty --files-from list is a job list without entries, as xargs -r treats it.
    if (options.paths.isEmpty() && options.filesFrom.isEmpty())
        return failure(QCoreApplication::translate("quarrow", "no document or folder given (PATH or --files-from)"));
    return {options, {}};
}

} // namespace quarrow::cli
