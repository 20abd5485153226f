// The print/convert job and the presets on real documents with the real office:
// PDFs of all six formats under every naming option, the merged PDF, the sheet modes
// seen in the exported pages, and "info.xls" written and read back.

#include "folderwatch.h"
#include "jobfakes.h"
#include "officebuild.h"
#include "officetestutil.h"
#include "processrun.h"

#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"
#include "platform/folders.h"
#include "printjob/driver/jobadapters.h"
#include "office/officethread.h"
#include "printjob/driver/printjobdriver.h"
#include "printjob/driver/sheetoffice.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrow;
using namespace quarrow::office::uno;
using namespace quarrow::printjob;
using namespace quarrow::printjob::test;
using quarrow::officetest::fileDigest;
using quarrow::officetest::slideTitled;
using quarrow::officetest::textOf;

namespace {

// Gives the sheet a single cell, row 1 column 1, reading "on " plus its name: sheet("Plain") holds
// "on Plain". The sheet then has something to print, and a test can look for that text in the PDF.
SheetSpec sheet(const QString& name, bool hidden = false)
{
    return SheetSpec{name, {{1, 1, QStringLiteral("on ") + name}}, hidden, {}};
}

} // namespace

// All slots share one office on one thread. Qt Test calls initTestCase first and cleanupTestCase
// last, with the tests between them in order of declaration, so every test can count on the six
// documents and must leave them unchanged for the ones after it.
class TestPrintJobOffice : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_docs;
    // Created, used for building and destroyed on m_thread. Members are destroyed in reverse
    // order, so the thread goes before this pointer does; cleanupTestCase therefore has to empty
    // it while the thread still runs.
    std::unique_ptr<UnoOffice> m_office;
    std::unique_ptr<office::OfficeThread> m_thread;
    // The six documents and the pages each one gives.
    QStringList m_six;
    // Parallel to m_six: entry i is the page count of document i. A change to one list needs the
    // same change in the other.
    QList<int> m_sixPages;

    // Hands f, a callable taking a DocumentBuilder&, to the office thread. An error text that
    // comes back non-empty marks the running test as failed and is printed with it.
    template <typename F>
    void build(F&& f)
    {
        const QString error = quarrow::test::buildOnOfficeThread(*m_thread, *m_office, f);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // The fakes one driver run works against. Tests fill in window and pdfFolder before the run
    // and read dialogs afterwards. The services lambda holds this object's address, so a Job must
    // not be copied or moved.
    struct Job {
        // The jobs convert into the same folders again and again: the PDFs of earlier
        // jobs are there, and the answer to the window's question is 覆盖.
        Job() { dialogs.choiceAnswer = 0; }
        // Has to stay ahead of window and progress: members are initialised in declaration order,
        // and both are built from it.
        Events events;
        FakeWindow window{events};
        FakeProgress progress{events};
        FakeDialogs dialogs;
        QString pdfFolder;
        // The folder is read when the lambda is called, not when the Job is built, so a test may
        // still set pdfFolder after constructing the Job.
        PanelJobServices services{[this] { return pdfFolder; }};
    };

    // Makes a fresh driver for each job, so that only the Job's fakes and the files on disk
    // outlast the call. A test that has to set up the driver itself, as the stop test does for its
    // event pump, builds its own.
    JobResult runJob(Job& job)
    {
        PrintJobDriver driver(*m_office, *m_thread, job.window, job.progress, job.services, job.dialogs);
        return driver.run();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The work folders live under the home folder: keep the test's own.
        qputenv("HOME", m_home.path().toUtf8());
        // Must come after HOME is set, or the folders would be made in the real home folder.
        platform::ensureWorkFolders();
        QVERIFY(platform::folderExists(platform::autoSaveFolder()));
        m_docs = m_home.filePath("docs");
        QVERIFY(QDir().mkpath(m_docs));
        m_thread = std::make_unique<office::OfficeThread>();
        // The thread exists first because the office is constructed on it; run() is also how the
        // tests reach the office for presets and sheet lists.
        m_thread->run([&] { m_office = std::make_unique<UnoOffice>(); });

        // The order matters beyond this list: the tests pick documents by index, such as m_six[3]
        // for the .docx, and by i % 6.
        m_six = {m_docs + "/a.xls", m_docs + "/b.xlsx", m_docs + "/c.doc", m_docs + "/d.docx",
                 m_docs + "/e.ppt", m_docs + "/f.pptx"};
        // One page for each sheet, slide or short text: b.xlsx has two sheets and e.ppt two
        // slides, so both count 2, and the total is 8.
        m_sixPages = {1, 2, 1, 1, 2, 1};
        build([&](DocumentBuilder& b) {
            b.writeWorkbook(m_six[0], {sheet("One")});
            b.writeWorkbook(m_six[1], {sheet("One"), sheet("Two")});
            b.writeTextDocument(m_six[2], textOf({"c paragraph"}));
            b.writeTextDocument(m_six[3], textOf({"d paragraph"}));
            b.writePresentation(m_six[4], {slideTitled("e1"), slideTitled("e2")});
            b.writePresentation(m_six[5], {slideTitled("f1")});
        });
    }

    void cleanupTestCase()
    {
        // The office is torn down on the thread that made it, before the members themselves are
        // destroyed.
        m_thread->run([&] { m_office.reset(); });
    }

    void convertBesideSources()
    {
        QList<QByteArray> before;
        for (const QString& path : m_six)
            before << fileDigest(path);
        Job job;
        job.window.entries = m_six;
        job.window.opts.output = OutputOption::BesideSource;
        // Starts after the documents are built and digested, so that what it records comes from
        // the job.
        quarrow::test::FolderWatch watch(m_docs);
        QVERIFY(watch.isValid());
        const JobResult result = runJob(job);
        // Taken before the checks below; each expected PDF is then struck off the list, and
        // whatever remains is an unexpected change.
        QStringList touched = watch.touched();
        QCOMPARE(result.failed, QStringList{});
        QCOMPARE(job.dialogs.messages, QStringList{"恭喜，全部打印/转换完成"});
        for (int i = 0; i < m_six.size(); ++i) {
            // completeBaseName drops only the last suffix, so "a.xls" becomes "a.pdf". The six
            // base names differ, so no PDF replaces another although all land in one folder.
            const QString pdf = QFileInfo(m_six[i]).completeBaseName() + ".pdf";
            QCOMPARE(quarrow::test::pdfPageCount(m_docs + "/" + pdf), m_sixPages[i]);
            touched.removeAll(pdf);
            // Converting changes no document.
            QCOMPARE(fileDigest(m_six[i]), before[i]);
        }
        // Nothing but the PDFs appeared or changed beside the documents, not even for a
        // moment (the office's lock file ".~lock.NAME#" among them).
        QVERIFY2(touched.isEmpty(), qPrintable(touched.join(", ")));
    }

    void convertIntoChosenFolder()
    {
        Job job;
        job.pdfFolder = m_home.filePath("out");
        QVERIFY(QDir().mkpath(job.pdfFolder));
        job.window.entries = m_six;
        job.window.opts.output = OutputOption::ChosenFolder;
        const JobResult result = runJob(job);
        QCOMPARE(result.failed, QStringList{});
        // Sorted by name, because the comparison below depends on order.
        const QStringList made = QDir(job.pdfFolder).entryList({"*.pdf"}, QDir::Files, QDir::Name);
        QCOMPARE(made, (QStringList{"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf", "f.pdf"}));
    }

    void mergeIntoOnePdf()
    {
        if (!QFileInfo::exists(platform::programFolder() + "/zqp"))
            QFAIL("the merge tool zqp is not in the program folder");
        // Something left in the auto-save folder from before is cleared by the job.
        QFile stale(platform::autoSaveFolder() + "/old.pdf");
        // Opening for writing is enough to create the empty old.pdf. The exact list of names at
        // the end would show it if it were still there.
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        Job job;
        job.window.entries = m_six;
        job.window.opts.output = OutputOption::Merge;
        const JobResult result = runJob(job);
        QCOMPARE(result.failed, QStringList{});
        QVERIFY(!result.mergedFile.isEmpty());
        QVERIFY(result.mergedFile.startsWith(platform::workFolder() + "/zqhebing"));
        // 1 + 2 + 1 + 1 + 2 + 1 gives 8 pages, so a document missing from the merged PDF or merged
        // twice changes the count.
        int sum = 0;
        for (int pages : m_sixPages)
            sum += pages;
        QCOMPARE(quarrow::test::pdfPageCount(result.mergedFile), sum);
        const QStringList numbered =
            QDir(platform::autoSaveFolder()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
        // The single PDFs stay in the auto-save folder after the merge, numbered from zero in
        // three digits, one for each of the six entries.
        QCOMPARE(numbered, (QStringList{"zq000.pdf", "zq001.pdf", "zq002.pdf", "zq003.pdf", "zq004.pdf", "zq005.pdf"}));
    }

    void sheetModesInTheExport_data()
    {
        QTest::addColumn<int>("mode"); // 0 by name, 1 all, 2 partial
        QTest::addColumn<int>("pages");
        // The workbook has six sheets of one page each; without the hidden Secret, 5 remain.
        QTest::newRow("all sheets, the hidden one left out") << 1 << 5;
        // Ticks 0 and 2 select Sheet1 and Sheet10, which makes 2 pages.
        QTest::newRow("partial: positions 1 and 3 of 301") << 2 << 2;
        // Two names are chosen but 4 pages expected. That fits Sheet1 and Tot coming along, since
        // "Sheet10" contains the one and "Total" the other; Sheet2 is contained in neither.
        QTest::newRow("names Sheet10 and Total") << 0 << 4;
    }
    void sheetModesInTheExport()
    {
        QFETCH(int, mode);
        QFETCH(int, pages);
        // Each mode has its own workbook and PDF, so a PDF left by one row cannot satisfy the page
        // count of the next.
        const QString book = m_docs + QStringLiteral("/modes%1.xlsx").arg(mode);
        build([&](DocumentBuilder& b) {
            b.writeWorkbook(book, {sheet("Sheet1"), sheet("Sheet2"), sheet("Sheet10"), sheet("Total"),
                                   sheet("Tot"), sheet("Secret", true)});
        });
        const QByteArray before = fileDigest(book);
        Job job;
        job.window.entries = {book};
        job.window.opts.output = OutputOption::BesideSource;
        // Mode 0 sets byName, mode 1 allSheets, and mode 2 neither, which leaves the ticks to
        // decide. Names and ticks are filled in for every mode, so a job that consulted the wrong
        // one would give a different page count.
        job.window.opts.byName = mode == 0;
        job.window.opts.chosenNames = {"Sheet10", "Total"};
        job.window.opts.allSheets = mode == 1;
        // Far more ticks than the workbook has sheets; those past the sixth are all false and must
        // do no harm.
        job.window.opts.positionTicks = QList<bool>(301, false);
        job.window.opts.positionTicks[0] = job.window.opts.positionTicks[2] = true;
        const JobResult result = runJob(job);
        QCOMPARE(result.failed, QStringList{});
        QCOMPARE(quarrow::test::pdfPageCount(m_docs + QStringLiteral("/modes%1.pdf").arg(mode)), pages);
        // Hidden sheets and page settings are not saved.
        QCOMPARE(fileDigest(book), before);
    }

    // The export ignores print areas: cells outside a sheet's print area are in the PDF,
    // and the workbook on disk keeps its print area.
    void exportIgnoresPrintAreas()
    {
        const QString book = m_docs + "/area.xlsx";
        build([&](DocumentBuilder& b) {
            // The area A1:B2 covers rows 1 to 2 and columns 1 to 2, so the cell at row 12, column
            // 6 lies well outside it.
            SheetSpec area{"Area", {{1, 1, QStringLiteral("inside the area")},
                                    {12, 6, QStringLiteral("outside the area")}}, false, {}, "A1:B2"};
            b.writeWorkbook(book, {area, sheet("Plain")});
        });
        const QByteArray before = fileDigest(book);
        Job job;
        job.window.entries = {book};
        job.window.opts.output = OutputOption::BesideSource;
        QCOMPARE(runJob(job).failed, QStringList{});
        QProcess text;
        // The "-" sends the extracted text to standard output, where it is read below. The test
        // needs pdftotext to be on the PATH.
        text.start("pdftotext", {m_docs + "/area.pdf", "-"});
        QVERIFY(text.waitForFinished(30000));
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        // "on Plain" checks that a sheet without a print area is exported next to one that has it.
        QVERIFY2(content.contains("inside the area") && content.contains("outside the area")
                     && content.contains("on Plain"),
                 qPrintable(content));
        QCOMPARE(fileDigest(book), before);
    }

    void fitToOnePage()
    {
        const QString book = m_docs + "/long.xls";
        build([&](DocumentBuilder& b) {
            SheetSpec big{"Big", {}, false, {}};
            // 200 rows by 20 columns make 4,000 filled cells, too many for a page or two at normal
            // size.
            for (int row = 1; row <= 200; ++row)
                for (int column = 1; column <= 20; ++column)
                    big.cells.push_back({row, column, QStringLiteral("cell %1/%2").arg(row).arg(column)});
            b.writeWorkbook(book, {big});
        });
        Job plain;
        plain.window.entries = {book};
        runJob(plain);
        const int unfitted = quarrow::test::pdfPageCount(m_docs + "/long.pdf");
        // The baseline for the second job: a final count of 1 proves fitting only if the same
        // workbook takes several pages without it.
        QVERIFY2(unfitted > 2, qPrintable(QString::number(unfitted)));

        // Writes to the same long.pdf as the job before. A count of 1 at the end therefore also
        // shows that the old PDF was replaced.
        Job fitted;
        fitted.window.entries = {book};
        fitted.window.opts.fitWide = true;
        fitted.window.opts.fitTall = true;
        fitted.window.opts.paperText = "A3";
        fitted.window.opts.orientationText = "横向";
        QCOMPARE(runJob(fitted).failed, QStringList{});
        QCOMPARE(quarrow::test::pdfPageCount(m_docs + "/long.pdf"), 1);
    }

    void unreadableDocumentIsReported()
    {
        const QString broken = m_docs + "/broken.docx";
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Begins like a zip package, as a real .docx does, so the name and first bytes look right
        // and the damage shows only when the content is read.
        f.write("PK\x03\x04 this is no package");
        f.close();
        Job job;
        // The damaged file comes first and a good one follows; only the damaged one in
        // result.failed shows that the job went on after the failure.
        job.window.entries = {broken, m_six[3]};
        job.window.opts.output = OutputOption::BesideSource;
        const JobResult result = runJob(job);
        QCOMPARE(result.failed, QStringList{broken});
        QCOMPARE(job.dialogs.messages, QStringList{"打印/转换结束，以下文件未能完成：\n" + broken});
        QVERIFY(!QFileInfo::exists(m_docs + "/broken.pdf"));
    }

    // Stop pressed while the first of three workbooks converts: the job asks, stops
    // once that workbook is done, and neither converts nor merges the others.
    void stopDuringAnExcelOnlyJob()
    {
        const QString folder = m_home.filePath("stop");
        QVERIFY(QDir().mkpath(folder));
        const QStringList books{folder + "/1.xlsx", folder + "/2.xlsx", folder + "/3.xlsx"};
        build([&](DocumentBuilder& b) {
            for (const QString& book : books)
                b.writeWorkbook(book, {sheet("One")});
        });
        Job job;
        job.window.entries = books;
        job.window.opts.output = OutputOption::BesideSource;
        // The scripted reply to the question whether to stop.
        job.dialogs.answers = {platform::Dialogs::Answer::Yes};
        PrintJobDriver driver(*m_office, *m_thread, job.window, job.progress, job.services, job.dialogs);
        // Must be set before run(), which calls it while the job is under way. The stop is pressed
        // once 1.pdf is on disk, and not again after the question has been recorded, so the job
        // asks exactly once.
        driver.setEventPump([&] {
            if (QFileInfo::exists(folder + "/1.pdf") && job.progress.flag != 1 && job.dialogs.questions.isEmpty())
                job.progress.flag = 1; // the stop button
        });
        const JobResult result = driver.run();
        QCOMPARE(result.end, JobEnd::Stopped);
        QCOMPARE(job.dialogs.questions, QStringList{"确定要终止打印吗？"});
        QCOMPARE(job.dialogs.messages, QStringList{"您已经成功停止了打印进程！"});
        // Workbooks 2 and 3 have no PDF, so the stop took effect before the second conversion.
        QCOMPARE(QDir(folder).entryList({"*.pdf"}, QDir::Files), QStringList{"1.pdf"});
    }

    // Many small documents of all six formats with damaged and missing ones among them
    // (the 1,200-document case at a size CI affords; bench_printjob runs the full one):
    // the job goes on to the end, every good one gives its PDF, the final message names
    // every one that did not, and no document changes.
    void manyDocumentsWithBadOnesAmongThem()
    {
        const QString folder = m_home.filePath("many");
        const QString out = m_home.filePath("many-pdfs");
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(out));
        QStringList entries;
        QStringList bad;
        QMap<QString, QByteArray> before;
        // Entries 5, 17, 29 and 41 are damaged, all in the place of a .pptx, and entry 30, an
        // .xls, is missing. That makes 5 bad ones and 43 PDFs. The two-digit number gives each
        // entry its own base name, since all PDFs go into one folder.
        for (int i = 0; i < 48; ++i) {
            const QString source = m_six[i % 6];
            const QString path = folder + QStringLiteral("/%1.").arg(i, 2, 10, QLatin1Char('0')) + QFileInfo(source).suffix();
            if (i % 12 == 5) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                // The space after \x04 is needed: a hex escape takes in every hex digit that
                // follows, so the "da" of "damaged" would become part of it. The file is closed
                // when f goes out of scope, before its digest is taken below.
                f.write("PK\x03\x04 damaged");
                bad << path;
            } else if (i == 30) {
                bad << path; // listed, but no longer on the disk
            } else {
                QVERIFY(QFile::copy(source, path));
            }
            entries << path;
            before[path] = fileDigest(path);
        }
        Job job;
        job.pdfFolder = out;
        job.window.entries = entries;
        job.window.opts.output = OutputOption::ChosenFolder;
        const JobResult result = runJob(job);
        QCOMPARE(result.end, JobEnd::Finished);
        // bad was filled in list order, so this checks the order of the failures as well as the
        // names.
        QCOMPARE(result.failed, bad);
        QCOMPARE(job.dialogs.messages, QStringList{"打印/转换结束，以下文件未能完成：\n" + bad.join('\n')});
        QCOMPARE(int(QDir(out).entryList({"*.pdf"}, QDir::Files).size()), 48 - int(bad.size()));
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(fileDigest(it.key()) == it.value(), qPrintable(it.key()));
        // Damaged files still count and only the missing entry does not, hence 47. Hidden files
        // are included so that a leftover lock file would raise the number.
        QCOMPARE(int(QDir(folder).entryList(QDir::Files | QDir::Hidden).size()), 48 - 1);
    }

    void presetsInInfoXls()
    {
        const QString info = m_home.filePath("info.xls");
        build([&](DocumentBuilder& b) {
            SheetSpec presets{"Presets", {}, false, {}};
            const QStringList names{"One", "Two", "Three", "Four", "Five"};
            // The rows start at 1 without a heading: column 2 has the name, column 3 has 1 for
            // chosen or 0 for not. Rows 2 and 4 are marked, so "Two" and "Four" are expected as
            // chosen.
            for (int r = 1; r <= 5; ++r) {
                presets.cells.push_back({r, 2, names[r - 1]});
                presets.cells.push_back({r, 3, (r == 2 || r == 4) ? 1.0 : 0.0});
            }
            b.writeWorkbook(info, {sheet("First"), presets});
        });
        const SheetPresets loaded = m_thread->run([&] { return loadPresets(*m_office, info); });
        QCOMPARE(loaded.available, (QStringList{"One", "Two", "Three", "Four", "Five"}));
        QCOMPARE(loaded.chosen, (QStringList{"Two", "Four"}));

        // Saves two presets over five. Reading back exactly Alpha and Beta shows that the old rows
        // below them are gone too.
        const bool saved = m_thread->run([&] {
            return savePresets(*m_office, info, {{"Alpha", true}, {"Beta", false}});
        });
        QVERIFY(saved);
        QVERIFY(fileDigest(info).size() > 0);
        QFile file(info);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Looks at the bytes themselves, because the file name would stay info.xls even if the
        // save had switched to another format.
        QVERIFY(file.read(8) == QByteArray::fromHex("d0cf11e0a1b11ae1")); // still an .xls
        file.close();
        const SheetPresets again = m_thread->run([&] { return loadPresets(*m_office, info); });
        QCOMPARE(again.available, (QStringList{"Alpha", "Beta"}));
        QCOMPARE(again.chosen, QStringList{"Alpha"});

        const QStringList names = m_thread->run([&] { return listWorksheets(*m_office, info); });
        // Saving rewrites the presets but keeps the other sheet, and both sheets stay in their
        // order.
        QCOMPARE(names, (QStringList{"First", "Presets"}));
    }
};

// Supplies main(), which runs the slots of the class. The .moc include has to follow because a
// class with Q_OBJECT is defined in this .cpp rather than in a header.
QTEST_MAIN(TestPrintJobOffice)
#include "tst_printjoboffice.moc"
