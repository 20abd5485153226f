#pragma once

// What the print/convert job reads and drives besides the office: the options of the
// main window's print panel, the main window itself (job list, minimise), the
// progress window, and the printer / PDF services. Each is an interface so the job can
// run against the real window or against test doubles.

#include "printjob/driver/outputcheck.h"
#include "printjob/outputpath.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace quarrow::printjob {

// The print panel as the job reads it when the start button is pressed.
struct JobOptions {
    bool convert = true;          // cpdf "转PDF"
    bool print = false;           // plot "直接打印"
    OutputOption output = OutputOption::BesideSource;
    QString printerName;          // text of printer1
    QString paperText = QStringLiteral("A4");            // text of papersize
    QString orientationText = QStringLiteral("Excel默认"); // text of fangxiang
    bool byName = false;          // Check1 "按工作表名选择"
    QStringList chosenNames;      // List4
    bool allSheets = true;        // allsheet "全部"
    QList<bool> positionTicks;    // sheet000, entry k ticked = sheet k + 1
    bool fitWide = false;         // Check2 "调整为一页宽"
    bool fitTall = false;         // Check4 "调整为一页高"
    // Each fit option frees the other direction in every sheet mode: one page wide and
    // as many tall as the content needs, or the other way round. The panel's own rule
    // (in all-sheets mode the workbook's page count tall stays) when false.
    bool fitExactly = false;
    // A PDF whose name a file not written by this job holds already.
    ExistingPdf existing = ExistingPdf::Ask;
};

// The main window as the job sees it.
class JobWindow {
public:
    virtual ~JobWindow() = default;
    virtual JobOptions options() = 0;
    virtual void minimize() = 0;
    // Shows the main window again; a minimised window stays minimised.
    virtual void show() = 0;
    // Removes every job-list entry that is not selected, walking from the last entry
    // to the first, and returns the entries that remain.
    virtual QStringList keepSelectedEntries() = 0;
    // Makes entry i the selected entry of the job list.
    virtual void selectEntry(int i) = 0;
};

// The progress window Form3 as the job drives it, with the stop request it shares.
class JobProgress {
public:
    virtual ~JobProgress() = default;
    // Label2 and Label3, the PDF-related labels.
    virtual void setPdfLabelsVisible(bool visible) = 0;
    virtual void setPdfLabelText(const QString& text) = 0;
    // PBar1 and PBar2 to 0.
    virtual void resetBars() = 0;
    virtual void setDocumentCount(int n) = 0;     // PBar1 maximum
    virtual void setDocumentNumber(int number) = 0; // PBar1 value; PBar2 back to 0
    virtual void setCounterText(const QString& text) = 0; // Label1
    virtual void addLine(const QString& line) = 0;        // List1
    virtual void show() = 0;
    virtual void hide() = 0;
    // Owner of the message boxes shown while the progress window is up (the main
    // window is minimised then).
    virtual QWidget* dialogParent() = 0;
    virtual int stopFlag() const = 0;
    virtual void setStopFlag(int value) = 0;
};

// What a PDF path looked like before a conversion.
struct OutputStamp {
    bool exists = false;
    QDateTime modified;
    qint64 size = 0;
};

// Printer control and PDF output as the job needs them.
class JobServices {
public:
    virtual ~JobServices() = default;
    // Whether a conversion really wrote `path`: a non-empty file that was not there
    // before, or changed since `before` (a PDF left from an earlier run does not count).
    // Called on the office thread.
    virtual OutputStamp outputStamp(const QString& path);
    virtual bool outputWritten(const QString& path, const OutputStamp& before);
    // Whether something stands at `path` now (a converted PDF then needs the user's word
    // or another name).
    virtual bool outputOccupied(const QString& path);
    // The first folder among those of `outputs` that cannot take a new file.
    virtual UnwritableFolder unwritableOutputFolder(const QStringList& outputs);
    // Before a merge job converts a document into its numbered PDF `pdf`: leaves the
    // document's file name beside it ("zq000.pdf.title"), which the merge tool gives
    // the document's entry in the merged file's outline.
    virtual void nameMergeInput(const QString& pdf, const QString& documentPath);
    virtual void setDefaultPrinter(const QString& name) = 0;
    virtual void clearAutoSave() = 0;
    // Where document `index` of the job goes; empty when no file is to be written.
    virtual QString outputPath(const QString& documentPath, int index, OutputOption option) = 0;
    struct Merged {
        QString path;       // the merged file the merge was to write
        bool written = false; // whether it is there now
    };
    // Merges the PDFs of the auto-save folder into one file and waits for the merge.
    // Called on the office thread, so it must not touch widgets.
    virtual Merged merge() = 0;
    // Before the merge of a print job: waits until the print system has finished the
    // job's printouts on `printer`. Returns a note for the final message when the
    // printouts cannot reach the auto-save folder (no PDF queue writing there), else
    // an empty text. Called on the office thread.
    virtual QString awaitPrintedPdfs(const QString& printer) { (void)printer; return {}; }
};

} // namespace quarrow::printjob
