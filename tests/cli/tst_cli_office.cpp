// quarrow-cli end to end: the built program on real documents through LibreOffice.

#include "officetestcase.h"
#include "officetestutil.h"
#include "processrun.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QProcess>
#include <QDeadlineTimer>
#include <QDir>

#include <signal.h>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

using namespace quarrow;
using namespace quarrow::officetest;
using namespace quarrow::office::uno;

namespace {
using Run = quarrow::test::ProcessRun;

// Backups go under the home folder's work folder: each test process gets a home of its own.
QString testHome()
{
    // Runs kept by one test are still there for the next, so a test that counts them has to clear
    // the backup folder first, as replaceThenRestore does.
    static QTemporaryDir home;
    return home.path();
}

Run runCli(const QStringList& args) { return quarrow::test::runQuarrowCli(args, testHome()); }

QString t(const char* utf8) { return QString::fromUtf8(utf8); }

// Empty parts are dropped, so a closing line break or an empty paragraph does not count in a
// comparison.
QStringList paragraphs(const QString& body) { return body.split('\n', Qt::SkipEmptyParts); }

// A file's bytes by the bytes of its name (Qt's file classes would not find it).
QByteArray rawBytes(const QByteArray& path)
{
    // A file that cannot be opened gives an empty array, not an error.
    std::ifstream in(path.constData(), std::ios::binary);
    return QByteArray::fromStdString(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

} // namespace

// Each test writes its own documents with m_builder into a temporary folder, runs the built
// program on them, and then checks its status, its output and the files themselves. The office is
// started once for all of them and is used on the test's side to write and read documents. The
// home folder is shared too, so the backups of one test outlive it.
class CliOfficeTest : public officetest::OfficeTestCase {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startOffice());
    }
    void cleanupTestCase()
    {
        stopOffice();
    }

    void findOverAFolder()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("docs/sub"));
        m_builder->writeWorkbook(dir.filePath("docs/a.xlsx"), {sheetOf("S", {{1, 1, QString("the Needle")}})});
        TextDocumentSpec spec;
        spec.body = QStringList{"no match here"};
        m_builder->writeTextDocument(dir.filePath("docs/b.doc"), spec);
        SlideSpec slide;
        slide.textBox = "needle";
        m_builder->writePresentation(dir.filePath("docs/sub/c.pptx"), {slide});

        // The keyword is in lower case and a.xlsx holds "Needle": without --match-case both are
        // the same.
        const Run run = runCli({"find", "-k", "needle", dir.filePath("docs")});
        QCOMPARE(run.status, 0);
        // Rows are numbered as they are printed, not by files searched: b.doc has no hit and no
        // row, so c.pptx, the third file, gets number 2.
        QCOMPARE(run.out, "1\t" + dir.filePath("docs/a.xlsx") + "\tneedle\t" + t("找到") + "\n" +
                          "2\t" + dir.filePath("docs/sub/c.pptx") + "\tneedle\t" + t("找到") + "\n");
        QCOMPARE(run.err, QString());
    }

    // Names from archives made on Windows: GBK "报告.doc", Latin-1 "café.xls", and
    // upper-case extensions from old systems. Found through the folder search,
    // searched and replaced in the real files, printed escaped.
    void foreignNamesAndUpperCaseExtensions()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("docs"));
        const QByteArray docs = QFile::encodeName(dir.filePath("docs"));
        // The office saves under a plain name first; rename then gives the file its raw bytes,
        // which a QString path could not carry.
        const auto writeThenRename = [&](const QString& madeAs, const QByteArray& rawName) {
            QVERIFY(::rename(QFile::encodeName(madeAs).constData(), (docs + '/' + rawName).constData()) == 0);
        };
        TextDocumentSpec spec;
        spec.body = QStringList{"ABC in GBK"};
        m_builder->writeTextDocument(dir.filePath("w.doc"), spec);
        // A hex escape in C++ runs on for as long as hex digits follow. Here the dot ends it; a
        // name with a letter from a to f right after the escape would have to be split into two
        // literals.
        writeThenRename(dir.filePath("w.doc"), "\xB1\xA8\xB8\xE6.doc");
        m_builder->writeWorkbook(dir.filePath("c.xls"), {sheetOf("S", {{1, 1, QString("ABC in Latin-1")}})});
        writeThenRename(dir.filePath("c.xls"), "caf\xE9.xls");
        m_builder->writeWorkbook(dir.filePath("docs/UPPER.XLS"), {sheetOf("S", {{1, 1, QString("ABC upper")}})});
        m_builder->writeTextDocument(dir.filePath("docs/Mixed.Docx"), spec);

        // These bytes are taken before the replace and compared again after the restore at the
        // end.
        QHash<QByteArray, QByteArray> before;
        for (const QByteArray& name : {QByteArray("\xB1\xA8\xB8\xE6.doc"), QByteArray("caf\xE9.xls")})
            before.insert(name, rawBytes(docs + '/' + name));

        const QString root = dir.filePath("docs");
        // The doubled backslashes put the four characters \xB1 into the expected text, not the
        // byte itself. The whole path is wrapped in $'...', the shell's form for such escapes,
        // while the two plain names below are printed without it.
        const QString gbk = "$'" + root + "/\\xB1\\xA8\\xB8\\xE6.doc'";
        const QString latin1 = "$'" + root + "/caf\\xE9.xls'";
        const Run find = runCli({"find", "-k", "ABC", root});
        QCOMPARE(find.err, QString());
        QCOMPARE(find.status, 0);
        QStringList lines = find.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        // A set leaves the order of the rows open, and with four members expected it also fails if
        // one file is listed twice.
        const QSet<QString> found{lines.at(0).section('\t', 1, 1), lines.at(1).section('\t', 1, 1),
                                  lines.at(2).section('\t', 1, 1), lines.at(3).section('\t', 1, 1)};
        QCOMPARE(found, (QSet<QString>{gbk, latin1, root + "/UPPER.XLS", root + "/Mixed.Docx"}));

        // The new text contains the old one, so a file handled twice would hold "ABCDD", which the
        // search further down looks for.
        const Run replace = runCli({"replace", "-r", "ABC=ABCD", root});
        // Each original was kept before it changed: the only word on stderr.
        QVERIFY2(replace.err.contains("originals of 4 changed") && replace.err.count('\n') == 1,
                 qPrintable(replace.err));
        QCOMPARE(replace.status, 0);
        lines = replace.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        for (const QString& line : std::as_const(lines))
            QCOMPARE(line.section('\t', 3, 3), t("替换成功"));

        // The real files changed, once each.
        QVERIFY(::link((docs + "/\xB1\xA8\xB8\xE6.doc").constData(), QFile::encodeName(dir.filePath("g.doc")).constData()) == 0);
        // g.doc is a hard link to the GBK-named file, made after the replace, so that the builder
        // can open it by a plain name. It lies outside docs, so the next searches still count four
        // documents.
        QVERIFY(m_builder->readTextDocument(dir.filePath("g.doc")).body.contains("ABCD in GBK"));
        QCOMPARE(runCli({"find", "-k", "ABCD", root}).out.count('\n'), 4);
        const Run twice = runCli({"find", "-k", "ABCDD", root});
        QCOMPARE(twice.status, 0);
        QCOMPARE(twice.out, QString());

        // The run's originals come back by their bytes, and the output names them escaped.
        const Run restored = runCli({"restore"});
        QVERIFY2(restored.status == 0, qPrintable(restored.err));
        // find prints paths under the folder as it was given, but restore prints them resolved,
        // which differs where the temporary folder is reached through a link.
        const QString real = QFileInfo(root).canonicalFilePath();
        const QStringList restoredLines = restored.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(restoredLines.size(), 4);
        QCOMPARE(QSet<QString>(restoredLines.begin(), restoredLines.end()),
                 (QSet<QString>{"restored\t$'" + real + "/\\xB1\\xA8\\xB8\\xE6.doc'", "restored\t$'" + real + "/caf\\xE9.xls'",
                                "restored\t" + real + "/UPPER.XLS", "restored\t" + real + "/Mixed.Docx"}));
        // The comparison is of whole files, not of text: a restore that saved the document anew
        // would fail here.
        for (const QByteArray& name : {QByteArray("\xB1\xA8\xB8\xE6.doc"), QByteArray("caf\xE9.xls")})
            QCOMPARE(rawBytes(docs + '/' + name), before.value(name));
        QCOMPARE(runCli({"find", "-k", "ABCD", root}).out, QString());
    }

    // In the keyword workbook the first column holds the text to find and the second its
    // replacement, so the row "red", "blue" acts as -r red=blue.
    void replaceFromAKeywordBookChangesTheFile()
    {
        QTemporaryDir dir;
        const QString keys = dir.filePath("keys.xls");
        m_builder->writeWorkbook(keys, {sheetOf("K", {{1, 1, QString("red")}, {1, 2, QString("blue")}})});
        const QString doc = dir.filePath("text.doc");
        TextDocumentSpec spec;
        spec.body = QStringList{"red, and red again"};
        m_builder->writeTextDocument(doc, spec);
        // The type is read from the file before and after, since a save under the same name could
        // still change the format inside.
        const QString typeBefore = m_builder->detectType(doc);

        const Run run = runCli({"replace", "--csv", "--keywords", keys, doc});
        QCOMPARE(run.status, 0);
        // The CSV form has a heading line, CRLF line ends and a last field that is empty here.
        // "red" occurs twice in the document, yet there is one row for the pair.
        QCOMPARE(run.out, t("序号,文件名 [查找到的才显示]  [双击可以打开文件],关键字,状态,备注\r\n") +
                              "1," + doc + ",red->blue," + t("替换成功") + ",\r\n");
        QVERIFY(m_builder->readTextDocument(doc).body.contains("blue, and blue again"));
        QCOMPARE(m_builder->detectType(doc), typeBefore);
    }

    // Ctrl-C, kill and SIGKILL in the middle of a replace run: every document is either
    // untouched or fully replaced, and nothing of ours stays beside them.
    void interruptedReplace_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("status"); // -2: killed
        // A program stopped by a signal reports 128 plus its number: 128 + 2 = 130 for SIGINT, 128
        // + 15 = 143 for SIGTERM.
        QTest::newRow("SIGINT") << int(SIGINT) << 130;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
        // SIGKILL cannot be caught, so there is no exit code to expect; -2 is just the mark that
        // interruptedReplace tests for.
        QTest::newRow("SIGKILL") << int(SIGKILL) << -2;
    }

    void interruptedReplace()
    {
        QFETCH(int, signalNumber);
        QFETCH(int, status);
        QTemporaryDir dir;
        QStringList docs;
        // Eight documents for two jobs leave work to do after the first row is out, which is when
        // the signal is sent.
        for (int i = 0; i < 8; ++i) {
            TextDocumentSpec spec;
            // Two paragraphs with "red" make a half-done document visible: "blue one" beside "red
            // two" equals neither of the two texts accepted below.
            spec.body = QStringList{"red one", "red two"};
            docs << dir.filePath(QStringLiteral("d%1.docx").arg(i));
            m_builder->writeTextDocument(docs.last(), spec);
        }
        // The texts are read back from the files, not taken from spec, so that both sides of the
        // later comparison come from the same reader.
        QStringList before;
        for (const QString& doc : std::as_const(docs))
            before << m_builder->readTextDocument(doc).body;

        // runCli returns a finished run, but this test must act while the program works, so it
        // starts the process itself and sets HOME the same way.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", testHome());
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationDirPath() + "/quarrow-cli",
                      QStringList{"replace", "--jobs", "2", "-r", "red=blue"} + docs);
        QVERIFY(process.waitForStarted());
        // Once the first rows are out, documents are being worked on.
        QDeadlineTimer deadline(60000);
        // Output is read in steps of up to 100 ms until a line is complete. After 60 seconds the
        // loop gives up and the signal is sent anyway.
        while (!process.readAllStandardOutput().contains('\n') && !deadline.hasExpired())
            process.waitForReadyRead(100);
        ::kill(pid_t(process.processId()), signalNumber);
        QVERIFY(process.waitForFinished(60000));
        // SIGINT and SIGTERM must end in an ordinary exit with the code from the table, while a
        // killed process counts as crashed.
        if (status == -2)
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        else
            QCOMPARE(process.exitCode(), status);

        // The guards clean up after offices whose program is gone, soon but not at once
        // (they see the program's end and then the office's).
        const auto entries = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); };
        // After SIGKILL the program cannot tidy up itself, so the folder gets up to 30 seconds to
        // settle. After the other signals it must be in order as soon as the program has ended.
        if (signalNumber == SIGKILL)
            QTRY_COMPARE_WITH_TIMEOUT(entries().size(), docs.size(), 30000);
        const QStringList left = entries();
        // Names are checked before the count, so that a failure shows which file was left behind.
        for (const QString& name : left)
            QVERIFY2(name.endsWith(QLatin1String(".docx")) && !name.startsWith(QLatin1String(".~lock")), qPrintable(name));
        QCOMPARE(left.size(), docs.size());
        int replaced = 0;
        for (int i = 0; i < docs.size(); ++i) {
            const QString body = m_builder->readTextDocument(docs[i]).body;
            // whole is the text of a complete replace: "red one", "red two" becomes "blue one",
            // "blue two".
            QString whole = before[i];
            whole.replace(QStringLiteral("red"), QStringLiteral("blue"));
            QVERIFY2(body == before[i] || body == whole, qPrintable(body));
            // The comparison adds 1 for a changed document and 0 for one left alone.
            replaced += body != before[i];
        }
        // How many were done depends on timing, so the number is printed and not tested; a run
        // with 0 or with all 8 can pass.
        qInfo("%d of %d documents replaced before the stop", replaced, int(docs.size()));
        if (signalNumber == SIGKILL)
            return;
        // Ctrl-C and kill still end with the closing lines: why, and what was changed.
        const QString said = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("quarrow-cli: stopped by %1;").arg(signalNumber == SIGINT ? "SIGINT" : "SIGTERM")),
                 qPrintable(said));
        // The number the program states must equal the number counted in the files: with 3 changed
        // it has to speak of 3 originals. When nothing changed the wording is different.
        QVERIFY2(said.contains(replaced > 0 ? QStringLiteral("the originals of %1 changed document(s)").arg(replaced)
                                            : QStringLiteral("quarrow-cli: 0 document(s) changed")),
                 qPrintable(said));
    }

    // A replace keeps the original; runs lists the run; restore puts the bytes back, once.
    void replaceThenRestore()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("r.pptx"), untouched = dir.filePath("u.xlsx");
        SlideSpec slide;
        slide.textBox = "old words";
        m_builder->writePresentation(doc, {slide});
        m_builder->writeWorkbook(untouched, {sheetOf("S", {{1, 1, QString("nothing")}})});
        QFile file(doc);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        file.close();
        // Earlier tests leave runs in the shared home. Without this, the check for a missing
        // folder and the count of one run below would fail.
        QDir(testHome() + "/trellin/backup").removeRecursively();

        // With --no-backup the backup folder is not even created.
        const Run noBackup = runCli({"replace", "--no-backup", "-r", "absent=x", doc});
        QCOMPARE(noBackup.status, 0);
        QVERIFY(!QFileInfo::exists(testHome() + "/trellin/backup"));

        // untouched holds no "old", so the run covers two documents but keeps one original, hence
        // "1 document" in the list of runs.
        const Run replaced = runCli({"replace", "-r", "old=new", doc, untouched});
        QCOMPARE(replaced.status, 0);
        QVERIFY2(replaced.err.contains("quarrow-cli restore"), qPrintable(replaced.err));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // This makes sure the file really changed; otherwise the comparison after the restore
        // would prove nothing.
        QVERIFY(file.readAll() != original);
        file.close();

        const Run runs = runCli({"runs"});
        QCOMPARE(runs.status, 0);
        QCOMPARE(runs.out.count('\n'), 1);
        QVERIFY2(runs.out.contains("\t1 document\t"), qPrintable(runs.out));

        const Run restored = runCli({"restore"});
        QCOMPARE(restored.status, 0);
        QCOMPARE(restored.out, "restored\t" + QFileInfo(doc).canonicalFilePath() + "\n");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), original);
        file.close();
        // The run was used up by the first restore. With nothing left to bring back, restore
        // prints nothing and still ends with status 0.
        const Run again = runCli({"restore"});
        QCOMPARE(again.status, 0);
        QCOMPARE(again.out, QString());
    }

    // With several jobs documents may be finished in another order, but rows and their numbers
    // must come out as with one job.
    void jobsGiveTheSameOutputAsOne()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 3; ++i) {
            m_builder->writeWorkbook(dir.filePath(QStringLiteral("docs/b%1.xls").arg(i)),
                                     {sheetOf("S", {{1, 1, QString("a needle")}}), sheetOf("T", {{2, 2, QString("needle")}})});
            TextDocumentSpec spec;
            spec.body = QStringList{i == 1 ? "nothing" : "needle here"};
            m_builder->writeTextDocument(dir.filePath(QStringLiteral("docs/d%1.docx").arg(i)), spec);
        }
        // The two runs also cover both spellings of the option, "--jobs 1" and "--jobs=3".
        const Run one = runCli({"find", "-k", "needle", "-k", "here", "--jobs", "1", dir.filePath("docs")});
        const Run three = runCli({"find", "-k", "needle", "-k", "here", "--jobs=3", dir.filePath("docs")});
        QCOMPARE(one.status, 0);
        QCOMPARE(three.status, 0);
        QCOMPARE(three.out, one.out);
        // Three workbooks give one row each, though "needle" is on two sheets. Two of the three
        // Word documents hold both keywords and give two rows each: 3 + 4 = 7.
        QCOMPARE(one.out.count('\n'), 3 + 2 * 2);
    }

    // A document named several times in one run is replaced once, in the place of its
    // first mention; the new text holds the old, so a second pass would show in the file.
    void eachDocumentOnceThoughNamedTwice()
    {
        QTemporaryDir dir;
        const auto path = [&dir](const char* relative) { return dir.filePath(QString::fromUtf8(relative)); };
        QDir().mkpath(path("d"));
        QDir().mkpath(path("e"));
        TextDocumentSpec spec;
        spec.body = QStringList{"alpha one", "two alpha"};
        for (const char* name : {"w.docx", "e/y.docx", "t.docx", "h.docx"})
            m_builder->writeTextDocument(path(name), spec);
        m_builder->writeWorkbook(path("d/x.xlsx"), {sheetOf("S", {{1, 1, QString("alpha here")}, {2, 1, QString("alpha")}})});
        // t.docx gets a symbolic link and h.docx, in the next line, a hard link: two names for one
        // document that no comparison of paths would reveal.
        QVERIFY(QFile::link(path("t.docx"), path("link.docx")));
        QCOMPARE(::link(QFile::encodeName(path("h.docx")).constData(), QFile::encodeName(path("hard.docx")).constData()), 0);
        QFile list(path("list.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // The list repeats w.docx and e/y.docx and names hard.docx, all of which the arguments
        // name as well.
        list.write((path("w.docx") + '\n' + path("e/y.docx") + '\n' + path("hard.docx") + '\n').toUtf8());
        list.close();

        const Run run = runCli({"replace", "-r", "alpha=alphaX", "--files-from", path("list.txt"),
                                path("w.docx"), path("w.docx"),             // the same path twice
                                path("d"), path("d/x.xlsx"),                // a folder and a file in it
                                path("e/../e/y.docx"), path("e/y.docx"),    // two spellings
                                path("link.docx"), path("t.docx"),          // a link beside its target
                                path("h.docx"), path("hard.docx")});        // a hard link
        QCOMPARE(run.status, 0);
        QStringList rows;
        for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts))
            rows << line.section('\t', 1, 1) + ' ' + line.section('\t', 3, 3);
        const QString done = ' ' + t("替换成功");
        // Rows follow the arguments, with the list file after them: had the list come first,
        // hard.docx would stand here in place of h.docx. The name shown is that of the first
        // mention, so link.docx and not t.docx, with "e/../e" shortened to "e".
        QCOMPARE(rows, (QStringList{path("w.docx") + done, path("d/x.xlsx") + done, path("e/y.docx") + done,
                                    path("link.docx") + done, path("h.docx") + done}));

        // A second pass over the same document would leave "alphaXX".
        for (const char* name : {"w.docx", "e/y.docx", "t.docx", "h.docx"})
            QCOMPARE(paragraphs(m_builder->readTextDocument(path(name)).body), (QStringList{"alphaX one", "two alphaX"}));
        // The part is read as raw XML. The angle brackets on both sides pin the whole cell text,
        // so ">alphaX<" cannot match inside "alphaX here".
        const QByteArray strings = m_builder->readPackagePart(path("d/x.xlsx"), "xl/sharedStrings.xml");
        QVERIFY2(strings.contains(">alphaX here<") && strings.contains(">alphaX<") && !strings.contains("alphaXX"),
                 strings.constData());
        // The link and the hard link still lead to the changed document.
        QVERIFY(QFileInfo(path("link.docx")).isSymLink());
        // A hard link resolves to its own path; a symbolic link put in its place would resolve to
        // another.
        QCOMPARE(QFileInfo(path("hard.docx")).canonicalFilePath(), path("hard.docx"));
        // Had the save put a new file under the name h.docx alone, hard.docx would still show the
        // old text.
        QCOMPARE(paragraphs(m_builder->readTextDocument(path("hard.docx")).body), (QStringList{"alphaX one", "two alphaX"}));
    }

    // A link in the searched folder that leads out of it is not followed by a replace:
    // the document outside stays byte for byte, and the user is told. A link within
    // the folder leads to a document of it, replaced once.
    void folderReplaceStaysInsideTheFolder()
    {
        QTemporaryDir dir;
        const auto path = [&dir](const char* relative) { return dir.filePath(QString::fromUtf8(relative)); };
        QDir().mkpath(path("in/sub"));
        QDir().mkpath(path("out"));
        TextDocumentSpec spec;
        spec.body = QStringList{"alpha"};
        for (const char* name : {"in/a.docx", "in/sub/b.docx", "out/secret.docx", "out/more.docx"})
            m_builder->writeTextDocument(path(name), spec);
        // Link targets are relative to the folder the link lies in, so "sub/b.docx" stays within
        // in, while the two targets with ".." lead out of it, one to a file and one to a folder.
        QCOMPARE(::symlink("sub/b.docx", QFile::encodeName(path("in/0.docx")).constData()), 0);
        QCOMPARE(::symlink("../out/secret.docx", QFile::encodeName(path("in/x.docx")).constData()), 0);
        QCOMPARE(::symlink("../out", QFile::encodeName(path("in/o")).constData()), 0);
        const QByteArray secret = rawBytes(QFile::encodeName(path("out/secret.docx")));
        const QByteArray more = rawBytes(QFile::encodeName(path("out/more.docx")));

        const Run run = runCli({"replace", "-r", "alpha=alphaX", path("in")});
        // The folder's own documents are replaced all the same, but links left alone make the
        // status 1.
        QCOMPARE(run.status, 1);
        QStringList rows;
        for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts))
            rows << line.section('\t', 1, 1) + ' ' + line.section('\t', 3, 3);
        const QString done = ' ' + t("替换成功");
        // 0.docx is met before sub/b.docx, so the shared document is listed under the link's name
        // and has no second row.
        QCOMPARE(rows, (QStringList{path("in/0.docx") + done, path("in/a.docx") + done}));
        QVERIFY2(run.err.contains("quarrow-cli: not following " + path("in/x.docx") + ": the link leads out of the folder " + path("in") + '\n'),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains("quarrow-cli: not following " + path("in/o") + ": the link leads out of the folder " + path("in") + '\n'),
                 qPrintable(run.err));

        QCOMPARE(rawBytes(QFile::encodeName(path("out/secret.docx"))), secret);
        QCOMPARE(rawBytes(QFile::encodeName(path("out/more.docx"))), more);
        // Both links must still be links: a save that wrote over the name itself would have turned
        // 0.docx into a plain file.
        QVERIFY(QFileInfo(path("in/x.docx")).isSymLink());
        QVERIFY(QFileInfo(path("in/0.docx")).isSymLink());
        // The replace was reported for 0.docx, and its effect has to be in the document the link
        // leads to.
        QCOMPARE(paragraphs(m_builder->readTextDocument(path("in/sub/b.docx")).body), QStringList{"alphaX"});
        QCOMPARE(paragraphs(m_builder->readTextDocument(path("in/a.docx")).body), QStringList{"alphaX"});
    }

    void missingDocumentExitsOneAndOthersStillRun()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath("good.docx");
        TextDocumentSpec spec;
        spec.body = QStringList{"Alpha"};
        m_builder->writeTextDocument(good, spec);
        // This path is never written. It is given first, so a program that stopped at the first
        // failure would not reach good.docx.
        const QString missing = dir.filePath("missing.xls");

        const Run run = runCli({"find", "-k", "alpha", missing, good});
        QCOMPARE(run.status, 1);
        // The message goes on with a reason, which is left open here.
        QVERIFY2(run.err.startsWith("quarrow-cli: cannot open " + missing + ": "), qPrintable(run.err));
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // A document that fails to open still takes a number and a row. Its keyword field is
        // empty, which gives the two tabs in a row, and a remark follows the status.
        QVERIFY(lines[0].startsWith("1\t" + missing + "\t\t" + t("打开失败") + "\t"));
        QCOMPARE(lines[1], "2\t" + good + "\talpha\t" + t("查找到"));
    }
};

// This main sets up a QCoreApplication without a GUI, so the test needs no display;
// interruptedReplace uses it to find the program beside the test.
QTEST_GUILESS_MAIN(CliOfficeTest)
#include "tst_cli_office.moc"
