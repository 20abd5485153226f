#pragma once

#include <QString>

namespace quarrow::platform {

// The folder that holds the executable ("the program folder"): quarrow, quarrow-cli,
// zqp, "zqrep.xls" and "info.xls" live side by side there.
QString programFolder();

// Work folders of the print/convert panel: on Windows "c:\trellin" and
// "c:\trellin\autosave"; here "~/trellin" and "~/trellin/autosave". No trailing separator.
QString workFolder();
QString autoSaveFolder();

// A folder counts as existing when asking for its attributes succeeds and it is a folder.
bool folderExists(const QString& path);

// Creates the work folders when the auto-save folder is missing; every failure ignored.
void ensureWorkFolders();

// The path separator of this system and whether a folder text is a root ("/", "C:\").
QChar separator();
bool endsWithSeparator(const QString& path);

} // namespace quarrow::platform
