#pragma once

// The Excel sheet selection of the print panel: by position (all sheets, or the ticked
// entries of sheet000) or by name (List3 available, List4 chosen), the move buttons,
// the listing of the first job document's sheets, and the presets read at start-up.
// The widgets belong to the main window; this object connects their signals and runs
// the office work on the office thread while the window keeps painting.

#include "printjob/driver/sheetoffice.h"

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QListWidget;
class QWidget;

namespace quarrow::office {
class Office;
class OfficeThread;
}
namespace quarrow::platform {
class Dialogs;
}

namespace quarrow::printjob {

struct SheetSelectionWidgets {
    QCheckBox* check1 = nullptr;       // "按工作表名选择"
    QCheckBox* check2 = nullptr;       // "调整为一页宽" (cleared at start-up)
    QWidget* frame5 = nullptr;         // by-name frame
    QWidget* frame10 = nullptr;        // by-position frame
    QAbstractButton* allsheet = nullptr;
    QAbstractButton* partsheet = nullptr;
    QAbstractButton* allselect = nullptr;
    QAbstractButton* notallselect = nullptr;
    QListWidget* sheet000 = nullptr;
    QListWidget* list3 = nullptr;      // several entries selectable
    QListWidget* list4 = nullptr;      // one entry selectable
    QAbstractButton* cmdadd3 = nullptr;    // ">"
    QAbstractButton* cmdAddAll3 = nullptr; // ">>"
    QAbstractButton* cmddel3 = nullptr;    // "<"
    QAbstractButton* cmdDelAll3 = nullptr; // "<<"
    QAbstractButton* rechoose = nullptr;
    QAbstractButton* command5 = nullptr;
    QComboBox* papersize = nullptr;
    QComboBox* fangxiang = nullptr;
    QListWidget* list2 = nullptr;      // the job list

    // Finds every control by its objectName below `root` (missing ones stay null).
    static SheetSelectionWidgets find(QWidget* root);
};

class SheetSelection : public QObject {
    Q_OBJECT
public:
    SheetSelection(const SheetSelectionWidgets& widgets, office::Office& office, office::OfficeThread& thread,
                   platform::Dialogs& dialogs, QWidget* dialogParent, QObject* parent = nullptr);

    // Start-up state: allsheet chosen, sheet000 filled with its 301 ticked entries
    // (first one current) and disabled with allselect and notallselect, Check2 cleared,
    // the paper sizes and orientations offered with "A4" and "Excel默认" kept as texts.
    void initialize();
    // Start-up: fills List3 and List4 from the presets workbook; failures leave the
    // lists as far as they got, without a message.
    void loadPresets(const QString& infoPath);

    // Command5: List3 gets every sheet name of the first job document, List4 is
    // emptied. Called too after files are added while Check1 is ticked.
    void listFirstDocumentSheets();
    // rechoose: both lists emptied, List3 refilled with the first job document's
    // worksheets (no chart sheets).
    void rechooseSheets();

    void onCheck1Clicked();
    void onAllSheetClicked();
    void onPartSheetClicked();
    void tickAll();
    void untickAll();
    void addSelected();     // ">" and double-click on List3
    void addAllNames();     // ">>"
    void removeSelected();  // "<"
    void removeAllNames();  // "<<"

    // What a save in the presets window appends to List3 and List4.
    void appendPresets(const SheetPresets& additions);

private:
    QString firstJobEntry() const;
    void setPositionControlsEnabled(bool enabled);

    // The presets' names go to List3 after the document's own sheet names (those not
    // among them), the names they choose to List4.
    void offerPresets(const QStringList& documentSheets);

    SheetSelectionWidgets m_w;
    // Every preset loaded at start-up or saved in Form2 during this run.
    SheetPresets m_presets;
    office::Office& m_office;
    office::OfficeThread& m_thread;
    platform::Dialogs& m_dialogs;
    QPointer<QWidget> m_dialogParent;
};

// Texts of a list widget, in order.
QStringList listTexts(const QListWidget* list);

} // namespace quarrow::printjob
