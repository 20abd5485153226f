#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace quarrow::printjob {

// The stamp in the merged file's name: the date-time in the system's text
// form (short date, time with seconds) with every ":", "-", " ", "/" and "\"
// removed.
QString mergeStamp(const QDateTime& when);

// workFolder + "/zqhebing" + stamp + ".pdf".
QString mergedFilePath(const QString& workFolder, const QDateTime& when);

// Name order with numbers compared by value ("zq101" < "zq1000", "job_9" < "job_10"),
// letters in any case; negative, 0 or positive.
int compareNames(const QString& a, const QString& b);

// The PDF files of a folder (non-hidden, "*.pdf" in any case), full paths in
// ascending name order (compareNames).
QStringList pdfsInNameOrder(const QString& folder);

// A path as one single-quoted shell word: no character in it means anything
// to the shell; an embedded ' becomes '\''.
QString shellQuote(const QString& text);

// The two lines of "zqpdfm.sh": put the program folder on the search path,
// then call zqp with the inputs, "cat output" and the merged file.
QString mergeScript(const QString& programFolder, const QStringList& inputs, const QString& mergedPath);

// Merges the PDFs of the auto-save folder into one file in the work folder
// through the generated script, as the print/convert job does at its end.
class PdfMerger {
public:
    struct Options {
        QString programFolder;
        QString workFolder;
        QString autoSaveFolder;
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
        std::chrono::milliseconds startDelay{1000};
        // The merged file's name in the work folder (it becomes the merged PDF's
        // title); empty: "zqhebing" + stamp + ".pdf".
        QString mergedName;
    };

    struct Result {
        QString mergedPath;  // where the merged file was to be written
        QString scriptPath;  // empty when the script could not be written
        int exitCode = -1;   // of the script; -1 when it did not run or crashed
    };

    // The program's own folders and the real clock.
    PdfMerger();
    explicit PdfMerger(Options options);

    // Writes the script, waits the start delay, runs it with /bin/sh (no
    // terminal), lets pending events through once and waits for it without a
    // time limit. Failures are not reported to the user; the result is for
    // callers that want to know.
    Result merge() const;

private:
    Options m_options;
};

} // namespace quarrow::printjob
