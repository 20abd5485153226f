/*
 * Talks to CUPS for the list of printers, the default printer, the output folder of a cups-pdf
 * queue and the jobs still active. A printer travels through these functions as one text, "queue"
 * or "queue/instance", and the functions that need only the queue cut it at the first slash. Each
 * function that looks up destinations fetches a new list, so nothing is cached between calls.
 * Pointers into such a list are valid only while its Destinations object lives.
 */
#include "platform/printers.h"

#include <cups/cups.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace quarrow::platform {

namespace {
// The destination list of one cupsGetDests call, freed on every path.
class Destinations {
public:
    Destinations() : m_count(cupsGetDests(&m_dests)) {}
    ~Destinations() { cupsFreeDests(m_count, m_dests); }
    // A copy would hold the same pointer, and the two destructors would free one list twice.
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;

    int count() const { return m_count; }
    cups_dest_t* begin() const { return m_dests; }
    cups_dest_t* end() const { return m_dests + m_count; }
    cups_dest_t* data() const { return m_dests; }

private:
    // Must stay declared before m_count: members are initialised in declaration order, and the
    // cupsGetDests call that initialises m_count writes this pointer. In the other order the
    // nullptr here would then wipe out the list.
    cups_dest_t* m_dests = nullptr;
    int m_count = 0;
};

// Queue "Office" with instance "draft" gives "Office/draft"; without an instance it is just
// "Office". setDefaultPrinter takes the text apart again at that slash.
QString nameOf(const cups_dest_t& dest)
{
    QString name = QString::fromUtf8(dest.name);
    if (dest.instance)
        name += QLatin1Char('/') + QString::fromUtf8(dest.instance);
    return name;
}
} // namespace

QStringList installedPrinters()
{
    const Destinations dests;
    QStringList names;
    for (const cups_dest_t& dest : dests)
        names << nameOf(dest);
    return names;
}

QString defaultPrinter()
{
    const Destinations dests;
    for (const cups_dest_t& dest : dests)
        if (dest.is_default)
            return nameOf(dest);
    return {};
}

void setDefaultPrinter(const QString& name)
{
    if (name.isEmpty())
        return;
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    const QByteArray base = (slash < 0 ? name : name.left(slash)).toUtf8();
    const QByteArray instance = slash < 0 ? QByteArray() : name.mid(slash + 1).toUtf8();

    Destinations dests;
    // A null instance asks for the plain queue. The result points into the array of `dests`, so
    // changing it below changes the list that is saved.
    cups_dest_t* chosen = cupsGetDest(base.constData(), slash < 0 ? nullptr : instance.constData(),
                                      dests.count(), dests.data());
    if (!chosen)
        return;
    // All flags are cleared before the chosen one is set, which leaves exactly one default in the
    // saved list.
    for (cups_dest_t& dest : dests)
        dest.is_default = 0;
    chosen->is_default = 1;
    cupsSetDests(dests.count(), dests.data());
}

namespace {
// The "Out" setting of a cups-pdf configuration file, or an empty text.
QString outSetting(const QString& configPath)
{
    QFile config(configPath);
    if (!config.open(QIODevice::ReadOnly))
        return {};
    QString out;
    // The last matching line wins. A line such as "#Out /tmp" is passed over, because the trimmed
    // line has to begin with "Out ".
    for (const QString& line : QString::fromUtf8(config.readAll()).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("Out ")))
            out = trimmed.mid(4).trimmed();
    }
    return out;
}
} // namespace

QString pdfQueueFolder(const QString& printer)
{
    if (printer.isEmpty())
        return {};
    const QByteArray name = printer.section(QLatin1Char('/'), 0, 0).toUtf8();
    QString uri;
    {
        // The inner block frees the list as soon as the URI has been copied into `uri`.
        Destinations dests;
        const cups_dest_t* dest = cupsGetDest(name.constData(), nullptr, dests.count(), dests.data());
        if (!dest)
            return {};
        if (const char* value = cupsGetOption("device-uri", dest->num_options, dest->options))
            uri = QString::fromUtf8(value);
    }
    const QString scheme = QStringLiteral("cups-pdf:");
    if (!uri.startsWith(scheme))
        return {};
    // cups-pdf reads "cups-pdf-NAME.conf" for the queue "cups-pdf:/NAME", else its
    // main configuration; the folder defaults to the spool folder of the user.
    const QString instance = uri.mid(scheme.size()).remove(QLatin1Char('/'));
    QString out;
    if (!instance.isEmpty())
        out = outSetting(QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(instance));
    // Reached also when the queue's own file is missing or has no "Out" line, since outSetting
    // returns an empty text in both cases.
    if (out.isEmpty())
        out = outSetting(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (out.isEmpty())
        out = QStringLiteral("/var/spool/cups-pdf/${USER}");
    // The print system runs the job as this user, with the home folder of its account.
    const passwd* account = getpwuid(getuid());
    if (!account)
        return {};
    out.replace(QLatin1String("${HOME}"), QString::fromLocal8Bit(account->pw_dir));
    out.replace(QLatin1String("${USER}"), QString::fromLocal8Bit(account->pw_name));
    return QDir::cleanPath(out);
}

// Polls about every 200 ms and blocks the calling thread meanwhile. The queue is asked at least
// once, even with a timeout of 0.
bool waitForPrintJobs(const QString& printer, int timeoutMs)
{
    const QByteArray name = printer.section(QLatin1Char('/'), 0, 0).toUtf8();
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        cups_job_t* jobs = nullptr;
        // The 1 limits the query to the current user's own jobs. Only the count matters, so the
        // list is freed at once.
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 1, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(count, jobs);
        // Zero means the queue has drained and gives true; a negative count is a CUPS error and
        // gives false without another try.
        if (count <= 0)
            return count == 0;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(200);
    }
}

} // namespace quarrow::platform
