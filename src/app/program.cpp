/*
 * Builds the window program and joins its parts. The sheet selection, the print job and the
 * find/replace panel share one office and one office thread, and m_form3 shares m_stopFlag with
 * the print job. The constructor's order matters: the window creates its controls, the panels take
 * hold of them, the start-up handlers are filled in, and only then does startUp() run. The presets
 * window waits until it is asked for.
 */
#include "app/program.h"

#include "app/findreplacepanel.h"
#include "app/mainwindow.h"
#include "app/printstart.h"
#include "engine/jobrunner.h"
#include "platform/folders.h"
#include "platform/settingsstore.h"
#include "printjob/driver/form2.h"
#include "printjob/driver/jobadapters.h"
#include "office/officethread.h"
#include "printjob/driver/sheetoffice.h"
#include "printjob/driver/sheetselection.h"
#include "printjob/form3.h"
#include "printjob/pdfoutputcontrols.h"
#include "printjob/pdfprinter.h"
#include "printjob/printerpanel.h"
#include "ui_mainwindow.h"

namespace quarrow::app {

// m_services is declared first, so the later initialisers read the stored copy and not the
// moved-from parameter.
Program::Program(ProgramServices services)
    : m_services(std::move(services)), m_officeThread(std::make_unique<office::OfficeThread>()),
      m_runner(m_services.moreOffices
                   ? std::make_unique<engine::JobRunner>(m_services.office, m_services.moreOffices)
                   : std::make_unique<engine::JobRunner>(m_services.office))
{
    // With workers at 0 the runner keeps its own count; without moreOffices the setting is
    // ignored.
    if (m_services.moreOffices && m_services.workers > 0)
        m_runner->setWorkerCount(m_services.workers);
    m_runner->setBackupFolder(m_services.backupFolder);
    m_runner->setIndex(m_services.index);
    m_runner->setRecyclePolicy(m_services.recycle);
    MainWindowServices windowServices{m_services.dialogs};
    windowServices.links = m_services.links;
    windowServices.openExternal = m_services.openExternal;
    windowServices.quit = m_services.quit;
    m_window = std::make_unique<MainWindow>(std::move(windowServices));
    Ui::Form1& f = m_window->form();
    QWidget* root = m_window.get();

    const printjob::OutputButtons outputs{f.onepdf, f.hecheng, f.cadmulu, f.onemulu};
    m_form3 = std::make_unique<printjob::Form3>(m_stopFlag);
    m_printers = std::make_unique<printjob::PrinterPanel>(printjob::PrinterWidgets{f.cpdf, f.plot, f.printer1, outputs});
    m_pdfOutput = std::make_unique<printjob::PdfOutputControls>(
        outputs, f.Command10, m_services.dialogs, root, [list = f.List2]() -> QString {
            // Evaluated at each call, so it follows changes to the list. item(0) is null on an
            // empty list, hence the count check.
            return list->count() > 0 ? list->item(0)->text() : QString();
        });
    if (m_services.openExternal)
        m_pdfOutput->setOpener(m_services.openExternal);
    m_sheets = std::make_unique<printjob::SheetSelection>(printjob::SheetSelectionWidgets::find(root), m_services.office,
                                                          *m_officeThread, m_services.dialogs, root);
    m_printJob = std::make_unique<printjob::PrintJobButton>(
        root, m_services.office, *m_officeThread, *m_form3, m_stopFlag, m_services.dialogs,
        [this] { return m_pdfOutput->pdfFolder(); });
    // The main window decides whether the job may start and shows itself again after it.
    f.Command2->disconnect(m_printJob.get());
    // The disconnect above keeps a click from reaching the job directly, which would bypass the
    // selection check and the window's return.
    new PrintStart(*m_window, f.Command2, [this] { m_printJob->run(); });
    m_findReplace = std::make_unique<FindReplacePanel>(*m_window, *m_runner, m_services.office, *m_officeThread);

    // The handlers the start-up sequence raises; the panels connect the clicks themselves.
    MainWindowServices& hooks = m_window->services();
    const QString presets =
        m_services.presetsWorkbook.isEmpty() ? printjob::presetsWorkbookPath() : m_services.presetsWorkbook;
    // The list arguments go unused, because m_sheets found its own widgets under root. The path is
    // captured by value, as the local variable ends with the constructor.
    hooks.loadPresets = [this, presets](QListWidget&, QListWidget&) { m_sheets->loadPresets(presets); };
    hooks.listSheets = [this](MainWindow&) { m_sheets->listFirstDocumentSheets(); };
    hooks.cpdfClicked = [this](MainWindow&) { m_printers->onCpdfClicked(); };
    hooks.allsheetClicked = [this](MainWindow&) { m_sheets->onAllSheetClicked(); };
    hooks.onepdfClicked = [this](MainWindow&) { m_printers->onOnepdfClicked(); };
    hooks.openPresets = [this](MainWindow&) { presetsWindow().open(); };

    if (m_services.listPrinters)
        m_printers->fillPrinterList();
    // The handlers raised here use m_sheets and m_printers, so both must exist by now.
    m_window->startUp();

    // The PDF printer's auto-save folder must point at ours before a print job whose
    // PDFs are to be merged; once per start is enough.
    platform::SettingsStore registry(platform::SettingsStore::defaultPath());
    printjob::configurePdfPrinter(registry, platform::autoSaveFolder());
}

// Members are destroyed in reverse order of declaration: panels before the window whose controls
// they use, and the office thread after both. Defined here because unique_ptr needs the complete
// types, which the header only forward-declares.
Program::~Program() = default;

printjob::Form2& Program::presetsWindow()
{
    if (!m_form2) {
        // The shipped workbook is never written: saved presets go to the user's copy,
        // made from it on the first save, which start-up reads from then on.
        const bool own = m_services.presetsWorkbook.isEmpty();
        m_form2 = std::make_unique<printjob::Form2>(
            m_services.office, *m_officeThread, m_services.dialogs,
            own ? printjob::userPresetsWorkbookPath() : m_services.presetsWorkbook,
            [this](const printjob::SheetPresets& added) { m_sheets->appendPresets(added); });
        // A workbook named in the services is used directly, so no copy is prepared before saving.
        if (own) {
            m_form2->setBeforeSave([] {
                return printjob::prepareUserPresetsWorkbook(printjob::userPresetsWorkbookPath(),
                                                            printjob::shippedPresetsWorkbookPath());
            });
        }
    }
    return *m_form2;
}

} // namespace quarrow::app
