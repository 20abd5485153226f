/*
 * Connects the print job driver to the program's widgets and platform functions. PrintJobButton
 * builds a window adapter, a progress adapter and a services adapter, hands them to m_driver and
 * starts a run when the start button is clicked. The window adapter finds its widgets by object
 * name at each call, the progress adapter forwards to Form3 and to a stop flag shared with the
 * caller, and the services adapter covers printers, output paths and merging. Renaming a widget
 * therefore breaks the link without a compile error.
 */
#include "printjob/driver/jobadapters.h"

#include "platform/folders.h"
#include "platform/printers.h"
#include "printjob/driver/jobtexts.h"
#include "printjob/autosave.h"
#include "printjob/form3.h"
#include "printjob/outputbuttons.h"
#include "printjob/outputpath.h"
#include "printjob/pdfmerge.h"
#include "printjob/printerpanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QRadioButton>

namespace quarrow::printjob {

namespace {

// Searches the whole tree below `root` for both type and object name. A null root or a missing
// widget gives null, which the callers have to test.
template <typename W>
W* child(QWidget* root, const char* name)
{
    return root ? root->findChild<W*>(QLatin1String(name)) : nullptr;
}

// A missing button counts as not ticked.
bool checked(QWidget* root, const char* name)
{
    const auto* button = child<QAbstractButton>(root, name);
    return button && button->isChecked();
}

QString comboText(QWidget* root, const char* name)
{
    const auto* box = child<QComboBox>(root, name);
    return box ? box->currentText() : QString();
}

} // namespace

// ---------------------------------------------------------------- PanelJobWindow

PanelJobWindow::PanelJobWindow(QWidget* root) : m_root(root) {}

// Takes a snapshot of the panel, so widgets changed afterwards do not alter the returned options.
// Widgets that are not found leave their option unticked or empty.
JobOptions PanelJobWindow::options()
{
    QWidget* root = m_root.data();
    JobOptions o;
    o.convert = checked(root, "cpdf");
    o.print = checked(root, "plot");
    OutputButtons buttons;
    buttons.onepdf = child<QRadioButton>(root, "onepdf");
    buttons.hecheng = child<QRadioButton>(root, "hecheng");
    buttons.cadmulu = child<QRadioButton>(root, "cadmulu");
    buttons.onemulu = child<QRadioButton>(root, "onemulu");
    o.output = selectedOutputOption(buttons);
    o.printerName = comboText(root, "printer1");
    o.paperText = comboText(root, "papersize");
    o.orientationText = comboText(root, "fangxiang");
    o.byName = checked(root, "Check1");
    // Takes every row of List4, whether selected or not.
    if (auto* list4 = child<QListWidget>(root, "List4"))
        for (int row = 0; row < list4->count(); ++row)
            o.chosenNames << list4->item(row)->text();
    o.allSheets = checked(root, "allsheet");
    // One entry per row, in row order, so the index is the sheet's position in the list: ticks on
    // rows 0 and 2 of three give true, false, true.
    if (auto* sheet000 = child<QListWidget>(root, "sheet000"))
        for (int row = 0; row < sheet000->count(); ++row)
            o.positionTicks << (sheet000->item(row)->checkState() == Qt::Checked);
    o.fitWide = checked(root, "Check2");
    o.fitTall = checked(root, "Check4");
    return o;
}

void PanelJobWindow::minimize()
{
    // window() is the top-level window around the root widget, so the whole window is minimised
    // even when the root is only a part of it.
    if (m_root)
        m_root->window()->showMinimized();
}

void PanelJobWindow::show()
{
    if (m_root)
        m_root->window()->show();
}

// Removes the unselected rows from List2 for good and returns the texts of the remaining ones from
// top to bottom. The index given to selectEntry counts these remaining rows.
QStringList PanelJobWindow::keepSelectedEntries()
{
    QStringList kept;
    auto* list2 = child<QListWidget>(m_root.data(), "List2");
    if (!list2)
        return kept;
    // Runs from the bottom up because removing a row moves the later ones up: going down, after
    // removing row 2 the old row 3 would be skipped. takeItem gives up ownership, hence the
    // delete.
    for (int row = list2->count() - 1; row >= 0; --row)
        if (!list2->item(row)->isSelected())
            delete list2->takeItem(row);
    for (int row = 0; row < list2->count(); ++row)
        kept << list2->item(row)->text();
    return kept;
}

void PanelJobWindow::selectEntry(int i)
{
    // ClearAndSelect drops the earlier selection, so only the current entry is highlighted. An
    // index outside the list is ignored.
    if (auto* list2 = child<QListWidget>(m_root.data(), "List2"); list2 && i >= 0 && i < list2->count())
        list2->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
}

// ---------------------------------------------------------------- Form3Progress

Form3Progress::Form3Progress(Form3& form, std::atomic<int>& stopFlag) : m_form(form), m_stopFlag(stopFlag) {}

void Form3Progress::setPdfLabelsVisible(bool visible)
{
    m_form.setLabel2Visible(visible);
    m_form.setLabel3Visible(visible);
}

void Form3Progress::setPdfLabelText(const QString& text) { m_form.setLabel2Text(text); }

void Form3Progress::resetBars()
{
    m_form.setDocumentValue(0);
    m_form.setSecondValue(0);
}

void Form3Progress::setDocumentCount(int n) { m_form.setDocumentMaximum(n); }

// The second bar goes back to 0 because it restarts with each document.
void Form3Progress::setDocumentNumber(int number)
{
    m_form.setDocumentValue(number);
    m_form.setSecondValue(0);
}

void Form3Progress::setCounterText(const QString& text) { m_form.setCounter(text); }
void Form3Progress::addLine(const QString& line) { m_form.appendLine(line); }
void Form3Progress::show() { m_form.show(); }
void Form3Progress::hide() { m_form.hide(); }
QWidget* Form3Progress::dialogParent() { return &m_form; }
// The flag is atomic and held by reference, so it can be set elsewhere while a job is reading it;
// its owner must outlive this object.
int Form3Progress::stopFlag() const { return m_stopFlag.load(); }
void Form3Progress::setStopFlag(int value) { m_stopFlag.store(value); }

// ---------------------------------------------------------------- PanelJobServices

PanelJobServices::PanelJobServices(std::function<QString()> pdfFolder) : m_pdfFolder(std::move(pdfFolder)) {}

void PanelJobServices::setDefaultPrinter(const QString& name) { PrinterPanel::switchDefaultPrinter(name); }

// The namespace is spelled out because the plain name would find this member function, which takes
// no argument.
void PanelJobServices::clearAutoSave() { printjob::clearAutoSave(platform::autoSaveFolder()); }

QString PanelJobServices::outputPath(const QString& documentPath, int index, OutputOption option)
{
    // The PDF folder is asked for at each call, so a change applies from the next document on.
    // Without a function the folder is passed as empty.
    return printjob::outputPath(documentPath, index, option, m_pdfFolder ? m_pdfFolder() : QString(),
                                platform::autoSaveFolder());
}

JobServices::Merged PanelJobServices::merge()
{
    const PdfMerger::Result result = PdfMerger().merge();
    const QFileInfo merged(result.mergedPath);
    // An exit code of 0 is not enough: the merged file must also exist and hold at least one byte.
    // The path is returned in either case.
    return {result.mergedPath, result.exitCode == 0 && merged.isFile() && merged.size() > 0};
}

// Returns an empty text once the print jobs are done, otherwise the message that tells why the
// PDFs cannot be counted on.
QString PanelJobServices::awaitPrintedPdfs(const QString& printer)
{
    // The office printed on the default printer: the named one when it exists.
    const QString used = platform::installedPrinters().contains(printer) ? printer : platform::defaultPrinter();
    const QString autoSave = platform::autoSaveFolder();
    const QString queueFolder = platform::pdfQueueFolder(used);
    // The queue has to write into the auto-save folder. Canonical paths are compared, so a
    // symbolic link or another spelling of the same folder is accepted. With no printer at all,
    // the message names the one that was asked for.
    if (used.isEmpty() || queueFolder.isEmpty()
        || QFileInfo(queueFolder).canonicalFilePath() != QFileInfo(autoSave).canonicalFilePath())
        return noPdfQueueText(used.isEmpty() ? printer : used, autoSave);
    // 10 * 60 * 1000 = 600000 ms, or ten minutes.
    constexpr int kPrintTimeoutMs = 10 * 60 * 1000;
    // False covers both a timeout and a failed CUPS query, and both give the same message.
    if (!platform::waitForPrintJobs(used, kPrintTimeoutMs))
        return printJobsUnfinishedText(used);
    return {};
}

// ---------------------------------------------------------------- PrintJobButton

PrintJobButton::PrintJobButton(QWidget* mainRoot, office::Office& office, office::OfficeThread& thread, Form3& form3,
                               std::atomic<int>& stopFlag, platform::Dialogs& dialogs,
                               std::function<QString()> pdfFolder, QObject* parent)
    : QObject(parent), m_window(mainRoot), m_progress(form3, stopFlag), m_services(std::move(pdfFolder)),
      m_driver(office, thread, m_window, m_progress, m_services, dialogs)
{
    // Without a "Command2" button nothing is connected, but run() can still be called directly. A
    // click discards the JobResult.
    if (auto* start = child<QAbstractButton>(mainRoot, "Command2"))
        connect(start, &QAbstractButton::clicked, this, [this] { run(); });
}

PrintJobButton::~PrintJobButton() = default;

JobResult PrintJobButton::run() { return m_driver.run(); }

} // namespace quarrow::printjob
