#pragma once

#include <QObject>

#include <functional>

class QAbstractButton;

namespace quarrow::app {

class MainWindow;

// The main window's side of "开始打印/转换" (Command2): the job works on the entries
// selected in the job list and drops the others, so with nothing selected it would
// empty the list; it is not started then, and the user is told. After the job (done,
// stopped or refused) the main window, which the job minimises, is shown again.
class PrintStart : public QObject {
    Q_OBJECT
public:
    // `runJob` runs the print/convert job and returns when it is over.
    PrintStart(MainWindow& window, QAbstractButton* start, std::function<void()> runJob);

    void start();

private:
    void restoreWindow();

    MainWindow& m_window;
    std::function<void()> m_runJob;
};

} // namespace quarrow::app
