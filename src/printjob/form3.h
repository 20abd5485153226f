#pragma once

#include <QWidget>

#include <atomic>

class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace quarrow::printjob {

// The progress and stop window of the print/convert job: top-left of the
// screen, above all other windows. Created once, shown at every job's start and
// hidden at its end; closing it with the title-bar button only hides it. Its
// stop button only sets the caller's stop flag to 1; the job decides what that means.
class Form3 : public QWidget {
    Q_OBJECT
public:
    explicit Form3(std::atomic<int>& stopFlag, QWidget* parent = nullptr);

    // What the job writes.
    void setCounter(const QString& text);          // Label1
    void setDocumentMaximum(int maximum);          // PBar1
    void setDocumentValue(int value);              // PBar1
    void setSecondValue(int value);                // PBar2
    void setLabel2Text(const QString& text);
    void setLabel2Visible(bool visible);
    void setLabel3Visible(bool visible);
    void appendLine(const QString& line);          // List1; never cleared

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::atomic<int>& m_stopFlag;
    QGroupBox* m_frame1;
    QLabel* m_label1;
    QProgressBar* m_pbar1;
    QLabel* m_label2;
    QPushButton* m_command2;
    QLabel* m_label3;
    QProgressBar* m_pbar2;
    QListWidget* m_list1;
};

} // namespace quarrow::printjob
