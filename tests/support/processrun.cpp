/*
 * Starts outside programs from tests and brings back their exit status and output as text. The PDF
 * helpers and the command line run all pass through one function that feeds standard input, waits
 * and kills a program that overruns its time. The PDF helpers turn a failed run into a plain "no
 * answer" value, so their callers need no error handling.
 */
#include "processrun.h"

#include <QCoreApplication>
#include <QProcess>

namespace quarrow::test {

ProcessRun runProcess(const QString& program, const QStringList& arguments, const ProcessOptions& options)
{
    QProcess process;
    process.setProcessEnvironment(options.environment);
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    process.start(program, arguments);
    if (!options.input.isEmpty())
        process.write(options.input);
    // Ends standard input even when nothing was written, so a program that reads until end of file
    // does not wait forever.
    process.closeWriteChannel();
    ProcessRun run;
    // This is also false for a program that could not be started, which then comes back with
    // status -1 as well.
    if (!process.waitForFinished(options.timeoutMs)) {
        // A hung program must not outlive its test and hold an office or a file.
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

int pdfPageCount(const QString& pdf)
{
    ProcessOptions options;
    options.timeoutMs = 30000;
    const ProcessRun run = runProcess(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), pdf}, options);
    bool ok = false;
    const int pages = run.out.trimmed().toInt(&ok);
    return run.status == 0 && ok ? pages : -1;
}

QString pdfText(const QString& pdf)
{
    ProcessOptions options;
    options.timeoutMs = 30000;
    const ProcessRun run = runProcess(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, options);
    return run.status == 0 ? run.out : QString();
}

QString quarrowCliPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quarrow-cli");
}

ProcessRun runQuarrowCli(const QStringList& arguments, const QString& home, QProcessEnvironment environment)
{
    ProcessOptions options;
    // The environment came by value, so the caller's own copy keeps its HOME.
    environment.insert(QStringLiteral("HOME"), home);
    options.environment = std::move(environment);
    return runProcess(quarrowCliPath(), arguments, options);
}

} // namespace quarrow::test
