// Printing for real: a PDF queue of the print system (cups-pdf) becomes the default
// printer through the job, the office prints a document and a workbook on it, and the
// printed PDFs appear where cups-pdf writes them.

#include "jobfakes.h"
#include "processrun.h"

#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"
#include "platform/printers.h"
#include "printjob/driver/jobadapters.h"
#include "office/officethread.h"
#include "printjob/driver/printjobdriver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <unistd.h>

using namespace quarrow;
using namespace quarrow::office::uno;
using namespace quarrow::printjob;
using namespace quarrow::printjob::test;

namespace {

// A cups-pdf instance of the test's own, writing into the test's folder.
const QString kQueue = QStringLiteral("QuarrowTestPDF");
const QString kInstanceConfig = QStringLiteral("/etc/cups/cups-pdf-QuarrowTestPDF.conf");

struct Run {
    int exitCode = -1;
    QString output;
};

Run run(const QString& program, const QStringList& arguments, int timeoutMs = 30000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

bool schedulerRunning()
{
    return run("lpstat", {"-r"}).output.contains("scheduler is running");
}

// The dark pixels of a PDF's first page rendered in grey at a low resolution: the
// print system's PDFs carry no text layer to read back, so printouts are told apart
// by how much they print.
qint64 inkOf(const QString& pdf)
{
    QProcess p;
    p.start("pdftoppm", {"-gray", "-r", "40", "-f", "1", "-l", "1", pdf});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return -1;
    const QByteArray pgm = p.readAllStandardOutput();
    // P5 header: magic, width, height, maximum, each followed by white space.
    int fields = 0;
    qsizetype at = 0;
    while (fields < 4 && at < pgm.size()) {
        while (at < pgm.size() && QChar(pgm.at(at)).isSpace())
            ++at;
        while (at < pgm.size() && !QChar(pgm.at(at)).isSpace())
            ++at;
        ++fields;
    }
    ++at;
    qint64 dark = 0;
    for (; at < pgm.size(); ++at)
        dark += quint8(pgm.at(at)) < 128 ? 1 : 0;
    return dark;
}

// cups-pdf labels every file "job_N-title.pdf": N in numeric order is print order.
QStringList inJobOrder(QStringList pdfs)
{
    static const QRegularExpression job("job_(\\d+)-");
    std::sort(pdfs.begin(), pdfs.end(), [](const QString& a, const QString& b) {
        return job.match(QFileInfo(a).fileName()).captured(1).toInt()
            < job.match(QFileInfo(b).fileName()).captured(1).toInt();
    });
    return pdfs;
}

QSet<QString> pdfsIn(const QStringList& folders)
{
    QSet<QString> files;
    for (const QString& folder : folders)
        for (const QString& name : QDir(folder).entryList({"*.pdf"}, QDir::Files))
            files.insert(folder + "/" + name);
    return files;
}

int completedJobs()
{
    return int(run("lpstat", {"-W", "completed", "-o", kQueue}).output.split('\n', Qt::SkipEmptyParts).size());
}

TextDocumentSpec textOf(const QStringList& body)
{
    TextDocumentSpec spec;
    spec.body = body;
    return spec;
}

} // namespace

class TestPrintJobPrint : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_out;
    std::unique_ptr<QProcess> m_cupsd; // only when this test started the scheduler
    bool m_addedQueue = false;
    QString m_previousDefault;
    QByteArray m_systemOptions;
    bool m_hadSystemOptions = false;

private Q_SLOTS:
    void initTestCase()
    {
        if (!schedulerRunning()) {
            if (getuid() != 0)
                QSKIP("the print system's scheduler is not running and only root can start it here");
            m_cupsd = std::make_unique<QProcess>();
            m_cupsd->start("cupsd", {"-f"});
            if (!m_cupsd->waitForStarted(10000))
                QSKIP("the print system's scheduler (cupsd) cannot be started");
            QDeadlineTimer deadline(15000);
            while (!schedulerRunning() && !deadline.hasExpired())
                QThread::msleep(200);
            if (!schedulerRunning())
                QSKIP(qPrintable("cupsd started but does not answer: " + m_cupsd->readAll()));
        }
        QFile options("/etc/cups/lpoptions");
        m_hadSystemOptions = options.open(QIODevice::ReadOnly);
        if (m_hadSystemOptions)
            m_systemOptions = options.readAll();
        m_previousDefault = platform::defaultPrinter();

        {
            QFile config(kInstanceConfig);
            if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
                QSKIP("cannot write the configuration of a cups-pdf instance (needs root)");
            config.write(("Out " + m_out.path() + "\nLabel 1\n").toUtf8());
        }
        if (!platform::installedPrinters().contains(kQueue)) {
            const Run model = run("lpinfo", {"-m"});
            const QRegularExpression re("^(\\S*CUPS-PDF\\S*\\.ppd)", QRegularExpression::MultilineOption);
            const auto m = re.match(model.output);
            if (!m.hasMatch())
                QSKIP("no cups-pdf driver is installed (printer-driver-cups-pdf)");
            const Run added = run("lpadmin", {"-p", kQueue, "-E", "-v", "cups-pdf:/" + kQueue, "-m", m.captured(1)});
            if (added.exitCode != 0)
                QSKIP(qPrintable("cannot add the PDF queue: " + added.output));
            m_addedQueue = true;
        }
        QVERIFY(platform::installedPrinters().contains(kQueue));
    }

    void cleanupTestCase()
    {
        if (m_addedQueue)
            run("lpadmin", {"-x", kQueue});
        QFile::remove(kInstanceConfig);
        if (!m_previousDefault.isEmpty())
            platform::setDefaultPrinter(m_previousDefault);
        // Put the system-wide default back exactly as it was.
        if (getuid() == 0) {
            if (m_hadSystemOptions) {
                QFile options("/etc/cups/lpoptions");
                if (options.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    options.write(m_systemOptions);
            } else {
                QFile::remove("/etc/cups/lpoptions");
            }
        }
        if (m_cupsd) {
            m_cupsd->terminate();
            m_cupsd->waitForFinished(10000);
        }
    }

    void printsOnTheChosenPrinter()
    {
        const QString doc = m_dir.filePath("printme.docx");
        const QString book = m_dir.filePath("sheets.xlsx");
        office::OfficeThread thread;
        std::unique_ptr<UnoOffice> office;
        QString error;
        // Started after the queue exists: the office takes its printer list at start.
        thread.run([&] {
            try {
                office = std::make_unique<UnoOffice>();
                DocumentBuilder b(*office);
                b.writeTextDocument(doc, textOf({"printed through the print system"}));
                b.writeWorkbook(book, {{"One", {{1, 1, QStringLiteral("one")}}, false, {}},
                                       {"Two", {{1, 1, QStringLiteral("two")}}, false, {}}});
            } catch (const office::OfficeError& e) {
                error = e.reason();
            }
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));

        const QStringList folders = {m_out.path()};
        const QSet<QString> before = pdfsIn(folders);
        const int jobsBefore = completedJobs();

        Events events;
        FakeWindow window(events);
        FakeProgress progress(events);
        FakeDialogs dialogs;
        PanelJobServices services([] { return QString(); });
        window.entries = {doc, book};
        window.opts.convert = false;
        window.opts.print = true;
        window.opts.output = OutputOption::Printer;
        window.opts.printerName = kQueue;
        PrintJobDriver driver(*office, thread, window, progress, services, dialogs);
        const JobResult result = driver.run();
        QCOMPARE(result.failed, QStringList{});
        QCOMPARE(dialogs.messages, QStringList{"恭喜，全部打印/转换完成"});
        QCOMPARE(platform::defaultPrinter(), kQueue);

        // Three print jobs: the document and each of the two sheets. cups-pdf names its
        // files by the document title, so the two sheets may land in one file name.
        QDeadlineTimer deadline(90000);
        while (completedJobs() - jobsBefore < 3 && !deadline.hasExpired())
            QTest::qWait(500);
        QCOMPARE(completedJobs() - jobsBefore, 3);
        QTest::qWait(1000); // the last file may still be closing
        const QList<QString> printed = (pdfsIn(folders) - before).values();
        QStringList names;
        for (const QString& pdf : printed) {
            names << QFileInfo(pdf).fileName();
            QCOMPARE(quarrow::test::pdfPageCount(pdf), 1);
        }
        QVERIFY2(names.filter("printme").size() == 1 && names.filter("sheets").size() >= 1,
                 qPrintable(names.join(", ") + " in " + folders.join(", ")));
        for (const QString& pdf : printed)
            QFile::remove(pdf);
        thread.run([&] { office.reset(); });
    }

    // Each sheet of a workbook prints on its own, in sheet order, and each printout
    // shows its own sheet (a sheet is never mistaken for another): sheet k holds k
    // times the text of the first, so the printouts print more and more, in order.
    void printsEverySheetOfAWorkbook()
    {
        const QString book = m_dir.filePath("three.xlsx");
        office::OfficeThread thread;
        std::unique_ptr<UnoOffice> office;
        QString error;
        thread.run([&] {
            try {
                office = std::make_unique<UnoOffice>();
                std::vector<SheetSpec> sheets;
                const QStringList names = {"Alpha", "Beta", "Total"};
                for (int k = 1; k <= 3; ++k) {
                    SheetSpec sheet{names[k - 1], {}, false, {}};
                    for (int row = 1; row <= 8 * k; ++row)
                        sheet.cells.push_back({row, 1, QStringLiteral("%1 row %2 WWWWWWWWWWWWWWWWWWWW").arg(names[k - 1]).arg(row)});
                    sheets.push_back(sheet);
                }
                DocumentBuilder(*office).writeWorkbook(book, sheets);
            } catch (const office::OfficeError& e) {
                error = e.reason();
            }
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));

        const QSet<QString> before = pdfsIn({m_out.path()});
        const int jobsBefore = completedJobs();
        Events events;
        FakeWindow window(events);
        FakeProgress progress(events);
        FakeDialogs dialogs;
        PanelJobServices services([] { return QString(); });
        window.entries = {book};
        window.opts.convert = false;
        window.opts.print = true;
        window.opts.output = OutputOption::Printer;
        window.opts.printerName = kQueue;
        PrintJobDriver driver(*office, thread, window, progress, services, dialogs);
        const JobResult result = driver.run();
        QCOMPARE(result.failed, QStringList{});

        QDeadlineTimer deadline(90000);
        while (completedJobs() - jobsBefore < 3 && !deadline.hasExpired())
            QTest::qWait(300);
        QCOMPARE(completedJobs() - jobsBefore, 3);
        QTest::qWait(1000);
        const QStringList printed = inJobOrder((pdfsIn({m_out.path()}) - before).values());
        QCOMPARE(printed.size(), 3);
        QList<qint64> ink;
        for (const QString& pdf : printed) {
            QCOMPARE(quarrow::test::pdfPageCount(pdf), 1);
            ink << inkOf(pdf);
        }
        const QString figures = QStringLiteral("%1 %2 %3").arg(ink[0]).arg(ink[1]).arg(ink[2]);
        QVERIFY2(ink[0] > 0 && ink[1] > ink[0] * 3 / 2 && ink[2] > ink[1] * 5 / 4, qPrintable(figures));
        for (const QString& pdf : printed)
            QFile::remove(pdf);
        thread.run([&] { office.reset(); });
    }
};

QTEST_MAIN(TestPrintJobPrint)
#include "tst_printjobprint.moc"
