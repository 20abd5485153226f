// The command-line front end: argument parsing and usage errors, output formats, folder
// expansion and exit statuses, with the recording office in place of the real one.

#include "cli/clirun.h"
#include "recordingoffice.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace quarrow;
using namespace quarrow::cli;
using namespace quarrow::testsupport;

namespace {
struct CliResult {
    int status = -1;
    QString out;
    QString err;
};

CliResult run(RecordingOffice& office, const QStringList& args)
{
    CliResult result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.status = runCli(args, office, out, err);
    return result;
}

QString t(const char* utf8) { return QString::fromUtf8(utf8); }

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}
} // namespace

class CliTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QStringList{} << "no command given";
        QTest::newRow("unknown command") << QStringList{"search", "-k", "a", "x.doc"} << "unknown command";
        QTest::newRow("no keywords") << QStringList{"find", "x.doc"} << "no keywords";
        QTest::newRow("no paths") << QStringList{"find", "-k", "a"} << "no document or folder";
        QTest::newRow("-k without text") << QStringList{"find", "x.doc", "-k"} << "-k needs a text";
        QTest::newRow("-k empty") << QStringList{"find", "-k", "", "x.doc"} << "not empty";
        QTest::newRow("-r in find") << QStringList{"find", "-r", "a=b", "x.doc"} << "-r belongs to replace";
        QTest::newRow("-k in replace") << QStringList{"replace", "-k", "a", "x.doc"} << "-k belongs to find";
        QTest::newRow("-r without =") << QStringList{"replace", "-r", "ab", "x.doc"} << "OLD=NEW";
        QTest::newRow("-r empty old") << QStringList{"replace", "-r", "=b", "x.doc"} << "before";
        QTest::newRow("unknown option") << QStringList{"find", "-k", "a", "--fast", "x.doc"} << "unknown option";
        QTest::newRow("--jobs 0") << QStringList{"find", "-k", "a", "--jobs", "0", "x.doc"} << "--jobs needs a whole number of at least 1";
        QTest::newRow("--jobs=-2") << QStringList{"find", "-k", "a", "--jobs=-2", "x.doc"} << "--jobs needs";
        QTest::newRow("--jobs two") << QStringList{"replace", "-r", "a=b", "--jobs", "two", "x.doc"} << "--jobs needs";
        QTest::newRow("--jobs at the end") << QStringList{"find", "-k", "a", "x.doc", "--jobs"} << "--jobs needs";
        QTest::newRow("--keywords without book") << QStringList{"find", "x.doc", "--keywords"} << "needs a workbook";
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        RecordingOffice office;
        const CliResult result = run(office, args);
        QCOMPARE(result.status, 2);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QVERIFY(result.err.contains("Usage: quarrow-cli find"));
        QVERIFY(result.out.isEmpty());
        QVERIFY(office.log().isEmpty());
    }

    void helpGoesToStdoutAndStartsNothing()
    {
        RecordingOffice office;
        const CliResult result = run(office, {"replace", "--help"});
        QCOMPARE(result.status, 0);
        QVERIFY(result.out.startsWith("Usage: quarrow-cli find"));
        QVERIFY(office.log().isEmpty());
    }

    void parsesKeywordsPairsAndPaths()
    {
        const ParsedArguments parsed =
            parseArguments({"replace", "-r", "a=b=c", "-r", "x=", "--keywords=book.xls", "--csv", "p1", "--", "-odd"});
        QVERIFY2(parsed.options, qPrintable(parsed.error));
        const CliOptions& o = *parsed.options;
        QCOMPARE(o.mode, RunMode::Replace);
        QCOMPARE(o.replacements, (QList<std::pair<QString, QString>>{{"a", "b=c"}, {"x", ""}}));
        QCOMPARE(o.keywordBook, QString("book.xls"));
        QVERIFY(o.csv);
        QCOMPARE(o.paths, QStringList({"p1", "-odd"}));
        QCOMPARE(parseArguments({"find", "-k", "a", "--", "--help"}).options->paths, QStringList({"--help"}));
        QCOMPARE(parseArguments({"find", "-k", "a", "p"}).options->jobs, 0); // the default
        QCOMPARE(parseArguments({"find", "-k", "a", "--jobs", "3", "p"}).options->jobs, 3);
        QCOMPARE(parseArguments({"find", "-k", "a", "--jobs=1", "p"}).options->jobs, 1);
    }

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

    void tabSeparatedLinesKeepOneRowPerLine()
    {
        QCOMPARE(tsvLine({"1", "a\tb", "c\nd"}), QString("1\ta\\tb\tc\\nd\n"));
    }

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
        QVERIFY(result.err.contains("skipping " + dir.filePath("n.txt")));
    }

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
        QCOMPARE(records.size(), 3);
        QCOMPARE(records[0], t("序号,文件名 [查找到的才显示]  [双击可以打开文件],关键字,状态,备注"));
        QCOMPARE(records[1], "1," + deck + ",\"x->1,2\"," + t("替换失败") + ",read-only");
        QVERIFY(result.err.contains("replace failed in " + deck + ": read-only"));
    }

    void successExitsZero()
    {
        QTemporaryDir dir;
        const QString book = dir.filePath("b.xls");
        RecordingOffice office;
        office.putFile(book, workbookOfTexts({{"abc"}}));
        const CliResult result = run(office, {"replace", "-r", "b=", book});
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, "1\t" + book + "\tb->\t" + t("替换成功") + "\n");
        QVERIFY(result.err.isEmpty());
        QCOMPARE(office.workbookFile(book).sheets[0].at(1, 1), CellValue(QString("ac")));
    }

    // Each further worker gets an office of the factory; the output does not change.
    void jobsGiveTheSameOutputAsOne()
    {
        QTemporaryDir dir;
        QStringList paths;
        auto fill = [&](RecordingOffice& office) {
            for (int i = 0; i < 8; ++i) {
                office.putFile(dir.filePath(QStringLiteral("b%1.xlsx").arg(i)), workbookOfTexts({{"x key"}, {"key"}}));
                office.putFile(dir.filePath(QStringLiteral("d%1.doc").arg(i)), FakeDocument{"key", {}});
            }
        };
        for (int i = 0; i < 8; ++i)
            paths << dir.filePath(QStringLiteral("b%1.xlsx").arg(i)) << dir.filePath(QStringLiteral("d%1.doc").arg(i));
        paths << dir.filePath("gone.ppt");

        RecordingOffice single;
        fill(single);
        const CliResult one = run(single, QStringList{"replace", "-r", "key=door", "--jobs", "1"} + paths);

        RecordingOffice first;
        fill(first);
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
        QCOMPARE(one.out.count('\n'), 8 * 3 + 1);
        QVERIFY(made <= 2); // one office per further worker at most
        // Which worker takes which document is up to the scheduler: under load the
        // borrowed office may get none, so only the output is compared.
    }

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
        QVERIFY(skipped.isEmpty());
    }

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
        QVERIFY(office.log().contains("excel.open " + bookPath));
    }

    void unreadableKeywordBookRunsNothing()
    {
        QTemporaryDir dir;
        RecordingOffice office;
        office.putFile(dir.filePath("a.doc"), FakeDocument{"a", {}});
        const CliResult result = run(office, {"find", "--keywords", dir.filePath("none.xls"), dir.filePath("a.doc")});
        QCOMPARE(result.status, 1);
        QVERIFY(result.err.contains("cannot read keywords from"));
        QVERIFY(result.out.isEmpty());
        QVERIFY(office.log(QRegularExpression("^word")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
