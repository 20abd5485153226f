#pragma once

#include "app/linksettings.h"
#include "engine/officepool.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace quarrow::office {
class Office;
class OfficeThread;
}
namespace quarrow::platform {
class Dialogs;
}
namespace quarrow::engine {
class JobRunner;
}
namespace quarrow::printjob {
class Form2;
class Form3;
class PrinterPanel;
class PdfOutputControls;
class SheetSelection;
class PrintJobButton;
}

namespace quarrow::index {
class IndexStore;
}

namespace quarrow::app {

class MainWindow;
class FindReplacePanel;

// What the program is made of that differs between the real program and a test.
struct ProgramServices {
    platform::Dialogs& dialogs;
    // The office every part of the window works through (import/export, presets,
    // the find/replace run, the print job). Must outlive the Program.
    office::Office& office;
    LinkSettings links = {};
    std::function<void(const QString&)> openExternal = {}; // empty: the desktop's default program
    std::function<void()> quit = {};                         // empty: QCoreApplication::quit
    // The sheet-name presets workbook, read and written; empty: the user's copy of
    // "info.xls" (made from the shipped one on the first save), read from the shipped
    // one until then.
    QString presetsWorkbook = {};
    // Fill printer1 with the installed printers at start-up.
    bool listPrinters = true;
    // Offices for the further workers of a find/replace run, made on first use; empty:
    // every run works through `office` alone, one document at a time.
    std::function<std::unique_ptr<office::Office>()> moreOffices = {};
    // How many documents a run works on at once when moreOffices is set (0: one per
    // processor core, at most 4).
    int workers = 0;
    // Where find-and-replace runs keep the originals of the documents they change; empty:
    // no backups. The program sets the work folder's "backup" unless its settings say no.
    QString backupFolder = {};
    // The index of searched text find/replace runs answer from; none: every document is opened.
    std::shared_ptr<index::IndexStore> index = {};
    // When a run ends an office and starts a fresh one between documents.
    engine::RecyclePolicy recycle = {};
};

// The composition root of the window program: the main window with every panel
// wired to it. Construction runs the start-up sequence; show the window afterwards.
class Program {
public:
    explicit Program(ProgramServices services);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    MainWindow& window() { return *m_window; }
    FindReplacePanel& findReplace() { return *m_findReplace; }
    printjob::Form3& progressWindow() { return *m_form3; }
    printjob::PdfOutputControls& pdfOutput() { return *m_pdfOutput; }
    printjob::SheetSelection& sheetSelection() { return *m_sheets; }
    printjob::PrintJobButton& printJob() { return *m_printJob; }
    // The presets window, created on first use (the hidden menu entry "设置").
    printjob::Form2& presetsWindow();

private:
    ProgramServices m_services;
    std::unique_ptr<office::OfficeThread> m_officeThread;
    std::unique_ptr<engine::JobRunner> m_runner;
    std::unique_ptr<MainWindow> m_window;
    std::atomic<int> m_stopFlag{0};
    std::unique_ptr<printjob::Form3> m_form3;
    std::unique_ptr<printjob::PrinterPanel> m_printers;
    std::unique_ptr<printjob::PdfOutputControls> m_pdfOutput;
    std::unique_ptr<printjob::SheetSelection> m_sheets;
    std::unique_ptr<printjob::PrintJobButton> m_printJob;
    std::unique_ptr<printjob::Form2> m_form2;
    std::unique_ptr<FindReplacePanel> m_findReplace;
};

} // namespace quarrow::app
