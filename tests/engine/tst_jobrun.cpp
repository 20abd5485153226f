// The job run: type tests, entry order, the Excel instance's end, progress, the page
// "关于", and the threaded runner that the window uses.

#include "enginetesthelpers.h"
#include "engine/jobrun.h"
#include "engine/jobrunner.h"
#include "engine/resultsmodel.h"
#include "engine/typetest.h"
#include "recordingoffice.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace quarrow;
using namespace quarrow::enginetest;
using namespace quarrow::testsupport;

namespace {
QRegularExpression only(const char* pattern) { return QRegularExpression(QString::fromLatin1(pattern)); }

// Records on which thread the office is reached.
class ThreadCheckingOffice : public RecordingOffice {
public:
    // Notes the calling thread and then hands over to the base class, so the recording and the
    // stored workbooks work as in the other tests.
    std::unique_ptr<office::ExcelApplication> startExcel() override
    {
        thread = QThread::currentThread();
        return RecordingOffice::startExcel();
    }
    // Stays null until startExcel runs. The runner test checks for null first, because a null
    // pointer would also differ from the GUI thread and let the comparison pass with no work done.
    QThread* thread = nullptr;
};
} // namespace

class JobRunTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this table with typeTests by its name. The three flags are independent of each
    // other, since a path may pass more than one type test.
    void typeTests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("excel");
        QTest::addColumn<bool>("word");
        QTest::addColumn<bool>("powerPoint");
        QTest::newRow("xlsx") << "D:/a/report.xlsx" << true << false << false;
        // The extension counts in any letter case: all upper here, mixed in the rows for "Doc",
        // "Xls" and "PpTx".
        QTest::newRow("upper DOCX") << "D:/a/REPORT.DOCX" << false << true << false;
        QTest::newRow("mixed case Doc") << "D:/a/Report.Doc" << false << true << false;
        // The tests look at the whole path, not only at its end. ".xls" in the folder name passes
        // the Excel test and ".doc" in the file name passes the Word test, so both flags are true.
        QTest::newRow("folder named .xls") << "D:/old.xls/notes.doc" << true << true << false;
        // The dot belongs to what is looked for: a folder named plain "DOC" does not make this a
        // Word path, while ".xls" still makes it an Excel one.
        QTest::newRow("folder DOC without dot") << "D:/DOC/budget.xls" << true << false << false;
        QTest::newRow("pptx") << "D:/talk.pptx" << false << false << true;
        QTest::newRow("upper PPT") << "D:/TALK.PPT" << false << false << true;
        QTest::newRow("Xls") << "D:/a.Xls" << true << false << false;
        QTest::newRow("PpTx") << "D:/a.PpTx" << false << false << true;
        QTest::newRow("text") << "D:/notes.txt" << false << false << false;
    }
    void typeTests()
    {
        QFETCH(QString, path);
        QFETCH(bool, excel);
        QFETCH(bool, word);
        QFETCH(bool, powerPoint);
        QCOMPARE(engine::isExcelPath(path), excel);
        QCOMPARE(engine::isWordPath(path), word);
        QCOMPARE(engine::isPowerPointPath(path), powerPoint);
    }

    // Follows one entry through both applications. Excel is tried first and Word second, and a
    // failed open in Excel does not keep Word from its turn.
    void entryPassingTwoTestsGoesToExcelThenWord()
    {
        RecordingOffice office;
        RowList rows;
        // No file was put into the office, so each open fails. The .txt entry passes no type test
        // and must leave neither a call nor a row.
        engine::runJob(office, {"D:/old.xls/notes.doc", "D:/a/Report.txt"}, RunMode::Find, findSheet({QString("k")}), rows);
        QCOMPARE(office.log(only("^(excel|word|ppt)\\.(start|open)")),
                 QStringList({"excel.start", "excel.open D:/old.xls/notes.doc readonly", "word.start",
                              "word.open D:/old.xls/notes.doc readonly"}));
        // Both applications failed to open it: one visible row each, none for the skipped entry.
        QCOMPARE(rows.rows.size(), 2);
        QCOMPARE(rows.rows[0].status, kStatusOpenFailed);
        QCOMPARE(rows.rows[1].status, kStatusOpenFailed);
    }

    // Each row gives the entries of a run and the Excel start, quit and release calls expected
    // from it, in order.
    void excelInstanceIsQuitOnlyWhenLastEntryIsExcel_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("excelCalls");
        // The second start comes before the first release, so the earlier instance is held until
        // its successor exists, even with a Word entry in between. Only the instance of the final
        // entry gets a quit, just before its release.
        QTest::newRow("last is excel")
            << QStringList{"C:/1.xls", "C:/w.doc", "C:/2.xls"}
            << QStringList{"excel.start", "excel.start", "excel.release", "excel.quit", "excel.release"};
        // Here a Word entry comes last, so both Excel instances are released and no quit is
        // logged.
        QTest::newRow("last is word")
            << QStringList{"C:/1.xls", "C:/2.xls", "C:/w.doc"}
            << QStringList{"excel.start", "excel.start", "excel.release", "excel.release"};
        QTest::newRow("no excel entry") << QStringList{"C:/w.doc"} << QStringList{};
    }
    // Each file holds "a" once, so a full run gives exactly one row per entry. The row count shows
    // that the expected calls did not come from a run that broke off early.
    void excelInstanceIsQuitOnlyWhenLastEntryIsExcel()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, excelCalls);
        RecordingOffice office;
        office.putFile("C:/1.xls", workbookOfTexts({{"a"}}));
        office.putFile("C:/2.xls", workbookOfTexts({{"a"}}));
        office.putFile("C:/w.doc", FakeDocument{"a", {}});
        RowList rows;
        engine::runJob(office, entries, RunMode::Find, findSheet({QString("a")}), rows);
        QCOMPARE(office.log(only("^excel\\.(start|quit|release)")), excelCalls);
        QCOMPARE(rows.rows.size(), entries.size());
    }

    // Uses one document of each kind, so that the count and the row order are checked across a
    // change of application.
    void progressCountsEntriesAndRowsKeepOrder()
    {
        RecordingOffice office;
        office.putFile("C:/a.xls", workbookOfTexts({{"k"}}));
        office.putFile("C:/b.doc", FakeDocument{"k", {}});
        office.putFile("C:/c.ppt", presentationOfTexts({{"k"}}));
        RowList rows;
        QList<std::pair<int, int>> progress;
        engine::runJob(office, {"C:/a.xls", "C:/b.doc", "C:/c.ppt"}, RunMode::Find, findSheet({QString("k")}), rows,
                       [&](int value, int max) { progress.append({value, max}); });
        // Progress is reported once per entry, counts from 1 and carries the number of entries as
        // its maximum, so it ends at 3 of 3.
        QCOMPARE(progress, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
        // A line reads path, keyword, status and remark with bars between them. The status text
        // for Word differs from the one that Excel and PowerPoint share, and the empty end means
        // no remark.
        QCOMPARE(rows.lines(), QStringList({"C:/a.xls|k|" + t("找到") + "|", "C:/b.doc|k|" + t("查找到") + "|",
                                            "C:/c.ppt|k|" + t("找到") + "|"}));
    }

    // With no keyword there is nothing to find, yet each document must still be opened and closed,
    // and no row may appear.
    void headerOnlySheetStillOpensAndClosesEveryDocument()
    {
        RecordingOffice office;
        office.putFile("C:/a.xls", workbookOfTexts({{"k"}}));
        office.putFile("C:/c.ppt", presentationOfTexts({{"k"}}));
        RowList rows;
        engine::runJob(office, {"C:/a.xls", "C:/c.ppt"}, RunMode::Find, findSheet({}), rows);
        QVERIFY(rows.rows.isEmpty());
        // The pattern keeps only opens and closes. It also pins how find opens files: read-only,
        // and for PowerPoint without a window.
        QCOMPARE(office.log(only("^(excel|ppt)\\.open|^(book|pres)\\.close")),
                 QStringList({"excel.open C:/a.xls readonly", "book.close", "ppt.open C:/c.ppt window=false readonly",
                              "pres.close"}));
    }

    // The missing file comes first, so the row for C:/b.doc proves that the run went on after the
    // failure.
    void missingDocumentDoesNotStopTheRun()
    {
        RecordingOffice office;
        office.putFile("C:/b.doc", FakeDocument{"k", {}});
        RowList rows;
        engine::runJob(office, {"C:/gone.doc", "C:/b.doc"}, RunMode::Find, findSheet({QString("k")}), rows);
        // A failed open gives a row with an empty keyword, because no search took place, and the
        // error text goes into the remark.
        QCOMPARE(rows.lines(), QStringList({"C:/gone.doc||" + t("打开失败") + "|file not found: C:/gone.doc",
                                            "C:/b.doc|k|" + t("查找到") + "|"}));
    }

    // Each row isolates one cause. The first has entries of all three kinds but mode None; the
    // second has mode Replace but no entries. The mode travels as an int and is cast back in the
    // test.
    void noModeAndEmptyListDoNothing_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("mode");
        QTest::newRow("page about") << QStringList{"C:/a.xls", "C:/b.doc", "C:/c.ppt"} << int(RunMode::None);
        QTest::newRow("empty list") << QStringList{} << int(RunMode::Replace);
    }
    void noModeAndEmptyListDoNothing()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, mode);
        RecordingOffice office;
        office.putFile("C:/a.xls", workbookOfTexts({{"k"}}));
        RowList rows;
        bool progressed = false;
        engine::runJob(office, entries, RunMode(mode), replaceSheet({{QString("k"), QString("x")}}), rows,
                       [&](int, int) { progressed = true; });
        // The whole log must be empty, not just the opens: no application may even be started, and
        // progress must stay silent too.
        QVERIFY(office.log().isEmpty());
        QVERIFY(rows.rows.isEmpty());
        QVERIFY(!progressed);
    }

    // ------------------------------------------------------------ the threaded runner
    void runnerWorksOffTheGuiThreadAndDeliversInOrder()
    {
        // Declared before the runner, so it is destroyed after it and outlives the use the runner
        // makes of it.
        ThreadCheckingOffice office;
        QStringList entries;
        for (int i = 0; i < 20; ++i) {
            const QString path = QStringLiteral("C:/book%1.xls").arg(i);
            // Two worksheets with one "k" each give two rows per workbook, hence the 40 rows
            // expected from 20 entries.
            office.putFile(path, workbookOfTexts({{"k"}, {"k"}}));
            entries << path;
        }
        engine::ResultsModel model;
        // A stale row from an earlier run, which must be gone as soon as the next run starts.
        model.appendRow({"old", "old", "old", {}});
        engine::JobRunner runner(office);
        QObject::connect(&runner, &engine::JobRunner::rowsCleared, &model, &engine::ResultsModel::clearRows);
        QObject::connect(&runner, &engine::JobRunner::rowReady, &model, &engine::ResultsModel::appendRow);
        QList<int> values;
        // With this as context object the lambda runs on the test's own thread, whichever thread
        // emits the signal, so values needs no lock.
        QObject::connect(&runner, &engine::JobRunner::progressChanged, this, [&](int value, int max) {
            QCOMPARE(max, 20);
            values.append(value);
        });
        QSignalSpy finished(&runner, &engine::JobRunner::finished);

        QVERIFY(runner.start(entries, RunMode::Replace, replaceSheet({{QString("k"), QString("x")}})));
        // No event loop has run since start was called, so the clearing must have reached the
        // model directly, before start returned.
        QCOMPARE(model.rowCount(), 0); // cleared at once
        QVERIFY(runner.isRunning());
        // A start during a run is refused with false. The refused call must not disturb the run
        // under way, which the counts below would show.
        QVERIFY(!runner.start(entries, RunMode::Find, findSheet({}))); // one run at a time
        // Waiting runs the event loop, and that is what delivers the signals queued for this
        // thread. Progress and rows must all have arrived by the time finished does.
        QVERIFY(finished.wait(10000));
        QVERIFY(!runner.isRunning());

        QVERIFY(office.thread != nullptr);
        QVERIFY(office.thread != QThread::currentThread());
        QCOMPARE(values.size(), 20);
        QCOMPARE(values.last(), 20);
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QCOMPARE(model.rowCount(), 40); // two worksheets per workbook
        for (int r = 0; r < 40; ++r) {
            // Row numbers start at 1 while row indexes start at 0. With two rows per workbook,
            // rows 0 and 1 belong to entry 0 and rows 38 and 39 to entry 19.
            QCOMPARE(model.rowNumber(r), r + 1);
            QCOMPARE(model.resultRow(r).path, entries[r / 2]);
        }
    }

    // Covers the runner that is given a factory instead of an office: the factory must run on the
    // worker thread, and the office it returns must be destroyed on that same thread.
    void runnerMakesItsOfficeOnTheWorkerThreadAndDropsItThere()
    {
        QThread* madeOn = nullptr;
        QThread* destroyedOn = nullptr;
        class Owned : public RecordingOffice {
        public:
            explicit Owned(QThread*& destroyedOn) : m_destroyedOn(destroyedOn) {}
            ~Owned() override { m_destroyedOn = QThread::currentThread(); }
            // A reference to the test's variable, so the thread noted in the destructor can still
            // be read after the object is gone.
            QThread*& m_destroyedOn;
        };
        {
            // The runner lives in an inner block, so its destructor has finished, and the office
            // has been dropped, before destroyedOn is compared below.
            engine::JobRunner runner([&]() -> std::unique_ptr<office::Office> {
                madeOn = QThread::currentThread();
                auto office = std::make_unique<Owned>(destroyedOn);
                office->putFile("C:/a.doc", FakeDocument{"k", {}});
                return office;
            });
            QSignalSpy rows(&runner, &engine::JobRunner::rowReady);
            QSignalSpy finished(&runner, &engine::JobRunner::finished);
            QVERIFY(runner.start({"C:/a.doc"}, RunMode::Find, findSheet({QString("k")})));
            QVERIFY(finished.wait(10000));
            QCOMPARE(rows.size(), 1);
            // The spy stores signal arguments as QVariant values; this is the first argument of
            // the first rowReady.
            QCOMPARE(rows.at(0).at(0).value<ResultRow>().status, kStatusWordFound);
            QVERIFY(madeOn && madeOn != QThread::currentThread());
        }
        // Only the addresses are compared. The thread itself may have ended by now, so neither
        // pointer may be followed.
        QCOMPARE(destroyedOn, madeOn);
    }

    // The window's runner ends and restarts its office as the settings say.
    void runnerRecyclesByItsPolicy()
    {
        class CountingOffice : public RecordingOffice {
        public:
            // Only counts the calls, so the stored documents stay in place for the second run.
            void recycle() override { ++recycles; }
            int recycles = 0;
        } office;
        QStringList entries;
        for (int i = 0; i < 5; ++i) {
            entries << QStringLiteral("C:/d%1.doc").arg(i);
            office.putFile(entries.last(), FakeDocument{"k", {}});
        }
        engine::JobRunner runner(office);
        runner.setWorkerCount(1);
        QSignalSpy finished(&runner, &engine::JobRunner::finished);
        QVERIFY(runner.start(entries, RunMode::Find, findSheet({QString("k")})));
        QVERIFY(finished.wait(10000));
        QCOMPARE(office.recycles, 0); // 5 documents: below the default count

        // The first number is the count of documents after which the office is recycled. Five
        // documents with a count of 2 give recycles after documents 2 and 4; the fifth starts a
        // new count that stays short of it.
        runner.setRecyclePolicy({2, 0});
        QVERIFY(runner.start(entries, RunMode::Find, findSheet({QString("k")})));
        QVERIFY(finished.wait(10000));
        QCOMPARE(office.recycles, 2); // after the second and the fourth document
    }

    // Mode None still counts as a run for the window: start succeeds, the old rows are cleared
    // once and finished arrives, but the office is not touched.
    void runnerOnPageAboutClearsAndFinishes()
    {
        RecordingOffice office;
        office.putFile("C:/a.xls", workbookOfTexts({{"k"}}));
        engine::JobRunner runner(office);
        QSignalSpy cleared(&runner, &engine::JobRunner::rowsCleared);
        QSignalSpy finished(&runner, &engine::JobRunner::finished);
        QVERIFY(runner.start({"C:/a.xls"}, RunMode::None, findSheet({QString("k")})));
        QVERIFY(finished.wait(10000));
        QCOMPARE(cleared.size(), 1);
        QVERIFY(office.log().isEmpty());
    }
};

// Supplies main with an application object, which the event loop behind the runner's signals
// needs. The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(JobRunTest)
#include "tst_jobrun.moc"
