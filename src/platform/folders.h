#pragma once

#include <QString>

namespace quarrow::platform {

// The folder that holds the executable ("the program folder"): quarrow, quarrow-cli and
// zqp live side by side there (a build folder's bin/, or <prefix>/bin when installed).
// Read-only as far as this program is concerned: nothing is ever written under it.
QString programFolder();

// Where the files the program ships with lie: "zqrep.xls", "info.xls" and the default
// "quarrow.ini". That is the program folder itself in a build folder (or any copy that
// keeps them beside the executables), <prefix>/share/quarrow when the executables lie
// in <prefix>/bin of an installed tree. Read-only as well.
QString dataFolder();
QString dataFolderFor(const QString& programFolder);

// The office guard: beside the executables in a build folder, <prefix>/libexec/quarrow
// when installed; empty when neither holds it.
QString officeGuardProgram();
QString officeGuardProgramFor(const QString& programFolder);

// The user's own folder for settings and the user's copy of "info.xls":
// $XDG_CONFIG_HOME/quarrow, by default ~/.config/quarrow. Not created here.
QString userConfigFolder();

// Where the folder browser starts: the desktop folder (the XDG desktop
// directory), or the home folder when there is none.
QString desktopFolder();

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
