#pragma once

// The presets window "Sablet": the user picks workbooks (Step1), ticks the sheets that
// are to be chosen automatically (Step2), and saves them into the second worksheet of
// "info.xls" (Step3), which also appends them to the main window's name lists.
// Opened, not modal, from the hidden menu entry "设置".

#include "printjob/driver/sheetoffice.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quarrow::office {
class Office;
class OfficeThread;
}
namespace quarrow::platform {
class Dialogs;
}

namespace quarrow::printjob {

class Form2 : public QWidget {
    Q_OBJECT
public:
    using PresetSink = std::function<void(const SheetPresets&)>;

    // `infoPath` is the presets workbook; `toMainLists` receives what a save appends
    // to List3 and List4 of the main window.
    Form2(office::Office& office, office::OfficeThread& thread, platform::Dialogs& dialogs, QString infoPath,
          PresetSink toMainLists, QWidget* parent = nullptr);

    // Shows the window centred on the screen.
    void open();

    // Runs before Step3 writes the workbook (the user's copy is made there); a reason
    // returned is shown to the user and the workbook is left alone.
    void setBeforeSave(std::function<std::optional<QString>()> beforeSave) { m_beforeSave = std::move(beforeSave); }

    void onStep1Clicked();
    void onStep3Clicked();

protected:
    // The window keeps its list and path until the user closes it; the next opening
    // starts afresh.
    void closeEvent(QCloseEvent* event) override;

private:
    office::Office& m_office;
    office::OfficeThread& m_thread;
    platform::Dialogs& m_dialogs;
    QString m_infoPath;
    PresetSink m_toMainLists;
    std::function<std::optional<QString>()> m_beforeSave;
    QLabel* m_title;
    QLineEdit* m_text1;
    QListWidget* m_list1;
    QPushButton* m_command1;
    QPushButton* m_command3;
    QPushButton* m_command2;
};

} // namespace quarrow::printjob
