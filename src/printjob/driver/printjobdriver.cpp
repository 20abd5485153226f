#include "printjob/driver/printjobdriver.h"

#include "platform/dialogs.h"
#include "printjob/driver/jobtexts.h"
#include "office/officethread.h"
#include "printjob/driver/sheetrules.h"

#include <QCoreApplication>
#include <QDateTime>
#include "paths/filepath.h"

#include <QFile>
#include <QSet>

namespace quarrow::printjob {

namespace {

constexpr auto kOfficeWait = QEventLoop::ExcludeUserInputEvents;

// One statement of the job's "skip what fails and go on" style, for the statements a
// document comes out by (open, export, print): the first reason one of them failed with
// is kept for the line that reports the document.
template <typename F>
bool attemptNoting(QString& reason, F&& statement)
{
    try {
        statement();
        return true;
    } catch (const office::OfficeError& e) {
        if (reason.isEmpty())
            reason = e.reason();
    } catch (...) {
        if (reason.isEmpty())
            reason = office::officeReasonText(office::OfficeReason::OfficeFailed);
    }
    return false;
}

// The same for statements whose failure says nothing about the document.
template <typename F>
bool attempt(F&& statement)
{
    QString ignored;
    return attemptNoting(ignored, std::forward<F>(statement));
}

enum class SheetMode { ByName, All, Partial };

} // namespace

OutputStamp JobServices::outputStamp(const QString& path)
{
    if (path.isEmpty())
        return {};
    // By the bytes of the name: a document named in GBK gives a PDF named so.
    const std::optional<paths::FileStatus> info = paths::fileStatus(path);
    if (!info || !info->isRegularFile)
        return {};
    return {true, QDateTime::fromMSecsSinceEpoch(info->modifiedMs, Qt::UTC), info->size};
}

bool JobServices::outputWritten(const QString& path, const OutputStamp& before)
{
    if (path.isEmpty())
        return false;
    const OutputStamp now = outputStamp(path);
    return now.exists && now.size > 0
        && (!before.exists || now.modified != before.modified || now.size != before.size);
}

bool JobServices::outputOccupied(const QString& path) { return pathOccupied(path); }

UnwritableFolder JobServices::unwritableOutputFolder(const QStringList& outputs) { return unwritableFolder(outputs); }

void JobServices::nameMergeInput(const QString& pdf, const QString& documentPath)
{
    if (pdf.isEmpty())
        return;
    QFile title(QFile::decodeName(paths::encodePath(pdf + QStringLiteral(".title"))));
    if (title.open(QIODevice::WriteOnly | QIODevice::Truncate))
        title.write(paths::displayPath(documentPath).section(QLatin1Char('/'), -1).toUtf8());
}

QString uniqueOutputPath(const QString& path, const QSet<QString>& taken)
{
    return freeOutputPath(path, [&](const QString& candidate) { return taken.contains(candidate); });
}

bool isWordPath(const QString& path)
{
    return path.contains(u".doc") || path.contains(u".DOC");
}

bool isPowerPointPath(const QString& path)
{
    return path.contains(u".ppt") || path.contains(u".PPT");
}

bool isExcelPath(const QString& path)
{
    return path.contains(u".xls") || path.contains(u".XLS");
}

struct PrintJobDriver::Settings {
    JobOptions options;
    SheetMode mode = SheetMode::All;
    int paper = 0;
    int orientation = 0;
};

PrintJobDriver::PrintJobDriver(office::Office& office, office::OfficeThread& thread, JobWindow& window,
                               JobProgress& progress, JobServices& services, platform::Dialogs& dialogs)
    : m_office(office), m_thread(thread), m_window(window), m_progress(progress),
      m_services(services), m_dialogs(dialogs)
{
}

PrintJobDriver::~PrintJobDriver() = default;

void PrintJobDriver::processAllEvents()
{
    if (m_pump)
        m_pump();
    else
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

JobResult PrintJobDriver::run()
{
    // Held-back clicks are delivered at the job's two message points; a second press of
    // the start button among them must not start a job inside the job.
    if (m_running)
        return {JobEnd::Busy, {}, {}};
    m_running = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_running};

    Settings settings;
    settings.options = m_window.options();
    const JobOptions& options = settings.options;
    settings.mode = options.byName ? SheetMode::ByName
                                   : (options.allSheets ? SheetMode::All : SheetMode::Partial);

    m_progress.setStopFlag(0);
    m_progress.setPdfLabelsVisible(options.output != OutputOption::Printer);
    m_window.minimize();
    const QStringList entries = m_window.keepSelectedEntries();
    if (options.byName && options.chosenNames.isEmpty()) {
        m_dialogs.message(nullptr, noSheetNamesText());
        return {JobEnd::NoSheetNames, {}, {}};
    }
    settings.paper = paperCode(options.paperText);
    settings.orientation = orientationCode(options.orientationText);
    m_progress.resetBars();
    if (options.print)
        m_thread.run([&] { m_services.setDefaultPrinter(options.printerName); }, kOfficeWait);
    m_progress.setPdfLabelText(pdfProgressText());
    m_thread.run([&] {
        for (int pass = 0; pass < 3; ++pass)
            m_services.clearAutoSave();
    }, kOfficeWait);
    m_progress.show();
    if (entries.isEmpty()) {
        m_dialogs.message(m_progress.dialogParent(), noFilesText());
        return {JobEnd::NoFiles, {}, {}};
    }
    JobResult result;
    if (options.convert) {
        if (const std::optional<JobEnd> end = checkOutputs(entries, settings, result)) {
            result.end = *end;
            m_progress.hide();
            m_window.show();
            return result;
        }
    }

    m_thread.run([&] {
        attempt([&] { m_excel = m_office.startExcel(); });
        if (m_excel)
            attempt([&] { m_excel->setVisible(false); });
    }, kOfficeWait);
    if (options.output == OutputOption::Merge)
        m_thread.run([&] {
            for (int pass = 0; pass < 30; ++pass)
                m_services.clearAutoSave();
        }, kOfficeWait);
    const int n = int(entries.size());
    m_progress.setDocumentCount(n);
    m_thread.run([&] { attempt([&] { m_word = m_office.startWord(); }); }, kOfficeWait);

    bool stopped = false;
    QSet<QString> claimedOutputs;
    // Numbered PDFs of a merge go to the job's own emptied folder; elsewhere a file that
    // stands where a PDF would go stays, unless the user chose to replace it.
    const bool avoidExisting = options.existing != ExistingPdf::Overwrite && options.output != OutputOption::Merge;
    const auto taken = [&](const QString& candidate) {
        return claimedOutputs.contains(candidate) || (avoidExisting && m_services.outputOccupied(candidate));
    };
    for (int i = 0; i < n; ++i) {
        if (m_progress.stopFlag() == 1) {
            if (m_dialogs.question(m_progress.dialogParent(), stopQuestionText())
                == platform::Dialogs::Answer::Yes) {
                stopped = true;
                break;
            }
            m_progress.setStopFlag(0);
        }
        const QString& path = entries.at(i);
        m_progress.setCounterText(counterText(i, n));
        m_progress.setDocumentNumber(i + 1);
        m_progress.addLine(progressLine(path));
        // Within one job no output is written over another output of the same job: a
        // second document that would get the same PDF name gets "name (2).pdf".
        const QString wanted = options.convert ? m_services.outputPath(path, i, options.output) : QString();
        const QString out = freeOutputPath(wanted, taken);
        if (!out.isEmpty())
            claimedOutputs.insert(out);
        if (out != wanted && m_outputRenamed)
            m_outputRenamed(wanted, out);
        if (options.convert && options.output == OutputOption::Merge)
            m_services.nameMergeInput(out, path);

        // A path that passes two type tests is tried by both applications (the
        // folder "x.docs" makes a workbook look like a Word document); it counts as
        // done when one of them completed it.
        bool done = false;
        m_failure.clear();
        if (isWordPath(path)) {
            processAllEvents();
            done = wordSteps(path, out, options) || done;
        }
        if (isPowerPointPath(path))
            done = powerPointSteps(path, out, options) || done;
        if (isExcelPath(path))
            done = excelSteps(i, path, out, settings) || done;
        if (!done)
            result.failed << path;
        if (!done && m_failure.isEmpty())
            m_failure = office::officeReasonText(office::OfficeReason::OfficeFailed);
        if (m_documentDone)
            m_documentDone(path, options.convert ? out : QString(), done, done ? QString() : m_failure);
        // A stop pressed during this document is taken before the next one, whatever
        // kind of document this was.
        processAllEvents();
    }

    QString printerNote;
    if (!stopped && options.output == OutputOption::Merge) {
        processAllEvents();
        // Printed PDFs reach the auto-save folder only through a PDF queue that writes
        // there, and only once the print system has finished the jobs.
        if (options.print)
            printerNote = m_thread.run([&] { return m_services.awaitPrintedPdfs(options.printerName); }, kOfficeWait);
        const JobServices::Merged merged = m_thread.run([&] { return m_services.merge(); }, kOfficeWait);
        if (merged.written)
            result.mergedFile = merged.path;
        else
            result.failed << (merged.path.isEmpty() ? QStringLiteral("自动合成一个PDF") : merged.path);
    }
    m_thread.run([&] {
        if (m_excel)
            attempt([&] { m_excel->setVisible(false); });
        if (m_word)
            attempt([&] { m_word->setVisible(false); });
        if (m_excel)
            attempt([&] { m_excel->quit(); });
        if (m_word)
            attempt([&] { m_word->quit(); });
        m_excel.reset();
        m_word.reset();
    }, kOfficeWait);

    if (m_progress.stopFlag() == 1) {
        result.end = stopped ? JobEnd::Stopped : JobEnd::Finished;
        m_dialogs.message(m_progress.dialogParent(), stoppedText());
    } else {
        result.end = JobEnd::Finished;
        m_dialogs.message(m_progress.dialogParent(), endText(result.failed, printerNote));
    }
    m_progress.hide();
    m_window.show();
    return result;
}

std::optional<JobEnd> PrintJobDriver::checkOutputs(const QStringList& entries, Settings& settings, JobResult& result)
{
    JobOptions& options = settings.options;
    QStringList outputs;
    for (int i = 0; i < entries.size(); ++i)
        outputs << m_services.outputPath(entries.at(i), i, options.output);
    result.unwritable = m_services.unwritableOutputFolder(outputs);
    if (!result.unwritable.isEmpty()) {
        m_dialogs.message(m_progress.dialogParent(), unwritableFolderText(result.unwritable.folder, result.unwritable.reason));
        return JobEnd::Unwritable;
    }
    if (options.existing != ExistingPdf::Ask || options.output == OutputOption::Merge)
        return std::nullopt;
    QStringList occupied;
    for (const QString& out : std::as_const(outputs))
        if (!out.isEmpty() && !occupied.contains(out) && m_services.outputOccupied(out))
            occupied << out;
    // Nothing there yet: PDFs that turn up meanwhile are still never replaced.
    options.existing = ExistingPdf::NewName;
    if (occupied.isEmpty())
        return std::nullopt;
    switch (m_dialogs.choice(m_progress.dialogParent(), existingPdfsQuestionText(occupied), existingPdfsButtons())) {
    case 0:
        options.existing = ExistingPdf::Overwrite;
        return std::nullopt;
    case 1:
        return std::nullopt;
    default:
        return JobEnd::Cancelled;
    }
}

namespace {

// Printing and converting only read the document: the page settings and hidden sheets
// of a printout live in memory and are never saved. It leaves nothing beside the
// document (no lock file) and works in folders nobody may write to.
constexpr office::OpenIntent kOpenIntent = office::OpenIntent::Print;

} // namespace

bool PrintJobDriver::wordSteps(const QString& path, const QString& out, const JobOptions& options)
{
    return m_thread.run([&]() -> bool {
        if (!m_word)
            return false;
        office::WordDocument* doc = nullptr;
        if (!attemptNoting(m_failure, [&] { doc = &m_word->open(path, kOpenIntent); }))
            return false;
        bool done = false;
        if (options.convert) {
            const OutputStamp before = m_services.outputStamp(out);
            done = attemptNoting(m_failure, [&] { doc->saveAs(out, office::WordFormat::Pdf); })
                && m_services.outputWritten(out, before);
        } else {
            done = attemptNoting(m_failure, [&] { doc->printOut(); });
        }
        attempt([&] { doc->close(); });
        // Closed for good: no document of the job stays loaded after its step.
        attempt([&] { m_word->dropReusableDocuments(); });
        return done;
    }, kOfficeWait);
}

bool PrintJobDriver::powerPointSteps(const QString& path, const QString& out, const JobOptions& options)
{
    return m_thread.run([&]() -> bool {
        // One application request per presentation; PowerPoint itself is never told
        // to quit, since that would end a PowerPoint the user has open.
        std::unique_ptr<office::PowerPointApplication> app;
        if (!attemptNoting(m_failure, [&] { app = m_office.startPowerPoint(); }) || !app)
            return false;
        office::Presentation* presentation = nullptr;
        if (!attemptNoting(m_failure, [&] { presentation = &app->open(path, false, kOpenIntent); }))
            return false;
        bool done = false;
        if (options.convert) {
            const OutputStamp before = m_services.outputStamp(out);
            done = attemptNoting(m_failure, [&] { presentation->saveAs(out, office::PowerPointFormat::Pdf); })
                && m_services.outputWritten(out, before);
        } else {
            done = attemptNoting(m_failure, [&] { presentation->printOut(); });
            // Set after the printout and never saved, so they reach no printout; kept
            // because users of the original tool find the presentation in this state.
            office::PrintOptions printOptions;
            printOptions.numberOfCopies = 2;
            printOptions.collate = false;
            printOptions.printColorType = 1;
            printOptions.printHiddenSlides = false;
            printOptions.fitToPage = true;
            printOptions.frameSlides = true;
            attempt([&] { presentation->setPrintOptions(printOptions); });
        }
        // Closed once saved or printed, so presentations do not pile up in the office.
        attempt([&] { presentation->close(); });
        return done;
    }, kOfficeWait);
}

bool PrintJobDriver::excelSteps(int index, const QString& path, const QString& out, const Settings& settings)
{
    office::Workbook* book = m_thread.run([&]() -> office::Workbook* {
        office::Workbook* opened = nullptr;
        if (m_excel)
            attemptNoting(m_failure, [&] { opened = &m_excel->open(path, office::ExcelOpen::CorruptLoad, kOpenIntent); });
        return opened;
    }, kOfficeWait);
    m_window.selectEntry(index);
    if (!book)
        return false;

    return m_thread.run([&]() -> bool {
        const JobOptions& options = settings.options;
        int count = 0;
        attempt([&] { count = book->sheetCount(); });
        bool printFailed = false;

        // The page setup of the sheet just activated. Skipped when the activation
        // failed, since the active sheet is then another one.
        auto applySettings = [&] {
            office::PageSetup* setup = nullptr;
            if (!attempt([&] { setup = &book->activeSheet().pageSetup(); }))
                return;
            if (settings.orientation != 0)
                attempt([&] { setup->setOrientation(settings.orientation); });
            if (options.fitWide) {
                attempt([&] { setup->setZoom(false); });
                attempt([&] { setup->setFitToPagesWide(1); });
                if (settings.mode != SheetMode::All || options.fitExactly)
                    attempt([&] { setup->setFitToPagesTall(std::nullopt); });
                attempt([&] { setup->setPaperSize(settings.paper); });
            }
            if (options.fitTall) {
                attempt([&] { setup->setZoom(false); });
                attempt([&] { setup->setFitToPagesTall(1); });
                if (options.fitExactly && !options.fitWide)
                    attempt([&] { setup->setFitToPagesWide(std::nullopt); });
                attempt([&] { setup->setPaperSize(settings.paper); });
            }
        };
        // The workbook's own hidden sheets are not part of a printout or a PDF: printing
        // passes them over, and a choice that names only such sheets (or none that
        // exist) gives nothing rather than some other sheet.
        int worksheets = 0;
        attempt([&] { worksheets = book->worksheetCount(); });
        int shown = 0;
        QStringList pastEnd;
        QStringList hiddenChosen;
        auto processSheet = [&](int k) {
            if (k > count) {
                pastEnd << QString::number(k);
                return;
            }
            bool visible = true;
            if (k <= worksheets)
                attempt([&] { visible = book->worksheet(k).isVisible(); });
            if (!visible) {
                QString name;
                attempt([&] { name = book->worksheet(k).name(); });
                hiddenChosen << QStringLiteral("%1 “%2”").arg(k).arg(name);
                return;
            }
            ++shown;
            if (attempt([&] { book->worksheet(k).activate(); }))
                applySettings();
            if (options.print && !attemptNoting(m_failure, [&] { book->printSheet(k); }))
                printFailed = true;
        };

        switch (settings.mode) {
        case SheetMode::ByName: {
            const QString chosen = chosenNamesText(options.chosenNames);
            for (int k = 1; k <= count; ++k) {
                QString name;
                if (!attempt([&] { name = book->worksheet(k).name(); }))
                    continue;
                if (sheetNameChosen(name, chosen))
                    processSheet(k);
                else
                    attempt([&] { book->worksheet(k).setVisible(false); });
            }
            break;
        }
        case SheetMode::All:
            for (int k = 1; k <= count; ++k)
                processSheet(k);
            break;
        case SheetMode::Partial:
            for (int k = 0; k < options.positionTicks.size(); ++k) {
                if (options.positionTicks.at(k))
                    processSheet(k + 1);
                else
                    attempt([&] { book->setSheetVisible(k + 1, false); });
            }
            break;
        }

        if (shown == 0 && count > 0) {
            m_failure = noChosenSheetText(settings.mode == SheetMode::ByName ? options.chosenNames : QStringList(),
                                          count, pastEnd, hiddenChosen);
            attempt([&] { book->close(); });
            return false;
        }

        bool done = !options.print || !printFailed;
        if (options.convert) {
            const OutputStamp before = m_services.outputStamp(out);
            done = attemptNoting(m_failure, [&] { book->exportPdf(out); }) && m_services.outputWritten(out, before) && done;
        }
        attempt([&] { book->close(); });
        return done;
    }, kOfficeWait);
}

} // namespace quarrow::printjob
