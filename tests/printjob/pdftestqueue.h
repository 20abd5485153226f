#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A cups-pdf queue of a test's own, set up by the project's own script
// (scripts/pdfqueue.sh) and writing into a folder of the test. When it goes, the queue
// is removed and the print system's default printer is put back as it was (printing
// through the job makes the queue the default).
namespace quarrow::test {

class PdfTestQueue {
public:
    // The queue is `name` followed by "_" and the process id.
    explicit PdfTestQueue(const QString& name);
    ~PdfTestQueue();
    PdfTestQueue(const PdfTestQueue&) = delete;
    PdfTestQueue& operator=(const PdfTestQueue&) = delete;

    // Empty when the queue takes jobs, otherwise why not: the test skips with it.
    QString setUp();

    QString name() const { return m_name; }
    QString folder() const { return m_out.path(); }

    // What the queue has printed so far; the start of a wait for new printouts.
    struct Mark {
        int completedJobs = 0;
        QSet<QString> files;
    };
    Mark mark() const;
    // The PDFs printed since `since`, in print order, once `jobs` more jobs have
    // completed or `timeoutMs` has passed (then fewer come back).
    QStringList printedSince(const Mark& since, int jobs, int timeoutMs = 90000) const;

private:
    int completedJobs() const;

    QString m_name;
    QTemporaryDir m_out;
    bool m_added = false;
    QString m_previousDefault;
    bool m_hadSystemOptions = false;
    QByteArray m_systemOptions;
};

} // namespace quarrow::test
