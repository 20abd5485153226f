#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

class QLabel;
class QMainWindow;
class QPushButton;

namespace quarrow::app {

// What a find/replace run shows while it works, in the main window's status bar: how
// many documents are done of how many, the document being worked on, the time left,
// and the button "停止" (objectName stopRun) that ends the run after the current document.
class RunStatus : public QObject {
    Q_OBJECT
public:
    explicit RunStatus(QMainWindow& window);

    QPushButton* stopButton() const { return m_stop; }
    QLabel* label() const { return m_label; }

    // A run over these entries begins, on at most `workers` offices at once.
    void begin(const QStringList& entries, int workers);
    void progress(int value, int maximum);
    // The user asked to stop: the button waits for the current document.
    void stopping();
    void end(bool stopped);

    // "3/50  剩余约 1分20秒": done/total and, once something is done, the time left.
    static QString progressText(int done, int total, qint64 elapsedMs);

Q_SIGNALS:
    void stopClicked();

private:
    void show(const QString& text);

    QLabel* m_label = nullptr;
    QPushButton* m_stop = nullptr;
    QStringList m_entries;
    // One document at a time, the run reports each entry as it starts (1 first);
    // several at a time, it counts finished entries (0 first).
    bool m_countsStarts = true;
    bool m_firstProgress = true;
    int m_workers = 1;
    int m_done = 0;
    int m_lastValue = 0;
    int m_total = 0;
    QElapsedTimer m_timer;
};

} // namespace quarrow::app
