/*
 * Builds a fixed-layout progress window and gives the running job plain setters that write
 * straight into its widgets. Control flows back through one channel: the stop button stores 1 in
 * an atomic owned by the caller, which must outlive the window. Nothing here reads or resets that
 * flag, so a caller that starts another job has to clear it itself.
 */
#include "printjob/form3.h"

#include "printjob/twipslayout.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace quarrow::printjob {

Form3::Form3(std::atomic<int>& stopFlag, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_stopFlag(stopFlag)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Trellin"));

    m_frame1 = place<QGroupBox>(this, "Frame1", twips(120, 120, 4695, 975));
    m_label1 = place<QLabel>(m_frame1, "Label1", twips(120, 240, 3975, 255));
    m_pbar1 = place<QProgressBar>(m_frame1, "PBar1", twips(120, 480, 4455, 255));
    // Lies below the frame's lower edge: the frame clips it at any window size.
    m_label2 = place<QLabel>(m_frame1, "Label2", twips(120, 2640, 4815, 255));

    m_command2 = place<QPushButton>(this, "Command2", twips(120, 1200, 4695, 495));
    m_command2->setText(QStringLiteral("停止【停止打印/转换进程】"));

    // Outside the initial client area; they come into view when the window is widened.
    m_label3 = place<QLabel>(this, "Label3", twips(10680, 1920, 5775, 255));
    m_label3->setText(QStringLiteral("转换pdf时候，请勿关闭pdffactory，勿最小化"));
    m_label3->setStyleSheet(QStringLiteral("color: red;"));
    m_pbar2 = place<QProgressBar>(this, "PBar2", twips(9480, 1080, 5535, 255));
    m_list1 = place<QListWidget>(this, "List1", twips(240, 6720, 8175, 5430));

    for (QProgressBar* bar : {m_pbar1, m_pbar2}) {
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
    }

    // Twips become pixels at 15 to one, so 5010 by 1800 gives a client area of 334 by 120. At that
    // scale PBar2 starts at pixel 632 across and List1 at pixel 448 down.
    resize(5010 / 15, 1800 / 15);
    move(0, 0);

    connect(m_command2, &QPushButton::clicked, this, [this] { m_stopFlag = 1; });
}

void Form3::setCounter(const QString& text)
{
    m_label1->setText(text);
}

void Form3::setDocumentMaximum(int maximum)
{
    // Has to come before the values: QProgressBar ignores a value above its maximum. A maximum of
    // 0 turns the bar into a busy indicator.
    m_pbar1->setMaximum(maximum);
}

void Form3::setDocumentValue(int value)
{
    m_pbar1->setValue(value);
}

void Form3::setSecondValue(int value)
{
    m_pbar2->setValue(value);
}

void Form3::setLabel2Text(const QString& text)
{
    m_label2->setText(text);
}

void Form3::setLabel2Visible(bool visible)
{
    m_label2->setVisible(visible);
}

void Form3::setLabel3Visible(bool visible)
{
    m_label3->setVisible(visible);
}

void Form3::appendLine(const QString& line)
{
    m_list1->addItem(line);
    m_list1->scrollToBottom();
}

void Form3::closeEvent(QCloseEvent* event)
{
    // Only hides: the job keeps running and keeps writing into the window.
    hide();
    event->ignore();
}

} // namespace quarrow::printjob
