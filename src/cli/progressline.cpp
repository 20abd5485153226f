/*
 * Formats a run's progress and keeps it on one terminal line. start stores the entries and
 * restarts the clock, update turns the reported value into text, and redraw writes it. clear wipes
 * the line but keeps the text, so redraw can bring it back after other output.
 */
#include "cli/progressline.h"

#include <algorithm>

namespace quarrow::cli {

namespace {

QString duration(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString progressText(int done, int total, const QString& current, qint64 elapsedMs, int columns)
{
    QString text = QStringLiteral("%1/%2").arg(done).arg(total);
    if (done > 0 && done < total) {
        // Assumes the remaining documents take the average time so far, rounded up to whole
        // seconds: 3 of 10 done in 10000 ms leaves 23333 ms, shown as 24 s.
        const qint64 left = (elapsedMs * (total - done) / done + 999) / 1000;
        text += QStringLiteral("  ") + duration(left) + QStringLiteral(" left");
    }
    if (!current.isEmpty())
        text += QStringLiteral("  ") + current;
    const int room = std::max(columns - 1, 10);
    if (text.size() > room) {
        // Keep the counts and the end of the path, where the file name is.
        const qsizetype pathStart = current.isEmpty() ? text.size() : text.size() - current.size();
        // The extra 1 makes room for the ellipsis: 30 characters ending in a 20-character path,
        // with room 20, give cut 11, so 10 + 1 + 9 remain.
        const qsizetype cut = text.size() - room + 1;
        if (pathStart + cut < text.size())
            text = text.left(pathStart) + QChar(0x2026) + text.mid(pathStart + cut);
        else
            text = text.left(room);
    }
    return text;
}

ProgressLine::ProgressLine(QTextStream& err, bool enabled, int columns)
    : m_err(err), m_enabled(enabled), m_columns(columns)
{
}

void ProgressLine::start(const QStringList& entries, bool countsStarts)
{
    m_entries = entries;
    m_countsStarts = countsStarts;
    m_timer.start();
    update(0, int(entries.size()));
}

void ProgressLine::update(int value, int max)
{
    if (!m_enabled || max <= 0)
        return;
    // Starts: entry value is being worked on, value - 1 are done. Finishes: value are
    // done and, as workers take entries in list order, the next one is under way.
    const int done = std::clamp(m_countsStarts ? value - 1 : value, 0, max);
    // With three entries, value 2 names the second when starts are counted, else the third. A
    // value of 0 in the first case or 3 in the second falls outside the list and shows no path.
    const int current = m_countsStarts ? value - 1 : value;
    const QString path = current >= 0 && current < m_entries.size() ? m_entries.at(current) : QString();
    m_text = progressText(done, max, path, m_timer.elapsed(), m_columns);
    redraw();
}

void ProgressLine::redraw()
{
    if (!m_enabled || m_text.isEmpty())
        return;
    // Erasing after the text removes the tail of a longer earlier line.
    m_err << '\r' << m_text << "\033[K";
    m_err.flush();
    m_shown = true;
}

void ProgressLine::clear()
{
    if (!m_shown)
        return;
    m_err << "\r\033[K";
    m_err.flush();
    m_shown = false;
}

} // namespace quarrow::cli
