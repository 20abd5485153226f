#pragma once

// The office work of the sheet selection: listing a workbook's sheets and reading and
// writing the sheet-name presets of "info.xls". Each function starts its own Excel
// application, keeps it invisible and quits it before it returns, whatever failed.
// Failures are passed over statement by statement, as the lists it fills are only a
// convenience for the user; nothing here throws or shows a dialog.
//
// These calls block on the office: run them off the GUI thread (see officethread.h).

#include "office/office.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quarrow::printjob {

// The presets as the main window's name lists receive them.
struct SheetPresets {
    QStringList available; // List3: every preset name, empty ones included
    QStringList chosen;    // List4: the names marked 1 in column C
};

// One entry of the presets window's list.
struct PresetEntry {
    QString name;
    bool ticked = false;
};

// The presets workbook "info.xls" shipped in the program's data folder; only read.
QString shippedPresetsWorkbookPath();
// The user's own copy, in the user's configuration folder: saved presets go there.
QString userPresetsWorkbookPath();
// What start-up reads: the user's copy once there is one, else the shipped workbook.
QString presetsWorkbookPath();
// Makes sure `userPath` exists before presets are saved into it, as a copy of
// `shippedPath` (folders created as needed). nullopt when it is ready, else the reason,
// and nothing has changed.
std::optional<QString> prepareUserPresetsWorkbook(const QString& userPath, const QString& shippedPath);

// Reads the second worksheet of `infoPath`: for each row of its used range, column B's
// text goes to `available` (even when empty), and again to `chosen` when column C
// holds 1. A missing workbook or sheet leaves the lists as far as they were filled.
SheetPresets loadPresets(office::Office& office, const QString& infoPath);

// Every sheet name (worksheets and chart sheets) of the workbook at `path`, opened
// without updating links. An unopenable workbook gives an empty list.
QStringList listAllSheets(office::Office& office, const QString& path);

// The names of the worksheets only (no chart sheets), opened with Excel's defaults.
QStringList listWorksheets(office::Office& office, const QString& path);

// Writes the presets into the second worksheet of `infoPath`: A1:C300 is emptied,
// then row i + 1 receives the name in B and 1 or 0 in C, and the workbook is saved in
// its own format. Rows below 300 are left alone. Returns whether the save went
// through; on any failure before the save the file on disk is unchanged.
bool savePresets(office::Office& office, const QString& infoPath,
                 const std::vector<PresetEntry>& entries);

// What the main window's lists gain from a save of `entries` (independent of whether
// the workbook could be written): every name to List3, the ticked ones to List4.
SheetPresets presetAdditions(const std::vector<PresetEntry>& entries);

} // namespace quarrow::printjob
