/*
 * Builds the presets window and carries out its steps. Step1 reads the sheet names of the chosen
 * workbooks through the office thread and adds them to m_list1 as unticked rows; Step3 turns those
 * rows into entries, saves them through the same thread and passes the additions to the main
 * window's sink. The list widget is the only store between the two steps, so its rows and ticks at
 * the moment of saving are what counts.
 */
#include "printjob/driver/form2.h"

#include "platform/dialogs.h"
#include "platform/placement.h"
#include "office/officethread.h"
#include "printjob/driver/sheetrules.h"
#include "printjob/twipslayout.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace quarrow::printjob {

namespace {

// Placeholder shown in the path field before the first choice and again after the window is
// closed; no code here opens it as a file.
const QString kInitialPath = QStringLiteral("Text1");

} // namespace

// The office, thread and dialogs are kept as references and must outlive the window.
Form2::Form2(office::Office& office, office::OfficeThread& thread, platform::Dialogs& dialogs, QString infoPath,
             PresetSink toMainLists, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), m_office(office), m_thread(thread),
      m_dialogs(dialogs), m_infoPath(std::move(infoPath)), m_toMainLists(std::move(toMainLists))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Sablet"));

    m_title = place<QLabel>(this, "Label1", twips(240, 120, 5400, 375));
    m_title->setText(QStringLiteral("设置自动选择的工作表"));
    m_command1 = place<QPushButton>(this, "Command1", twips(240, 600, 5400, 450));
    m_command1->setText(QStringLiteral("Step1 选择文件"));
    m_text1 = place<QLineEdit>(this, "Text1", twips(240, 1140, 5400, 315));
    m_text1->setText(kInitialPath);
    m_command3 = place<QPushButton>(this, "Command3", twips(240, 1560, 5400, 450));
    m_command3->setText(QStringLiteral("Step2 在下面勾选要自动选择（打印）的工作表"));
    // Serves as a caption for the list below: it stays disabled and has no slot connected.
    m_command3->setEnabled(false);
    m_list1 = place<QListWidget>(this, "List1", twips(240, 2100, 5400, 3600));
    m_command2 = place<QPushButton>(this, "Command2", twips(240, 5820, 5400, 450));
    m_command2->setText(QStringLiteral("Step3 保存"));

    // Sizes are in twips, 15 to a pixel: 5880 / 15 = 392 wide and 6480 / 15 = 432 high. The width
    // is the 5400 of the controls plus a margin of 240 on each side.
    setFixedSize(5880 / 15, 6480 / 15);

    connect(m_command1, &QPushButton::clicked, this, &Form2::onStep1Clicked);
    connect(m_command2, &QPushButton::clicked, this, &Form2::onStep3Clicked);
}

void Form2::open()
{
    platform::centerOnScreen(*this);
    show();
    // When the window is already open, show() changes nothing, so it is brought to the front
    // explicitly.
    raise();
    activateWindow();
}

void Form2::onStep1Clicked()
{
    const QStringList chosen =
        m_dialogs.openFiles(this, QStringLiteral("EXCEL文件（*.xlsx,;*.xls)|*.xlsx;*.xls"));
    // Several workbooks may be chosen at once; each one's sheets are listed in turn.
    m_text1->setText(chosen.join(QStringLiteral("; ")));
    // A cancelled dialog gives an empty list and so an empty text. The rows from earlier choices
    // stay in the list.
    if (m_text1->text().isEmpty()) {
        m_dialogs.message(this, noFileChosenText());
        return;
    }
    // The lambda only collects names; the list items are created after run() has returned, outside
    // the office work.
    const QStringList names = m_thread.run([&] {
        QStringList all;
        for (const QString& path : chosen)
            all << listWorksheets(m_office, path);
        return all;
    }, QEventLoop::ExcludeUserInputEvents);
    // Rows are added to those already there, so Step1 can be repeated for more workbooks, and
    // choosing the same one again lists its sheets twice.
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, m_list1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void Form2::onStep3Clicked()
{
    std::vector<PresetEntry> entries;
    // Unticked rows are passed on too, with their state as false.
    for (int row = 0; row < m_list1->count(); ++row)
        entries.push_back({m_list1->item(row)->text(), m_list1->item(row)->checkState() == Qt::Checked});
    // Without a hook the result is nullopt, which counts as ready to save.
    const std::optional<QString> notReady = m_beforeSave ? m_beforeSave() : std::nullopt;
    if (notReady)
        m_dialogs.message(this, QCoreApplication::translate("quarrow", "The presets cannot be saved: %1").arg(*notReady));
    else
        m_thread.run([&] { return savePresets(m_office, m_infoPath, entries); }, QEventLoop::ExcludeUserInputEvents);
    // The main window's lists gain the names whether or not the workbook could be written.
    if (m_toMainLists)
        m_toMainLists(presetAdditions(entries));
}

void Form2::closeEvent(QCloseEvent* event)
{
    // Closing merely hides this window, as no delete-on-close attribute is set here, so the old
    // contents would reappear at the next open() if they were not reset.
    m_list1->clear();
    m_text1->setText(kInitialPath);
    QWidget::closeEvent(event);
}

} // namespace quarrow::printjob
