/*
 * Gives a test a CUPS queue that prints into PDF files, and undoes the change to the print system
 * afterwards. The constructor clears out queues left by dead processes, and setUp() saves the
 * current default printer before the script adds the queue, which the destructor needs to restore
 * it. A test then takes a mark(), prints, and hands that mark to printedSince(), which returns
 * only the files that are new since then.
 */
#include "pdftestqueue.h"

#include "processrun.h"
#include "platform/printers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cerrno>

#include <signal.h>

namespace quarrow::test {

namespace {

const QString kSystemOptions = QStringLiteral("/etc/cups/lpoptions");

ProcessRun quick(const QString& program, const QStringList& arguments)
{
    ProcessOptions options;
    options.timeoutMs = 60000;
    return runProcess(program, arguments, options);
}

} // namespace

// Named after the process: test runs of several build folders on one machine each get
// their own queue and folder, and never remove one another's queue mid-job.
PdfTestQueue::PdfTestQueue(const QString& name)
    : m_name(name + QLatin1Char('_') + QString::number(QCoreApplication::applicationPid()))
{
    // Queues of earlier runs that ended without removing theirs.
    const QString prefix = name + QLatin1Char('_');
    for (const QString& queue : platform::installedPrinters()) {
        if (!queue.startsWith(prefix))
            continue;
        bool number = false;
        const qint64 pid = queue.mid(prefix.size()).toLongLong(&number);
        // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH means it
        // is gone; EPERM means it runs under another user, so its queue stays. A suffix that is
        // not a number is left alone too.
        if (number && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            quick(QStringLiteral(QUARROW_PDFQUEUE_SCRIPT), {QStringLiteral("--remove"), queue});
    }
}

QString PdfTestQueue::setUp()
{
    if (!m_out.isValid())
        return QStringLiteral("no folder for the printouts");
    QFile options(kSystemOptions);
    m_hadSystemOptions = options.open(QIODevice::ReadOnly);
    if (m_hadSystemOptions)
        m_systemOptions = options.readAll();
    m_previousDefault = platform::defaultPrinter();

    const ProcessRun run = quick(QStringLiteral(QUARROW_PDFQUEUE_SCRIPT), {m_name, m_out.path()});
    if (run.status != 0)
        return QStringLiteral("no PDF queue of the print system: ") + (run.err + run.out).trimmed();
    // Set before the listing check, so that the destructor removes the queue even when setUp()
    // goes on to report a failure.
    m_added = true;
    if (!platform::installedPrinters().contains(m_name))
        return QStringLiteral("the PDF queue %1 was set up but is not listed").arg(m_name);
    return {};
}

PdfTestQueue::~PdfTestQueue()
{
    if (!m_added)
        return;
    quick(QStringLiteral(QUARROW_PDFQUEUE_SCRIPT), {QStringLiteral("--remove"), m_name});
    if (!m_previousDefault.isEmpty())
        platform::setDefaultPrinter(m_previousDefault);
    // The system-wide default exactly as it was (written where root sets the default).
    QFile options(kSystemOptions);
    if (m_hadSystemOptions) {
        if (options.open(QIODevice::WriteOnly | QIODevice::Truncate))
            options.write(m_systemOptions);
    } else if (options.exists()) {
        options.remove();
    }
}

int PdfTestQueue::completedJobs() const
{
    // lpstat prints one line per completed job, so the count of non-empty lines is the count of
    // jobs.
    return int(quick(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("completed"),
                                                QStringLiteral("-o"), m_name})
                   .out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   .size());
}

PdfTestQueue::Mark PdfTestQueue::mark() const
{
    Mark m;
    m.completedJobs = completedJobs();
    for (const QString& name : QDir(folder()).entryList({QStringLiteral("*.pdf")}, QDir::Files))
        m.files.insert(name);
    return m;
}

QStringList PdfTestQueue::printedSince(const Mark& since, int jobs, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // Counts relative to the mark: with 5 jobs completed then and `jobs` 2, the wait ends at 7.
    // The deadline is looked at only between two lpstat runs.
    while (completedJobs() - since.completedJobs < jobs && !deadline.hasExpired())
        QThread::msleep(300);
    // A completed job's file may still be closing.
    QThread::msleep(1000);
    QStringList printed;
    for (const QString& name : QDir(folder()).entryList({QStringLiteral("*.pdf")}, QDir::Files))
        if (!since.files.contains(name))
            printed << folder() + QLatin1Char('/') + name;
    // cups-pdf names every file "job_N-title.pdf": N in numeric order is print order.
    static const QRegularExpression job(QStringLiteral("job_(\\d+)-"));
    // As text "job_10-" would come before "job_9-", hence the comparison by number. A name without
    // the pattern captures nothing, counts as 0 and goes first.
    std::sort(printed.begin(), printed.end(), [](const QString& a, const QString& b) {
        return job.match(QFileInfo(a).fileName()).captured(1).toInt()
            < job.match(QFileInfo(b).fileName()).captured(1).toInt();
    });
    return printed;
}

} // namespace quarrow::test
