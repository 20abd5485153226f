#pragma once

#include <QString>
#include <QStringList>

namespace quarrow::platform {

// Runs a program directly (no shell, no terminal) and waits for it without a
// time limit. While it waits the windows keep painting, but user input is held
// back until the caller next processes events. Returns the exit code, or -1
// when the program could not be started or did not exit normally.
int runAndWait(const QString& program, const QStringList& arguments, const QString& workingFolder = {});

} // namespace quarrow::platform
