// Print/convert job benchmark: one conversion job over many small documents of all six
// formats (1,200 by default, as a large archive gives), every 100th of them damaged,
// with the real office. Reports the time per document and checks what must hold for
// such a job: it ends, every good document gives its PDF, the final message names every
// damaged one, no document changes and nothing appears beside the documents. For a
// yardstick, the same documents are then converted by the least a script would do: one
// office (soffice --convert-to pdf) exporting each with its PDF filter; the job's time
// over that one is the ratio reported, which should stay at 1.0 or below.
//
// Usage: bench_printjob [documents, default 1200]

#include "jobfakes.h"

#include "office/officethread.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"
#include "platform/folders.h"
#include "printjob/driver/jobadapters.h"
#include "printjob/driver/printjobdriver.h"
#include "processmemory.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <map>

using namespace quarrow;
using namespace quarrow::office::uno;
using namespace quarrow::printjob;
using namespace quarrow::printjob::test;

namespace {

QTextStream out(stdout);

QByteArray digest(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

// The resident memory in MB of the offices this program started (its descendants).
long officeMegabytes()
{
    qint64 bytes = 0;
    for (qint64 pid : procmem::processTree(QCoreApplication::applicationPid()))
        if (procmem::processName(pid).startsWith("soffice.bin"))
            bytes += procmem::residentBytes(pid);
    return long(bytes / 1048576);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1200;
    if (count < 1) {
        out << "usage: bench_printjob [documents]\n";
        return 2;
    }
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8()); // the job's work folders: the benchmark's own
    platform::ensureWorkFolders();
    const QString docs = home.filePath("docs");
    const QString pdfs = home.filePath("pdfs");
    QDir().mkpath(docs);
    QDir().mkpath(pdfs);

    office::OfficeThread thread;
    std::unique_ptr<UnoOffice> office;
    const QStringList kinds{"xls", "xlsx", "doc", "docx", "ppt", "pptx"};
    std::map<QString, QString> templates;
    thread.run([&] {
        office = std::make_unique<UnoOffice>();
        DocumentBuilder b(*office);
        for (const QString& kind : kinds) {
            const QString path = home.filePath("template." + kind);
            if (kind.startsWith("xls")) {
                b.writeWorkbook(path, {{"One", {{1, 1, QStringLiteral("first sheet")}}, false, {}},
                                       {"Two", {{1, 1, QStringLiteral("second sheet")}}, false, {}}});
            } else if (kind.startsWith("doc")) {
                TextDocumentSpec spec;
                spec.body = QStringList{"a short letter", "of two paragraphs"};
                b.writeTextDocument(path, spec);
            } else {
                SlideSpec slide;
                slide.title = QStringLiteral("one slide");
                b.writePresentation(path, {slide});
            }
            templates[kind] = path;
        }
    });

    // Copies of the templates; every 100th document is damaged.
    QStringList entries;
    QStringList damaged;
    std::map<QString, QByteArray> before;
    for (int i = 0; i < count; ++i) {
        const QString kind = kinds[i % kinds.size()];
        const QString path = docs + QStringLiteral("/%1.%2").arg(i, 4, 10, QLatin1Char('0')).arg(kind);
        if (i % 100 == 99) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("PK\x03\x04 not a document any more");
            damaged << path;
        } else {
            QFile::copy(templates[kind], path);
        }
        entries << path;
        before[path] = digest(path);
    }

    Events events;
    FakeWindow window(events);
    FakeProgress progress(events);
    FakeDialogs dialogs;
    PanelJobServices services([&] { return pdfs; });
    window.entries = entries;
    window.opts.output = OutputOption::ChosenFolder;
    PrintJobDriver driver(*office, thread, window, progress, services, dialogs);
    const long memoryBefore = officeMegabytes();
    QElapsedTimer timer;
    timer.start();
    const JobResult result = driver.run();
    const double elapsed = timer.nsecsElapsed() / 1e9;
    const long memoryAfter = officeMegabytes();

    int problems = 0;
    auto check = [&](bool ok, const QString& what) {
        if (!ok) {
            out << "FAILED CHECK: " << what << "\n";
            ++problems;
        }
    };
    check(result.end == JobEnd::Finished, "the job ran to its end");
    check(result.failed == damaged, QStringLiteral("the failed documents are the %1 damaged ones (got %2)")
                                        .arg(damaged.size()).arg(result.failed.size()));
    const QString message = dialogs.messages.value(0);
    bool allNamed = dialogs.messages.size() == 1;
    for (const QString& path : damaged)
        allNamed = allNamed && message.contains(path);
    check(allNamed, "the final message names every damaged document");
    const int made = int(QDir(pdfs).entryList({"*.pdf"}, QDir::Files).size());
    check(made == count - int(damaged.size()), QStringLiteral("one PDF per good document (%1)").arg(made));
    int changed = 0;
    for (const auto& [path, bytes] : before)
        changed += digest(path) != bytes ? 1 : 0;
    check(changed == 0, QStringLiteral("%1 documents changed").arg(changed));
    const int beside = int(QDir(docs).entryList(QDir::Files | QDir::Hidden).size()) - count;
    check(beside == 0, QStringLiteral("%1 files appeared beside the documents").arg(beside));

    out << "documents: " << count << " (" << damaged.size() << " damaged)\n";
    out << QStringLiteral("job: %1 s, %2 ms per document\n").arg(elapsed, 0, 'f', 1).arg(1000 * elapsed / count, 0, 'f', 1);
    // The yardstick: one office process converting the same documents, started once
    // beforehand so that neither side pays for making its profile.
    const QString plain = home.filePath("plain");
    QDir().mkpath(plain);
    const QString profile = QStringLiteral("-env:UserInstallation=file://") + home.filePath("plainprofile");
    const auto convertPlain = [&](const QStringList& files, const QString& into) {
        QProcess soffice;
        soffice.start(QStringLiteral("soffice"), QStringList{"--headless", "--norestore", "--nolockcheck", profile,
                                                             "--convert-to", "pdf", "--outdir", into} + files);
        return soffice.waitForFinished(-1) && soffice.exitCode() == 0;
    };
    const QString warm = home.filePath("warm");
    QDir().mkpath(warm);
    convertPlain({templates["docx"]}, warm);
    QElapsedTimer plainTimer;
    plainTimer.start();
    const bool plainRan = convertPlain(entries, plain);
    const double plainElapsed = plainTimer.nsecsElapsed() / 1e9;
    const int plainMade = int(QDir(plain).entryList({"*.pdf"}, QDir::Files).size());
    if (plainRan && plainElapsed > 0)
        out << QStringLiteral("one office exporting each: %1 s (%2 PDFs); job / that = %3\n")
                   .arg(plainElapsed, 0, 'f', 1)
                   .arg(plainMade)
                   .arg(elapsed / plainElapsed, 0, 'f', 2);
    else
        out << "one office exporting each: could not be run\n";
    out << "office memory: " << memoryBefore << " MB before, " << memoryAfter << " MB after\n";
    out << (problems == 0 ? "all checks held\n" : "SOME CHECKS FAILED\n");
    out.flush();
    thread.run([&] { office.reset(); });
    return problems == 0 ? 0 : 1;
}
