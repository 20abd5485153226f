// The run on several offices at once: the same rows in the same order as the sequential
// run, entries of one file one after the other in list order, offices made lazily on
// their own threads, and the threaded runner with its worker count.

#include "enginetesthelpers.h"
#include "engine/jobrun.h"
#include "engine/jobrunner.h"
#include "engine/officepool.h"
#include "engine/resultsmodel.h"
#include "trackingoffice.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace quarrow;
using namespace quarrow::enginetest;
using namespace quarrow::testsupport;

namespace {

// A job list touching every path of the procedures: all six formats, an entry passing two
// type tests, names passing none, a missing file, a file whose save fails, a duplicate.
const QStringList kEntries{
    "/q/a.xls",  "/q/b.docx", "/q/c.ppt",      "/q/old.xls/notes.doc", "/q/readme.txt", "/q/d.xlsx",
    "/q/gone.doc", "/q/e.pptx", "/q/f.doc",     "/q/Report.Doc",        "/q/g.xls",      "/q/a.xls",
    "/q/h.ppt",  "/q/locked.docx", "/q/i.xlsx", "/q/b.docx"};

// Each office gets its own set of these documents, so the sequential office and every worker's
// office start from the same state. "/q/gone.doc", "/q/readme.txt" and "/q/Report.Doc" are listed
// in kEntries but get no document here.
void putFiles(RecordingOffice& office)
{
    // Two of the three text groups contain "key" and the middle one does not, so a workbook has
    // both matching and non-matching parts.
    for (const char* path : {"/q/a.xls", "/q/d.xlsx", "/q/g.xls", "/q/i.xlsx"})
        office.putFile(path, workbookOfTexts({{"key one", "x"}, {"nothing"}, {"key"}}));
    office.putFile("/q/old.xls/notes.doc", FakeDocument{"a key", {}}); // not a workbook: Excel fails on it
    for (const char* path : {"/q/b.docx", "/q/f.doc", "/q/locked.docx"})
        office.putFile(path, FakeDocument{"the key and more", "key in header"});
    for (const char* path : {"/q/c.ppt", "/q/e.pptx", "/q/h.ppt"})
        office.putFile(path, presentationOfTexts({{"no"}, {"key", "KEY"}, {"key again"}}));
    // The document was put above like the others and only its save is made to fail, so an entry
    // can get as far as saving before it goes wrong.
    office.failSave("/q/locked.docx", "read-only");
}

// The find words include a pair differing only in case and one that occurs in none of the texts.
// The replace pairs form a chain: applied in list order, "key one" becomes "door one" and then
// "gate one", so a changed order of pairs would show in the result.
KeywordSheet sheetFor(RunMode mode)
{
    if (mode == RunMode::Find)
        return findSheet({QString("key"), QString("absent"), QString("KEY")});
    return replaceSheet({{QString("key"), QString("door")}, {QString("absent"), QString("x")}, {QString("door"), QString("gate")}});
}

// Early entries slow, later ones fast: completion order differs from list order.
int scrambledDelay(const QString& path)
{
    // The hash term adds 0, 3, 6, 9 or 12, giving 2 to 14, and the two duplicated files get 25
    // more, so 27 to 39: each of them is slower than any other entry. The remainder is taken
    // before the cast to int, so a large hash cannot turn the delay negative.
    return 2 + int(qHash(path) % 5) * 3 + (path.contains("a.xls") || path.contains("b.docx") ? 25 : 0);
}

// count offices on one tracker, each holding every entry as a document of its kind with
// "key" in it, answering after delayMs.
std::vector<std::unique_ptr<TrackingOffice>> officesHoldingKey(HoldTracker& tracker, int count,
                                                               const QStringList& entries, int delayMs)
{
    // This vector owns the offices while the pool is handed plain pointers, so callers must keep
    // it alive longer than the pool. They do so by declaring it first.
    std::vector<std::unique_ptr<TrackingOffice>> offices;
    for (int i = 0; i < count; ++i) {
        // The delay is captured by value because the callback is still used after this function
        // has returned.
        offices.push_back(std::make_unique<TrackingOffice>(tracker, [delayMs](const QString&) { return delayMs; }));
        for (const QString& path : entries) {
            // The test looks for the extension anywhere in the path: ".xls" also covers ".xlsx",
            // ".doc" also covers ".docx", and whatever is left becomes a presentation.
            if (path.contains(".xls"))
                offices.back()->putFile(path, workbookOfTexts({{"key"}}));
            else if (path.contains(".doc"))
                offices.back()->putFile(path, FakeDocument{"key", {}});
            else
                offices.back()->putFile(path, presentationOfTexts({{"key"}}));
        }
    }
    return offices;
}

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data fills the
// table for the function of the same name, which then runs once per row and reads its values with
// QFETCH.
class OfficePoolTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameRowsInTheSameOrderAsTheSequentialRun_data()
    {
        // The mode travels as an int, which QFETCH can read without registering the enum, and is
        // cast back to RunMode in the test.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("workers");
        QTest::newRow("find, 4 workers") << int(RunMode::Find) << 4;
        QTest::newRow("replace, 4 workers") << int(RunMode::Replace) << 4;
        QTest::newRow("replace, 2 workers") << int(RunMode::Replace) << 2;
        // The list has 16 entries but only 14 distinct paths, so here there are more workers than
        // files to share out.
        QTest::newRow("find, 16 workers") << int(RunMode::Find) << 16;
    }
    // The rows of runJob on a single office are the reference; the pool then runs the same list
    // and sheet on delayed offices, and both results are compared as text.
    void sameRowsInTheSameOrderAsTheSequentialRun()
    {
        QFETCH(int, mode);
        QFETCH(int, workers);
        RecordingOffice sequentialOffice;
        putFiles(sequentialOffice);
        RowList expected;
        engine::runJob(sequentialOffice, kEntries, RunMode(mode), sheetFor(RunMode(mode)), expected);
        // Guards the comparison below: two empty or nearly empty row lists would also be equal and
        // prove nothing.
        QVERIFY(expected.rows.size() > 20);

        // The order of these declarations matters: locals go in reverse, so the pool ends first,
        // then the offices it borrows, then the tracker they share.
        HoldTracker tracker;
        std::vector<std::unique_ptr<TrackingOffice>> offices;
        std::vector<office::Office*> borrowed;
        for (int i = 0; i < workers; ++i) {
            offices.push_back(std::make_unique<TrackingOffice>(tracker, scrambledDelay));
            putFiles(*offices.back());
            borrowed.push_back(offices.back().get());
        }
        // The second argument is the office factory. It stays empty because there is one ready
        // office for each worker.
        engine::OfficePool pool(borrowed, {});
        pool.setWorkerCount(workers);

        // Notes whether any row arrives on a thread other than the one that called run(). The flag
        // is only set here and checked after the run, since a failed QVERIFY inside append() would
        // leave just append().
        class CheckingSink : public RowList {
        public:
            void append(const ResultRow& row) override
            {
                wrongThread |= QThread::currentThread() != caller;
                RowList::append(row);
            }
            // Initialised when the sink is constructed, which happens on the test's own thread.
            QThread* caller = QThread::currentThread();
            bool wrongThread = false;
        } rows;
        QList<int> progress;
        // The list is filled without a lock, so the test relies on progress calls coming one at a
        // time. A failing QCOMPARE in here is recorded but ends only this callback, not the test.
        pool.run(kEntries, RunMode(mode), sheetFor(RunMode(mode)), rows, [&](int value, int max) {
            QCOMPARE(max, int(kEntries.size()));
            progress << value;
        });

        QCOMPARE(rows.lines().join('\n'), expected.lines().join('\n'));
        QVERIFY(!rows.wrongThread);
        // Progress must be exactly 0, 1, 2 up to 16: an opening zero, then one step per entry,
        // with nothing skipped, repeated or out of order.
        QList<int> counted;
        for (int i = 0; i <= kEntries.size(); ++i)
            counted << i;
        QCOMPARE(progress, counted);
        // Without this check a pool that did everything on one worker would pass the row
        // comparison as well.
        QVERIFY2(tracker.maxHeld() > 1, "the workers never worked at the same time");
        QCOMPARE(tracker.overlaps(), 0);
        // No Excel instance outlives the run on any worker.
        for (const auto& office : offices)
            QCOMPARE(office->log(QRegularExpression("^excel\\.release")).size(),
                     office->log(QRegularExpression("^excel\\.start")).size());
    }

    // The same file under other spellings (a "..", a link) is the same file: never held
    // by two workers at once, and taken in list order.
    void entriesOfOneFileAreNeverWorkedOnAtOnceAndKeepListOrder()
    {
        // The files on disk are empty and exist so that the different spellings can be resolved to
        // one file. The document contents come from the fake offices, which hold a document under
        // each spelling.
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("sub")));
        for (const char* name : {"a.docx", "b.pptx", "c.xlsx", "d.doc", "e.ppt", "f.xls"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::link(dir.filePath("a.docx"), dir.filePath("link.docx")));
        // QDir::filePath() joins without cleaning the path, so the ".." stays in this spelling.
        const QString a = dir.filePath("a.docx"), aDots = dir.filePath("sub/../a.docx"), aLink = dir.filePath("link.docx");
        const QString b = dir.filePath("b.pptx"), c = dir.filePath("c.xlsx");
        // Of the 15 entries, 7 mean a.docx in three spellings, 3 mean b.pptx and 2 mean c.xlsx.
        // The three files named once give free workers something else to do meanwhile.
        QStringList entries{a, aDots, b, aLink, c, b, dir.filePath("d.doc"), a, dir.filePath("e.ppt"), aDots,
                            c, dir.filePath("f.xls"), aLink, b, a};

        HoldTracker tracker;
        const auto offices = officesHoldingKey(tracker, 4, entries, 15);
        engine::OfficePool pool({offices[0].get(), offices[1].get(), offices[2].get(), offices[3].get()}, {});
        pool.setWorkerCount(4);
        RowList rows;
        pool.run(entries, RunMode::Replace, replaceSheet({{QString("key"), QString("k2")}, {QString("k"), QString("key")}}), rows);

        QCOMPARE(tracker.overlaps(), 0);
        QVERIFY(tracker.maxHeld() > 1);
        // Two pairs for each of 15 entries make 30 rows. Applied in order, the pairs turn "key"
        // into "k2" and then "key2", so the second one has something to match too.
        QCOMPARE(rows.rows.size(), 2 * entries.size());
        for (const QString& file : {a, b, c}) {
            // Picks the paths that mean this file and drops direct repeats, so several opens in a
            // row under one spelling count once. For a.docx all 7 entries remain, as neighbours
            // always differ; for b.pptx and c.xlsx a single path remains.
            auto spellings = [&](const QStringList& list) {
                QStringList kept;
                for (const QString& path : list)
                    if (engine::sameFileKey(path) == engine::sameFileKey(file) && (kept.isEmpty() || kept.last() != path))
                        kept << path;
                return kept;
            };
            // The offices share one tracker, so opens() is the order across all workers, which is
            // what makes it comparable with the list.
            QCOMPARE(spellings(tracker.opens()), spellings(entries));
        }
    }

    // The largest files go first, whatever their place in the list; rows keep list order.
    void largestDocumentsAreTakenFirst()
    {
        QTemporaryDir dir;
        QStringList entries;
        // Gives the path of the new file, or a null string on failure. QVERIFY cannot be used in
        // here because its bare return does not fit a lambda returning a string; the check on
        // entries further down catches the failure instead.
        auto make = [&](const QString& name, int size) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, 'x')) != size)
                return QString();
            return file.fileName();
        };
        // These sizes run from 10 to 15 bytes, far below the other three files, and they stand
        // first in the list, so plain list order would open them first.
        for (int i = 0; i < 6; ++i)
            entries << make(QString("small%1.docx").arg(i), 10 + i);
        const QString large = make("large.xlsx", 30000), larger = make("larger.pptx", 40000);
        entries << large << make("middle.doc", 2000) << larger << large;
        QVERIFY(!entries.contains(QString()));

        HoldTracker tracker;
        const auto offices = officesHoldingKey(tracker, 2, entries, 10);
        engine::OfficePool pool({offices[0].get(), offices[1].get()}, {});
        pool.setWorkerCount(2);
        RowList rows;
        pool.run(entries, RunMode::Find, findSheet({QString("key")}), rows);

        const QStringList opens = tracker.opens();
        QCOMPARE(opens.size(), entries.size());
        // Two workers may reach their first documents in either order, so the first two opens are
        // compared as a set. The size check above makes stepping two places from begin() valid.
        QCOMPARE(QSet<QString>(opens.begin(), opens.begin() + 2), QSet<QString>({larger, large}));
        QVERIFY(opens.indexOf(dir.filePath("middle.doc")) < opens.indexOf(entries.first()));
        QCOMPARE(tracker.overlaps(), 0);
        QStringList paths;
        for (const ResultRow& row : rows.rows)
            paths << row.path;
        // With one search word each entry gives one row, so the row paths must equal the list
        // itself, including the file named twice.
        QCOMPARE(paths, entries);
    }

    void sameFileKeys_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("dots") << "x/a.docx" << "x/sub/../a.docx" << true;
        QTest::newRow("link") << "x/a.docx" << "x/link.docx" << true;
        // No such file is created below, so its key has to come out equal without the file being
        // there to resolve.
        QTest::newRow("missing, dots") << "x/gone.xls" << "x/./gone.xls" << true;
        QTest::newRow("other file") << "x/a.docx" << "x/b.docx" << false;
        // Both names are created below, which makes two files only where the file system tells
        // upper and lower case apart.
        QTest::newRow("case differs") << "x/a.docx" << "x/A.docx" << false;
    }
    void sameFileKeys()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        QTemporaryDir dir;
        // "sub" has to exist for the spelling "x/sub/.." to lead anywhere; creating it creates "x"
        // as well.
        QDir().mkpath(dir.filePath("x/sub"));
        for (const char* name : {"x/a.docx", "x/b.docx", "x/A.docx"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::link(dir.filePath("x/a.docx"), dir.filePath("x/link.docx")));
        QCOMPARE(engine::sameFileKey(dir.filePath(first)) == engine::sameFileKey(dir.filePath(second)), same);
    }

    void officesAreMadeLazilyOnTheirWorkersThreads()
    {
        // The factory and the destructors run on several worker threads, so every write to the two
        // lists takes this mutex. All three are declared outside the block so that they outlive
        // the pool and its offices.
        QMutex mutex;
        QList<QThread*> madeOn, destroyedOn;
        class Owned : public RecordingOffice {
        public:
            // A local class cannot use the function's variables directly, so the mutex and the
            // list are passed in and kept as references. The record therefore survives the office
            // that wrote it.
            Owned(QMutex& mutex, QList<QThread*>& destroyedOn) : m_mutex(mutex), m_destroyedOn(destroyedOn) {}
            ~Owned() override
            {
                QMutexLocker lock(&m_mutex);
                m_destroyedOn << QThread::currentThread();
            }
            QMutex& m_mutex;
            QList<QThread*>& m_destroyedOn;
        };
        const QStringList documents{"/q/1.doc", "/q/2.doc", "/q/3.doc"};
        {
            // The pool lives in its own block so that its destructor has run, and the last offices
            // are gone, before the final comparison.
            engine::OfficePool pool({}, [&]() -> std::unique_ptr<office::Office> {
                auto office = std::make_unique<Owned>(mutex, destroyedOn);
                for (const QString& path : documents)
                    office->putFile(path, FakeDocument{"k", {}});
                QMutexLocker lock(&mutex);
                madeOn << QThread::currentThread();
                return office;
            });
            pool.setWorkerCount(4);
            RowList rows;
            pool.run({"/q/a.txt", "/q/b.pdf", "/q/Report.odt"}, RunMode::Find, findSheet({QString("k")}), rows);
            QVERIFY(rows.rows.isEmpty());
            QVERIFY(madeOn.isEmpty()); // no document, no office

            pool.run(documents, RunMode::Find, findSheet({QString("k")}), rows);
            QCOMPARE(rows.rows.size(), 3);
            // Three documents need at most three offices although four workers are allowed; there
            // may be fewer, because a quick worker can take more than one document.
            QVERIFY(!madeOn.isEmpty() && madeOn.size() <= 3);
            // As many different threads as offices means that no thread made two.
            QCOMPARE(QSet<QThread*>(madeOn.begin(), madeOn.end()).size(), madeOn.size());
            QVERIFY(!madeOn.contains(QThread::currentThread()));

            const int made = int(madeOn.size());
            pool.setWorkerCount(1); // the surplus offices go now, on their threads
            // One worker stays. If it had made an office, all others are gone, for example 2 of 3;
            // if it had not, all 3 are. Reading the list here without the lock relies on
            // setWorkerCount() having waited for them.
            QVERIFY(destroyedOn.size() >= made - 1);
        }
        // Thread pointers are only compared, never followed, as the threads themselves may have
        // ended by now.
        QCOMPARE(QSet<QThread*>(destroyedOn.begin(), destroyedOn.end()), QSet<QThread*>(madeOn.begin(), madeOn.end()));
    }

    void anOfficeThatCannotBeMadeFailsOnlyItsWorkersEntries()
    {
        // Both workers may call the factory at once. The atomic increment hands the value 0 to
        // exactly one call, so exactly one office fails to be made.
        std::atomic<int> calls{0};
        engine::OfficePool pool({}, [&]() -> std::unique_ptr<office::Office> {
            if (calls++ == 0)
                throw office::OfficeError("no office for you");
            // Either worker may be given either file, so each office holds both.
            auto office = std::make_unique<RecordingOffice>();
            office->putFile("/q/1.doc", FakeDocument{"k", {}});
            office->putFile("/q/2.xls", workbookOfTexts({{"k"}}));
            return office;
        });
        pool.setWorkerCount(2);
        RowList rows;
        pool.run({"/q/1.doc", "/q/2.xls", "/q/1.doc", "/q/2.xls"}, RunMode::Find, findSheet({QString("k")}), rows);
        QCOMPARE(rows.rows.size(), 4);
        int failed = 0;
        for (const ResultRow& row : rows.rows) {
            if (row.status == kStatusOpenFailed) {
                ++failed;
                // The text of the exception thrown by the factory has to reach the user as the
                // remark of the row.
                QCOMPARE(row.remark, QString("no office for you"));
            } else {
                QCOMPARE(row.status, row.path.endsWith(".doc") ? kStatusWordFound : kStatusFound);
            }
        }
        QCOMPARE(failed, 1); // that worker tries again at its next document
    }

    // ------------------------------------------------------------ the threaded runner
    void runnerWorkerCountDefaultsToTheCoresAtMostFour()
    {
        // No run is started in this test, so a factory that gives no office is enough.
        engine::JobRunner runner([] { return std::unique_ptr<office::Office>(); });
        // With 8 cores this gives 4, with 2 cores 2, and never less than 1.
        QCOMPARE(runner.workerCount(), std::clamp(QThread::idealThreadCount(), 1, 4));
        QCOMPARE(engine::defaultWorkerCount(), runner.workerCount());
        // A count of 0 is raised to 1, so a runner always has a worker.
        runner.setWorkerCount(0);
        QCOMPARE(runner.workerCount(), 1);
        runner.setWorkerCount(3);
        QCOMPARE(runner.workerCount(), 3);
    }

    void runnerOnSeveralOfficesDeliversRowsInOrder()
    {
        HoldTracker tracker;
        std::vector<std::unique_ptr<TrackingOffice>> offices;
        QStringList entries;
        for (int i = 0; i < 12; ++i)
            entries << QStringLiteral("/q/book%1.xls").arg(i);
        for (int w = 0; w < 3; ++w) {
            // The first book is by far the slowest, so later books finish before it and their rows
            // have to wait. The suffix does not match "book10.xls", which ends differently.
            offices.push_back(std::make_unique<TrackingOffice>(tracker, [](const QString& path) {
                return path.endsWith("book0.xls") ? 60 : 5;
            }));
            for (const QString& path : entries)
                offices.back()->putFile(path, workbookOfTexts({{"k"}, {"k"}}));
        }
        engine::ResultsModel model;
        engine::JobRunner runner(std::vector<office::Office*>{offices[0].get(), offices[1].get(), offices[2].get()});
        runner.setWorkerCount(3);
        // The model is filled purely through these signals, so its contents show the order in
        // which rows were delivered, not the order in which they were produced.
        connect(&runner, &engine::JobRunner::rowsCleared, &model, &engine::ResultsModel::clearRows);
        connect(&runner, &engine::JobRunner::rowReady, &model, &engine::ResultsModel::appendRow);
        QList<int> values;
        // Passing this as context makes the lambda run on the test's thread even if the signal
        // comes from another one, so the list needs no lock.
        connect(&runner, &engine::JobRunner::progressChanged, this, [&](int value, int) { values << value; });
        // Created before start(), so that even a very short run cannot finish unnoticed.
        QSignalSpy finished(&runner, &engine::JobRunner::finished);
        QVERIFY(runner.start(entries, RunMode::Replace, replaceSheet({{QString("k"), QString("x")}})));
        // Waiting runs the event loop, which also delivers queued row and progress signals; a
        // plain blocking wait would leave the model empty.
        QVERIFY(finished.wait(10000));
        QCOMPARE(model.rowCount(), 24);
        for (int r = 0; r < 24; ++r) {
            QCOMPARE(model.rowNumber(r), r + 1);
            // Each of the 12 books gives two rows, so rows 0 and 1 belong to book0 and row 23
            // belongs to book11.
            QCOMPARE(model.resultRow(r).path, entries[r / 2]);
        }
        QCOMPARE(values.first(), 0);
        QCOMPARE(values.last(), 12);
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QVERIFY(tracker.maxHeld() > 1);
    }
};

QTEST_MAIN(OfficePoolTest)
#include "tst_officepool.moc"
