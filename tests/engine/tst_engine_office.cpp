// The job run on real documents of all six formats through LibreOffice: what is found,
// what is changed in the saved file, and that a find leaves files untouched.

#include "enginetesthelpers.h"
#include "engine/jobrun.h"
#include "engine/jobrunner.h"
#include "engine/resultsmodel.h"
#include "keywords/keywordsheetmodel.h"
#include "officetestcase.h"
#include "officetestutil.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace quarrow;
using namespace quarrow::officetest;
using namespace quarrow::enginetest;
using namespace quarrow::office::uno;

namespace {

// Empty if the file cannot be opened, which differs from a real hash of 32 bytes.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// With the two lists below, this fixes the order of the paths from writeSixDocuments(): workbooks
// at 0 and 1, documents at 2 and 3, presentations at 4 and 5. The tests pick them out by mid(0,
// 2), mid(2, 2) and mid(4, 2).
const QStringList kWorkbookFormats{"xls", "xlsx"};
const QStringList kDocumentFormats{"doc", "docx"};
const QStringList kPresentationFormats{"ppt", "pptx"};

} // namespace

// The tests share the office and the builder of the base class but write their files into a
// temporary folder of their own. The builder writes the documents, runJob() or the JobRunner works
// on them, and the result is read back from the rows and from the files.
class EngineOfficeTest : public officetest::OfficeTestCase {
    Q_OBJECT

private:
    // One document of each format holding "Hello World" where each application searches,
    // and "hidden" where it must not look.
    QStringList writeSixDocuments(const QString& dir)
    {
        QStringList paths;
        for (const QString& ext : kWorkbookFormats) {
            paths << dir + "/book." + ext;
            // Cells are given as row, column, value. "World" stands on two sheets, the second of
            // them hidden, and 112.5 is a number whose text contains 12.5.
            m_builder->writeWorkbook(paths.last(), {sheetOf("One", {{1, 1, QString("nothing")}}),
                                                    sheetOf("Two", {{2, 3, QString("Hello World")}, {3, 1, 112.5}}),
                                                    sheetOf("Secret", {{1, 1, QString("Hello World, secret")}}, true)});
        }
        for (const QString& ext : kDocumentFormats) {
            paths << dir + "/text." + ext;
            TextDocumentSpec spec;
            // The second paragraph holds full-width letters, to tell a search that respects width
            // from one that does not.
            spec.body = QStringList{"Hello World", t("全角ＡＢＣ")};
            spec.header = "hidden in header";
            spec.footer = "hidden in footer";
            m_builder->writeTextDocument(paths.last(), spec);
        }
        for (const QString& ext : kPresentationFormats) {
            paths << dir + "/slides." + ext;
            SlideSpec first;
            first.title = "Title";
            // The first slide carries text in places that are not searched; the text to be found
            // is in the text box of the second.
            first.groupText = "hidden in group";
            first.tableText = "hidden in table";
            SlideSpec second;
            second.textBox = "Hello World";
            second.notes = "hidden in notes";
            m_builder->writePresentation(paths.last(), {first, second});
        }
        return paths;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // If this fails, Qt Test runs none of the test functions, so they can use the office
        // without checking for it.
        QVERIFY(startOffice());
    }

    void cleanupTestCase()
    {
        stopOffice();
    }

    void findHitsAndMissesInAllSixFormats()
    {
        QTemporaryDir dir;
        const QStringList paths = writeSixDocuments(dir.path());
        RowList rows;
        // "hidden" and the half-width "ABC" are there to give no row: the first stands in headers,
        // footers, groups, tables and notes, the second differs in width from what the documents
        // hold. The number 12.5 is to be found inside 112.5.
        engine::runJob(*m_office, paths, RunMode::Find,
                       findSheet({QString("world"), QString("World"), QString("hidden"), QString("SECRET"), t("ABC"), t("ＡＢＣ"),
                                  12.5}),
                       rows);
        // Documents report a hit with another status text than workbooks and presentations do.
        const QString found = t("找到"), wordFound = t("查找到");
        QStringList expected;
        // A line is path|keyword|status|remark, with an empty remark on success. A find gives one
        // row per keyword and file, though "World" stands on two sheets. Rows follow the order of
        // the files and, within a file, that of the keywords.
        for (const QString& p : paths.mid(0, 2)) // any case; hidden sheets searched; numbers by their text
            expected << p + "|world|" + found + "|" << p + "|World|" + found + "|" << p + "|SECRET|" + found + "|"
                     << p + "|12.5|" + found + "|";
        for (const QString& p : paths.mid(2, 2)) // any case; not headers/footers; widths differ
            expected << p + "|world|" + wordFound + "|" << p + "|World|" + wordFound + "|"
                     << p + "|" + t("ＡＢＣ") + "|" + wordFound + "|";
        for (const QString& p : paths.mid(4, 2)) // any case; not groups, tables or notes
            expected << p + "|world|" + found + "|" << p + "|World|" + found + "|";
        QCOMPARE(rows.lines().join(u'\n'), expected.join(u'\n'));
    }

    void findLeavesEveryFileUntouched()
    {
        QTemporaryDir dir;
        const QStringList paths = writeSixDocuments(dir.path());
        // Content and modification time are both kept: a file saved again with the same bytes
        // would show in the time alone.
        QList<QByteArray> hashes;
        QList<QDateTime> times;
        for (const QString& p : paths) {
            hashes << fileHash(p);
            times << QFileInfo(p).lastModified();
        }
        QTest::qWait(1100); // a write would now show in the modification time
        RowList rows;
        // "absent" occurs nowhere and gives no row, so the six rows are one "Hello" per file.
        engine::runJob(*m_office, paths, RunMode::Find, findSheet({QString("Hello"), QString("absent")}), rows);
        QCOMPARE(rows.rows.size(), 6);
        for (int i = 0; i < paths.size(); ++i) {
            QCOMPARE(fileHash(paths[i]), hashes[i]);
            QCOMPARE(QFileInfo(paths[i]).lastModified(), times[i]);
            // The lock file LibreOffice puts beside an open document, such as ".~lock.book.xls#"
            // for book.xls. One still there would mean that the document was not closed properly.
            QVERIFY(!QFileInfo::exists(QFileInfo(paths[i]).dir().filePath(".~lock." + QFileInfo(paths[i]).fileName() + "#")));
        }
    }

    void replaceChangesTheSavedFilesInTheirOwnFormats()
    {
        QTemporaryDir dir;
        const QStringList paths = writeSixDocuments(dir.path());
        // Noted before the run, because a file saved in another format under its old name would
        // not show it in the name.
        QStringList typesBefore;
        for (const QString& p : paths)
            typesBefore << m_builder->detectType(p);
        RowList rows;
        // The second pair must change nothing and give no row: "hidden" stands where a replace
        // does not look either.
        engine::runJob(*m_office, paths, RunMode::Replace,
                       replaceSheet({{QString("World"), QString("Earth")}, {QString("hidden"), QString("SEEN")}}), rows);
        const QString replaced = t("替换成功");
        QStringList expected;
        // Unlike a find, a replace gives a row for each sheet it changed, so a workbook has two
        // here. With one row for each of the other four files that makes eight.
        for (const QString& p : paths.mid(0, 2)) // sheet 2 and the hidden sheet 3 each give a row
            expected << p + "|World->Earth|" + replaced + "|" << p + "|World->Earth|" + replaced + "|";
        for (const QString& p : paths.mid(2))
            expected << p + "|World->Earth|" + replaced + "|";
        QCOMPARE(rows.lines().join(u'\n'), expected.join(u'\n'));

        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(m_builder->detectType(paths[i]), typesBefore[i]); // .doc stays .doc, ...

        // Reopened from disk.
        for (const QString& p : paths.mid(0, 2)) {
            auto excel = m_office->startExcel();
            office::Workbook& book = excel->open(p);
            // Sheets count from 1 and the hidden one is included, so "Two" is 2 and "Secret" is 3.
            // The cells are those writeSixDocuments() filled.
            QCOMPARE(book.worksheet(2).cell(2, 3), CellValue(QString("Hello Earth")));
            QCOMPARE(book.worksheet(3).cell(1, 1), CellValue(QString("Hello Earth, secret")));
            book.close();
            excel->quit();
        }
        for (const QString& p : paths.mid(2, 2)) {
            const TextDocumentContent content = m_builder->readTextDocument(p);
            QVERIFY2(content.body.contains("Hello Earth"), qPrintable(content.body));
            QCOMPARE(content.header, QString("hidden in header"));
        }
        for (const QString& p : paths.mid(4, 2)) {
            auto powerPoint = m_office->startPowerPoint();
            office::Presentation& deck = powerPoint->open(p, false);
            // The texts are gathered and the deck closed before the check, since a failed QVERIFY2
            // returns at once and would leave it open.
            QStringList texts;
            for (int j = 1; j <= deck.slide(2).shapeCount(); ++j)
                if (deck.slide(2).shape(j).hasTextFrame())
                    texts << deck.slide(2).shape(j).text();
            deck.close();
            QVERIFY2(texts.contains("Hello Earth"), qPrintable(texts.join('|')));
            QCOMPARE(m_builder->readNotes(p).join(' ').contains("hidden in notes"), true);
        }
    }

    void wordReplaceWithBlankKeepsABlankExcelRemoves()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("blank.docx");
        const QString book = dir.filePath("blank.xlsx");
        TextDocumentSpec spec;
        spec.body = QStringList{"a-b-c"};
        m_builder->writeTextDocument(doc, spec);
        m_builder->writeWorkbook(book, {sheetOf("S", {{1, 1, QString("a-b-c")}})});
        RowList rows;
        // The replacement is a single blank. In the document "a-b-c" becomes "a b c"; in the
        // workbook the blank counts as empty and the cell becomes "abc".
        engine::runJob(*m_office, {doc, book}, RunMode::Replace, replaceSheet({{QString("-"), QString(" ")}}), rows);
        // The rows show the same difference: keyword, "->" and replacement give "--> " with the
        // blank for the document and "-->" without it for the workbook.
        QCOMPARE(rows.lines(), QStringList({doc + "|--> |" + t("替换成功") + "|", book + "|-->|" + t("替换成功") + "|"}));
        QVERIFY(m_builder->readTextDocument(doc).body.contains("a b c"));
        auto excel = m_office->startExcel();
        office::Workbook& wb = excel->open(book);
        QCOMPARE(wb.worksheet(1).cell(1, 1), CellValue(QString("abc")));
        excel->quit();
    }

    // A row an AutoFilter hides is replaced like any other; a protected sheet gets
    // "替换失败" with the reason, and a workbook of only such sheets stays as it was.
    void excelReplaceReachesFilteredRowsAndReportsProtectedSheets()
    {
        QTemporaryDir dir;
        for (const QString& ext : kWorkbookFormats) {
            const QString path = dir.filePath("guarded." + ext);
            SheetSpec filtered = sheetOf("Filtered", {{1, 1, QString("Kind")}, {2, 1, QString("keep")},
                                                      {3, 1, QString("drop")}, {3, 2, QString("old text")}});
            // The filter on the first column keeps "keep", which hides row 3; the text to be
            // replaced is in that row.
            filtered.filterColumn = 1;
            filtered.filterValue = "keep";
            SheetSpec locked = sheetOf("Locked", {{1, 1, QString("old text")}});
            locked.protectedSheet = true;
            m_builder->writeWorkbook(path, {filtered, locked});
            const QString lockedOnly = dir.filePath("locked." + ext);
            m_builder->writeWorkbook(lockedOnly, {locked});

            // The hash is taken before the run: a save would be likely to change the bytes even
            // with the same cells.
            const QByteArray lockedBefore = fileHash(lockedOnly);
            RowList rows;
            engine::runJob(*m_office, {path, lockedOnly}, RunMode::Replace, replaceSheet({{QString("old"), QString("new")}}),
                           rows);
            QCOMPARE(fileHash(lockedOnly), lockedBefore); // nothing changed, nothing saved
            // Two rows for the first workbook, one success and one failure, and one failure for
            // the workbook that has just the protected sheet.
            QCOMPARE(rows.rows.size(), 3);
            QCOMPARE(rows.lines().at(0), path + "|old->new|" + t("替换成功") + "|");
            for (const ResultRow& row : rows.rows.mid(1)) {
                QCOMPARE(row.status, t("替换失败"));
                QVERIFY2(row.remark.contains("protected"), qPrintable(row.remark));
            }
            QCOMPARE(rows.rows.at(2).path, lockedOnly);

            auto excel = m_office->startExcel();
            office::Workbook& book = excel->open(path);
            QCOMPARE(book.worksheet(1).cell(3, 2), CellValue(QString("new text")));
            // The file was saved for the sake of its first sheet, and the protected one must have
            // come through that unchanged.
            QCOMPARE(book.worksheet(2).cell(1, 1), CellValue(QString("old text")));
            office::Workbook& other = excel->open(lockedOnly);
            QCOMPARE(other.worksheet(1).cell(1, 1), CellValue(QString("old text")));
            excel->quit();
        }
    }

    // "'00123" typed into the grid is the text 00123: it finds and replaces the text,
    // and "99123" (which holds the number's digits 123) is left alone.
    void apostropheKeywordIsTextInTheRealOffice()
    {
        QTemporaryDir dir;
        const QString book = dir.filePath("codes.xls");
        const QString doc = dir.filePath("codes.docx");
        m_builder->writeWorkbook(book, {sheetOf("S", {{1, 1, QString("00123")}, {2, 1, QString("99123")}})});
        TextDocumentSpec spec;
        spec.body = QStringList{"code 99123 and code 00123"};
        m_builder->writeTextDocument(doc, spec);

        // The apostrophe marks the input as text and is dropped from the value. Without it the
        // leading zeros would be lost in a number, in the keyword as in the replacement.
        const CellValue typed = KeywordSheetModel::parseInput("'00123");
        const CellValue replacement = KeywordSheetModel::parseInput("'00124");
        QCOMPARE(typed, CellValue(QString("00123")));

        RowList found;
        engine::runJob(*m_office, {book, doc}, RunMode::Find, findSheet({typed}), found);
        // One row per file does not tell which of the two codes was hit; the replace below does,
        // by what it leaves alone.
        QCOMPARE(found.lines(), QStringList({book + "|00123|" + t("找到") + "|", doc + "|00123|" + t("查找到") + "|"}));

        RowList rows;
        engine::runJob(*m_office, {book, doc}, RunMode::Replace, replaceSheet({{typed, replacement}}), rows);
        QCOMPARE(rows.rows.size(), 2);
        auto excel = m_office->startExcel();
        office::Workbook& wb = excel->open(book);
        QCOMPARE(wb.worksheet(1).cell(1, 1), CellValue(QString("00124")));
        // "99123" contains 123 but not 00123. A keyword taken as the number 123 would have matched
        // here as well.
        QCOMPARE(wb.worksheet(1).cell(2, 1), CellValue(QString("99123")));
        wb.close();
        excel->quit();
        QVERIFY(m_builder->readTextDocument(doc).body.contains("code 99123 and code 00124"));
    }

    void brokenDocumentIsReportedAndTheRunGoesOn()
    {
        QTemporaryDir dir;
        const QString broken = dir.filePath("broken.docx");
        {
            // Starts with the signature of a zip file, so the first bytes look like a package and
            // the rest does not hold up. The inner block closes the file, which writes it out,
            // before the office reads it.
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("PK\x03\x04 not really a package");
        }
        const QString good = dir.filePath("good.xlsx");
        m_builder->writeWorkbook(good, {sheetOf("S", {{1, 1, QString("key")}})});
        RowList rows;
        // The good workbook comes last, after one file that cannot be loaded and one that does not
        // exist, to show that neither ends the run.
        engine::runJob(*m_office, {broken, dir.filePath("missing.pptx"), good}, RunMode::Find,
                       findSheet({QString("key")}), rows);
        QCOMPARE(rows.rows.size(), 3);
        QCOMPARE(rows.rows[0].status, kStatusOpenFailed);
        QVERIFY(!rows.rows[0].remark.isEmpty());
        QCOMPARE(rows.rows[1].status, kStatusOpenFailed);
        QCOMPARE(rows.lines().last(), good + "|key|" + t("找到") + "|");
    }

    // The runner's own office lives on its worker thread; the caller's event loop keeps
    // turning while the office works.
    void runnerKeepsTheCallerResponsive()
    {
        QTemporaryDir dir;
        const QStringList paths = writeSixDocuments(dir.path());
        engine::ResultsModel model;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(5);
        // Ticks are counted on the caller's thread, so they stop if something blocks its event
        // loop.
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        {
            // The runner gets a function that makes an office, not an office, so it can make one
            // itself for each worker that needs it.
            engine::JobRunner runner([] { return std::unique_ptr<office::Office>(std::make_unique<UnoOffice>()); });
            // Connected before start(), so that the clearing and the first row are not missed.
            connect(&runner, &engine::JobRunner::rowsCleared, &model, &engine::ResultsModel::clearRows);
            connect(&runner, &engine::JobRunner::rowReady, &model, &engine::ResultsModel::appendRow);
            QList<int> progress;
            connect(&runner, &engine::JobRunner::progressChanged, this, [&](int value, int) { progress << value; });
            QSignalSpy finished(&runner, &engine::JobRunner::finished);
            timer.start();
            QVERIFY(runner.start(paths, RunMode::Find, findSheet({QString("World")})));
            // wait() turns this thread's event loop, which delivers the timer's ticks and the
            // signals queued from other threads. It gives up after two minutes.
            QVERIFY(finished.wait(120000));
            timer.stop();
            // One office: entry i + 1 as it starts; several: 0, then each finished entry.
            QCOMPARE(progress, runner.workerCount() > 1 ? QList<int>({0, 1, 2, 3, 4, 5, 6})
                                                        : QList<int>({1, 2, 3, 4, 5, 6}));
        }
        QCOMPARE(model.rowCount(), 6);
        // The last row belongs to the last path, so rows have to arrive in the order of the
        // entries, also with several workers finishing at different times.
        QCOMPARE(model.resultRow(5).path, paths[5]);
        // At one tick per 5 ms, more than five needs some 30 ms of a turning loop, far less than
        // six documents take to open.
        QVERIFY2(ticks > 5, qPrintable(QString::number(ticks)));
    }
};

QTEST_GUILESS_MAIN(EngineOfficeTest)
#include "tst_engine_office.moc"
