// Printing for real: a PDF queue of the print system (cups-pdf) becomes the default
// printer through the job, the office prints documents and workbooks on it, and the
// printed PDFs, read back by their text, show what was printed, in print order.
// Printing reads documents only: nothing appears beside them, their bytes stay.

#include "folderwatch.h"
#include "jobfakes.h"
#include "officebuild.h"
#include "officetestutil.h"
#include "pdftestqueue.h"
#include "processrun.h"
#include "readonlyfolder.h"

#include "office/officethread.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"
#include "platform/printers.h"
#include "printjob/driver/jobadapters.h"
#include "printjob/driver/printjobdriver.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrow;
using namespace quarrow::office::uno;
using namespace quarrow::printjob;
using namespace quarrow::printjob::test;
using quarrow::officetest::fileDigest;
using quarrow::officetest::sheetOf;
using quarrow::officetest::textOf;

namespace {

// A print job of the panel on the given documents, to the given printer.
struct PrintJob {
    Events events;
    FakeWindow window{events};
    FakeProgress progress{events};
    FakeDialogs dialogs;
    PanelJobServices services{[] { return QString(); }};

    PrintJob(const QStringList& entries, const QString& printer)
    {
        window.entries = entries;
        window.opts.convert = false;
        window.opts.print = true;
        window.opts.output = OutputOption::Printer;
        window.opts.printerName = printer;
    }
};

} // namespace

class TestPrintJobPrint : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    quarrow::test::PdfTestQueue m_queue{QStringLiteral("QuarrowTestPDF")};
    std::unique_ptr<office::OfficeThread> m_thread;
    std::unique_ptr<UnoOffice> m_office;

    template <typename F>
    void build(F&& f)
    {
        const QString error = quarrow::test::buildOnOfficeThread(*m_thread, *m_office, f);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    JobResult runJob(PrintJob& job)
    {
        PrintJobDriver driver(*m_office, *m_thread, job.window, job.progress, job.services, job.dialogs);
        return driver.run();
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString why = m_queue.setUp();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        // Started after the queue exists: the office takes its printer list at start.
        m_thread = std::make_unique<office::OfficeThread>();
        m_thread->run([&] { m_office = std::make_unique<UnoOffice>(); });
    }

    void cleanupTestCase()
    {
        if (m_thread)
            m_thread->run([&] { m_office.reset(); });
    }

    // A document and a workbook beside which nothing may appear (the office's lock file
    // among them), and a document in a folder nobody can write to: all printed on the
    // chosen printer, each with its own text, and no document changed.
    void printsWithoutTouchingTheDocuments()
    {
        const QString docs = m_dir.filePath("docs");
        const QString locked = m_dir.filePath("readonly");
        QVERIFY(QDir().mkpath(docs) && QDir().mkpath(locked));
        const QString doc = docs + "/printme.docx";
        const QString book = docs + "/sheets.xlsx";
        const QString shut = locked + "/shut.doc";
        build([&](DocumentBuilder& b) {
            b.writeTextDocument(doc, textOf({"printed through the print system"}));
            b.writeWorkbook(book, {sheetOf("One", "sheet one printed"), sheetOf("Two", "sheet two printed")});
            b.writeTextDocument(shut, textOf({"from a read-only folder"}));
        });
        const QByteArray docBytes = fileDigest(doc);
        const QByteArray bookBytes = fileDigest(book);
        const QByteArray shutBytes = fileDigest(shut);
        const quarrow::test::ReadOnlyFolder readOnly(locked);
        if (!readOnly.failure().isEmpty())
            QSKIP(qPrintable(readOnly.failure()));

        quarrow::test::FolderWatch watch(docs);
        QVERIFY(watch.isValid());
        const auto mark = m_queue.mark();
        PrintJob job({doc, book, shut}, m_queue.name());
        const JobResult result = runJob(job);
        const QStringList touched = watch.touched();
        QCOMPARE(result.failed, QStringList{});
        QCOMPARE(job.dialogs.messages, QStringList{"恭喜，全部打印/转换完成"});
        QCOMPARE(platform::defaultPrinter(), m_queue.name());
        QVERIFY2(touched.isEmpty(), qPrintable(touched.join(", ")));
        QCOMPARE(fileDigest(doc), docBytes);
        QCOMPARE(fileDigest(book), bookBytes);
        QCOMPARE(fileDigest(shut), shutBytes);

        // Four print jobs: the document, each of the two sheets, the read-only document,
        // each named after its document (the queue names its file after the job).
        const QStringList printed = m_queue.printedSince(mark, 4);
        QCOMPARE(printed.size(), 4);
        const QStringList expected{"printed through the print system", "sheet one printed", "sheet two printed",
                                   "from a read-only folder"};
        const QStringList jobNames{"printme", "sheets", "sheets", "shut"};
        for (int i = 0; i < printed.size(); ++i) {
            QVERIFY2(QFileInfo(printed[i]).fileName().contains(jobNames[i]), qPrintable(printed[i]));
            QCOMPARE(quarrow::test::pdfPageCount(printed[i]), 1);
            const QString text = quarrow::test::pdfText(printed[i]);
            QVERIFY2(text.contains(expected[i]), qPrintable(printed[i] + ": " + text));
        }
    }

    // Each sheet of a workbook prints on its own, in sheet order, and each printout
    // carries its own sheet's text and no other sheet's (a sheet is never mistaken for
    // another, as when sheets were told apart by object identity).
    void printsEverySheetOfAWorkbook()
    {
        const QString book = m_dir.filePath("three.xlsx");
        const QStringList names{"Alpha", "Beta", "Total"};
        const QStringList texts{"apples on sheet one", "bridges on sheet two", "totals on sheet three"};
        build([&](DocumentBuilder& b) {
            b.writeWorkbook(book, {sheetOf(names[0], texts[0]), sheetOf(names[1], texts[1]),
                                   sheetOf(names[2], texts[2])});
        });
        const auto mark = m_queue.mark();
        PrintJob job({book}, m_queue.name());
        QCOMPARE(runJob(job).failed, QStringList{});

        const QStringList printed = m_queue.printedSince(mark, 3);
        QCOMPARE(printed.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(quarrow::test::pdfPageCount(printed[i]), 1);
            const QString text = quarrow::test::pdfText(printed[i]);
            for (int k = 0; k < 3; ++k)
                QVERIFY2(text.contains(texts[k]) == (k == i),
                         qPrintable(QStringLiteral("printout %1 (%2): %3").arg(i + 1).arg(printed[i], text)));
        }
    }
};

QTEST_MAIN(TestPrintJobPrint)
#include "tst_printjobprint.moc"
