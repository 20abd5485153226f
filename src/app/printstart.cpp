/*
 * Runs the print/convert job for a click in a fixed order: the selection is checked, the job is
 * called and waited for, and the window is brought back.
 */
#include "app/printstart.h"

#include "app/mainwindow.h"
#include "platform/dialogs.h"
#include "ui_mainwindow.h"

#include <QAbstractButton>

namespace quarrow::app {

namespace {
const QString kNothingSelected =
    QStringLiteral("请先在文件列表中选中要打印/转换的文件（按住Ctrl可选多个，Ctrl+A全选）。");
} // namespace

// The window owns this object as its QObject parent, so the creator need not delete it.
PrintStart::PrintStart(MainWindow& window, QAbstractButton* start, std::function<void()> runJob)
    : QObject(&window), m_window(window), m_runJob(std::move(runJob))
{
    connect(start, &QAbstractButton::clicked, this, &PrintStart::start);
}

void PrintStart::start()
{
    if (m_window.form().List2->selectedItems().isEmpty()) {
        m_window.dialogs().message(&m_window, kNothingSelected);
        return;
    }
    m_runJob();
    restoreWindow();
}

void PrintStart::restoreWindow()
{
    // A plain show() would leave a minimised window minimised; showNormal() clears that state.
    if (m_window.isMinimized())
        m_window.showNormal();
    else
        m_window.show();
    m_window.raise();
    m_window.activateWindow();
}

} // namespace quarrow::app
