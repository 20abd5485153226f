// Printing for real: a PDF queue of the print system (cups-pdf) becomes the default
// printer through the job, the office prints a document and a workbook on it, and the
// printed PDFs appear where cups-pdf writes them.

#include "jobfakes.h"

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

#include <pwd.h>
#include <unistd.h>

using namespace quarrow;
using namespace quarrow::office::uno;
using namespace quarrow::printjob;
using namespace quarrow::printjob::test;

namespace {

const QString kQueue = QStringLiteral("QuarrowPDF");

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

// Where cups-pdf puts a job of this user: its "Out" folder with ${HOME} as the
// user's home folder, or the anonymous folder.
QStringList cupsPdfFolders()
{
    QString out = QStringLiteral("${HOME}/PDF");
    QFile conf("/etc/cups/cups-pdf.conf");
    if (conf.open(QIODevice::ReadOnly)) {
        for (const QString& line : QString::fromUtf8(conf.readAll()).split('\n')) {
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith("Out "))
                out = trimmed.mid(4).trimmed();
        }
    }
    const passwd* pw = getpwuid(getuid());
    const QString home = pw ? QString::fromLocal8Bit(pw->pw_dir) : QDir::homePath();
    out.replace("${HOME}", home);
    return {out, QStringLiteral("/var/spool/cups-pdf/ANONYMOUS")};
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

int pageCount(const QString& pdf)
{
    const Run r = run("qpdf", {"--show-npages", pdf});
    return r.exitCode == 0 ? r.output.trimmed().toInt() : -1;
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

        if (!platform::installedPrinters().contains(kQueue)) {
            const Run model = run("lpinfo", {"-m"});
            const QRegularExpression re("^(\\S*CUPS-PDF\\S*\\.ppd)", QRegularExpression::MultilineOption);
            const auto m = re.match(model.output);
            if (!m.hasMatch())
                QSKIP("no cups-pdf driver is installed (printer-driver-cups-pdf)");
            const Run added = run("lpadmin", {"-p", kQueue, "-E", "-v", "cups-pdf:/", "-m", m.captured(1)});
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

        const QStringList folders = cupsPdfFolders();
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
            QCOMPARE(pageCount(pdf), 1);
        }
        QVERIFY2(names.filter("printme").size() == 1 && names.filter("sheets").size() >= 1,
                 qPrintable(names.join(", ") + " in " + folders.join(", ")));
        for (const QString& pdf : printed)
            QFile::remove(pdf);
        thread.run([&] { office.reset(); });
    }
};

QTEST_MAIN(TestPrintJobPrint)
#include "tst_printjobprint.moc"
