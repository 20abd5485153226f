#pragma once

// The print/convert job behind the start button "开始打印/转换": prints every selected
// document of the job list on the default printer, or converts it into a PDF, with the
// sheet choices and page setup of the print panel applied to workbooks.
//
// The job runs inside the button's handler on the GUI thread, but every office call
// runs on the office thread while the GUI thread waits in a local event loop that
// repaints and runs timers and holds user input back. Held-back input (a click on
// the progress window's stop button) is taken at two points only: before each Word
// document and once before the merge, as the user of the original tool knows it.
//
// Nothing here saves a document: hidden sheets and changed page settings are thrown
// away when the workbook is closed.

#include "office/office.h"
#include "printjob/driver/jobparts.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <memory>

namespace quarrow::office {
class OfficeThread;
}
namespace quarrow::platform {
class Dialogs;
}

namespace quarrow::printjob {

enum class JobEnd {
    Busy,          // a job was already running; nothing done
    NoSheetNames,  // sheet-name mode without chosen names
    NoFiles,       // nothing left in the job list
    Stopped,       // the user answered Yes to the stop question
    Cancelled,     // the user chose not to write over existing PDFs
    Unwritable,    // an output folder cannot take the PDFs; nothing was opened
    Finished,      // the loop ran to its end
};

struct JobResult {
    JobEnd end = JobEnd::Finished;
    // Documents that were not completed: not opened, not converted (or no PDF came
    // out), not printed, or of no known type; in job order. A merge that wrote no
    // file adds the merged file's path at the end.
    QStringList failed;
    // The merged PDF of a merge job, empty when none came out.
    QString mergedFile;
    // With JobEnd::Unwritable: the folder and why.
    UnwritableFolder unwritable;
};

// Whether a path goes to Word, PowerPoint or Excel: an exact-case ".doc"/".DOC",
// ".ppt"/".PPT" or ".xls"/".XLS" anywhere in it. The tests are independent.
bool isWordPath(const QString& path);
// `path` when no output of the job has taken it yet, otherwise the first free
// "name (2).pdf", "name (3).pdf", ... ; an empty path stays empty.
QString uniqueOutputPath(const QString& path, const QSet<QString>& taken);
bool isPowerPointPath(const QString& path);
bool isExcelPath(const QString& path);

class PrintJobDriver {
public:
    PrintJobDriver(office::Office& office, office::OfficeThread& thread, JobWindow& window,
                   JobProgress& progress, JobServices& services, platform::Dialogs& dialogs);
    ~PrintJobDriver();
    PrintJobDriver(const PrintJobDriver&) = delete;
    PrintJobDriver& operator=(const PrintJobDriver&) = delete;

    // The whole handler: returns when the final message has been closed.
    JobResult run();

    // What the job does at its two message points; by default every pending event is
    // delivered, held-back user input included. Tests replace it to stand in for input.
    void setEventPump(std::function<void()> pump) { m_pump = std::move(pump); }
    bool isRunning() const { return m_running; }
    // Told after each document: its path, the PDF it was to give (empty when printing),
    // whether it came out and, when not, why. For front ends that report as the job goes.
    using DocumentDone =
        std::function<void(const QString& path, const QString& output, bool done, const QString& failure)>;
    void setDocumentDone(DocumentDone done) { m_documentDone = std::move(done); }
    // Told when a document's PDF goes under another name than its own because that
    // name was taken (by a file already there, or by an earlier document of the job).
    using OutputRenamed = std::function<void(const QString& wanted, const QString& used)>;
    void setOutputRenamed(OutputRenamed renamed) { m_outputRenamed = std::move(renamed); }

private:
    struct Settings;
    bool wordSteps(const QString& path, const QString& out, const JobOptions& options);
    bool powerPointSteps(const QString& path, const QString& out, const JobOptions& options);
    bool excelSteps(int index, const QString& path, const QString& out, const Settings& settings);
    // Before the first document: the output folders can take the PDFs, and what to do
    // about PDFs already there (asked once). Returns the end when the job must not run.
    std::optional<JobEnd> checkOutputs(const QStringList& entries, Settings& settings, JobResult& result);
    // Lets the window system deliver everything pending, user input included.
    void processAllEvents();

    office::Office& m_office;
    office::OfficeThread& m_thread;
    JobWindow& m_window;
    JobProgress& m_progress;
    JobServices& m_services;
    platform::Dialogs& m_dialogs;
    std::function<void()> m_pump;
    DocumentDone m_documentDone;
    OutputRenamed m_outputRenamed;
    QString m_failure; // why the current document did not come out, when it did not
    bool m_running = false;
    // Living on the office thread for the duration of one job.
    std::unique_ptr<office::ExcelApplication> m_excel;
    std::unique_ptr<office::WordApplication> m_word;
};

} // namespace quarrow::printjob
