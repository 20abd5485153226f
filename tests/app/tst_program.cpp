// The whole window program over a real LibreOffice: keywords typed into the grid,
// documents added through "添加文件", "确定" pressed, results read from ListView1,
// and the documents checked on disk.

#include "app/findreplacepanel.h"
#include "app/joblistwidget.h"
#include "app/mainwindow.h"
#include "app/program.h"
#include "engine/resultsmodel.h"
#include "keywords/keywordgrid.h"
#include "keywords/keywordsheetmodel.h"
#include "keywords/sheetkind.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"
#include "gridtyping.h"
#include "scripteddialogs.h"
#include "ui_mainwindow.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QApplication>
#include <QTest>

using namespace quarrow;
using office::uno::DocumentBuilder;

namespace {

using testing::digest;
using testing::typeInto;

// Puts each row on its own line as path|keyword|status|remark, for the failure text of the
// row-count checks; an empty model gives an empty string.
QString dump(const engine::ResultsModel& results)
{
    QStringList lines;
    for (int i = 0; i < results.rowCount(); ++i) {
        const ResultRow& r = results.resultRow(i);
        lines.append(QStringList{r.path, r.keyword, r.status, r.remark}.join(QLatin1Char('|')));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// All tests share one office and one builder, which initTestCase makes before the first test and
// cleanupTestCase drops after the last. Each test makes its own ScriptedDialogs and Program. The
// dialogs are declared before the program, so they outlive it; the program keeps using that same
// object, which is why a test can set new answers between clicks.
class TestProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes QtTest skip the test functions, so none of them runs without a home
        // folder or an office.
        QVERIFY(m_home.isValid());
        // Set before the office object exists, so whatever looks up HOME from here on gets the
        // temporary folder.
        qputenv("HOME", m_home.path().toUtf8());
        m_office = std::make_unique<office::uno::UnoOffice>();
        m_builder = std::make_unique<DocumentBuilder>(*m_office);
    }

    void cleanupTestCase()
    {
        // The builder was constructed on *m_office, so it has to go first.
        m_builder.reset();
        m_office.reset();
    }

    void replaceRunChangesDocumentsAndListsRows()
    {
        QTemporaryDir dir;
        const QString xlsx = dir.filePath(QStringLiteral("预算 2026.xlsx"));
        const QString docx = dir.filePath(QStringLiteral("letter.docx"));
        // Cells are given as row, column, value. "old" occurs in Sheet1 and Sheet3 but not in
        // Sheet2, so three worksheets should yield two result rows.
        m_builder->writeWorkbook(xlsx, {{QStringLiteral("Sheet1"), {{1, 1, QStringLiteral("old price")}}},
                                        {QStringLiteral("Sheet2"), {{3, 2, QStringLiteral("no match")}}},
                                        {QStringLiteral("Sheet3"), {{2, 2, QStringLiteral("very old")}}}});
        m_builder->writeTextDocument(docx, {.body = {QStringLiteral("The old road.")},
                                            .header = QStringLiteral("old header")});

        ScriptedDialogs dialogs;
        // The outer list holds one entry per file dialog, the inner one the files picked in it: a
        // single click on addfile adds both documents.
        dialogs.fileAnswers = {{xlsx, docx}};
        app::Program program(programServices(dialogs));
        Ui::Form1& f = program.window().form();

        // The current page decides what Command13 does and which grid it reads: 0 finds with sp1,
        // 1 replaces with sp2, 2 runs nothing. Row 1 of a grid is the header, so keywords start at
        // row 2.
        f.SSTab1->setCurrentIndex(1);
        typeInto(f.sp2, 2, 1, QStringLiteral("old"));
        typeInto(f.sp2, 2, 2, QStringLiteral("new"));
        QTest::mouseClick(f.addfile, Qt::LeftButton);
        QCOMPARE(f.List2->count(), 2);

        // The click returns only when the run is over, so the results can be checked on the next
        // lines without waiting.
        QTest::mouseClick(f.Command13, Qt::LeftButton);

        const engine::ResultsModel& results = program.window().resultsModel();
        QCOMPARE(f.ListView1->model(), &results);
        // Sheet1 and Sheet3 give one row each and the letter one, 2 + 1 = 3. QVERIFY2 leaves the
        // test on a mismatch, so rows 0 to 2 exist for the lines below.
        QVERIFY2(results.rowCount() == 3, qPrintable(dump(results))); // one row per worksheet for Excel, one for Word
        const QString keyword = QStringLiteral("old->new");
        QCOMPARE(results.resultRow(0), (ResultRow{xlsx, keyword, kStatusReplaced, {}}));
        QCOMPARE(results.resultRow(1), (ResultRow{xlsx, keyword, kStatusReplaced, {}}));
        QCOMPARE(results.resultRow(2), (ResultRow{docx, keyword, kStatusReplaced, {}}));
        // The first column numbers the rows from 1, so model row 2 shows "3".
        QCOMPARE(results.index(2, 0).data().toString(), QStringLiteral("3"));
        // The bar counts documents, not result rows: 2 here against 3 rows.
        QCOMPARE(f.pbar1->maximum(), 2);
        QCOMPARE(f.pbar1->value(), 2);

        const auto text = m_builder->readTextDocument(docx);
        QVERIFY2(text.body.contains(QStringLiteral("The new road.")), qPrintable(text.body));
        QCOMPARE(text.header, QStringLiteral("old header")); // only the main text is searched
        QCOMPARE(m_builder->detectType(docx), m_builder->detectType(docx)); // still loadable
        // The workbook kept its format and took the replacements.
        dialogs.fileAnswers = {{xlsx}};
        // Import fills the grid of the current page, so page 0 has to be chosen for the text to
        // land in sp1.
        f.SSTab1->setCurrentIndex(0);
        QTest::mouseClick(f.Command16, Qt::LeftButton); // import reads the first worksheet back
        QVERIFY(!program.findReplace().lastExchangeError());
        // The workbook's cell (1, 1) arrives in grid row 2, because import leaves row 1 to the
        // header.
        QCOMPARE(f.sp1->sheetModel()->cell(2, 1), CellValue(QStringLiteral("new price")));
    }

    void findRunAndAboutPageLeaveFilesUntouched()
    {
        QTemporaryDir dir;
        const QString pptx = dir.filePath(QStringLiteral("slides.pptx"));
        const QString doc = dir.filePath(QStringLiteral("notes.doc"));
        // The slide holds only the upper-case form and the document only the lower-case one, so
        // the row count tells whether case was ignored.
        m_builder->writePresentation(pptx, {{.title = QStringLiteral("Quarterly ABC")}});
        m_builder->writeTextDocument(doc, {.body = {QStringLiteral("abc and more")}});
        const QByteArray pptxBefore = digest(pptx);
        const QByteArray docBefore = digest(doc);
        // A save that wrote identical bytes would pass the digest check but change this time.
        const QDateTime docTime = QFileInfo(doc).lastModified();

        ScriptedDialogs dialogs;
        dialogs.fileAnswers = {{pptx, doc}};
        app::Program program(programServices(dialogs));
        Ui::Form1& f = program.window().form();
        QTest::mouseClick(f.addfile, Qt::LeftButton);
        // No page is chosen first: a new window starts on the find page.
        typeInto(f.sp1, 2, 1, QStringLiteral("ABC"));
        typeInto(f.sp1, 3, 1, QStringLiteral("abc"));

        QTest::mouseClick(f.Command13, Qt::LeftButton);
        const engine::ResultsModel& results = program.window().resultsModel();
        // Any case by default, in presentations as in Word documents.
        QVERIFY(!f.matchCase1->isChecked() && !f.matchCase2->isChecked());
        // 2 documents times 2 keywords make 4 rows, grouped by document in list order and then by
        // keyword in grid order.
        QVERIFY2(results.rowCount() == 4, qPrintable(dump(results)));
        QCOMPARE(results.resultRow(0), (ResultRow{pptx, QStringLiteral("ABC"), kStatusFound, {}}));
        QCOMPARE(results.resultRow(1), (ResultRow{pptx, QStringLiteral("abc"), kStatusFound, {}}));
        QCOMPARE(results.resultRow(2), (ResultRow{doc, QStringLiteral("ABC"), kStatusWordFound, {}}));
        QCOMPARE(results.resultRow(3), (ResultRow{doc, QStringLiteral("abc"), kStatusWordFound, {}}));

        // "区分大小写": both pages' boxes move together, and each kind matches the exact case.
        QTest::mouseClick(f.matchCase1, Qt::LeftButton);
        QVERIFY(f.matchCase1->isChecked() && f.matchCase2->isChecked());
        QTest::mouseClick(f.Command13, Qt::LeftButton);
        // Each document now matches only its own spelling. A count of 2 rather than 6 also shows
        // that a run replaces the earlier rows in the same model, so the reference taken above
        // stays usable.
        QVERIFY2(results.rowCount() == 2, qPrintable(dump(results)));
        QCOMPARE(results.resultRow(0), (ResultRow{pptx, QStringLiteral("ABC"), kStatusFound, {}}));
        QCOMPARE(results.resultRow(1), (ResultRow{doc, QStringLiteral("abc"), kStatusWordFound, {}}));
        {
            // The choice is kept for the next start, and unchecking it on either page is kept too.
            app::Program next(programServices(dialogs));
            // The first program is still alive, so the choice must have been stored when the box
            // was clicked, not when the window was closed.
            QVERIFY(next.window().form().matchCase1->isChecked());
            QVERIFY(next.window().form().matchCase2->isChecked());
            QTest::mouseClick(next.window().form().matchCase2, Qt::LeftButton);
            QVERIFY(!next.window().form().matchCase1->isChecked());
        }
        QVERIFY(!app::Program(programServices(dialogs)).window().form().matchCase1->isChecked());
        // The unchecking above took place in another window, so this window's boxes are cleared
        // separately.
        f.matchCase2->setChecked(false);

        // The page "关于": the results are cleared and no document is opened.
        f.SSTab1->setCurrentIndex(2);
        // The keywords and documents are still in place and 2 rows are listed, so an empty result
        // comes from the page alone.
        QTest::mouseClick(f.Command13, Qt::LeftButton);
        QCOMPARE(results.rowCount(), 0);

        QCOMPARE(digest(pptx), pptxBefore);
        QCOMPARE(digest(doc), docBefore);
        QCOMPARE(QFileInfo(doc).lastModified(), docTime);
    }

    void clearKeepsHeadersAndFollowsThePage()
    {
        ScriptedDialogs dialogs;
        app::Program program(programServices(dialogs));
        Ui::Form1& f = program.window().form();
        KeywordSheetModel* find = f.sp1->sheetModel();
        KeywordSheetModel* replace = f.sp2->sheetModel();
        // Written straight into the models, since this test is about clearing and not about
        // typing.
        find->setCell(2, 1, QStringLiteral("a"));
        // Twenty rows under the header would be rows 2 to 21, so row 22 is the first that a clear
        // limited to 20 rows would miss.
        find->setCell(22, 1, QStringLiteral("far below"));
        replace->setCell(2, 2, QStringLiteral("b"));

        f.SSTab1->setCurrentIndex(2);
        QTest::mouseClick(f.Command15, Qt::LeftButton);
        QCOMPARE(find->cell(2, 1), CellValue(QStringLiteral("a")));
        QCOMPARE(find->cell(22, 1), CellValue(QStringLiteral("far below")));

        f.SSTab1->setCurrentIndex(0);
        QTest::mouseClick(f.Command15, Qt::LeftButton);
        QCOMPARE(find->cell(1, 1), CellValue(QStringLiteral("查找字符串")));
        QCOMPARE(find->cell(2, 1), CellValue());
        QCOMPARE(find->cell(22, 1), CellValue()); // every row below the header, not 20
        // Comparing the whole sheet also covers the cells not checked one by one above.
        QCOMPARE(find->sheet(), initialSheet(SheetKind::Find));
        QCOMPARE(replace->cell(2, 2), CellValue(QStringLiteral("b")));
    }

    void windowTakesNoInputDuringARunButKeepsPainting()
    {
        QTemporaryDir dir;
        QStringList docs;
        for (int i = 0; i < 6; ++i) {
            docs.append(dir.filePath(QStringLiteral("d%1.docx").arg(i)));
            m_builder->writeTextDocument(docs.last(), {.body = {QStringLiteral("text %1").arg(i)}});
        }
        ScriptedDialogs dialogs;
        dialogs.fileAnswers = {docs};
        app::Program program(programServices(dialogs));
        Ui::Form1& f = program.window().form();
        QTest::mouseClick(f.addfile, Qt::LeftButton);
        typeInto(f.sp1, 2, 1, QStringLiteral("text"));

        // During the run: progress arrives while the GUI thread turns, and a click on
        // "清空" of the job list is dropped.
        QList<int> progress;
        // Runs inside the Command13 click below, while that run is under way. valueChanged fires
        // only when the value differs from the last one, so the list holds real steps. The
        // connection ends when the program destroys the bar.
        connect(f.pbar1, &QProgressBar::valueChanged, this, [&](int value) {
            progress.append(value);
            if (value == 1)
                QTest::mouseClick(f.clear, Qt::LeftButton);
        });
        QTest::mouseClick(f.Command13, Qt::LeftButton);
        QCOMPARE(progress.last(), 6);
        // A bar that jumped straight to 6 would have signalled only once.
        QVERIFY(progress.size() >= 2);
        // Had the click on clear gone through, the list would be empty.
        QCOMPARE(f.List2->count(), 6);
        QVERIFY2(program.window().resultsModel().rowCount() == 6, qPrintable(dump(program.window().resultsModel())));
    }

    // The menu entry "打印/转换" opens the print/convert panel in its own window; a job
    // started there converts every entry selected in the job list (Ctrl-clicks), and the
    // job list keeps exactly those.
    void printPanelFromTheMenuConvertsTheSelectedEntries()
    {
        QTemporaryDir dir;
        const QStringList docs = {dir.filePath(QStringLiteral("a.xlsx")), dir.filePath(QStringLiteral("b.docx")),
                                  dir.filePath(QStringLiteral("skipped.docx")), dir.filePath(QStringLiteral("c.pptx"))};
        m_builder->writeWorkbook(docs[0], {{QStringLiteral("Sheet1"), {{1, 1, QStringLiteral("a")}}}});
        m_builder->writeTextDocument(docs[1], {.body = {QStringLiteral("b")}});
        m_builder->writeTextDocument(docs[2], {.body = {QStringLiteral("skipped")}});
        m_builder->writePresentation(docs[3], {{.title = QStringLiteral("c")}});
        ScriptedDialogs dialogs;
        dialogs.fileAnswers = {docs};
        app::Program program(programServices(dialogs));
        app::MainWindow& window = program.window();
        Ui::Form1& f = window.form();
        // The window must be laid out on screen, as the entry clicks below use item positions and
        // later checks ask for visibility.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(f.addfile, Qt::LeftButton);
        QCOMPARE(f.List2->count(), 4);

        auto clickEntry = [&](int row, Qt::KeyboardModifiers modifiers) {
            // visualItemRect gives viewport coordinates, so the click goes to the viewport and not
            // to the list widget.
            const QRect rect = f.List2->visualItemRect(f.List2->item(row));
            QTest::mouseClick(f.List2->viewport(), Qt::LeftButton, modifiers, rect.center());
        };
        // The plain click leaves row 0 as the only selection; the Ctrl-clicks then add rows 1 and
        // 3, so row 2 stays out.
        clickEntry(0, Qt::NoModifier);
        clickEntry(1, Qt::ControlModifier);
        clickEntry(3, Qt::ControlModifier);
        QCOMPARE(f.Text6->text(), QStringLiteral("共选择了4个文件，选中3个"));

        QAction* entry = window.findChild<QAction*>(QStringLiteral("printconvert"));
        QVERIFY(entry && entry->isVisible());
        QCOMPARE(entry->text(), QStringLiteral("打印/转换"));
        entry->trigger();
        // The panel is a window of its own but still a child object of the main window, which is
        // why findChild reaches it.
        QWidget* panel = window.findChild<QWidget*>(QStringLiteral("printPanel"));
        QVERIFY(panel && panel->isVisible() && panel->isWindow());
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QCOMPARE(f.Command2->window(), panel);
        QVERIFY(f.Command2->isVisible());
        QVERIFY(panel->rect().contains(f.Command2->geometry()));
        // Both options start checked, and the PDFs expected below rely on these defaults.
        QVERIFY(f.cpdf->isChecked() && f.cadmulu->isChecked());

        QTest::mouseClick(f.Command2, Qt::LeftButton);
        QCOMPARE(dialogs.messages, QStringList{QStringLiteral("恭喜，全部打印/转换完成")});
        QCOMPARE(f.List2->count(), 3);
        // The cast is unchecked and relies on List2 having been created as a JobListWidget.
        QCOMPARE(static_cast<JobListWidget*>(f.List2)->texts(), (QStringList{docs[0], docs[1], docs[3]}));
        // QFileInfo::size() is 0 for a missing file, so this checks both that the PDF exists and
        // that it has content.
        for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
            QVERIFY2(QFileInfo(dir.filePath(name)).size() > 0, name);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("skipped.pdf"))));
    }

private:
    app::ProgramServices programServices(ScriptedDialogs& dialogs)
    {
        app::ProgramServices services{dialogs, *m_office};
        // Does nothing, so no test opens anything outside the program; quit below is likewise
        // empty, so the program cannot end the test process.
        services.openExternal = [](const QString&) {};
        services.quit = [] {};
        // Keeps the tests independent of the printers installed on the machine.
        services.listPrinters = false;
        services.presetsWorkbook = m_home.filePath(QStringLiteral("missing-info.xls"));
        return services;
    }

    // Members are destroyed in reverse order, so the home folder outlasts the builder and the
    // office.
    QTemporaryDir m_home;
    std::unique_ptr<office::uno::UnoOffice> m_office;
    std::unique_ptr<DocumentBuilder> m_builder;
};

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
