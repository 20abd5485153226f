/*
 * Runs a child process to its end while the windows stay alive. With an application object the
 * wait is cut into slices of 50 ms, with events processed in between; without one it is a single
 * unlimited wait.
 */
#include "platform/process.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>

namespace quarrow::platform {

int runAndWait(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    // Nothing reads the tool's output; it goes where ours goes.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1))
        return -1;
    // A tool that reads its standard input now meets the end of it instead of waiting for ever.
    process.closeWriteChannel();
    const bool eventLoop = QCoreApplication::instance() != nullptr;
    while (!process.waitForFinished(eventLoop ? 50 : -1)) {
        // waitForFinished also returns false for a process that has already ended, for example
        // during processEvents; without this test the loop would not stop.
        if (process.state() == QProcess::NotRunning)
            break;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (process.exitStatus() != QProcess::NormalExit || process.error() == QProcess::FailedToStart)
        return -1;
    return process.exitCode();
}

} // namespace quarrow::platform
