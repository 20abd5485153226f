#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Running our programs and the PDF tools from tests, the way a user's shell would.
namespace quarrow::test {

struct ProcessRun {
    int status = -1; // -1: did not finish in time (it was killed), -2: crashed
    QString out;
    QString err;
};

struct ProcessOptions {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString workingDirectory;
    QByteArray input; // standard input, closed after it
    int timeoutMs = 300000;
};

ProcessRun runProcess(const QString& program, const QStringList& arguments, const ProcessOptions& options = {});

// quarrow-cli beside the running test, and a run of it with HOME set to home (its backups,
// settings and index stay there), in the given environment otherwise.
QString quarrowCliPath();
ProcessRun runQuarrowCli(const QStringList& arguments, const QString& home,
                         QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());

// The page count of a PDF by qpdf, -1 when it cannot be read.
int pdfPageCount(const QString& pdf);

// The text layer of a PDF by pdftotext, empty when it has none or cannot be read.
QString pdfText(const QString& pdf);

} // namespace quarrow::test
