/*
 * Turns a run's progress reports into one line of status bar text and a stop button. begin resets
 * the display and starts the clock, progress works out the count and the time left from each
 * report, and end writes the closing line; all three hand their text to show. A click on the
 * button only emits stopClicked, so the receiver has to end the work; stopping and end then set
 * the button's state.
 */
#include "app/runstatus.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>

namespace quarrow::app {

namespace {

QString duration(qint64 seconds)
{
    // The smaller unit is cut, not rounded: 80 gives 1分20秒, and 3725 gives 1小时2分 with its 5
    // seconds dropped.
    if (seconds < 60)
        return QStringLiteral("%1秒").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1分%2秒").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1小时%2分").arg(seconds / 3600).arg((seconds % 3600) / 60);
}

} // namespace

RunStatus::RunStatus(QMainWindow& window) : QObject(&window)
{
    QStatusBar* bar = window.statusBar();
    bar->setObjectName(QStringLiteral("runBar"));
    bar->setSizeGripEnabled(false);
    m_label = new QLabel(bar);
    m_label->setObjectName(QStringLiteral("runStatus"));
    m_label->setTextFormat(Qt::PlainText);
    // A long path must not widen the fixed window: the label gives way.
    m_label->setMinimumWidth(1);
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_stop = new QPushButton(QStringLiteral("停止"), bar);
    m_stop->setObjectName(QStringLiteral("stopRun"));
    m_stop->setToolTip(QStringLiteral("当前文件处理完后停止"));
    m_stop->setEnabled(false);
    bar->addWidget(m_label, 1);
    bar->addPermanentWidget(m_stop);
    connect(m_stop, &QPushButton::clicked, this, &RunStatus::stopClicked);
}

QString RunStatus::progressText(int done, int total, qint64 elapsedMs)
{
    QString text = QStringLiteral("%1/%2").arg(done).arg(total);
    if (done > 0 && done < total) {
        // Assumes the rest goes at the average pace so far, rounded up to whole seconds. With 3 of
        // 50 done in 5000 ms: 5000 * 47 / 3 = 78333, plus 999, over 1000 gives 79, shown as 1分19秒.
        // The check above keeps done from being zero here.
        const qint64 left = (elapsedMs * (total - done) / done + 999) / 1000;
        text += QStringLiteral("  剩余约") + duration(left);
    }
    return text;
}

void RunStatus::begin(const QStringList& entries, int workers)
{
    m_entries = entries;
    m_countsStarts = true;
    m_firstProgress = true;
    m_workers = std::max(1, workers);
    m_done = 0;
    m_total = int(entries.size());
    m_timer.start();
    m_stop->setText(QStringLiteral("停止"));
    m_stop->setEnabled(true);
    show(QStringLiteral("已完成 0/%1").arg(m_total));
}

void RunStatus::progress(int value, int maximum)
{
    if (maximum <= 0)
        return;
    if (m_firstProgress) {
        m_firstProgress = false;
        // The first report of a run settles how later ones are read: 0 means finished entries are
        // counted, 1 or more means starts are.
        m_countsStarts = value >= 1;
    }
    m_total = maximum;
    m_lastValue = value;
    // When starts are counted, a value of 3 means two are done and the third, m_entries.at(2), is
    // in work. The clamp keeps a value of 0 from giving -1.
    m_done = std::clamp(m_countsStarts ? value - 1 : value, 0, maximum);
    QString text = QStringLiteral("已完成 ") + progressText(m_done, m_total, m_timer.elapsed());
    if (m_done < m_total) {
        if (m_countsStarts && value >= 1 && value <= m_entries.size())
            text += QStringLiteral("  当前：") + QDir::toNativeSeparators(m_entries.at(value - 1));
        else if (!m_countsStarts)
            text += QStringLiteral("  同时处理%1个文件").arg(std::min(m_workers, m_total - m_done));
    }
    show(text);
}

void RunStatus::stopping()
{
    m_stop->setEnabled(false);
    m_stop->setText(QStringLiteral("正在停止…"));
}

void RunStatus::end(bool stopped)
{
    // Also undoes what stopping did to the button, so it is ready for the next begin.
    m_stop->setEnabled(false);
    m_stop->setText(QStringLiteral("停止"));
    // One at a time, the entry last started was finished before the run ended.
    if (m_countsStarts)
        m_done = std::clamp(m_lastValue, 0, m_total);
    if (stopped)
        show(QStringLiteral("已停止：完成 %1/%2 个文件").arg(m_done).arg(m_total));
    else
        show(QStringLiteral("已完成 %1/%1 个文件").arg(m_total));
}

void RunStatus::show(const QString& text)
{
    m_label->setText(text);
    m_label->setToolTip(text);
}

} // namespace quarrow::app
