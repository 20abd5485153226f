// The command-line front end: argument parsing and usage errors, output formats, folder
// expansion and exit statuses, with the recording office in place of the real one.

#include "backup/backuprun.h"
#include "cli/clirun.h"
#include "cli/filelist.h"
#include "cli/progressline.h"
#include "paths/filepath.h"
#include "quarrow_version.h"
#include "recordingoffice.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

using namespace quarrow;
using namespace quarrow::cli;
using namespace quarrow::testsupport;

namespace {
// What one run of the command leaves behind: its exit status and the text of its two output
// streams. The status starts at -1, a value that none of the cases here expects (they look for 0,
// 1 or 2), so a result that was never filled in cannot pass for a finished run.
struct CliResult {
    int status = -1;
    QString out;
    QString err;
};

// Runs the command inside the test process. The two text streams write straight into the strings
// of the result, so a case compares output as plain text. The empty argument is the place where
// jobsGiveTheSameOutputAsOne hands over its office factory; the runs made through this helper give
// none.
CliResult run(RecordingOffice& office, const QStringList& args, const CliEnvironment& environment = {})
{
    CliResult result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.status = runCli(args, office, out, err, {}, environment);
    return result;
}

// The command with data on its standard input (--files-from -).
CliResult runWithInput(RecordingOffice& office, const QStringList& args, const QByteArray& input)
{
    QBuffer buffer;
    // The data goes in before the buffer is opened: QBuffer refuses setData() while it is open,
    // and the command would then read an empty input.
    buffer.setData(input);
    buffer.open(QIODevice::ReadOnly);
    CliEnvironment environment;
    // Only a pointer to the local buffer is handed over. That holds because run() returns only
    // after the command has ended, while the buffer is still alive.
    environment.standardInput = &buffer;
    return run(office, args, environment);
}

// Reads a literal as UTF-8, for the Chinese status words and file names in the expected texts.
QString t(const char* utf8) { return QString::fromUtf8(utf8); }

// Makes an empty file and the folders above it; a file already there is emptied. A QVERIFY that
// fails in here marks the test as failed but returns only from this helper, so the calling case
// still runs on.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}
} // namespace

// The class has no fields. A case that needs an office or a folder makes its own, so cases can run
// alone or in any order. A slot whose name ends in _data fills the table for the slot of the same
// name without that ending, which Qt Test then runs once for each row.
class CliTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives one faulty command line and a piece of the message it must cause. Only a
    // piece, because usageErrors checks the frame around the reason for all rows alike. Apart from
    // "nothing", a new row should hold a single fault, or the order in which the parser checks
    // decides which message appears.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QStringList{} << "no command given";
        // Apart from its first word this is a complete find command, so only the command name can
        // be refused.
        QTest::newRow("unknown command") << QStringList{"search", "-k", "a", "x.doc"} << "unknown command";
        QTest::newRow("no keywords") << QStringList{"find", "x.doc"} << "no keywords";
        QTest::newRow("no paths") << QStringList{"find", "-k", "a"} << "no document or folder";
        QTest::newRow("-k without text") << QStringList{"find", "x.doc", "-k"} << "-k needs a text";
        QTest::newRow("-k empty") << QStringList{"find", "-k", "", "x.doc"} << "not empty";
        QTest::newRow("-r in find") << QStringList{"find", "-r", "a=b", "x.doc"} << "-r belongs to replace";
        QTest::newRow("-k in replace") << QStringList{"replace", "-k", "a", "x.doc"} << "-k belongs to find";
        QTest::newRow("-r without =") << QStringList{"replace", "-r", "ab", "x.doc"} << "OLD=NEW";
        // The text before the first = is what gets searched for, and here it is empty. The
        // opposite case, nothing after the =, is allowed and deletes the text; see
        // successExitsZero.
        QTest::newRow("-r empty old") << QStringList{"replace", "-r", "=b", "x.doc"} << "before";
        QTest::newRow("unknown option") << QStringList{"find", "-k", "a", "--fast", "x.doc"} << "unknown option";
        QTest::newRow("--jobs 0") << QStringList{"find", "-k", "a", "--jobs", "0", "x.doc"} << "--jobs needs a whole number of at least 1";
        // The value is joined on with =, so the minus sign reaches the number check instead of
        // being read as the start of another option.
        QTest::newRow("--jobs=-2") << QStringList{"find", "-k", "a", "--jobs=-2", "x.doc"} << "--jobs needs";
        QTest::newRow("--no-backup in find") << QStringList{"find", "-k", "a", "--no-backup", "x.doc"} << "belongs to replace";
        QTest::newRow("--jobs two") << QStringList{"replace", "-r", "a=b", "--jobs", "two", "x.doc"} << "--jobs needs";
        QTest::newRow("--jobs at the end") << QStringList{"find", "-k", "a", "x.doc", "--jobs"} << "--jobs needs";
        QTest::newRow("--keywords without book") << QStringList{"find", "x.doc", "--keywords"} << "needs a workbook";
        QTest::newRow("--csv and --json") << QStringList{"find", "-k", "a", "--csv", "--json", "x.doc"} << "exclude each other";
        QTest::newRow("-0 alone") << QStringList{"find", "-k", "a", "-0", "x.doc"} << "-0 belongs to --files-from";
        QTest::newRow("--files-from empty") << QStringList{"find", "-k", "a", "--files-from="} << "--files-from needs a file";
        // Neither a nor b has to exist: the repeated option must be refused before any list is
        // opened, or the message would be about reading a file.
        QTest::newRow("--files-from twice")
            << QStringList{"find", "-k", "a", "--files-from", "a", "--files-from", "b"} << "given twice";
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        RecordingOffice office;
        const CliResult result = run(office, args);
        // Status 2 means the command line itself was refused. Status 1 is for runs that did start
        // but could not do everything.
        QCOMPARE(result.status, 2);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        // One line, as grep and ripgrep do: the reason and where the help is.
        QVERIFY2(result.err.startsWith("quarrow-cli: "), qPrintable(result.err));
        QVERIFY2(result.err.endsWith(" (see quarrow-cli --help)\n"), qPrintable(result.err));
        // Together with the check on the ending, which holds a newline, this proves that the
        // message is exactly one line.
        QCOMPARE(result.err.count('\n'), 1);
        QVERIFY(result.out.isEmpty());
        // An empty log shows that the arguments were judged before the office was asked for
        // anything.
        QVERIFY(office.log().isEmpty());
    }

    // The command line has neither a pair nor a path, which would otherwise be a usage error with
    // status 2. A request for help must win over what is missing.
    void helpGoesToStdoutAndStartsNothing()
    {
        RecordingOffice office;
        const CliResult result = run(office, {"replace", "--help"});
        QCOMPARE(result.status, 0);
        QVERIFY(result.out.startsWith("Usage: quarrow-cli find"));
        QVERIFY(office.log().isEmpty());
    }

    // The flag stands after a command here and no path is given, so the version request, too, must
    // win over an incomplete command line.
    void versionGoesToStdoutAndStartsNothing()
    {
        RecordingOffice office;
        for (const char* flag : {"--version", "-V"}) {
            const CliResult result = run(office, {"find", flag, "-k", "a"});
            QCOMPARE(result.status, 0);
            // QUARROW_VERSION is joined to its neighbours by the compiler, so the macro has to
            // expand to a string literal and not to a bare number.
            QCOMPARE(result.out, QStringLiteral("quarrow-cli " QUARROW_VERSION "\n"));
            QVERIFY(result.err.isEmpty());
        }
        QVERIFY(office.log().isEmpty());
    }

    // A pair is split at its first = only: "a=b=c" searches for "a" and writes "b=c", and "x="
    // writes nothing in place of "x". After "--" nothing is an option any more, which is how
    // "-odd" and even "--help" can be paths.
    void parsesKeywordsPairsAndPaths()
    {
        const ParsedArguments parsed =
            parseArguments({"replace", "-r", "a=b=c", "-r", "x=", "--keywords=book.xls", "--csv", "p1", "--", "-odd"});
        // The options are empty when parsing fails, and the reason is then in the error text. This
        // check has to come before the dereference below.
        QVERIFY2(parsed.options, qPrintable(parsed.error));
        const CliOptions& o = *parsed.options;
        QCOMPARE(o.mode, RunMode::Replace);
        QCOMPARE(o.replacements, (QList<std::pair<QString, QString>>{{"a", "b=c"}, {"x", ""}}));
        QCOMPARE(o.keywordBook, QString("book.xls"));
        QVERIFY(o.csv);
        QCOMPARE(o.paths, QStringList({"p1", "-odd"}));
        QCOMPARE(parseArguments({"find", "-k", "a", "--", "--help"}).options->paths, QStringList({"--help"}));
        // A user cannot ask for 0, since usageErrors expects "--jobs 0" to be refused. In the
        // parsed options 0 can therefore only mean that no number was given.
        QCOMPARE(parseArguments({"find", "-k", "a", "p"}).options->jobs, 0); // the default
        QCOMPARE(parseArguments({"find", "-k", "a", "--jobs", "3", "p"}).options->jobs, 3);
        QCOMPARE(parseArguments({"find", "-k", "a", "--jobs=1", "p"}).options->jobs, 1);
    }

    // A field is put in quotes when it holds a comma, a quote, a CR or an LF, and a quote inside
    // is doubled: say "hi" becomes "say ""hi""". Other fields go out as they are: blanks are not
    // trimmed, and an empty field leaves nothing after its comma. Each record ends in CRLF.
    void csvQuoting_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("record");
        QTest::newRow("plain") << QStringList{"1", "C:/a.xls", "k"} << "1,C:/a.xls,k\r\n";
        QTest::newRow("comma") << QStringList{"a,b", ""} << "\"a,b\",\r\n";
        QTest::newRow("quote") << QStringList{"say \"hi\""} << "\"say \"\"hi\"\"\"\r\n";
        QTest::newRow("newline") << QStringList{"two\nlines", "cr\r"} << "\"two\nlines\",\"cr\r\"\r\n";
        QTest::newRow("blank stays") << QStringList{" ", "->"} << " ,->\r\n";
    }
    void csvQuoting()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, record);
        QCOMPARE(csvRecord(fields), record);
    }

    // A real tab or newline inside a field would shift the columns or split the row. Each is
    // written as a backslash and a letter, so the three fields here give exactly two real tabs and
    // one newline at the end.
    void tabSeparatedLinesKeepOneRowPerLine()
    {
        QCOMPARE(tsvLine({"1", "a\tb", "c\nd"}), QString("1\ta\\tb\tc\\nd\n"));
    }

    // Four outcomes in one run. "world" is found in "hello World", so case does not count;
    // "absent" gives no row at all. The missing gone.xls still gets a row, with an empty keyword,
    // because its name is that of a document. The missing n.txt is reported on stderr only.
    void findPrintsRowsAndReportsOpenFailures()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath("a.docx");
        const QString gone = dir.filePath("gone.xls");
        RecordingOffice office;
        office.putFile(good, FakeDocument{"hello World", {}});
        const CliResult result = run(office, {"find", "-k", "world", "-k", "absent", good, gone, dir.filePath("n.txt")});
        QCOMPARE(result.status, 1);
        QCOMPARE(result.out, "1\t" + good + "\tworld\t" + t("查找到") + "\n" +
                             "2\t" + gone + "\t\t" + t("打开失败") + "\tfile not found: " + gone + "\n");
        QVERIFY2(result.err.contains("quarrow-cli: cannot open " + gone + ": file not found: " + gone), qPrintable(result.err));
        QVERIFY(result.err.contains("quarrow-cli: cannot read " + dir.filePath("n.txt") + ": No such file or directory\n"));
    }

    // The new text holds a comma, so the pair column x->1,2 has to be quoted while the path and
    // the remark stay bare. The save is made to fail, which turns the status of the row into the
    // failed one, puts the reason into the remark and sets exit status 1.
    void replaceWithCsvAndSaveFailure()
    {
        QTemporaryDir dir;
        const QString deck = dir.filePath("d.pptx");
        RecordingOffice office;
        office.putFile(deck, presentationOfTexts({{"x, \"y\""}}));
        office.failSave(deck, "read-only");
        const CliResult result = run(office, {"replace", "--csv", "-r", "x=1,2", deck});
        QCOMPARE(result.status, 1);
        const QStringList records = result.out.split("\r\n");
        // The header, one row, and the empty string that split() leaves after the last CRLF.
        QCOMPARE(records.size(), 3);
        QCOMPARE(records[0], t("序号,文件名 [查找到的才显示]  [双击可以打开文件],关键字,状态,备注"));
        QCOMPARE(records[1], "1," + deck + ",\"x->1,2\"," + t("替换失败") + ",read-only");
        QVERIFY(result.err.contains("replace failed in " + deck + ": read-only"));
    }

    // Replacing "b" with nothing turns "abc" into "ac". The row then shows the pair as "b->" and
    // ends right after the status: an empty remark adds no trailing tab.
    void successExitsZero()
    {
        QTemporaryDir dir;
        const QString book = dir.filePath("b.xls");
        RecordingOffice office;
        office.putFile(book, workbookOfTexts({{"abc"}}));
        const CliResult result = run(office, {"replace", "-r", "b=", book});
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, "1\t" + book + "\tb->\t" + t("替换成功") + "\n");
        // A replace closes with the number of documents it changed, and nothing else.
        QCOMPARE(result.err, QStringLiteral("quarrow-cli: 1 document(s) changed\n"));
        QCOMPARE(office.workbookFile(book).sheets[0].at(1, 1), CellValue(QString("ac")));
    }

    // Standard output that cannot be written (a full disk): the run stops, stderr says
    // why and how many documents changed, and the exit status is 2.
    void unwritableOutputStopsTheRun()
    {
        QTemporaryDir dir;
        QStringList books;
        RecordingOffice office;
        for (int i = 0; i < 4; ++i) {
            books << dir.filePath(QStringLiteral("b%1.xls").arg(i));
            office.putFile(books.last(), workbookOfTexts({{"abc"}}));
        }
        QBuffer full;
        full.open(QIODevice::ReadOnly); // every write fails
        QTextStream out(&full);
        QString said;
        QTextStream err(&said);
        const int status = runCli(QStringList{"replace", "--jobs", "1", "-r", "b=x"} + books, office, out, err);
        QCOMPARE(status, 2);
        // Counted from the workbooks the office holds, not from the command's own words, so that
        // the number in the closing message is checked against what really changed.
        int changed = 0;
        for (const QString& book : std::as_const(books))
            changed += office.workbookFile(book).sheets[0].at(1, 1) == CellValue(QString("axc"));
        // The office here answers at once: the worker may have finished every document
        // before the first row failed to go out. Those changed are counted, however many.
        QVERIFY(changed >= 1);
        QCOMPARE(said, QStringLiteral("quarrow-cli: standard output could not be written; stopped, documents not yet "
                                      "begun were left as they are\nquarrow-cli: %1 document(s) changed\n")
                           .arg(changed));
    }

    // Here the document opens and the search inside it fails. The row therefore names the keyword,
    // unlike the row of a document that could not be opened, where that column is empty.
    void failedSearchExitsOneAndSaysSo()
    {
        QTemporaryDir dir;
        const QString book = dir.filePath("b.xls");
        RecordingOffice office;
        office.putFile(book, workbookOfTexts({{"abc"}}));
        office.failCall("sheet(1).find", "the office process ended");
        const CliResult result = run(office, {"find", "-k", "b", book});
        QCOMPARE(result.status, 1);
        QCOMPARE(result.out, "1\t" + book + "\tb\t" + t("查找失败") + "\tthe office process ended\n");
        QCOMPARE(result.err, "quarrow-cli: search failed in " + book + ": the office process ended\n");
    }

    // Walks a backup through its life: no run yet, one run over two documents, a later edit of one
    // of them, a first restore and a second one. The office passed along has no part in it; the
    // commands work on the backup folder and the files on disk.
    void runsAndRestore()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("a.docx"), edited = dir.filePath("e.xlsx");
        const auto put = [](const QString& path, const QByteArray& bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        };
        put(doc, "original");
        put(edited, "original e");
        CliEnvironment backups;
        backups.backups = {dir.filePath("backup"), true};
        RecordingOffice office;
        QCOMPARE(run(office, {"runs"}, backups).out, QString());
        QCOMPARE(run(office, {"restore"}, backups).status, 1); // no run yet
        {
            // The fixed time makes the name of the run predictable: 5:06:07 on 4 March 2026
            // becomes 2026-03-04_050607, which the checks below use. The block ends this object
            // before any command reads the folder.
            backup::BackupRun backupRun(backups.backups.folder, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
            QString reason;
            for (const QString& path : {doc, edited}) {
                // The order matters: the original has to be kept while the file still holds it,
                // and the result recorded only once the new content is in place. Restore later
                // compares the file with that recorded result.
                QVERIFY(backupRun.keepOriginal(path, &reason));
                put(path, "replaced");
                backupRun.recordResult(path);
            }
        }
        // Done after recordResult(), so the file no longer holds what the run wrote. Restore must
        // take this for someone's later work and leave it alone instead of overwriting it.
        put(edited, "the user's edit");

        const CliResult runs = run(office, {"runs"}, backups);
        QCOMPARE(runs.status, 0);
        // The size is that of the kept originals: 8 bytes of "original" and 10 of "original e"
        // make 18.
        QCOMPARE(runs.out, "2026-03-04_050607\t2026-03-04 05:06:07\t2 documents\t18 bytes\n");

        const CliResult restored = run(office, {"restore", "2026-03-04_050607"}, backups);
        QCOMPARE(restored.status, 1); // one document was left alone
        QVERIFY2(restored.out.startsWith("restored\t" + doc + "\nleft alone\t" + edited + "\t"), qPrintable(restored.out));
        QVERIFY(restored.err.contains("1 restored, 0 already as before the run, 1 left alone"));
        QCOMPARE(QFile(doc).size(), qint64(8));

        // With no name given, restore finds the one run there is. The first document now counts as
        // already as before, so a second restore does no further work on it; the edited one is
        // still left alone.
        const CliResult again = run(office, {"restore"}, backups);
        QVERIFY(again.err.contains("0 restored, 1 already as before the run, 1 left alone"));
        // A name that leads out of the backup folder and back to it is not the name of a run. It
        // fails with status 1, while two names or an unknown option are usage errors with status
        // 2.
        QCOMPARE(run(office, {"restore", "../backup"}, backups).status, 1);
        QCOMPARE(run(office, {"restore", "a", "b"}, backups).status, 2);
        QCOMPARE(run(office, {"runs", "--all"}, backups).status, 2);
    }

    // Each further worker gets an office of the factory; the output does not change.
    void jobsGiveTheSameOutputAsOne()
    {
        QTemporaryDir dir;
        QStringList paths;
        // Every office gets the same documents, so whichever worker takes a path finds it in its
        // own office. An office left without them would turn rows into open failures.
        auto fill = [&](RecordingOffice& office) {
            for (int i = 0; i < 8; ++i) {
                office.putFile(dir.filePath(QStringLiteral("b%1.xlsx").arg(i)), workbookOfTexts({{"x key"}, {"key"}}));
                office.putFile(dir.filePath(QStringLiteral("d%1.doc").arg(i)), FakeDocument{"key", {}});
            }
        };
        for (int i = 0; i < 8; ++i)
            paths << dir.filePath(QStringLiteral("b%1.xlsx").arg(i)) << dir.filePath(QStringLiteral("d%1.doc").arg(i));
        // In none of the offices, so the comparison also covers a row for a failed open and its
        // line on stderr.
        paths << dir.filePath("gone.ppt");

        RecordingOffice single;
        fill(single);
        const CliResult one = run(single, QStringList{"replace", "-r", "key=door", "--jobs", "1"} + paths);

        RecordingOffice first;
        fill(first);
        // Atomic, so that the count stays right even if the factory is called from several
        // threads.
        std::atomic<int> made{0};
        CliResult many;
        QTextStream out(&many.out), err(&many.err);
        many.status = runCli(QStringList{"replace", "-r", "key=door", "--jobs", "3"} + paths, first, out, err, [&] {
            ++made;
            auto office = std::make_unique<RecordingOffice>();
            fill(*office);
            return std::unique_ptr<office::Office>(std::move(office));
        });
        QCOMPARE(many.status, one.status);
        QCOMPARE(many.out, one.out);
        QCOMPARE(many.err, one.err);
        // Each of the 8 rounds gives three rows, two for the workbook and one for the document,
        // and gone.ppt adds one: 25 in all. Without this check two equally empty outputs would
        // pass as the same.
        QCOMPARE(one.out.count('\n'), 8 * 3 + 1);
        QVERIFY(made <= 2); // one office per further worker at most
        // Which worker takes which document is up to the scheduler: under load the
        // borrowed office may get none, so only the output is compared.
    }

    // The files are empty, since expansion goes by name and place and not by content. A path named
    // directly keeps its position, so z.xls comes first although a.xlsx would sort before it.
    void foldersExpandLikeAddFolderAndFilesKeepTheirOrder()
    {
        QTemporaryDir dir;
        touch(dir.filePath("tree/b.doc"));
        touch(dir.filePath("tree/a.xlsx"));
        touch(dir.filePath("tree/sub/c.pptx"));
        touch(dir.filePath("tree/readme.txt"));
        touch(dir.filePath("z.xls"));
        QStringList skipped;
        const QStringList entries = expandPaths({dir.filePath("z.xls"), dir.filePath("tree")}, &skipped);
        // The three passes of "添加目录": *.xls, then *.doc, then *.ppt.
        QCOMPARE(entries, QStringList({dir.filePath("z.xls"), dir.filePath("tree/a.xlsx"), dir.filePath("tree/b.doc"),
                                       dir.filePath("tree/sub/c.pptx")}));
        // The readme.txt inside the folder is passed over without a word. Only a file of another
        // kind that is named directly is told, as the "not a document" row of the next table
        // shows.
        QVERIFY(skipped.isEmpty());
    }

    // Paths that give no document, or hide some, are each told on stderr in one line;
    // the rest still runs, and the status says that not all was done.
    void pathsThatGiveNoDocumentAreTold_data()
    {
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("told"); // "@" stands for the temporary folder
        QTest::newRow("missing") << "nowhere" << "cannot read @/nowhere: No such file or directory";
        // The trailing slash stays in the message: the path is told as the user typed it.
        QTest::newRow("missing, named like a folder") << "gone/" << "cannot read @/gone/: No such file or directory";
        QTest::newRow("not a document") << "notes.txt" << "skipping @/notes.txt: not an Excel, Word or PowerPoint file name";
        QTest::newRow("a pipe named like a document") << "pipe.docx" << "skipping @/pipe.docx: not a regular file";
        QTest::newRow("an empty folder") << "empty" << "@/empty: the folder holds no Excel, Word or PowerPoint document";
        QTest::newRow("a folder of other files") << "other" << "@/other: the folder holds no Excel, Word or PowerPoint document";
        QTest::newRow("a dangling link in a folder") << "dangling" << "cannot read @/dangling/x.docx: No such file or directory";
        QTest::newRow("a looping link in a folder") << "looping" << "cannot read @/looping/loop: Too many levels of symbolic links";
        QTest::newRow("a link out of the folder") << "leaving" << "not following @/leaving/x.docx: the link leads out of the folder @/leaving";
    }
    void pathsThatGiveNoDocumentAreTold()
    {
        QFETCH(QString, named);
        QFETCH(QString, told);
        QTemporaryDir dir;
        const QString root = dir.path();
        touch(dir.filePath("notes.txt"));
        // Opening a pipe for reading waits until something writes to it, so a run that tried to
        // open this one could hang. It has to be turned away by its file type, whatever its name
        // says.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe.docx")).constData(), 0600), 0);
        QVERIFY(QDir().mkpath(dir.filePath("empty")));
        touch(dir.filePath("other/a.pdf"));
        QVERIFY(QDir().mkpath(dir.filePath("dangling")));
        // The target gone.docx is never made, so the link leads nowhere.
        QVERIFY(QFile::link(dir.filePath("gone.docx"), dir.filePath("dangling/x.docx")));
        QVERIFY(QDir().mkpath(dir.filePath("looping")));
        // The link names itself relative to its own folder, so following it never ends and the
        // system gives up with the error the table expects.
        QCOMPARE(::symlink("loop", QFile::encodeName(dir.filePath("looping/loop")).constData()), 0);
        touch(dir.filePath("outside.docx"));
        QVERIFY(QDir().mkpath(dir.filePath("leaving")));
        QVERIFY(QFile::link(dir.filePath("outside.docx"), dir.filePath("leaving/x.docx")));

        RecordingOffice office;
        const QString good = dir.filePath("good.docx");
        office.putFile(good, FakeDocument{"key", {}});
        // The office knows the file behind the link as well. If the link were followed, the run
        // would print a second row and the log would name the file, so both checks below can
        // really fail.
        office.putFile(dir.filePath("outside.docx"), FakeDocument{"key", {}});
        // Both modes share one office, so find has to come first: after the replace the document
        // holds "door" and a search for "key" would give no row.
        for (const QString& mode : {QString("find"), QString("replace")}) {
            const QStringList keys = mode == u"find" ? QStringList{"-k", "key"} : QStringList{"-r", "key=door"};
            const CliResult result = run(office, QStringList{mode} + keys + QStringList{root + '/' + named, good});
            QCOMPARE(result.status, 1);
            // A replace closes with its count of changed documents.
            const QString closing = mode == u"replace" ? QStringLiteral("quarrow-cli: 1 document(s) changed\n") : QString();
            QCOMPARE(result.err, "quarrow-cli: " + QString(told).replace('@', root) + "\n" + closing);
            // The refused path gets no row and uses up no number, so the good document is the only
            // row and is number 1.
            QCOMPARE(result.out.count('\n'), 1);
            QVERIFY2(result.out.startsWith("1\t" + good + "\tkey"), qPrintable(result.out));
        }
        // The document behind the link out of the folder was never opened.
        QVERIFY(office.log(QRegularExpression("outside")).isEmpty());
    }

    // A document named twice is worked on once, where it was first named: a
    // replace whose new text holds the old one is not applied to its own result.
    void eachDocumentOnce_data()
    {
        QTest::addColumn<QStringList>("named"); // "@" stands for the temporary folder
        QTest::addColumn<QString>("first");
        QTest::newRow("the same path twice") << QStringList{"@/d/b.xls", "@/d/b.xls"} << "@/d/b.xls";
        // The path is also tidied for the output: d/../d is printed as plain d.
        QTest::newRow("dir/../dir") << QStringList{"@/d/../d/b.xls", "@/d/b.xls"} << "@/d/b.xls";
        QTest::newRow("a folder and a file in it") << QStringList{"@/d", "@/d/b.xls"} << "@/d/b.xls";
        // The link was named first, so the row shows the link's own path and not the one it
        // resolves to.
        QTest::newRow("a link beside its target") << QStringList{"@/link.xls", "@/d/b.xls"} << "@/link.xls";
        // Two names of one file with no link to follow. Comparing resolved paths cannot show that
        // they are the same; only the identity of the file on disk can.
        QTest::newRow("a hard link") << QStringList{"@/d/b.xls", "@/hard.xls"} << "@/d/b.xls";
    }
    void eachDocumentOnce()
    {
        QFETCH(QStringList, named);
        QFETCH(QString, first);
        QTemporaryDir dir;
        const QString root = dir.path();
        touch(dir.filePath("d/b.xls"));
        QVERIFY(QFile::link(dir.filePath("d/b.xls"), dir.filePath("link.xls")));
        QCOMPARE(::link(QFile::encodeName(dir.filePath("d/b.xls")).constData(),
                        QFile::encodeName(dir.filePath("hard.xls")).constData()), 0);
        named.replaceInStrings("@", root);
        first.replace('@', root);

        RecordingOffice office;
        // The office knows the document only under the name that should win. Had the run kept the
        // other name, the open would fail and the row would differ.
        office.putFile(first, workbookOfTexts({{"alpha"}}));
        const CliResult result = run(office, QStringList{"replace", "-r", "alpha=alphaX"} + named);
        QCOMPARE(result.err, QStringLiteral("quarrow-cli: 1 document(s) changed\n"));
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, "1\t" + first + "\talpha->alphaX\t" + t("替换成功") + "\n");
        // Worked on twice, the cell would read "alphaXX", because the new text holds the old one.
        QCOMPARE(office.workbookFile(first).sheets[0].at(1, 1), CellValue(QString("alphaX")));
    }

    // What find -print0, fd -0, a Windows editor or a hand-made list produce.
    void fileListSeparators_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("nul");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("lines") << QByteArray("/a.doc\n/b c.xls\n") << false << QStringList{"/a.doc", "/b c.xls"};
        QTest::newRow("no last newline") << QByteArray("/a.doc\n/b.xls") << false << QStringList{"/a.doc", "/b.xls"};
        QTest::newRow("CRLF and blank lines") << QByteArray("\r\n/a.doc\r\n\r\n\n/b.xls\r\n") << false
                                              << QStringList{"/a.doc", "/b.xls"};
        // Blanks at the ends belong to the name, since Linux allows them in file names; trimming
        // would point at another file.
        QTest::newRow("blank inside a name stays") << QByteArray(" /a.doc \n") << false << QStringList{" /a.doc "};
        // The length is given because the literal would otherwise end at its first NUL: 6 + 1
        // bytes for the first name, 13 + 1 for the second and 1 for the extra NUL make 22. The
        // newline is part of the second name here, and the empty entry after the last NUL is
        // dropped.
        QTest::newRow("NUL") << QByteArray("/a.doc\0/new\nline.xls\0\0", 22) << true
                             << QStringList{"/a.doc", "/new\nline.xls"};
        QTest::newRow("NUL keeps CR") << QByteArray("/a\r.doc\0", 8) << true << QStringList{"/a\r.doc"};
        QTest::newRow("UTF-8 names") << QByteArray("/文件/合同.docx\n") << false << QStringList{t("/文件/合同.docx")};
        // The two bytes in the middle name are not valid UTF-8. The expected value comes from
        // decodePath(), so the list reader must use the same mapping as other paths, and the
        // neighbours must come through unharmed.
        QTest::newRow("not UTF-8 kept as bytes") << QByteArray("/a.doc\n/\xba\xcf.doc\n/b.xls\n") << false
                                   << QStringList{"/a.doc", quarrow::paths::decodePath("/\xba\xcf.doc"), "/b.xls"};
        QTest::newRow("empty") << QByteArray() << true << QStringList{};
    }
    void fileListSeparators()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, nul);
        QFETCH(QStringList, paths);
        const FileList list = parseFileList(data, nul);
        QCOMPARE(list.paths, paths);
    }

    // Paths from standard input join those of the command line; a name that cannot be
    // used and a path that is not there are told, and the status says so.
    void filesFromStandardInput()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.docx");
        const QString b = dir.filePath("b.xls");
        const QString gone = dir.filePath("gone.ppt");
        RecordingOffice office;
        office.putFile(a, FakeDocument{"key", {}});
        office.putFile(b, workbookOfTexts({{"key"}}));

        // The path from the command line comes first, then those of the list in their own order.
        const CliResult nul = runWithInput(office, {"find", "-k", "key", "--files-from", "-", "-0", a},
                                           (b + QChar(0) + gone + QChar(0)).toUtf8());
        QCOMPARE(nul.status, 1);
        // The word for a hit depends on the kind of document: 查找到 for Word, 找到 for a workbook.
        // They are not interchangeable in the expected rows.
        QCOMPARE(nul.out, "1\t" + a + "\tkey\t" + t("查找到") + "\n" + "2\t" + b + "\tkey\t" + t("找到") + "\n" +
                              "3\t" + gone + "\t\t" + t("打开失败") + "\tfile not found: " + gone + "\n");

        // No path on the command line this time: the list alone is enough, and its order decides
        // the numbering, so the workbook is now number 1. The blank lines give no entries.
        const CliResult crlf = runWithInput(office, {"find", "-k", "key", "--files-from=-"},
                                            ("\r\n" + b + "\r\n\r\n" + a + "\r\n").toUtf8());
        QCOMPARE(crlf.status, 0);
        QCOMPARE(crlf.out, "1\t" + b + "\tkey\t" + t("找到") + "\n" + "2\t" + a + "\tkey\t" + t("查找到") + "\n");
        QVERIFY(crlf.err.isEmpty());

        // The second name is added as raw bytes, because a lone 0xFF cannot come out of toUtf8().
        const CliResult bad = runWithInput(office, {"find", "-k", "key", "--files-from", "-"},
                                           (a + "\n").toUtf8() + QByteArray("/x/\xff.doc\n"));
        // A name that is not UTF-8 is taken by its bytes and printed escaped.
        QCOMPARE(bad.status, 1);
        QCOMPARE(bad.out.section('\n', 0, 0), "1\t" + a + "\tkey\t" + t("查找到"));
        QVERIFY2(bad.out.section('\n', 1, 1).startsWith("2\t$'/x/\\xFF.doc'\t\t" + t("打开失败") + "\t"), qPrintable(bad.out));

        // A list that turns out empty is a run with nothing to do and succeeds. Giving neither a
        // path nor a list is the usage error "no document or folder".
        const CliResult none = runWithInput(office, {"find", "-k", "key", "--files-from", "-"}, "\n\r\n");
        QCOMPARE(none.status, 0);
        QVERIFY(none.out.isEmpty());
    }

    // A list that cannot be read ends the command with status 2 before the office is used, whereas
    // a missing document inside a list only costs its own row and gives status 1.
    void filesFromAFileThatCannotBeRead()
    {
        QTemporaryDir dir;
        RecordingOffice office;
        const CliResult result = run(office, {"find", "-k", "a", "--files-from", dir.filePath("none.txt")});
        QCOMPARE(result.status, 2);
        QVERIFY2(result.err.startsWith("quarrow-cli: cannot read the file list " + dir.filePath("none.txt") + ": "),
                 qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
        QVERIFY(office.log().isEmpty());

        QFile list(dir.filePath("list.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(dir.filePath("d.doc").toUtf8() + "\n");
        // Closed before the run, because QFile buffers what it writes and the command could
        // otherwise find the list still empty.
        list.close();
        office.putFile(dir.filePath("d.doc"), FakeDocument{"a", {}});
        const CliResult fromFile = run(office, {"find", "-k", "a", "--files-from", list.fileName()});
        QCOMPARE(fromFile.status, 0);
        QCOMPARE(fromFile.out, "1\t" + dir.filePath("d.doc") + "\ta\t" + t("查找到") + "\n");
    }

    // --json gives the rows of the tab-separated output, field by field, with the pair
    // of a replace row given apart (even where the keyword itself holds "->").
    void jsonRowsMatchTabSeparatedRows()
    {
        QTemporaryDir dir;
        const QString book = dir.filePath("b.xlsx");
        const QString doc = dir.filePath("d.doc");
        const QString gone = dir.filePath("gone.ppt");
        auto fill = [&](RecordingOffice& office) {
            office.putFile(book, workbookOfTexts({{"a->b and \"q\""}, {"tab\there"}}));
            office.putFile(doc, FakeDocument{"a->b", {}});
            // Gives one row a remark, so that the comparison below also sees a remark that is not
            // empty.
            office.failSave(doc, "disk full");
        };
        const QStringList args{"replace", "-r", "a->b=c", "-r", "tab\there=\\", book, doc, gone};
        // One office for each format: a replace changes the documents, so a second run on the same
        // office would no longer find the keywords.
        RecordingOffice tsvOffice, jsonOffice;
        fill(tsvOffice);
        fill(jsonOffice);
        const CliResult tsv = run(tsvOffice, args);
        const CliResult json = run(jsonOffice, QStringList{"replace", "--json"} + args.mid(1));
        QCOMPARE(json.status, tsv.status);
        QCOMPARE(json.err, tsv.err);

        const QStringList tsvRows = tsv.out.split('\n', Qt::SkipEmptyParts);
        const QStringList jsonRows = json.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(jsonRows.size(), tsvRows.size());
        QCOMPARE(tsvRows.size(), 4); // two pairs in the workbook, one failed in the document, one not opened
        for (int i = 0; i < jsonRows.size(); ++i) {
            QJsonParseError error;
            const QJsonDocument parsed = QJsonDocument::fromJson(jsonRows[i].toUtf8(), &error);
            QVERIFY2(parsed.isObject(), qPrintable(error.errorString() + ": " + jsonRows[i]));
            const QJsonObject o = parsed.object();
            // QJsonObject returns its keys sorted, so this checks which fields there are, not the
            // order in which the command writes them.
            QCOMPARE(o.keys(), (QStringList{"keyword", "number", "path", "remark", "replacement", "status"}));
            QStringList fields = tsvRows[i].split('\t');
            // A row without a remark has only four columns. The added fifth is an empty string,
            // which is what the remark field of the JSON row must then hold.
            fields.resize(5);
            QCOMPARE(o["number"].toInt(), fields[0].toInt());
            QCOMPARE(o["path"].toString(), fields[1]);
            // Puts the pair together again as the tab-separated output shows it. A null
            // replacement means there is no pair, as for a document that was not opened, and the
            // keyword then stands alone.
            const QString pair = o["replacement"].isNull() ? o["keyword"].toString()
                                                           : o["keyword"].toString() + "->" + o["replacement"].toString();
            // JSON gives back the real tab in the keyword, while the other output shows it
            // escaped. tsvLine() applies the same escaping, and chopped(1) takes off the newline
            // it adds.
            QCOMPARE(tsvLine({pair}).chopped(1), fields[2]);
            QCOMPARE(o["status"].toString(), fields[3]);
            QCOMPARE(o["remark"].toString(), fields[4]);
        }
        const QJsonObject first = QJsonDocument::fromJson(jsonRows[0].toUtf8()).object();
        QCOMPARE(first["keyword"].toString(), QString("a->b"));
        QCOMPARE(first["replacement"].toString(), QString("c"));
        QCOMPARE(QJsonDocument::fromJson(jsonRows[1].toUtf8()).object()["keyword"].toString(), QString("tab\there"));
        QCOMPARE(QJsonDocument::fromJson(jsonRows[1].toUtf8()).object()["replacement"].toString(), QString("\\"));
        QVERIFY(QJsonDocument::fromJson(jsonRows[3].toUtf8()).object()["replacement"].isNull()); // not opened

        RecordingOffice findOffice;
        fill(findOffice);
        const CliResult found = run(findOffice, {"find", "--json", "-k", "a->b", doc});
        const QJsonObject row = QJsonDocument::fromJson(found.out.toUtf8()).object();
        QCOMPARE(row["keyword"].toString(), QString("a->b"));
        // The field is there in a find row as well, as a null, so a reader can tell a search from
        // a replacement with empty text.
        QVERIFY(row["replacement"].isNull());
        QCOMPARE(row["status"].toString(), t("查找到"));
    }

    // The estimate is the time per finished document times those still to do: 1 of 3 after 5 s
    // leaves 2 × 5 = 10 s, and 10 of 100 after 20 s leaves 90 × 2 = 180 s, shown as 3 min 00 s.
    // The hours row has 9990 s left, which is 2 h 46 min with the rest dropped. With nothing done
    // yet, or nothing left, no estimate is shown.
    void progressText_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("current");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0 << 3 << "/d/a.doc" << qint64(0) << 80 << "0/3  /d/a.doc";
        QTest::newRow("estimate") << 1 << 3 << "/d/b.doc" << qint64(5000) << 80 << "1/3  10 s left  /d/b.doc";
        QTest::newRow("minutes") << 10 << 100 << "/x" << qint64(20000) << 80 << "10/100  3 min 00 s left  /x";
        QTest::newRow("hours") << 1 << 1000 << "/x" << qint64(10000) << 80 << "1/1000  2 h 46 min left  /x";
        QTest::newRow("done") << 3 << 3 << "" << qint64(9000) << 80 << "3/3";
        // At 31 columns the text may take 30: 15 for the count, the estimate and the gaps, 1 for
        // the ellipsis and the last 14 characters of the path. The end is kept because it holds
        // the file name.
        QTest::newRow("long path keeps its end") << 1 << 2 << "/very/long/folder/name/file.docx" << qint64(1000) << 31
                                                 << t("1/2  1 s left  …name/file.docx");
    }
    void progressText()
    {
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(QString, current);
        QFETCH(qint64, elapsedMs);
        QFETCH(int, columns);
        QFETCH(QString, text);
        QCOMPARE(cli::progressText(done, total, current, elapsedMs, columns), text);
        // One column stays free. A line that filled the terminal could wrap, and the carriage
        // return that starts the next update would then no longer reach its beginning.
        QVERIFY(text.size() < columns);
    }

    // The progress line goes to a terminal only, and never stays in the way of a
    // message or the prompt.
    void progressOnlyOnATerminalAndNotWhenQuiet()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.doc");
        const QString gone = dir.filePath("gone.doc");
        RecordingOffice office;
        office.putFile(a, FakeDocument{"k", {}});
        CliEnvironment terminal;
        terminal.errIsTerminal = true;

        // A single worker takes the documents in order, so the line showing 1/2 is the one that
        // names the missing document.
        const CliResult shown = run(office, {"find", "-k", "k", "--jobs", "1", a, gone}, terminal);
        QVERIFY2(shown.err.contains("\r0/2"), qPrintable(shown.err));
        QVERIFY2(shown.err.contains("\r1/2") && shown.err.contains(gone), qPrintable(shown.err));
        // The carriage return and the erase sequence clear the progress line first; otherwise the
        // rest of a longer progress text would stand behind the message.
        QVERIFY2(shown.err.contains("\r\033[Kquarrow-cli: cannot open " + gone), qPrintable(shown.err));
        QVERIFY(shown.err.endsWith("\r\033[K") || shown.err.endsWith('\n')); // nothing left on the line
        QCOMPARE(shown.out.count('\n'), 2); // rows are untouched

        // The terminal is still there, so it is -q alone that keeps the progress line away. The
        // run after it has no -q and no terminal, and must be just as silent.
        const CliResult quiet = run(office, {"find", "-q", "-k", "k", a}, terminal);
        QVERIFY(quiet.err.isEmpty());
        const CliResult piped = run(office, {"find", "-k", "k", a});
        QVERIFY(piped.err.isEmpty());
    }

    // The rows of the keyword sheet that the command builds start at 2, so row 1 of the book
    // arrives in row 2 and row 2 in row 3. The pair given on the command line follows in row 4.
    // Column 1 holds the text to find and column 2 its replacement.
    void keywordBookRowsComeFirstThenInlineKeywords()
    {
        QTemporaryDir dir;
        const QString bookPath = dir.filePath("keys.xlsx");
        FakeWorkbook book = workbookOfTexts({{}});
        book.sheets[0].set(1, 1, QString("first")).set(1, 2, QString("1st")).set(2, 1, 12.5).set(2, 2, QString("n"));
        RecordingOffice office;
        office.putFile(bookPath, book);
        CliOptions options;
        options.mode = RunMode::Replace;
        options.keywordBook = bookPath;
        options.replacements = {{"inline", "x"}};
        QString error;
        const auto sheet = buildKeywordSheet(options, office, &error);
        QVERIFY2(sheet, qPrintable(error));
        QCOMPARE(sheet->cell(2, 1), CellValue(QString("first")));
        QCOMPARE(sheet->cell(2, 2), CellValue(QString("1st")));
        QCOMPARE(sheet->cell(3, 1), CellValue(12.5)); // a number stays a number
        QCOMPARE(sheet->cell(4, 1), CellValue(QString("inline")));
        QCOMPARE(sheet->cell(4, 2), CellValue(QString("x")));
        // The book is only read, so it has to be opened read-only.
        QVERIFY(office.log().contains("excel.open " + bookPath + " readonly"));
    }

    // Without its keywords the run must not start on the documents, even though a.doc is there and
    // could be searched. This is a failure with status 1, not a usage error.
    void unreadableKeywordBookRunsNothing()
    {
        QTemporaryDir dir;
        RecordingOffice office;
        office.putFile(dir.filePath("a.doc"), FakeDocument{"a", {}});
        const CliResult result = run(office, {"find", "--keywords", dir.filePath("none.xls"), dir.filePath("a.doc")});
        QCOMPARE(result.status, 1);
        QVERIFY(result.err.contains("cannot read keywords from"));
        QVERIFY(result.out.isEmpty());
        // Only calls to Word are ruled out. The attempt to open the keyword book may itself be in
        // the log.
        QVERIFY(office.log(QRegularExpression("^word")).isEmpty());
    }
};

// Supplies a main() with a QCoreApplication, so the tests need no display. The .moc file is
// included at the end because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
