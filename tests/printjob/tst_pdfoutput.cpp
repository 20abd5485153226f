// PDF merging end to end through the generated script and the real zqp, the
// auto-save folder clearing, and the PDF printer's settings.
#include "printjob/autosave.h"
#include "printjob/pdfmerge.h"
#include "printjob/pdfprinter.h"
#include "platform/settingsstore.h"
#include "testpdfs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrow;

namespace {

// Looks for files that a shell would have created had it run a command hidden in a file or folder
// name, since each of those commands touches a name starting with "pwned". Hidden files and
// subfolders are searched too.
QStringList pwnedFilesUnder(const QStringList& roots)
{
    QStringList found;
    for (const QString& root : roots) {
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).fileName().startsWith("pwned"))
                found << path;
        }
    }
    return found;
}

// Creates an empty file, or empties an existing one. A failed QVERIFY returns only from this
// helper: the test is marked as failed, but the caller carries on.
void touch(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

// The merge tests run the generated script for real in temporary folders and judge it by exit
// code, page markers and script text. The others cover the time stamp, the clearing of the
// auto-save folder and the printer settings, which go to an ini file in place of a real registry.
class TestPdfOutput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mergesAwkwardNamesWithoutRunningThem();
    void emptyAutoSaveFolderGivesNoMergedFile();
    void stampSeparatesMerges();
    void clearAutoSaveEmptiesFolder();
    void configurePdfPrinterWritesOnlyUnderExistingKeys();
};

void TestPdfOutput::mergesAwkwardNamesWithoutRunningThem()
{
    QTemporaryDir tmp;
    // Every folder of the run has shell-active characters too.
    const QString program = tmp.filePath("prog 'q' $(touch pwned-prog)");
    const QString work = tmp.filePath("wörk `touch pwned-work`; x");
    const QString autoSave = work + "/autosave";
    QVERIFY(QDir().mkpath(program));
    QVERIFY(QDir().mkpath(autoSave));
    QVERIFY(QFile::link(QStringLiteral(ZQP_PATH), program + "/zqp"));

    // Each input has its own marker, so the markers of the merged file show both which files went
    // in and in what order.
    const QList<QPair<QString, int>> inputs = {
        {"zq000.pdf", 1},
        {"a b.pdf", 2},
        {"it's \"q\".pdf", 3},
        {"$(touch pwned).pdf", 4},
        {"x; touch pwned2.pdf", 5},
        {"`touch pwned3`.pdf", 6},
        {"报表 一.pdf", 7},
        {"$HOME.pdf", 8},
    };
    for (const auto& [name, marker] : inputs)
        QVERIFY(testpdfs::write(autoSave + "/" + name, {marker}));
    touch(autoSave + "/note.txt");               // not a PDF: not merged
    QVERIFY(testpdfs::write(autoSave + "/.hidden.pdf", {99})); // hidden: not listed

    printjob::PdfMerger::Options options{program, work, autoSave};
    // A fixed clock lets the test work out the expected file name itself.
    options.clock = [] { return QDateTime(QDate(2020, 3, 7), QTime(14, 5, 9)); };
    options.startDelay = std::chrono::milliseconds(0);
    const auto result = printjob::PdfMerger(options).merge();

    QCOMPARE(result.mergedPath, work + "/zqhebing" + printjob::mergeStamp(options.clock()) + ".pdf");
    QCOMPARE(result.scriptPath, work + "/zqpdfm.sh");
    QVERIFY(!QFile::exists(program + "/zqpdfm.sh")); // nothing of a run in the program folder
    QCOMPARE(result.exitCode, 0);
    // Name order: $(…) $HOME `…` a b  it's  x;  zq000  报表
    QCOMPARE(testpdfs::markers(result.mergedPath), (QList<int>{4, 8, 6, 2, 3, 5, 1, 7}));
    // The current folder is searched as well, because the commands in the names use relative paths
    // and would write wherever the shell happens to run.
    QCOMPARE(pwnedFilesUnder({tmp.path(), QDir::currentPath()}), QStringList());

    QFile script(result.scriptPath);
    QVERIFY(script.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(script.readAll()).split('\n', Qt::SkipEmptyParts);
    // Exactly two lines also shows that no file name broke the command apart. The size is checked
    // first because lines[1] below needs a second line.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[1].startsWith("zqp '"));
}

void TestPdfOutput::emptyAutoSaveFolderGivesNoMergedFile()
{
    QTemporaryDir tmp;
    const QString program = tmp.filePath("prog"), work = tmp.filePath("work"), autoSave = work + "/autosave";
    QVERIFY(QDir().mkpath(program));
    QVERIFY(QDir().mkpath(autoSave));
    QVERIFY(QFile::link(QStringLiteral(ZQP_PATH), program + "/zqp"));

    printjob::PdfMerger::Options options{program, work, autoSave};
    options.startDelay = std::chrono::milliseconds(0);
    const auto result = printjob::PdfMerger(options).merge();

    // With no input the script is still written and run; the failure shows in the exit code and in
    // the absence of a merged file.
    QCOMPARE(result.exitCode, 2);
    QVERIFY(!QFile::exists(result.mergedPath));
    QFile script(result.scriptPath);
    QVERIFY(script.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(script.readAll()).split('\n', Qt::SkipEmptyParts);
    // No input name stands between "zqp" and "cat". value(1) gives an empty string for a script
    // that is too short, so the comparison fails rather than reading past the end.
    QCOMPARE(lines.value(1), "zqp cat output " + printjob::shellQuote(result.mergedPath));
}

void TestPdfOutput::stampSeparatesMerges()
{
    const QDateTime first(QDate(2020, 3, 7), QTime(14, 5, 9));
    const QString stamp = printjob::mergeStamp(first);
    QVERIFY(!stamp.isEmpty());
    // The stamp becomes part of a file name, so separators of paths, dates and times are ruled
    // out.
    for (const QChar c : QStringLiteral(":- /\\"))
        QVERIFY2(!stamp.contains(c), qPrintable(stamp));
    // The minute is 5, so "05" appears only if the parts are padded with zeros.
    QVERIFY(stamp.contains("05"));
    // Two merges a second apart do not overwrite each other.
    QVERIFY(printjob::mergedFilePath("/w", first) != printjob::mergedFilePath("/w", first.addSecs(1)));
    QVERIFY(printjob::mergedFilePath("/w", first).startsWith("/w/zqhebing"));
}

void TestPdfOutput::clearAutoSaveEmptiesFolder()
{
    QTemporaryDir tmp;
    const QString folder = tmp.path();
    auto fill = [&] {
        for (int i = 0; i < 50; ++i)
            touch(folder + QStringLiteral("/file%1.pdf").arg(i));
    };
    fill();
    touch(folder + "/.hidden");
    QVERIFY(QDir().mkdir(folder + "/sub"));

    // One pass deletes by position over a shrinking listing: half remain.
    printjob::clearAutoSavePass(folder);
    // With files a, b, c and d, deleting position 0 leaves b, c, d; position 1 is then c, so b and
    // d survive. The same pattern takes 50 files down to 25. The hidden file is not in this count.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 25);

    // Brings the folder back to 50 files, so that clearAutoSave() has to do more than a single
    // pass could.
    fill();
    printjob::clearAutoSave(folder);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    // Hidden files are not listed and so not deleted; folders are not files.
    QVERIFY(QFile::exists(folder + "/.hidden"));
    QVERIFY(QDir(folder + "/sub").exists());
}

void TestPdfOutput::configurePdfPrinterWritesOnlyUnderExistingKeys()
{
    QTemporaryDir tmp;
    const QString ini = tmp.filePath("registry.ini");
    const QString machine = "HKEY_LOCAL_MACHINE/Software/FinePrint Software/";
    const QString user = "HKEY_CURRENT_USER/Software/FinePrint Software/";
    {
        platform::SettingsStore store(ini);
        // Writing a value is what makes a key exist. The list holds numbers inside the range, 11
        // just beyond it and a name with no number; 2 is left out as a gap.
        for (const char* key : {"pdfFactory1", "pdfFactory3", "pdfFactory10", "pdfFactory11", "pdfFactory"})
            store.setStringValue(machine + QLatin1String(key), "Version", "3");
        store.setStringValue(machine + "pdfFactory7/Sub", "x", "y"); // a key with only a sub-key exists too
        store.setStringValue(user + "pdfFactory3", "Other", "kept");
        store.sync();
    }
    {
        platform::SettingsStore store(ini);
        // The store closes at the end of this block, so the checks below read what reached the
        // file and not the state of a live object.
        printjob::configurePdfPrinter(store, "/home/u/trellin/autosave");
    }
    platform::SettingsStore reread(ini);
    for (int n = 1; n <= 11; ++n) {
        const QString key = user + QStringLiteral("pdfFactory%1").arg(n);
        // 7 counts because its sub-key makes it exist. 11 exists under the machine key but must
        // not be written.
        const bool expected = n == 1 || n == 3 || n == 7 || n == 10;
        QCOMPARE(reread.stringValue(key, "AutoSaveDir"), expected ? QStringLiteral("/home/u/trellin/autosave") : QString());
    }
    // An empty value alone could also come from a key created without that value, so the absence
    // of the key itself is checked.
    QVERIFY(!reread.keyExists(user + "pdfFactory2"));
    QVERIFY(!reread.keyExists(user + "pdfFactory"));
    QCOMPARE(reread.stringValue(user + "pdfFactory3", "Other"), QStringLiteral("kept"));
}

QTEST_MAIN(TestPdfOutput)
#include "tst_pdfoutput.moc"
