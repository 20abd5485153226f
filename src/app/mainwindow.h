#pragma once

#include "app/linksettings.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QListWidget;

namespace Ui {
class Form1;
}

namespace quarrow::platform {
class Dialogs;
}

namespace quarrow::engine {
class ResultsModel;
}

namespace quarrow::app {

class AboutBox;
class JobListActions;
class MainWindow;
class PrintPanelWindow;

// A handler of a control that another part of the program provides. An empty
// handler means that part is not connected yet: the control then does nothing.
using WindowHandler = std::function<void(MainWindow&)>;

// Reads the sheet-name presets from "info.xls" into List3 (every name) and List4
// (the names marked 1). Starts and ends its own office instance, also when it fails;
// failures are its own to swallow (start-up goes on whatever happens).
using PresetLoader = std::function<void(QListWidget& list3, QListWidget& list4)>;

// What the window needs from the rest of the program, handed in by main() or a test.
struct MainWindowServices {
    platform::Dialogs& dialogs;
    LinkSettings links = {};
    // Opens a document, folder or address with the desktop's default program.
    std::function<void(const QString&)> openExternal = {};   // empty: platform::openWithDefault
    // Ends the program at once ("退出", closing the window).
    std::function<void()> quit = {};                          // empty: QCoreApplication::quit

    // Start-up step 11.
    PresetLoader loadPresets = {};
    // The listing of the first job document's sheet names (the hidden Command5;
    // also run after an intake while Check1 is ticked).
    WindowHandler listSheets = {};
    // Option handlers of the print/convert panel that start-up raises (user clicks
    // reach the panel objects directly, which connect the buttons themselves).
    WindowHandler cpdfClicked = {};
    WindowHandler allsheetClicked = {};
    WindowHandler onepdfClicked = {};
    // The hidden menu entry "设置": the sheet-preset window.
    WindowHandler openPresets = {};
};

// Form1: the main window. Builds its controls from mainwindow.ui and handles the
// menu, the about box and the job list. Everything else on it (the run button,
// import/export, the print/convert panel, the keyword sheets' buttons) is connected
// by its owners through form(), between construction and startUp():
//
//     MainWindow window(services);      // controls exist, nothing set up yet
//     ... build panel objects on window.form(), fill window.services() handlers ...
//     window.startUp();                 // the start-up sequence, once
//     window.show();                    // (shows run startUp() if nobody did)
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence; runs once, before the window is first shown.
    void startUp();
    bool startedUp() const { return m_startedUp; }
    // Handlers may be filled in until startUp() runs (and changed later).
    MainWindowServices& services() { return m_services; }

    Ui::Form1& form() { return *m_ui; }
    const Ui::Form1& form() const { return *m_ui; }
    platform::Dialogs& dialogs() { return m_services.dialogs; }
    // The rows of the results list ListView1.
    engine::ResultsModel& resultsModel() { return *m_results; }

    // ---- job list (List2) operations, also the handlers of its buttons
    void addFiles();          // "添加文件"
    void addFolder();         // "添加目录"
    void clearJobList();      // "清空"
    void moveSelectedUp();    // "上移" (Command8)
    void moveSelectedDown();  // "下移" (Command9)
    void expandFolders();     // "目录拖动" (Command11)
    void dropPaths(const QStringList& paths); // a drop on List2
    void openSelectedEntry(); // double-click on List2
    void formatFilter();      // geshifile
    void setupResultsList();  // results-list set-up (Command14)
    void openResult(int row); // double-click on a row of ListView1
    void copySelectedResults(); // Ctrl+C on ListView1: selected rows as tab-separated text

    // Asked before the program ends by closing the window or "退出": false keeps it
    // running (the guard sees to the end itself, e.g. after a run has stopped).
    void setExitGuard(std::function<bool()> guard) { m_exitGuard = std::move(guard); }
    // Ends the program now ("退出" once the guard has agreed).
    void quitProgram();

    // ---- menu
    void showAbout();
    AboutBox* aboutBox() const; // the open about box, or none
    // "打印/转换": the print/convert panel in its own window.
    void openPrintPanel();
    PrintPanelWindow& printPanel() { return *m_printPanel; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void connectControls();
    void runHandler(const WindowHandler& handler);
    void openExternal(const QString& target);

    // Writes the job list in one go (no repaint per entry); `selectRow` (or -1)
    // becomes the selected entry, writing the click count text when `raiseClick`.
    void replaceEntries(const QStringList& entries, int selectRow, bool raiseClick);
    void appendEntries(const QStringList& entries); // selection unchanged
    void selectEntry(int row);                      // raises the click text
    void moveEntry(int from, int to);
    int selectedRow() const;
    void writeClickCount();
    void writeIntakeCount();
    void listSheetsIfByName();

    MainWindowServices m_services;
    std::function<bool()> m_exitGuard;
    std::unique_ptr<Ui::Form1> m_ui;
    engine::ResultsModel* m_results = nullptr;
    QPointer<AboutBox> m_about;
    PrintPanelWindow* m_printPanel = nullptr;
    JobListActions* m_listActions = nullptr;
    bool m_quietSelection = false; // bulk list changes raise no click text
    bool m_placed = false;
    bool m_startedUp = false;
};

} // namespace quarrow::app
