// The window as a user meets it, over a real LibreOffice: what the keyword grids show
// is what a run uses, runs without documents or keywords open nothing, a run can be
// stopped and the window closed during one, and the print button with nothing
// selected leaves the job list alone. Controls are found by their object names.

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
#include "printjob/form3.h"
#include "gridtyping.h"
#include "scripteddialogs.h"
#include "ui_mainwindow.h"

#include "../engine/linkfixtures.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrow;
using office::uno::DocumentBuilder;

namespace {

using testing::digest;
using testing::typeInto;

QStringList keywordsOf(const engine::ResultsModel& results)
{
    QStringList out;
    for (int i = 0; i < results.rowCount(); ++i)
        out << results.resultRow(i).keyword;
    return out;
}

// A workbook as Excel writes one: every text in the shared strings, "99123" among them
// (a number stored as text), and one real number cell.
bool writeExcelStyleWorkbook(const QString& path)
{
    const QByteArray types =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>)";
    const QByteArray rels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
    const QByteArray workbook =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="合同" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    const QByteArray workbookRels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";
    const QByteArray sheet =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row><row r="2"><c r="A2" t="s"><v>1</v></c></row><row r="3"><c r="A3"><v>123</v></c></row><row r="4"><c r="A4" t="s"><v>2</v></c></row></sheetData></worksheet>)";
    const QByteArray strings =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3"><si><t>合同编号 00123</t></si><si><t>99123</t></si><si><t>附件 123</t></si></sst>)";
    return enginetest::writeZip(path, {{QStringLiteral("[Content_Types].xml"), types},
                                       {QStringLiteral("_rels/.rels"), rels},
                                       {QStringLiteral("xl/workbook.xml"), workbook},
                                       {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels},
                                       {QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
                                       {QStringLiteral("xl/sharedStrings.xml"), strings}});
}

} // namespace

class TestWindowTraps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        m_office = std::make_unique<office::uno::UnoOffice>();
        m_builder = std::make_unique<DocumentBuilder>(*m_office);
    }

    void cleanupTestCase()
    {
        m_builder.reset();
        m_office.reset();
    }

    // "清空" empties all 30 keyword rows; a run then finds no keyword and opens nothing,
    // and neither does a run over an empty job list.
    void clearOfThirtyRowsLeavesNoKeywordAndRunsNothing()
    {
        QTemporaryDir dir;
        const QString docx = dir.filePath(QStringLiteral("a.docx"));
        m_builder->writeTextDocument(docx, {.body = {QStringLiteral("k2 k31 and a blank")}});
        const QByteArray before = digest(docx);
        const QDateTime time = QFileInfo(docx).lastModified();

        ScriptedDialogs dialogs;
        dialogs.fileAnswers = {{docx}};
        app::Program program(services(dialogs));
        Ui::Form1& f = program.window().form();
        f.SSTab1->setCurrentIndex(1);
        KeywordSheetModel* table = f.sp2->sheetModel();
        for (int r = 2; r <= 31; ++r) {
            table->setCell(r, 1, QStringLiteral("k%1").arg(r));
            table->setCell(r, 2, QStringLiteral("v%1").arg(r));
        }
        QTest::mouseClick(f.Command15, Qt::LeftButton);
        QCOMPARE(table->sheet(), initialSheet(SheetKind::Replace));

        QTest::mouseClick(f.addfile, Qt::LeftButton);
        QCOMPARE(f.List2->count(), 1);
        QTest::mouseClick(f.Command13, Qt::LeftButton);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages.last().contains(QStringLiteral("没有关键字")), qPrintable(dialogs.messages.last()));

        // A keyword but no documents.
        f.SSTab1->setCurrentIndex(0);
        typeInto(f.sp1, 2, 1, QStringLiteral("k2"));
        QTest::mouseClick(f.clear, Qt::LeftButton);
        QTest::mouseClick(f.Command13, Qt::LeftButton);
        QCOMPARE(dialogs.messages.size(), 2);
        QVERIFY2(dialogs.messages.last().contains(QStringLiteral("文件列表是空的")), qPrintable(dialogs.messages.last()));

        QCOMPARE(program.window().resultsModel().rowCount(), 0);
        QCOMPARE(f.pbar1->value(), 0);
        QCOMPARE(digest(docx), before);
        QCOMPARE(QFileInfo(docx).lastModified(), time);
    }

    // The header row is not typed over; whatever it holds, a run reads sheet rows 2 … last.
    void headerRowNeverDecidesTheRowsRead()
    {
        QTemporaryDir dir;
        const QString docx = dir.filePath(QStringLiteral("words.docx"));
        m_builder->writeTextDocument(docx, {.body = {QStringLiteral("查找字符串 标题 甲 乙 丙 丁")}});
        ScriptedDialogs dialogs;
        dialogs.fileAnswers = {{docx}};
        app::Program program(services(dialogs));
        Ui::Form1& f = program.window().form();
        QTest::mouseClick(f.addfile, Qt::LeftButton);
        KeywordSheetModel* find = f.sp1->sheetModel();

        // Typing on the header opens no editor and changes nothing.
        QWidget* window = &program.window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        f.sp1->setFocus();
        f.sp1->setCurrentIndex(find->index(0, 0));
        QTest::sendKeyEvent(QTest::Click, f.sp1, Qt::Key_unknown, QStringLiteral("标"), Qt::NoModifier);
        QTest::keyClicks(f.sp1, "x");
        QVERIFY(!f.sp1->isEditing());
        QCOMPARE(find->cell(1, 1), CellValue(QStringLiteral("查找字符串")));
        typeInto(f.sp1, 2, 1, QStringLiteral("甲"));
        typeInto(f.sp1, 3, 1, QStringLiteral("乙"));
        typeInto(f.sp1, 4, 1, QStringLiteral("丙"));

        const QStringList expected{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
        QTest::mouseClick(f.Command13, Qt::LeftButton);
        QCOMPARE(keywordsOf(program.window().resultsModel()), expected);

        // A header that holds a word of the document (a sheet from elsewhere) or nothing
        // at all: still exactly rows 2-4.
        for (const CellValue& header : {CellValue(QStringLiteral("标题")), CellValue{}}) {
            find->setCell(1, 1, header);
            QTest::mouseClick(f.Command13, Qt::LeftButton);
            QCOMPARE(keywordsOf(program.window().resultsModel()), expected);
        }
    }

    // "导入" of a workbook of 3 rows (its first used row is row 2) into a grid of 10
    // keyword rows: the grid then holds those 3 rows and nothing else, and says so.
    void importReplacesTheKeywordRows()
    {
        QTemporaryDir dir;
        const QString xlsx = dir.filePath(QStringLiteral("keywords.xlsx"));
        m_builder->writeWorkbook(xlsx, {{QStringLiteral("Sheet1"),
                                         {{2, 1, QStringLiteral("甲")}, {3, 1, QStringLiteral("00123")}, {4, 1, 12.5}}}});
        ScriptedDialogs dialogs;
        app::Program program(services(dialogs));
        Ui::Form1& f = program.window().form();
        KeywordSheetModel* find = f.sp1->sheetModel();
        for (int r = 2; r <= 11; ++r)
            find->setCell(r, 1, QStringLiteral("old%1").arg(r));

        dialogs.fileAnswers = {{xlsx}};
        QTest::mouseClick(f.Command16, Qt::LeftButton);
        QVERIFY(!program.findReplace().lastExchangeError());
        KeywordSheet expected = initialSheet(SheetKind::Find);
        expected.setCell(3, 1, QStringLiteral("甲"));
        expected.setCell(4, 1, QStringLiteral("00123"));
        expected.setCell(5, 1, 12.5);
        QCOMPARE(find->sheet(), expected);
        QCOMPARE(dialogs.messages, QStringList{QStringLiteral("已导入3行关键字。")});
        // The number is shown as one.
        QVERIFY(find->index(4, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    }

    // A typed 00123 is looked for, and replaced, as 00123: in a workbook written the way
    // Excel writes one and in a Word document; 123, 99123 and the number 123 stay.
    void zeroPaddedKeywordRunsAsTyped()
    {
        QTemporaryDir dir;
        const QString xlsx = dir.filePath(QStringLiteral("合同.xlsx"));
        const QString docx = dir.filePath(QStringLiteral("合同.docx"));
        QVERIFY(writeExcelStyleWorkbook(xlsx));
        m_builder->writeTextDocument(docx, {.body = {QStringLiteral("合同编号 00123"), QStringLiteral("附件 123，编号 99123")}});

        ScriptedDialogs dialogs;
        dialogs.fileAnswers = {{xlsx, docx}};
        app::Program program(services(dialogs));
        Ui::Form1& f = program.window().form();
        f.SSTab1->setCurrentIndex(1);
        typeInto(f.sp2, 2, 1, QStringLiteral("00123"));
        typeInto(f.sp2, 2, 2, QStringLiteral("00456"));
        QCOMPARE(f.sp2->sheetModel()->cell(2, 1), CellValue(QStringLiteral("00123")));
        QTest::mouseClick(f.addfile, Qt::LeftButton);
        QTest::mouseClick(f.Command13, Qt::LeftButton);

        const engine::ResultsModel& results = program.window().resultsModel();
        QCOMPARE(keywordsOf(results), (QStringList{QStringLiteral("00123->00456"), QStringLiteral("00123->00456")}));

        // In the saved files: only 00123 changed.
        const auto body = m_builder->readTextDocument(docx).body;
        QVERIFY2(body.contains(QStringLiteral("合同编号 00456")), qPrintable(body));
        QVERIFY2(body.contains(QStringLiteral("附件 123，编号 99123")), qPrintable(body));
        auto excel = m_office->startExcel();
        excel->setVisible(false);
        office::Workbook& book = excel->open(xlsx, office::ExcelOpen::CorruptLoad, office::OpenIntent::Read);
        office::Worksheet& sheet = book.worksheet(1);
        QCOMPARE(sheet.cell(1, 1), CellValue(QStringLiteral("合同编号 00456")));
        QCOMPARE(sheet.cell(2, 1), CellValue(QStringLiteral("99123")));
        QCOMPARE(sheet.cell(3, 1), CellValue(123.0));
        QCOMPARE(sheet.cell(4, 1), CellValue(QStringLiteral("附件 123")));
        book.close();
        excel->quit();
    }

    // "停止" during a replace over 50 documents: the run ends after the document it is
    // on; every document is either untouched or fully saved with its original kept, and
    // the rows of the finished ones stay.
    void stopDuringReplaceLeavesWholeDocuments()
    {
        QTemporaryDir dir;
        QTemporaryDir backups;
        const QString first = dir.filePath(QStringLiteral("d00.docx"));
        m_builder->writeTextDocument(first, {.body = {QStringLiteral("the old road")}});
        const QByteArray original = digest(first);
        QStringList docs{first};
        for (int i = 1; i < 50; ++i) {
            docs << dir.filePath(QStringLiteral("d%1.docx").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(QFile::copy(first, docs.last()));
        }

        ScriptedDialogs dialogs;
        dialogs.fileAnswers = {docs};
        app::ProgramServices s = services(dialogs);
        s.backupFolder = backups.path();
        app::Program program(std::move(s));
        Ui::Form1& f = program.window().form();
        f.SSTab1->setCurrentIndex(1);
        typeInto(f.sp2, 2, 1, QStringLiteral("old"));
        typeInto(f.sp2, 2, 2, QStringLiteral("new"));
        QTest::mouseClick(f.addfile, Qt::LeftButton);

        auto* stop = program.window().findChild<QPushButton*>(QStringLiteral("stopRun"));
        auto* status = program.window().findChild<QLabel*>(QStringLiteral("runStatus"));
        QVERIFY(stop && status && stop->isVisible());
        QVERIFY(!stop->isEnabled());
        QString seenDuringRun;
        connect(f.pbar1, &QProgressBar::valueChanged, this, [&](int value) {
            if (value != 3)
                return;
            seenDuringRun = status->text();
            QVERIFY(stop->isEnabled());
            QTest::mouseClick(stop, Qt::LeftButton);
        });
        QTest::mouseClick(f.Command13, Qt::LeftButton);

        QVERIFY2(seenDuringRun.contains(QStringLiteral("/50")) && seenDuringRun.contains(QStringLiteral("d02.docx")),
                 qPrintable(seenDuringRun));
        QVERIFY2(status->text().contains(QStringLiteral("已停止")), qPrintable(status->text()));
        int changed = 0;
        for (const QString& doc : docs) {
            if (digest(doc) == original)
                continue;
            ++changed;
            const QString body = m_builder->readTextDocument(doc).body;
            QVERIFY2(body.contains(QStringLiteral("the new road")), qPrintable(doc + ": " + body));
        }
        QVERIFY2(changed >= 3 && changed < 50, qPrintable(QString::number(changed)));
        QCOMPARE(program.window().resultsModel().rowCount(), changed);
        // Each changed document's original lies whole in the run's backup folder.
        int kept = 0;
        for (QDirIterator it(backups.path(), {QStringLiteral("*.docx")}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            QCOMPARE(digest(it.next()), original);
            ++kept;
        }
        QCOMPARE(kept, changed);
        QVERIFY(!stop->isEnabled());
    }

    // Closing the window during a run asks once; "no" lets the run go on, "yes" stops it
    // after the current document and then ends the program. "退出" asks the same.
    void closeDuringARunAsksThenStopsAndExits()
    {
        QTemporaryDir dir;
        QStringList docs;
        for (int i = 0; i < 8; ++i) {
            docs << dir.filePath(QStringLiteral("c%1.docx").arg(i));
            m_builder->writeTextDocument(docs.last(), {.body = {QStringLiteral("text %1").arg(i)}});
        }
        ScriptedDialogs dialogs;
        int quits = 0;
        app::ProgramServices s = services(dialogs);
        s.quit = [&] { ++quits; };
        dialogs.fileAnswers = {docs};
        app::Program program(std::move(s));
        app::MainWindow& window = program.window();
        Ui::Form1& f = window.form();
        QTest::mouseClick(f.addfile, Qt::LeftButton);
        typeInto(f.sp1, 2, 1, QStringLiteral("text"));

        // "退出" at the second document, answered no: the run goes to its end.
        dialogs.answers = {platform::Dialogs::Answer::No};
        QAction* exit = window.findChild<QAction*>(QStringLiteral("exit"));
        auto onSecond = connect(f.pbar1, &QProgressBar::valueChanged, this, [&](int value) {
            if (value == 2)
                exit->trigger();
        });
        QTest::mouseClick(f.Command13, Qt::LeftButton);
        disconnect(onSecond);
        QCOMPARE(dialogs.questions.size(), 1);
        QCOMPARE(quits, 0);
        QCOMPARE(window.resultsModel().rowCount(), 8);
        QVERIFY(window.isVisible());

        // The close box at the second document, answered yes; a second close while the
        // run stops asks nothing more.
        dialogs.answers = {platform::Dialogs::Answer::Yes};
        onSecond = connect(f.pbar1, &QProgressBar::valueChanged, this, [&](int value) {
            if (value == 2) {
                QVERIFY(!window.close());
                QVERIFY(!window.close());
                QCOMPARE(quits, 0);
            }
        });
        QTest::mouseClick(f.Command13, Qt::LeftButton);
        disconnect(onSecond);
        QCOMPARE(dialogs.questions.size(), 2);
        QCOMPARE(quits, 1);
        const int rows = window.resultsModel().rowCount();
        QVERIFY2(rows >= 2 && rows < 8, qPrintable(QString::number(rows)));
    }

    // "开始打印/转换" with nothing selected says so and keeps the job list; after a job
    // the main window, which the job minimises, is shown again.
    void printWithNothingSelectedKeepsTheList()
    {
        QTemporaryDir dir;
        const QStringList docs = {dir.filePath(QStringLiteral("p1.docx")), dir.filePath(QStringLiteral("p2.docx"))};
        for (const QString& doc : docs)
            m_builder->writeTextDocument(doc, {.body = {QStringLiteral("print me")}});
        ScriptedDialogs dialogs;
        dialogs.fileAnswers = {docs};
        app::Program program(services(dialogs));
        app::MainWindow& window = program.window();
        Ui::Form1& f = window.form();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(f.addfile, Qt::LeftButton);
        f.List2->clearSelection();
        window.openPrintPanel();

        QTest::mouseClick(f.Command2, Qt::LeftButton);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages.first().contains(QStringLiteral("选中")), qPrintable(dialogs.messages.first()));
        QCOMPARE(static_cast<JobListWidget*>(f.List2)->texts(), docs);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("p1.pdf"))));

        f.List2->item(1)->setSelected(true);
        bool minimisedDuringJob = false;
        connect(program.progressWindow().findChild<QProgressBar*>(QStringLiteral("PBar1")), &QProgressBar::valueChanged,
                this, [&] { minimisedDuringJob = minimisedDuringJob || window.isMinimized(); });
        QTest::mouseClick(f.Command2, Qt::LeftButton);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("p2.pdf"))).size() > 0);
        QVERIFY(minimisedDuringJob);
        QVERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
    }

private:
    app::ProgramServices services(ScriptedDialogs& dialogs)
    {
        app::ProgramServices s{dialogs, *m_office};
        s.openExternal = [](const QString&) {};
        s.quit = [] {};
        s.listPrinters = false;
        s.presetsWorkbook = m_home.filePath(QStringLiteral("missing-info.xls"));
        return s;
    }

    QTemporaryDir m_home;
    std::unique_ptr<office::uno::UnoOffice> m_office;
    std::unique_ptr<DocumentBuilder> m_builder;
};

QTEST_MAIN(TestWindowTraps)
#include "tst_windowtraps.moc"
