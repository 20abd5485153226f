// The job's choices about what comes out, against the recording office: sheet choices
// that match nothing, PDFs whose names are taken, output folders that take no files.

#include "jobfakes.h"
#include "recordingoffice.h"

#include "office/officethread.h"
#include "printjob/driver/printjobdriver.h"

#include <QTest>

using namespace quarrow;
using namespace quarrow::printjob;
using namespace quarrow::printjob::test;
using testsupport::FakeWorkbook;
using testsupport::RecordingOffice;

namespace {

FakeWorkbook workbookNamed(const QStringList& names)
{
    FakeWorkbook book;
    for (const QString& name : names) {
        testsupport::FakeSheet sheet;
        sheet.name = name;
        sheet.set(1, 1, QStringLiteral("x"));
        book.sheets.push_back(sheet);
    }
    return book;
}

struct Rig {
    RecordingOffice office;
    office::OfficeThread thread;
    Events events;
    FakeWindow window{events};
    FakeProgress progress{events};
    FakeServices services{events};
    FakeDialogs dialogs;
    PrintJobDriver driver{office, thread, window, progress, services, dialogs};

    QStringList officeLog(const QString& pattern) const { return office.log(QRegularExpression(pattern)); }
};

} // namespace

class TestJobChoices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sheet choices that match nothing give nothing - no printout, no PDF of other
    // sheets - and the reason; the workbook's own hidden sheets are passed over.
    void sheetChoicesMatchingNothing_data()
    {
        QTest::addColumn<int>("mode"); // 0 by name, 1 all, 2 partial
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("past the end") << 2 << QList<int>{8} << false
                                      << "no chosen sheet to print: the workbook has 3 sheets, no sheet 9" << QStringList{};
        QTest::newRow("a hidden sheet") << 2 << QList<int>{1} << false
                                        << "no chosen sheet to print: hidden sheet 2 “Hid”" << QStringList{};
        QTest::newRow("no such name") << 0 << QList<int>{} << false
                                      << "no chosen sheet to print: no sheet name matches Nothing,Nada" << QStringList{};
        QTest::newRow("all with a hidden one") << 1 << QList<int>{} << true << QString()
                                               << QStringList{"book.printSheet(1)", "book.printSheet(3)"};
        QTest::newRow("hidden and shown chosen") << 2 << QList<int>{1, 2} << true << QString()
                                                 << QStringList{"book.printSheet(3)"};
    }
    void sheetChoicesMatchingNothing()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, ticked);
        QFETCH(bool, done);
        QFETCH(QString, reason);
        QFETCH(QStringList, printed);
        Rig rig;
        FakeWorkbook book = workbookNamed({"One", "Hid", "Three"});
        book.sheets[1].visible = false;
        rig.office.putFile("/d/b.xlsx", book);
        rig.window.entries = {"/d/b.xlsx"};
        rig.window.opts.print = true;
        rig.window.opts.byName = mode == 0;
        rig.window.opts.chosenNames = {"Nothing", "Nada"};
        rig.window.opts.allSheets = mode == 1;
        QList<bool> ticks(301, false);
        for (int k : ticked)
            ticks[k] = true;
        rig.window.opts.positionTicks = ticks;
        QStringList rows;
        rig.driver.setDocumentDone([&](const QString&, const QString&, bool ok, const QString& why) {
            rows << (ok ? QStringLiteral("OK") : "FAILED " + why);
        });
        const JobResult result = rig.driver.run();
        QCOMPARE(rows, QStringList{done ? QStringLiteral("OK") : "FAILED " + reason});
        QCOMPARE(rig.officeLog("^book.printSheet"), printed);
        QCOMPARE(rig.officeLog("^book.exportPdf").size(), done ? 1 : 0);
        QCOMPARE(rig.officeLog("^book.close").size(), 1);
        QCOMPARE(result.failed.isEmpty(), done);
    }

    // A PDF of the job that would land on a file already there: the window asks once
    // for the whole job, and the answer holds for every document.
    void existingPdfsAskedOnce_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("saved");
        QTest::newRow("覆盖") << 0 << QStringList{"doc.saveAs /out/a.pdf", "doc.saveAs /out/b.pdf", "doc.saveAs /out/c.pdf"};
        QTest::newRow("另存为新名") << 1
                                  << QStringList{"doc.saveAs /out/a (2).pdf", "doc.saveAs /out/b.pdf", "doc.saveAs /out/c (3).pdf"};
        QTest::newRow("取消") << 2 << QStringList{};
        QTest::newRow("closed") << -1 << QStringList{};
    }
    void existingPdfsAskedOnce()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, saved);
        Rig rig;
        for (const char* name : {"/d/a.docx", "/d/b.docx", "/d/c.docx"})
            rig.office.putFile(name, testsupport::FakeDocument{});
        rig.window.entries = {"/d/a.docx", "/d/b.docx", "/d/c.docx"};
        rig.services.occupied = {"/out/a.pdf", "/out/c.pdf", "/out/c (2).pdf"};
        rig.dialogs.choiceAnswer = answer;
        const JobResult result = rig.driver.run();

        QCOMPARE(rig.dialogs.choices.size(), 1);
        QVERIFY(rig.dialogs.choices.first().contains("/out/a.pdf"));
        QVERIFY(rig.dialogs.choices.first().contains("/out/c.pdf"));
        QVERIFY(!rig.dialogs.choices.first().contains("/out/b.pdf"));
        QCOMPARE(rig.dialogs.choiceButtons.first(), (QStringList{"覆盖", "另存为新名", "取消"}));
        QCOMPARE(rig.officeLog("^doc.saveAs"), saved);
        if (saved.isEmpty()) {
            // Cancelled before anything was started: no office application, no document.
            QCOMPARE(result.end, JobEnd::Cancelled);
            QCOMPARE(rig.officeLog("open |\\.start$"), QStringList{});
            QCOMPARE(rig.events.all().mid(rig.events.all().size() - 2), (QStringList{"progress.hide", "window.show"}));
        } else {
            QCOMPARE(result.end, JobEnd::Finished);
        }
    }

    // Nothing stands in the way: no question, and a file that turns up during the job
    // (here: before the second document) is not replaced either.
    void noQuestionWithoutExistingPdfs()
    {
        Rig rig;
        rig.office.putFile("/d/a.docx", testsupport::FakeDocument{});
        rig.office.putFile("/d/b.docx", testsupport::FakeDocument{});
        rig.window.entries = {"/d/a.docx", "/d/b.docx"};
        QStringList renamed;
        rig.driver.setOutputRenamed([&](const QString& wanted, const QString& used) { renamed << wanted + " -> " + used; });
        rig.services.onOutputPath = [&](int index) {
            if (index == 1 && rig.officeLog("^doc.saveAs").size() == 1)
                rig.services.occupied.insert("/out/b.pdf");
        };
        rig.driver.run();
        QCOMPARE(rig.dialogs.choices, QStringList{});
        QCOMPARE(rig.officeLog("^doc.saveAs"), (QStringList{"doc.saveAs /out/a.pdf", "doc.saveAs /out/b (2).pdf"}));
        QCOMPARE(renamed, QStringList{"/out/b.pdf -> /out/b (2).pdf"});
    }

    // An output folder that cannot take files: one message, and no document is opened.
    void unwritableOutputFolderStopsBeforeTheFirstDocument()
    {
        Rig rig;
        rig.office.putFile("/d/a.docx", testsupport::FakeDocument{});
        rig.office.putFile("/d/b.xlsx", workbookNamed({"S"}));
        rig.window.entries = {"/d/a.docx", "/d/b.xlsx"};
        rig.services.unwritable = {"/out", "the folder is not writable"};
        const JobResult result = rig.driver.run();
        QCOMPARE(result.end, JobEnd::Unwritable);
        QCOMPARE(rig.services.checkedOutputs, (QStringList{"/out/a.pdf", "/out/b.pdf"}));
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY(rig.dialogs.messages.first().contains("/out"));
        QCOMPARE(rig.officeLog("open |\\.start$"), QStringList{});
    }

};

QTEST_MAIN(TestJobChoices)
#include "tst_jobchoices.moc"
