// The job's procedure against the recording office: the calls and their order, the
// sheet modes, page setup, the stop question and the end messages.

#include "jobfakes.h"
#include "recordingoffice.h"

#include "printjob/driver/jobadapters.h"
#include "office/officethread.h"
#include "printjob/driver/printjobdriver.h"
#include "printjob/form3.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>

using namespace quarrow;
using namespace quarrow::printjob;
using namespace quarrow::printjob::test;
using testsupport::FakeSheet;
using testsupport::FakeWorkbook;
using testsupport::RecordingOffice;

namespace {

// Word through the recording office, with a hook called when a document is printed
// (on the office thread), to stand for something the user does meanwhile.
class HookedWordDocument final : public office::WordDocument {
public:
    HookedWordDocument(office::WordDocument& inner, std::function<void()>& hook) : m_inner(inner), m_hook(hook) {}
    QString path() override { return m_inner.path(); }
    bool execute(const office::WordFind& f, office::WordReplace r) override { return m_inner.execute(f, r); }
    void save() override { m_inner.save(); }
    void close() override { m_inner.close(); }
    void saveAs(const QString& p, office::WordFormat f) override { m_inner.saveAs(p, f); }
    void printOut() override
    {
        m_inner.printOut();
        if (m_hook)
            m_hook();
    }

private:
    office::WordDocument& m_inner;
    std::function<void()>& m_hook;
};

class HookedWord final : public office::WordApplication {
public:
    HookedWord(std::unique_ptr<office::WordApplication> inner, std::function<void()>& hook, QStringList& log)
        : m_inner(std::move(inner)), m_hook(hook), m_log(log) {}
    void setVisible(bool v) override { m_inner->setVisible(v); }
    office::WordDocument& open(const QString& path, office::OpenIntent intent) override
    {
        m_docs.push_back(std::make_unique<HookedWordDocument>(m_inner->open(path, intent), m_hook));
        return *m_docs.back();
    }
    void quit() override { m_inner->quit(); }
    void dropReusableDocuments() override
    {
        m_log << QStringLiteral("drop after ") + QString::number(m_docs.size());
        m_inner->dropReusableDocuments();
    }

private:
    std::unique_ptr<office::WordApplication> m_inner;
    std::function<void()>& m_hook;
    QStringList& m_log;
    std::vector<std::unique_ptr<HookedWordDocument>> m_docs;
};

class HookedOffice final : public office::Office {
public:
    explicit HookedOffice(RecordingOffice& inner) : m_inner(inner) {}
    std::function<void()> onWordPrint;
    QStringList wordLog;
    std::unique_ptr<office::ExcelApplication> startExcel() override { return m_inner.startExcel(); }
    std::unique_ptr<office::WordApplication> startWord() override
    {
        return std::make_unique<HookedWord>(m_inner.startWord(), onWordPrint, wordLog);
    }
    std::unique_ptr<office::PowerPointApplication> startPowerPoint() override { return m_inner.startPowerPoint(); }

private:
    RecordingOffice& m_inner;
};

FakeWorkbook workbookNamed(const QStringList& names)
{
    FakeWorkbook book;
    for (const QString& name : names) {
        FakeSheet sheet;
        sheet.name = name;
        sheet.set(1, 1, QStringLiteral("x"));
        book.sheets.push_back(sheet);
    }
    return book;
}

QList<bool> ticks(std::initializer_list<int> ticked)
{
    QList<bool> list(301, false);
    for (int k : ticked)
        list[k] = true;
    return list;
}

// Everything one test needs, wired as the program wires it.
struct Rig {
    RecordingOffice office;
    HookedOffice hooked{office};
    office::OfficeThread thread;
    Events events;
    FakeWindow window{events};
    FakeProgress progress{events};
    FakeServices services{events};
    FakeDialogs dialogs;
    PrintJobDriver driver{hooked, thread, window, progress, services, dialogs};

    QStringList officeLog(const QString& pattern) const { return office.log(QRegularExpression(pattern)); }
};

} // namespace

class TestPrintJobDriver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void preparationAndClosingOrder()
    {
        Rig rig;
        rig.office.putFile("/d/a.docx", testsupport::FakeDocument{});
        rig.window.entries = {"/d/a.docx"};
        rig.window.opts.output = OutputOption::Merge;
        const JobResult result = rig.driver.run();

        QCOMPARE(result.end, JobEnd::Finished);
        QCOMPARE(result.mergedFile, QStringLiteral("/trellin/zqhebing1.pdf"));
        QStringList expected{"progress.stopFlag 0", "progress.pdfLabels 1", "window.minimize",
                             "window.keepSelected", "progress.resetBars",
                             "progress.label2 当前PDF文件转换进度"};
        for (int i = 0; i < 3; ++i)
            expected << "services.clearAutoSave";
        expected << "progress.show";
        for (int i = 0; i < 30; ++i)
            expected << "services.clearAutoSave";
        expected << "progress.count 1" << "progress.number 1" << "services.merge" << "progress.hide"
                 << "window.show";
        QCOMPARE(rig.events.all(), expected);
        QCOMPARE(rig.office.log(), (QStringList{
            "excel.start", "excel.visible false", "word.start", "word.open /d/a.docx readonly",
            "doc.saveAs /auto/zq000.pdf", "doc.close", "excel.visible false", "word.visible false",
            "excel.quit", "word.quit", "excel.release", "word.release"}));
        QCOMPARE(rig.progress.counters, QStringList{"正在打印第1文件/共1个文件"});
        QCOMPARE(rig.progress.lines, QStringList{"/d/a.docx-转PDF-OK"});
        QCOMPARE(rig.dialogs.messages, QStringList{"恭喜，全部打印/转换完成"});
        // The merge learns which document each numbered PDF came from.
        QCOMPARE(rig.services.mergeNames, QStringList{"/auto/zq000.pdf <- /d/a.docx"});
    }

    void printerSwitchedOnlyForPrinting()
    {
        Rig rig;
        rig.office.putFile("/d/a.doc", testsupport::FakeDocument{});
        rig.window.entries = {"/d/a.doc"};
        rig.window.opts.convert = false;
        rig.window.opts.print = true;
        rig.window.opts.output = OutputOption::Printer;
        rig.window.opts.printerName = "QuarrowPDF";
        rig.driver.run();
        const QStringList events = rig.events.all();
        QVERIFY(events.contains("progress.pdfLabels 0"));
        QVERIFY(events.indexOf("services.printer QuarrowPDF") > events.indexOf("progress.resetBars"));
        QVERIFY(events.indexOf("services.printer QuarrowPDF") < events.indexOf("progress.label2 当前PDF文件转换进度"));
        QVERIFY(!events.contains("services.merge"));
        QCOMPARE(rig.officeLog("^doc\\."), (QStringList{"doc.printOut", "doc.close"}));

        Rig convert;
        convert.office.putFile("/d/a.doc", testsupport::FakeDocument{});
        convert.window.entries = {"/d/a.doc"};
        convert.driver.run();
        QVERIFY(!convert.events.all().join('\n').contains("services.printer"));
    }

    void earlyEnds()
    {
        {
            // Nothing selected: the list is emptied, the progress window appears and no office starts.
            Rig rig;
            rig.window.entries = {"/d/a.xls", "/d/b.doc"};
            rig.window.selected = {false, false};
            QCOMPARE(rig.driver.run().end, JobEnd::NoFiles);
            QVERIFY(rig.window.entries.isEmpty());
            QCOMPARE(rig.dialogs.messages, QStringList{"请选择要打印的文件"});
            QVERIFY(rig.office.log().isEmpty());
            const QStringList events = rig.events.all();
            QCOMPARE(events.last(), QStringLiteral("progress.show"));
            QVERIFY(!events.contains("window.show"));
        }
        {
            // Sheet-name mode without names: the list is already reduced, nothing else happens.
            Rig rig;
            rig.window.entries = {"/d/a.xls", "/d/b.xls"};
            rig.window.selected = {false, true};
            rig.window.opts.byName = true;
            QCOMPARE(rig.driver.run().end, JobEnd::NoSheetNames);
            QCOMPARE(rig.window.entries, QStringList{"/d/b.xls"});
            QCOMPARE(rig.dialogs.messages, QStringList{"没有选择要打印的工作表，请选择"});
            QCOMPARE(rig.events.all(), (QStringList{"progress.stopFlag 0", "progress.pdfLabels 1",
                                                    "window.minimize", "window.keepSelected"}));
            QVERIFY(rig.office.log().isEmpty());
        }
    }

    void dispatchAndPowerPoint()
    {
        Rig rig;
        rig.office.putFile("/x.docs/a.xls", workbookNamed({"S1"}));
        rig.office.putFile("/d/p.pptx", testsupport::presentationOfTexts({{"t"}}));
        rig.window.entries = {"/x.docs/a.xls", "/d/a.Doc", "/d/p.pptx"};
        rig.window.opts.convert = false;
        rig.window.opts.print = true;
        const JobResult result = rig.driver.run();

        // The .xls in a ".docs" folder goes to Word first (which fails), then to Excel.
        // Printing only reads: every document is opened read-only.
        QCOMPARE(rig.officeLog("^(word.open|excel.open|ppt|pres)"), (QStringList{
            "word.open /x.docs/a.xls readonly", "excel.open /x.docs/a.xls readonly", "ppt.start",
            "ppt.open /d/p.pptx window=false readonly", "pres.printOut", "pres.printOptions", "pres.close",
            "ppt.release"}));
        QCOMPARE(rig.progress.lines.size(), 3);
        QCOMPARE(rig.progress.lines.at(1), QStringLiteral("/d/a.Doc-转PDF-OK"));
        QCOMPARE(rig.window.selectedEntry, 0);
        // Excel completed the first; the second matched no application.
        QCOMPARE(result.failed, QStringList{"/d/a.Doc"});
        QCOMPARE(rig.dialogs.messages, QStringList{"打印/转换结束，以下文件未能完成：\n/d/a.Doc"});
    }

    void sheetModes_data()
    {
        QTest::addColumn<int>("mode"); // 0 by name, 1 all, 2 partial
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all") << 1 << QStringList{
            "sheet(1).activate", "book.printSheet(1)", "sheet(2).activate", "book.printSheet(2)",
            "sheet(3).activate", "book.printSheet(3)", "book.exportPdf /out/b.pdf", "book.close"};
        QTest::newRow("partial 1 and 3 of 301") << 2 << QStringList{
            "sheet(1).activate", "book.printSheet(1)", "book.setSheetVisible(2) false",
            "sheet(3).activate", "book.printSheet(3)", "book.exportPdf /out/b.pdf", "book.close"};
        QTest::newRow("by name") << 0 << QStringList{
            "sheet(1).activate", "book.printSheet(1)", "sheet(2).setVisible false",
            "sheet(3).activate", "book.printSheet(3)", "book.exportPdf /out/b.pdf", "book.close"};
    }
    void sheetModes()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, expected);
        Rig rig;
        rig.office.putFile("/d/b.xlsx", workbookNamed({"Sheet1", "Sheet2", "Total"}));
        rig.window.entries = {"/d/b.xlsx"};
        rig.window.opts.print = true; // both functions at once show every step in one log
        rig.window.opts.byName = mode == 0;
        rig.window.opts.chosenNames = {"Sheet10", "Total"};
        rig.window.opts.allSheets = mode == 1;
        rig.window.opts.positionTicks = ticks({0, 2});
        const JobResult result = rig.driver.run();

        const QRegularExpression kept("^(sheet\\(\\d+\\)\\.(activate|setVisible)|book\\.(printSheet|setSheetVisible|exportPdf|close))");
        QStringList real;
        int missing = 0;
        for (const QString& line : rig.office.log(kept)) {
            const auto m = QRegularExpression("\\((\\d+)\\)").match(line);
            if (m.hasMatch() && m.captured(1).toInt() > 3)
                ++missing; // positions past the third sheet: tried and failed
            else
                real << line;
        }
        QCOMPARE(real, expected);
        // Partial mode tries every one of the 301 positions; the 298 missing ones fail quietly.
        QCOMPARE(missing, mode == 2 ? 298 : 0);
        QVERIFY(result.failed.isEmpty());
        QCOMPARE(rig.officeLog("save"), QStringList{});
        QCOMPARE(rig.office.saveCount("/d/b.xlsx"), 0);
        // The workbook on the pretend disk keeps every sheet visible.
        for (const FakeSheet& sheet : rig.office.workbookFile("/d/b.xlsx").sheets)
            QVERIFY(sheet.visible);
    }

    void pageSetup_data()
    {
        QTest::addColumn<bool>("allSheets");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("tall");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("exactly");
        QTest::newRow("nothing") << true << false << false << "A3" << "Excel默认" << QStringList{} << false;
        QTest::newRow("landscape only") << true << false << false << "A3" << "横向"
                                        << QStringList{"setOrientation 2"} << false;
        QTest::newRow("wide, all sheets: tall untouched") << true << true << false << "A4" << "纵向"
            << QStringList{"setOrientation 1", "setZoom false", "setFitToPagesWide 1", "setPaperSize 9"} << false;
        QTest::newRow("wide, partial: tall free") << false << true << false << "A3" << "Excel默认"
            << QStringList{"setZoom false", "setFitToPagesWide 1", "setFitToPagesTall false", "setPaperSize 8"} << false;
        QTest::newRow("tall") << true << false << true << "A4Small" << "Excel默认"
            << QStringList{"setZoom false", "setFitToPagesTall 1", "setPaperSize 10"} << false;
        QTest::newRow("both, partial") << false << true << true << "a4" << "Excel默认"
            << QStringList{"setZoom false", "setFitToPagesWide 1", "setFitToPagesTall false", "setPaperSize 0",
                           "setZoom false", "setFitToPagesTall 1", "setPaperSize 0"} << false;
        QTest::newRow("wide, all sheets, exactly: tall free") << true << true << false << "" << "Excel默认"
            << QStringList{"setZoom false", "setFitToPagesWide 1", "setFitToPagesTall false", "setPaperSize 0"} << true;
        QTest::newRow("tall, exactly: wide free") << true << false << true << "A3" << "Excel默认"
            << QStringList{"setZoom false", "setFitToPagesTall 1", "setFitToPagesWide false", "setPaperSize 8"} << true;
        QTest::newRow("both, exactly: one page") << true << true << true << "" << "Excel默认"
            << QStringList{"setZoom false", "setFitToPagesWide 1", "setFitToPagesTall false", "setPaperSize 0",
                           "setZoom false", "setFitToPagesTall 1", "setPaperSize 0"} << true;
    }
    void pageSetup()
    {
        QFETCH(bool, allSheets);
        QFETCH(bool, wide);
        QFETCH(bool, tall);
        QFETCH(QString, paper);
        QFETCH(QString, orientation);
        QFETCH(QStringList, expected);
        QFETCH(bool, exactly);
        Rig rig;
        rig.office.putFile("/d/b.xls", workbookNamed({"A", "B"}));
        rig.window.opts.fitExactly = exactly;
        rig.window.entries = {"/d/b.xls"};
        rig.window.opts.allSheets = allSheets;
        rig.window.opts.positionTicks = ticks({1});
        rig.window.opts.fitWide = wide;
        rig.window.opts.fitTall = tall;
        rig.window.opts.paperText = paper;
        rig.window.opts.orientationText = orientation;
        rig.driver.run();

        // Settings go to the sheet just activated: in partial mode only sheet 2.
        QStringList setters;
        for (const QString& line : rig.officeLog("pageSetup\\.set")) {
            const QString sheet = allSheets ? "sheet(1)" : "sheet(2)";
            if (line.startsWith(sheet))
                setters << line.section('.', 2);
        }
        QCOMPARE(setters, expected);
        if (allSheets)
            QCOMPARE(rig.officeLog("^sheet\\(2\\)\\.pageSetup\\.set").size(), expected.size());
        else
            QVERIFY(rig.officeLog("^sheet\\(1\\)\\.pageSetup").isEmpty());
        // The rejected paper code 0 is passed over; the document still counts as done.
        QCOMPARE(rig.dialogs.messages, QStringList{"恭喜，全部打印/转换完成"});
    }

    void failuresAreReported()
    {
        Rig rig;
        rig.office.putFile("/d/ok.docx", testsupport::FakeDocument{});
        rig.office.putFile("/d/nofile.docx", testsupport::FakeDocument{});
        rig.office.putFile("/d/bad.pptx", testsupport::presentationOfTexts({{"t"}}));
        rig.office.putFile("/d/book.xls", workbookNamed({"A"}));
        rig.office.failCall("pres.saveAs", "export failed");
        rig.services.unwritten = {"/out/nofile.pdf"};
        rig.window.entries = {"/d/ok.docx", "/d/missing.doc", "/d/nofile.docx", "/d/bad.pptx", "/d/book.xls"};
        const JobResult result = rig.driver.run();
        QCOMPARE(result.failed, (QStringList{"/d/missing.doc", "/d/nofile.docx", "/d/bad.pptx"}));
        QCOMPARE(rig.dialogs.messages, QStringList{
            "打印/转换结束，以下文件未能完成：\n/d/missing.doc\n/d/nofile.docx\n/d/bad.pptx"});
        // Each document was tried: the failures did not end the job.
        QCOMPARE(rig.officeLog("^book.exportPdf"), QStringList{"book.exportPdf /out/book.pdf"});
    }

    void applicationsThatDoNotStart()
    {
        Rig rig;
        rig.office.failStart(testsupport::App::Excel, "no Excel");
        rig.office.failStart(testsupport::App::Word, "no Word");
        rig.office.putFile("/d/a.xls", workbookNamed({"A"}));
        rig.window.entries = {"/d/a.xls", "/d/b.doc"};
        const JobResult result = rig.driver.run();
        QCOMPARE(result.end, JobEnd::Finished);
        QCOMPARE(result.failed, (QStringList{"/d/a.xls", "/d/b.doc"}));
        QCOMPARE(rig.window.selectedEntry, 0);
        QCOMPARE(rig.events.all().last(), QStringLiteral("window.show"));
    }

    void failedMergeIsReported()
    {
        Rig rig;
        rig.office.putFile("/d/a.doc", testsupport::FakeDocument{});
        rig.window.entries = {"/d/a.doc"};
        rig.window.opts.output = OutputOption::Merge;
        rig.services.mergeResult = {"/trellin/zqhebing2.pdf", false};
        const JobResult result = rig.driver.run();
        QVERIFY(result.mergedFile.isEmpty());
        QCOMPARE(rig.dialogs.messages, QStringList{"打印/转换结束，以下文件未能完成：\n/trellin/zqhebing2.pdf"});
    }

    // The stop button of the real progress window, clicked while the first of three
    // Word documents is printed: the click is taken once that document is done, and
    // the question comes before the second.
    void stopQuestion_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void stopQuestion()
    {
        QFETCH(bool, yes);
        Rig rig;
        std::atomic<int> stopFlag{0};
        Form3 form(stopFlag);
        Form3Progress progress(form, stopFlag);
        PrintJobDriver driver(rig.hooked, rig.thread, rig.window, progress, rig.services, rig.dialogs);
        for (const char* path : {"/d/1.doc", "/d/2.doc", "/d/3.doc"})
            rig.office.putFile(path, testsupport::FakeDocument{});
        rig.window.entries = {"/d/1.doc", "/d/2.doc", "/d/3.doc"};
        rig.window.opts.convert = false;
        rig.window.opts.print = true;
        rig.window.opts.output = OutputOption::Merge;

        // A click made while the office works is held back; it is delivered at the
        // next message point, where the job lets input through.
        std::atomic<int> heldClicks{0};
        std::atomic<int> printed{0};
        rig.hooked.onWordPrint = [&] {
            if (++printed == 1)
                ++heldClicks;
        };
        QStringList pumpLog;
        driver.setEventPump([&] {
            pumpLog << QString::number(printed.load());
            auto* stop = form.findChild<QPushButton*>("Command2");
            for (; heldClicks > 0; --heldClicks)
                QTest::mouseClick(stop, Qt::LeftButton);
        });
        rig.dialogs.answers = {yes ? platform::Dialogs::Answer::Yes : platform::Dialogs::Answer::No};

        const JobResult result = driver.run();
        QCOMPARE(rig.dialogs.questions, QStringList{"确定要终止打印吗？"});
        if (yes) {
            QCOMPARE(result.end, JobEnd::Stopped);
            QCOMPARE(rig.officeLog("^word.open"), (QStringList{"word.open /d/1.doc readonly"}));
            QVERIFY(!rig.events.all().contains("services.merge"));
            QCOMPARE(rig.dialogs.messages, QStringList{"您已经成功停止了打印进程！"});
            QCOMPARE(pumpLog, (QStringList{"0", "1"}));
            QCOMPARE(stopFlag.load(), 1);
        } else {
            QCOMPARE(result.end, JobEnd::Finished);
            QCOMPARE(rig.officeLog("^word.open").size(), 3);
            QVERIFY(rig.events.all().contains("services.merge"));
            QCOMPARE(rig.dialogs.messages, QStringList{"恭喜，全部打印/转换完成"});
            // Before and after each Word document, and the merge point.
            QCOMPARE(pumpLog, (QStringList{"0", "1", "1", "2", "2", "3", "3"}));
            QCOMPARE(stopFlag.load(), 0);
        }
        QVERIFY(form.isHidden());
        // Word and Excel are quit in either case.
        QCOMPARE(rig.officeLog("quit$"), (QStringList{"excel.quit", "word.quit"}));
    }

    // A stop pressed during a workbook is taken once that workbook is done, in a job
    // without any Word document too: the question comes before the next one.
    void stopDuringAnExcelOnlyJob()
    {
        Rig rig;
        for (const char* path : {"/d/1.xls", "/d/2.xls", "/d/3.xls"})
            rig.office.putFile(path, workbookNamed({"A"}));
        rig.window.entries = {"/d/1.xls", "/d/2.xls", "/d/3.xls"};
        rig.window.opts.output = OutputOption::Merge;
        bool clicked = false;
        rig.services.onOutputPath = [&](int index) { clicked = clicked || index == 0; };
        int pumps = 0;
        rig.driver.setEventPump([&] {
            ++pumps;
            if (clicked && pumps == 1)
                rig.progress.flag = 1;
        });
        rig.dialogs.answers = {platform::Dialogs::Answer::Yes};
        const JobResult result = rig.driver.run();
        QCOMPARE(rig.dialogs.questions, QStringList{"确定要终止打印吗？"});
        QCOMPARE(rig.officeLog("^book.exportPdf").size(), 1);
        QVERIFY(!rig.events.all().contains("services.merge"));
        QCOMPARE(result.end, JobEnd::Stopped);
        QCOMPARE(rig.dialogs.messages, QStringList{"您已经成功停止了打印进程！"});
    }

    // Two documents that would give the same PDF: the second gets "name (2).pdf".
    void sameOutputNameTwiceInOneJob()
    {
        Rig rig;
        rig.office.putFile("/d/rep.doc", testsupport::FakeDocument{});
        rig.office.putFile("/d/rep.docx", testsupport::FakeDocument{});
        rig.window.entries = {"/d/rep.doc", "/d/rep.docx"};
        rig.window.opts.output = OutputOption::BesideSource;
        rig.driver.run();
        QCOMPARE(rig.officeLog("^doc.saveAs"), (QStringList{"doc.saveAs /out/rep.pdf", "doc.saveAs /out/rep (2).pdf"}));
        // Each Word document is let go for good right after its step.
        QCOMPARE(rig.hooked.wordLog, (QStringList{"drop after 1", "drop after 2"}));
    }

    // 1,200 documents of all three kinds in one job, with failures sprinkled among them
    // (missing, refused by the office, an export that fails or writes nothing, a name
    // of no known kind): the job goes through to the end, never saves or keeps open a
    // document, opens each read-only, and its final message names every document that
    // did not come out, in job order, with their count.
    void twelveHundredDocuments_data()
    {
        QTest::addColumn<bool>("convert");
        QTest::newRow("convert beside the documents") << true;
        QTest::newRow("print") << false;
    }
    void twelveHundredDocuments()
    {
        QFETCH(bool, convert);
        constexpr int kCount = 1200;
        Rig rig;
        QStringList expectedFailures;
        int openable = 0; // on the disk, and the office does not refuse it
        int openableBooks = 0;
        for (int i = 0; i < kCount; ++i) {
            static const char* const kinds[] = {".docx", ".xlsx", ".pptx", ".doc", ".xls", ".ppt"};
            const QString base = QStringLiteral("/big/%1").arg(i, 4, 10, QLatin1Char('0'));
            QString path = base + QLatin1String(kinds[i % 6]);
            bool fails = false;
            if (i % 97 == 13) {
                path = base + ".txt"; // no known kind
                fails = true;
            } else if (i % 41 == 7) {
                fails = true; // missing from the disk
            } else {
                if (i % 6 == 1 || i % 6 == 4)
                    rig.office.putFile(path, workbookNamed({"S1", "S2"}));
                else if (i % 6 == 2 || i % 6 == 5)
                    rig.office.putFile(path, testsupport::presentationOfTexts({{"t"}}));
                else
                    rig.office.putFile(path, testsupport::FakeDocument{"text", {}});
                if (i % 59 == 3) {
                    rig.office.failOpen(path, "damaged");
                    fails = true;
                } else {
                    ++openable;
                    openableBooks += (i % 6 == 1 || i % 6 == 4) ? 1 : 0;
                    const QString pdf = QStringLiteral("/out/%1.pdf").arg(QFileInfo(base).fileName());
                    if (convert && i % 6 == 1 && i % 7 == 0) {
                        rig.office.failCall("book.exportPdf " + pdf, "export failed");
                        fails = true;
                    } else if (convert && i % 6 == 0 && i % 11 == 0) {
                        rig.services.unwritten.insert(pdf); // the office said yes, no PDF came out
                        fails = true;
                    }
                }
            }
            rig.window.entries << path;
            if (fails)
                expectedFailures << path;
        }
        rig.window.opts.convert = convert;
        rig.window.opts.print = !convert;
        rig.window.opts.output = convert ? OutputOption::BesideSource : OutputOption::Printer;

        const JobResult result = rig.driver.run();
        QCOMPARE(result.end, JobEnd::Finished);
        QVERIFY(expectedFailures.size() > 40);
        QCOMPARE(result.failed, expectedFailures);
        QCOMPARE(rig.dialogs.messages.size(), 1);
        const QString expectedMessage = QStringLiteral("打印/转换结束，以下文件未能完成：\n") + expectedFailures.join('\n')
            + QStringLiteral("\n（共%1个文件未能完成）").arg(expectedFailures.size());
        QCOMPARE(rig.dialogs.messages.first(), expectedMessage);
        QCOMPARE(rig.progress.counters.last(), QStringLiteral("正在打印第1200文件/共1200个文件"));

        // Nothing saved, everything read-only, every opened document closed again.
        QCOMPARE(rig.officeLog("\\.save$"), QStringList{});
        const QStringList opens = rig.officeLog("^(word|excel|ppt)\\.open ");
        QVERIFY(opens.size() > 1000);
        QCOMPARE(opens.filter(QRegularExpression(" readonly$")), opens);
        QCOMPARE(int(rig.officeLog("^(doc|book|pres)\\.close$").size()), openable);
        // Every document that opened was exported once, or printed: each workbook as its
        // two sheets.
        const QString outputCalls = convert ? "^(doc\\.saveAs|book\\.exportPdf|pres\\.saveAs) "
                                            : "^(doc\\.printOut|book\\.printSheet|pres\\.printOut)";
        QCOMPARE(int(rig.officeLog(outputCalls).size()), convert ? openable : openable + openableBooks);
    }

    // While the office works the GUI thread keeps serving its events (painting, timers).
    void guiThreadServedDuringOfficeCalls()
    {
        office::OfficeThread thread;
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        const Qt::HANDLE gui = QThread::currentThreadId();
        Qt::HANDLE worker = nullptr;
        const int value = thread.run([&] {
            worker = QThread::currentThreadId();
            QThread::msleep(300);
            return 42;
        }, QEventLoop::ExcludeUserInputEvents);
        QCOMPARE(value, 42);
        QVERIFY(worker != gui);
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
        // The same thread serves the next call.
        Qt::HANDLE again = nullptr;
        thread.run([&] { again = QThread::currentThreadId(); });
        QCOMPARE(again, worker);
        // An escaping exception gives the default result instead of ending the program.
        QCOMPARE(thread.run([]() -> int { throw std::runtime_error("x"); }), 0);
    }

    void secondPressDuringJobIsIgnored()
    {
        Rig rig;
        rig.office.putFile("/d/a.doc", testsupport::FakeDocument{});
        rig.window.entries = {"/d/a.doc"};
        JobEnd inner = JobEnd::Finished;
        rig.driver.setEventPump([&] { inner = rig.driver.run().end; });
        QCOMPARE(rig.driver.run().end, JobEnd::Finished);
        QCOMPARE(inner, JobEnd::Busy);
        QCOMPARE(rig.officeLog("^word.open").size(), 1);
    }
};

QTEST_MAIN(TestPrintJobDriver)
#include "tst_printjobdriver.moc"
