#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace quarrow::cli {

// "12/300  4 min 05 s left  /path/of/the/current.docx", cut to columns - 1 characters
// (the path loses its start first). elapsedMs is the time since the run began; no
// estimate is given before the first document is done.
QString progressText(int done, int total, const QString& current, qint64 elapsedMs, int columns);

// The progress line on stderr while a run works: redrawn in place, removed before any
// other stderr line and at the end. A disabled line writes nothing at all, so output
// that goes to a file or a pipe stays clean.
class ProgressLine {
public:
    ProgressLine(QTextStream& err, bool enabled, int columns);

    // countsStarts: the run reports entry i + 1 as it starts (one worker); otherwise
    // it reports the number of finished entries (several workers).
    void start(const QStringList& entries, bool countsStarts);
    void update(int value, int max);
    void clear();
    // Draws the line again after clear() (a row went to the same terminal).
    void redraw();

private:
    QTextStream& m_err;
    bool m_enabled;
    int m_columns;
    bool m_countsStarts = true;
    bool m_shown = false;
    QString m_text; // what is drawn, or was before clear()
    QStringList m_entries;
    QElapsedTimer m_timer;
};

} // namespace quarrow::cli
