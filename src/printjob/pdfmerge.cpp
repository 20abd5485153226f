#include "printjob/pdfmerge.h"

#include "platform/folders.h"
#include "platform/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <algorithm>

namespace quarrow::printjob {

QString mergeStamp(const QDateTime& when)
{
    // The system's short date with its time to the second, as the general date
    // form writes it: merges a few seconds apart must not share a name. The
    // time-zone part of the long time format is left out.
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    QString stamp = locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(when.time(), timeFormat.trimmed());
    for (const QChar c : {QLatin1Char(':'), QLatin1Char('-'), QLatin1Char(' '), QLatin1Char('/'), QLatin1Char('\\')})
        stamp.remove(c);
    // Some locales write a narrow no-break space before AM/PM; it is a blank too.
    stamp.remove(QChar(0x202F));
    stamp.remove(QChar(0x00A0));
    return stamp;
}

QString mergedFilePath(const QString& workFolder, const QDateTime& when)
{
    return workFolder + platform::separator() + QStringLiteral("zqhebing") + mergeStamp(when) + QStringLiteral(".pdf");
}

int compareNames(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            // Numbers by value: fewer significant digits is smaller, then digit by digit.
            qsizetype si = i;
            qsizetype sj = j;
            while (si + 1 < ei && a.at(si) == QLatin1Char('0'))
                ++si;
            while (sj + 1 < ej && b.at(sj) == QLatin1Char('0'))
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            const int c = QStringView(a).mid(si, ei - si).compare(QStringView(b).mid(sj, ej - sj));
            if (c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        const int c = QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive);
        if (c != 0)
            return c;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return a.compare(b);
}

QStringList pdfsInNameOrder(const QString& folder)
{
    QDir dir(folder);
    QStringList names = dir.entryList({QStringLiteral("*.pdf")}, QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    // Numbers in names compare by value: zq1000 follows zq999, and the print system's
    // job_9-... comes before job_10-..., so the merge keeps the job order for any count.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return compareNames(a, b) < 0; });
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths << dir.filePath(name);
    return paths;
}

QString shellQuote(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString mergeScript(const QString& programFolder, const QStringList& inputs, const QString& mergedPath)
{
    QString line2 = QStringLiteral("zqp");
    for (const QString& input : inputs)
        line2 += QLatin1Char(' ') + shellQuote(input);
    line2 += QStringLiteral(" cat output ") + shellQuote(mergedPath);
    return QStringLiteral("export PATH=") + shellQuote(programFolder) + QStringLiteral(":\"$PATH\"\n")
        + line2 + QLatin1Char('\n');
}

PdfMerger::PdfMerger()
    : PdfMerger(Options{platform::programFolder(), platform::workFolder(), platform::autoSaveFolder()})
{
}

PdfMerger::PdfMerger(Options options)
    : m_options(std::move(options))
{
}

PdfMerger::Result PdfMerger::merge() const
{
    Result result;
    result.mergedPath = m_options.mergedName.isEmpty()
        ? mergedFilePath(m_options.workFolder, m_options.clock())
        : m_options.workFolder + platform::separator() + m_options.mergedName;
    const QStringList inputs = pdfsInNameOrder(m_options.autoSaveFolder);

    // Written whole or not at all: a script left from an earlier merge must
    // never run again with its old inputs.
    // The script lives in the work folder: the program folder may not be writable,
    // and nothing of a run belongs there.
    const QString scriptPath = m_options.workFolder + platform::separator() + QStringLiteral("zqpdfm.sh");
    QSaveFile script(scriptPath);
    if (!script.open(QIODevice::WriteOnly))
        return result;
    script.write(mergeScript(m_options.programFolder, inputs, result.mergedPath).toUtf8());
    if (!script.commit())
        return result;
    result.scriptPath = scriptPath;

    if (m_options.startDelay.count() > 0)
        QThread::msleep(static_cast<unsigned long>(m_options.startDelay.count()));

    // The one point of the merge where pending input (the stop button) is handled.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    result.exitCode = platform::runAndWait(QStringLiteral("/bin/sh"), {scriptPath}, m_options.workFolder);
    return result;
}

} // namespace quarrow::printjob
