// The run on several LibreOffice processes at once, on real documents: the same rows and
// the same saved contents as the run on one, a duplicated file replaced twice, and a
// worker whose office hangs or dies failing only the document it was on.

#include "enginetesthelpers.h"
#include "engine/officepool.h"
#include "officetestcase.h"
#include "officetestutil.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <thread>

using namespace quarrow;
using namespace quarrow::officetest;
using namespace quarrow::enginetest;
using namespace quarrow::office::uno;

namespace {

// The helpers below branch on the start of these names: "xls", "doc", and anything else is written
// as a presentation. A new format of another kind would need its own branch.
const QStringList kFormats{"xls", "xlsx", "doc", "docx", "ppt", "pptx"};

// The options are copied into the factory, so it can be called later and from several workers,
// each call making a new office of its own.
engine::OfficeFactory unoFactory(UnoOfficeOptions options = {})
{
    return [options] { return std::unique_ptr<office::Office>(std::make_unique<UnoOffice>(options)); };
}

// What a replace left in a document, read back through the office.
QString contentOf(UnoOffice& office, DocumentBuilder& builder, const QString& path)
{
    // Collects the texts in a fixed order and joins them into one string, so that two copies of a
    // document can be compared with a single QCOMPARE.
    QStringList out;
    if (path.contains(".xls")) {
        auto excel = office.startExcel();
        office::Workbook& book = excel->open(path);
        // Sheets, rows and columns count from 1. The 4 by 4 corner covers the cells that
        // writeJob() fills, the furthest being row 3 and column 3.
        for (int s = 1; s <= book.worksheetCount(); ++s)
            for (int r = 1; r <= 4; ++r)
                for (int c = 1; c <= 4; ++c)
                    out << cellText(book.worksheet(s).cell(r, c));
        book.close();
        excel->quit();
    } else if (path.contains(".doc")) {
        // Text documents are read through the builder, which gives header and footer along with
        // the body, so a replacement in the header is compared too.
        const TextDocumentContent content = builder.readTextDocument(path);
        out << content.body << content.header << content.footer;
    } else {
        auto powerPoint = office.startPowerPoint();
        office::Presentation& deck = powerPoint->open(path, false);
        for (int s = 1; s <= deck.slideCount(); ++s)
            for (int j = 1; j <= deck.slide(s).shapeCount(); ++j)
                if (deck.slide(s).shape(j).hasTextFrame())
                    out << deck.slide(s).shape(j).text();
        deck.close();
    }
    return out.join('|');
}

} // namespace

// The base class supplies the office and the builder that write the documents and read them back.
// The pools under test make their own offices through a factory, so a worker's office can fail
// without disturbing these two.
class ParallelOfficeTest : public officetest::OfficeTestCase {
    Q_OBJECT

private:
    // Six formats holding "World" where each application searches; the list names the
    // .docx twice (under two spellings) and a broken file and a missing one.
    QStringList writeJob(const QString& dir)
    {
        QStringList entries;
        for (const QString& ext : kFormats) {
            const QString path = dir + "/doc." + ext;
            if (ext.startsWith("xls")) {
                m_builder->writeWorkbook(path, {sheetOf("One", {{1, 1, QString("Hello World")}, {2, 2, QString("World")}}),
                                                sheetOf("Two", {{3, 1, QString("no match")}}),
                                                sheetOf("Three", {{1, 3, QString("World, again")}}, true)});
            } else if (ext.startsWith("doc")) {
                TextDocumentSpec spec;
                spec.body = QStringList{"Hello World", "a second World"};
                spec.header = "World in header";
                m_builder->writeTextDocument(path, spec);
            } else {
                SlideSpec first;
                first.title = "World title";
                SlideSpec second;
                second.textBox = "Hello World";
                second.notes = "World in notes";
                m_builder->writePresentation(path, {first, second});
            }
            entries << path;
        }
        QFile broken(dir + "/broken.xlsx");
        // It starts like the ZIP package an .xlsx is, but nothing usable follows, so the failure
        // comes on opening and not from a missing file. The space after \x04 also ends the hex
        // escape.
        if (broken.open(QIODevice::WriteOnly))
            broken.write("PK\x03\x04 not really a package");
        // The two inserts depend on their order. The list becomes xls, xlsx, broken, doc, "./"
        // docx, docx, ppt, pptx, and then the missing file: 9 entries, with the two spellings next
        // to each other.
        entries.insert(2, dir + "/broken.xlsx");
        entries.insert(4, dir + "/./doc.docx"); // the same file as doc.docx, further down
        entries << dir + "/missing.pptx";
        return entries;
    }

    QStringList rowsOf(const QStringList& entries, RunMode mode, const KeywordSheet& sheet, int workers,
                       const QString& dir)
    {
        // Each call has a pool of its own, whose offices are gone when the rows are returned, so
        // no state passes from one run to the next.
        engine::OfficePool pool({}, unoFactory());
        pool.setWorkerCount(workers);
        RowList rows;
        pool.run(entries, mode, sheet, rows);
        QStringList lines = rows.lines();
        // The runs being compared use different temporary directories; with the directory replaced
        // by a fixed word their rows can be equal.
        lines.replaceInStrings(dir, "DIR");
        return lines;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Writing the test documents needs this office. If it does not start, the failure here
        // makes Qt Test skip the test functions.
        QVERIFY(startOffice());
    }
    void cleanupTestCase()
    {
        stopOffice();
    }

    void oneAndFourWorkersGiveTheSameRowsAndFiles()
    {
        // A replace changes the files, so each worker count gets its own set of identical
        // documents. The find runs come first, while both sets are still as written.
        QTemporaryDir one, four;
        const QStringList entriesOne = writeJob(one.path());
        const QStringList entriesFour = writeJob(four.path());

        const KeywordSheet find = findSheet({QString("world"), QString("World"), QString("header")});
        const QStringList found = rowsOf(entriesOne, RunMode::Find, find, 1, one.path());
        QCOMPARE(rowsOf(entriesFour, RunMode::Find, find, 4, four.path()).join('\n'), found.join('\n'));
        // The broken and the missing file give one row each, however many words are searched.
        QCOMPARE(found.filter(t("打开失败")).size(), 2);
        // The bar after the path limits the filter to this spelling; rows of the plain "doc.docx"
        // do not match.
        QCOMPARE(found.filter("DIR/./doc.docx|").size(), 2);

        // Not idempotent: the file named twice gets the replacement twice, one after the other.
        const KeywordSheet replace = replaceSheet({{QString("World"), QString("World!")}});
        const QStringList replaced = rowsOf(entriesOne, RunMode::Replace, replace, 1, one.path());
        QCOMPARE(rowsOf(entriesFour, RunMode::Replace, replace, 4, four.path()).join('\n'), replaced.join('\n'));
        QCOMPARE(replaced.filter(t("替换成功")).size(), 2 * 2 + 4 + 1);

        for (const QString& ext : kFormats) {
            const QString a = contentOf(*m_office, *m_builder, one.filePath("doc." + ext));
            const QString b = contentOf(*m_office, *m_builder, four.filePath("doc." + ext));
            QCOMPARE(b, a);
            // The .docx goes from "Hello World" to "Hello World!" and then "Hello World!!", the
            // other formats take only the first step. Three marks would mean one pass too many.
            // Had both passes started from the original file, the second mark would be missing.
            QVERIFY2(a.contains(ext == "docx" ? "Hello World!!" : "Hello World!") && !a.contains("World!!!"), qPrintable(a));
        }
    }

    // One worker's office does not answer its first call: the backend kills it (past the
    // time limit, or from outside as a crash would), that document fails, the rest is done.
    void aWorkerWhoseOfficeHangsOrDiesFailsOnlyItsDocument_data()
    {
        QTest::addColumn<bool>("killFromOutside");
        QTest::newRow("past the time limit") << false;
        QTest::newRow("killed") << true;
    }
    void aWorkerWhoseOfficeHangsOrDiesFailsOnlyItsDocument()
    {
        QFETCH(bool, killFromOutside);
        QTemporaryDir dir;
        QStringList entries;
        // Two copies in six formats give 12 documents for 4 workers, so there is work left after
        // the failure.
        for (int copy = 0; copy < 2; ++copy)
            for (const QString& ext : kFormats) {
                entries << dir.filePath(QStringLiteral("doc%1.%2").arg(copy).arg(ext));
                if (ext.startsWith("xls"))
                    m_builder->writeWorkbook(entries.last(), {sheetOf("S", {{2, 2, QString("Hello World")}})});
                else if (ext.startsWith("doc"))
                    m_builder->writeTextDocument(entries.last(), {.body = {"Hello World"}});
                else
                    m_builder->writePresentation(entries.last(), {{.textBox = "Hello World"}});
            }

        // Both are atomic because the factory runs on the workers' threads while the killer thread
        // reads the pointer.
        std::atomic<int> made{0};
        std::atomic<UnoOffice*> hung{nullptr};
        engine::OfficePool pool({}, [&]() -> std::unique_ptr<office::Office> {
            auto office = std::make_unique<UnoOffice>();
            // The old value 1 picks the second office made, so the first one is a normal office.
            if (made++ == 1) {
                if (!killFromOutside)
                    office->setCallTimeLimit(std::chrono::seconds(8)); // the restarted office's first load too, on a busy machine
                // In the time limit case the hang of 30 seconds outlasts the limit of 8, so the
                // limit decides. In the other case 4 seconds leave the killer, which looks every
                // 20 milliseconds, time to strike during the call.
                office->hangNextCallForTesting(std::chrono::seconds(killFromOutside ? 4 : 30));
                hung = office.get();
            }
            return office;
        });
        pool.setWorkerCount(4);

        std::atomic<bool> runEnded{false};
        std::thread killer;
        if (killFromOutside) {
            killer = std::thread([&] {
                while (!runEnded) {
                    UnoOffice* office = hung;
                    // The process number is 0 or less until there is a process. Passing such a
                    // value to kill() would signal a whole group of processes, possibly the test
                    // itself.
                    if (office && office->processId() > 0) {
                        ::kill(pid_t(office->processId()), SIGKILL);
                        // One kill only: going on would also hit the process started in its place
                        // and fail further documents.
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
        }
        RowList rows;
        QElapsedTimer timer;
        timer.start();
        pool.run(entries, RunMode::Find, findSheet({QString("World")}), rows);
        // Ends the killer's loop even if it never found a process; without this the join below
        // would wait forever.
        runEnded = true;
        // Joined before any check, because a failing QVERIFY returns at once and destroying a
        // thread that is still joinable terminates the program. In the time limit case no thread
        // was started and there is nothing to join.
        if (killer.joinable())
            killer.join();
        // The bound equals the length of the hang, so a run that simply waited for the call to
        // return would fail here.
        QVERIFY(timer.elapsed() < 30000);

        int failed = 0;
        // One search word gives one row per document, failed or not; the check also keeps the
        // index into the rows below in range.
        QCOMPARE(rows.rows.size(), entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            const ResultRow& row = rows.rows[i];
            QCOMPARE(row.path, entries[i]);
            if (row.status == kStatusOpenFailed) {
                ++failed;
                QVERIFY2(row.remark.contains(killFromOutside ? "ended" : "time limit"), qPrintable(row.remark));
            } else {
                QCOMPARE(row.keyword, QString("World"));
                QCOMPARE(row.status, entries[i].contains(".doc") ? kStatusWordFound : kStatusFound);
            }
        }
        // Exactly one: the hang did take effect, and the same worker's later documents and those
        // of the others were all done.
        QCOMPARE(failed, 1);
    }
};

// Needs only a core application, so the test runs without a display.
QTEST_GUILESS_MAIN(ParallelOfficeTest)
#include "tst_parallel_office.moc"
