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

QStringList pdfsInNameOrder(const QString& folder)
{
    QDir dir(folder);
    QStringList names = dir.entryList({QStringLiteral("*.pdf")}, QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    // Plain character order, as the file system lists names: zq1000 comes
    // between zq100 and zq101, which keeps the job order up to 1000 documents.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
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
    result.mergedPath = mergedFilePath(m_options.workFolder, m_options.clock());
    const QStringList inputs = pdfsInNameOrder(m_options.autoSaveFolder);

    // Written whole or not at all: a script left from an earlier merge must
    // never run again with its old inputs.
    const QString scriptPath = m_options.programFolder + platform::separator() + QStringLiteral("zqpdfm.sh");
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
    result.exitCode = platform::runAndWait(QStringLiteral("/bin/sh"), {scriptPath}, m_options.programFolder);
    return result;
}

} // namespace quarrow::printjob
