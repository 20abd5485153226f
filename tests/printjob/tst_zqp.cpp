// The merge tool zqp on real PDFs written by libqpdf.
#include "testpdfs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/resource.h>

namespace {

// What one run of the tool left behind. The initial -1 lies outside the codes 0, 1 and 2 that
// these tests expect from zqp.
struct Run {
    int exitCode = -1;
    QString stderrText;
};

// Runs zqp to its end and collects its result. A maxOpenFiles of 0 leaves the inherited descriptor
// limit in place.
Run runZqp(const QStringList& args, int maxOpenFiles = 0)
{
    QProcess p;
    p.setProgram(QStringLiteral(ZQP_PATH));
    p.setArguments(args);
    if (maxOpenFiles > 0) {
        // The modifier runs in the child between fork and exec. The limit survives the exec and so
        // applies to zqp, while the test process keeps its own.
        p.setChildProcessModifier([maxOpenFiles] {
            rlimit limit{rlim_t(maxOpenFiles), rlim_t(maxOpenFiles)};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
    }
    p.start();
    p.waitForFinished(120000);
    Run r;
    // A process killed by a signal has no meaningful exit code. Mapping that case to -1 keeps it
    // from passing as success or as an ordinary error.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.stderrText = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Builds the tool's argument order, inputs first: cat({a, b}, out) gives a b cat output out.
QStringList cat(const QStringList& inputs, const QString& out)
{
    return inputs + QStringList{QStringLiteral("cat"), QStringLiteral("output"), out};
}

// A one-page PDF with a large content stream: the merge then spends long enough
// writing for a signal to reach it while its temporary file exists.
bool writeBulkyPdf(const QString& path, qsizetype contentBytes)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    // The offset is recorded before the body is appended, so it points at the "N 0 obj" line, and
    // the list's new size serves as the object number. The first call records 9, the length of the
    // header line, and writes object 1. The calls below must therefore keep the order that the
    // references 2 0 R, 3 0 R and 4 0 R assume.
    const auto object = [&](const QByteArray& body) {
        offsets << pdf.size();
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>");
    // Spaces are mere separators in a content stream, so the page is valid and blank however large
    // it gets. Length counts just these bytes, not the newline before endstream.
    object("<< /Length " + QByteArray::number(contentBytes) + " >>\nstream\n" + QByteArray(contentBytes, ' ')
           + "\nendstream");
    const qsizetype xref = pdf.size();
    // The table has one entry more than there are objects, because entry 0 heads the free list:
    // four objects give "0 5".
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    // Cross-reference entries must be exactly 20 bytes long: ten digits of offset, then ten more
    // characters including the space before the newline. Offset 9 becomes 0000000009.
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    QFile file(path);
    // A short write counts as failure too, so a full disk is not mistaken for a usable input.
    return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
}

} // namespace

// The tests drive zqp as a separate process on files in a temporary folder of their own, so they
// judge it by its exit status, its error text and the files it leaves.
class TestZqp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mergesPagesInOrder();
    void mergedFileHasItsOwnInfoAndEachInputsOutline();
    void manyInputsWithFewFileDescriptors();
    void outputMayBeAnInput();
    void badInputFails_data();
    void badInputFails();
    void badUsage_data();
    void badUsage();
    void interruptedMergeLeavesNoTemporary_data();
    void interruptedMergeLeavesNoTemporary();
};

void TestZqp::mergesPagesInOrder()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.pdf"), b = dir.filePath("b.pdf"), c = dir.filePath("c.pdf");
    // The numbers are page markers that testpdfs::markers reads back from the result. They differ
    // across the three inputs, so a lost, repeated or misplaced page changes the list.
    QVERIFY(testpdfs::write(a, {1, 2}, QStringLiteral("第一份 report")));
    QVERIFY(testpdfs::write(b, {3}, QStringLiteral("second")));
    QVERIFY(testpdfs::write(c, {4, 5, 6}));
    const QString out = dir.filePath("out.pdf");

    // c then a: order follows the command line, not the names.
    const Run r = runZqp(cat({c, a, b}, out));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.stderrText, QString());
    QCOMPARE(testpdfs::markers(out), (QList<int>{4, 5, 6, 1, 2, 3}));

    // The output of the first run still exists, so this run also covers replacing it. Afterwards
    // the folder must hold four files: the three inputs and the output.
    const Run r2 = runZqp(cat({a, b, c}, out));
    QCOMPARE(r2.exitCode, 0);
    QCOMPARE(testpdfs::markers(out), (QList<int>{1, 2, 3, 4, 5, 6}));
    // No temporary file stays behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

// The merged PDF is a document of its own: its title is its file's name, its producer
// Quarrow, and no input's author comes along. Its outline has one entry per input -
// the input's title, else its file name - over that input's own outline, each entry
// opening the right page of the merged file.
void TestZqp::mergedFileHasItsOwnInfoAndEachInputsOutline()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.pdf"), b = dir.filePath("zq001.pdf");
    QVERIFY(testpdfs::write(a, {1, 2}, QStringLiteral("第一份 report"), testpdfs::Protection::None,
                            {QStringLiteral("Intro"), QStringLiteral("第二章")}));
    QVERIFY(testpdfs::write(b, {3, 4}));
    const QString out = dir.filePath("合并 2026.pdf");
    const Run r = runZqp(cat({a, b}, out));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(testpdfs::markers(out), (QList<int>{1, 2, 3, 4}));
    QCOMPARE(testpdfs::title(out), QStringLiteral("合并 2026"));
    // Only the prefix is compared, because the text after it may change.
    QVERIFY2(testpdfs::info(out, "/Producer").startsWith("Quarrow "), qPrintable(testpdfs::info(out, "/Producer")));
    // Two spaces of indent mark an input's own entries below the entry for the input. zq001 opens
    // page 3 because a.pdf fills the first two pages.
    QCOMPARE(testpdfs::outline(out), (QStringList{"第一份 report -> 1", "  Intro -> 1", "  第二章 -> 2", "zq001 -> 3"}));
}

void TestZqp::manyInputsWithFewFileDescriptors()
{
    QTemporaryDir dir;
    QStringList inputs;
    QList<int> expected;
    // File i holds a single page with marker i, so a dropped or swapped input shows up at its own
    // position in the list.
    for (int i = 0; i < 300; ++i) {
        const QString path = dir.filePath(QStringLiteral("in%1.pdf").arg(i));
        QVERIFY(testpdfs::write(path, {i}));
        inputs << path;
        expected << i;
    }
    const QString out = dir.filePath("all.pdf");
    // 64 descriptors: far fewer than inputs, so inputs must not stay open.
    const Run r = runZqp(cat(inputs, out), 64);
    // Compared before the exit code, so that a failing run reports the tool's message and not just
    // a number.
    QCOMPARE(r.stderrText, QString());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(testpdfs::markers(out), expected);
}

void TestZqp::outputMayBeAnInput()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.pdf"), b = dir.filePath("b.pdf");
    QVERIFY(testpdfs::write(a, {1, 2}, QStringLiteral("A")));
    QVERIFY(testpdfs::write(b, {3}));
    // The file a.pdf is first input, last input and output at once. Its old pages must still be
    // readable for the third position, so it may be replaced only after the reading is done.
    const Run r = runZqp(cat({a, b, a}, a));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(testpdfs::markers(a), (QList<int>{1, 2, 3, 1, 2}));
    QCOMPARE(testpdfs::markers(b), (QList<int>{3}));
    // The title follows the output's file name, "a", and not the "A" stored in the input that was
    // replaced.
    QCOMPARE(testpdfs::title(a), QStringLiteral("a"));
}

void TestZqp::badInputFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("not a pdf") << "junk";
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("password") << "encrypted";
    QTest::newRow("folder") << "folder";
}

void TestZqp::badInputFails()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString good = dir.filePath("good.pdf");
    QVERIFY(testpdfs::write(good, {1}));
    const QString bad = dir.filePath(QStringLiteral("bad %1.pdf").arg(kind));
    // The "missing" kind has no branch here: its file is simply never created.
    if (kind == "junk") {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is no PDF\n");
    } else if (kind == "truncated") {
        QVERIFY(testpdfs::write(bad, {2, 3}));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Forty bytes keep the beginning of the file but lose the cross-reference table and the
        // trailer at its end.
        QVERIFY(f.resize(40));
    } else if (kind == "encrypted") {
        QVERIFY(testpdfs::write(bad, {2}, QString(), testpdfs::Protection::UserPassword));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(bad));
    }
    // Taken before the tool runs, to prove at the end that a failed merge leaves its readable
    // input as it was.
    const QByteArray goodBefore = [&] { QFile f(good); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    // An earlier OUT must survive a failed merge untouched.
    const QString out = dir.filePath("out.pdf");
    {
        // The enclosing block closes the file, which flushes the text to disk before zqp starts.
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier result");
    }
    // The good input comes first, so the failure strikes after one input could already have been
    // accepted.
    const Run r = runZqp(cat({good, bad}, out));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.stderrText.contains(bad), qPrintable(r.stderrText));
    // A single newline means a one-line message, with no extra warnings around it.
    QCOMPARE(r.stderrText.count(QLatin1Char('\n')), 1);
    QFile outFile(out);
    QVERIFY(outFile.open(QIODevice::ReadOnly));
    QCOMPARE(outFile.readAll(), QByteArray("earlier result"));
    outFile.close();

    // Without an earlier OUT, none appears; the good input is unchanged and no
    // temporary file is left.
    QVERIFY(QFile::remove(out));
    QCOMPARE(runZqp(cat({good, bad}, out)).exitCode, 1);
    QVERIFY(!QFile::exists(out));
    QFile g(good);
    QVERIFY(g.open(QIODevice::ReadOnly));
    QCOMPARE(g.readAll(), goodBefore);
    // The temporary file's name starts with a dot, so without QDir::Hidden the listing would miss
    // it.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : left)
        QVERIFY2(!name.contains("zqp-"), qPrintable(name));
}

void TestZqp::badUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("no inputs") << QStringList{"cat", "output", "o.pdf"};
    QTest::newRow("no output") << QStringList{"a.pdf", "cat", "output"};
    QTest::newRow("no keywords") << QStringList{"a.pdf", "b.pdf", "o.pdf"};
    QTest::newRow("misspelt") << QStringList{"a.pdf", "cat", "outptu", "o.pdf"};
    QTest::newRow("two outputs") << QStringList{"a.pdf", "cat", "output", "o.pdf", "p.pdf"};
}

void TestZqp::badUsage()
{
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    QVERIFY(testpdfs::write(dir.filePath("a.pdf"), {1}));
    QProcess p;
    // The rows use relative names. Running in this folder makes a.pdf a real input, so the failure
    // comes from the form of the command line, and a wrongly written o.pdf would land where the
    // checks below look.
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(ZQP_PATH), args);
    QVERIFY(p.waitForFinished(30000));
    // Code 2 sets wrong usage apart from the 1 that an unreadable input gives.
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains("usage"));
    QVERIFY(!QFile::exists(dir.filePath("o.pdf")));
    QVERIFY(!QFile::exists(dir.filePath("p.pdf")));
}

// Provides only a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestZqp)
void TestZqp::interruptedMergeLeavesNoTemporary_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestZqp::interruptedMergeLeavesNoTemporary()
{
    QFETCH(int, signalNumber);
    QTemporaryDir dir;
    const QString bulky = dir.filePath(QStringLiteral("bulky.pdf"));
    // 32 << 20 is 33,554,432 bytes, or 32 MiB. Listing the same file 40 times below lengthens the
    // merge without taking up more disk space for inputs.
    QVERIFY(writeBulkyPdf(bulky, 32 << 20));
    const QString out = dir.filePath(QStringLiteral("all.pdf"));
    QStringList inputs;
    for (int i = 0; i < 40; ++i)
        inputs << bulky;

    QProcess zqp;
    zqp.start(QStringLiteral(ZQP_PATH), cat(inputs, out));
    QVERIFY(zqp.waitForStarted());
    // The temporary is expected beside the output, named with a leading dot, the output's name and
    // a suffix. This pattern must follow any change to that naming, or the loop below waits in
    // vain.
    const QStringList tempPattern{QStringLiteral(".all.pdf.zqp-*")};
    const auto temporaries = [&] { return QDir(dir.path()).entryList(tempPattern, QDir::Files | QDir::Hidden); };
    // The loop polls every 500 microseconds to catch the temporary soon after it appears. The
    // deadline keeps a merge that never creates one from hanging the test.
    QDeadlineTimer deadline(60000);
    while (temporaries().isEmpty() && zqp.state() == QProcess::Running && !deadline.hasExpired())
        QThread::usleep(500);
    // Without this check, a merge that was too quick would let the test go on without having
    // interrupted anything.
    QVERIFY2(!temporaries().isEmpty(), "the merge ended before it could be interrupted");
    ::kill(pid_t(zqp.processId()), signalNumber);
    QVERIFY(zqp.waitForFinished(60000));

    // Ended by the signal itself (its caller sees why), with nothing left of the merge.
    QCOMPARE(zqp.exitStatus(), QProcess::CrashExit);
    QCOMPARE(temporaries(), QStringList());
    QVERIFY(!QFile::exists(out));
}

#include "tst_zqp.moc"
