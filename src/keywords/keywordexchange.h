#pragma once

#include "keywords/cellwrite.h"
#include "keywords/keywordsheet.h"
#include "keywords/sheetkind.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quarrow {

namespace office {
class Office;
}
class KeywordSheetModel;

// Keyword exchange with Excel workbooks: first worksheet, no header row, workbook
// row k is keyword row k + 1 of the sheet, column A the text to find, column B the
// replacement. Everything goes through the office interface.
//
// The functions taking an office::Office run automation calls: with the real backend
// call them on a worker thread, never on the GUI thread. They touch no model: they
// take a KeywordSheet snapshot or hand back the cell writes for the GUI thread.

// Filter of the import's open-file dialog (for platform::Dialogs::openFiles).
inline const QString kKeywordImportFilter = QStringLiteral("（*.xls;*.xlsx;)|*.xls;*.xlsx;");
// The export workbook in the program folder.
inline const QString kKeywordExportWorkbook = QStringLiteral("zqrep.xls");

// The file the import works on, from the dialog's answer: the one chosen file, or ""
// when the dialog was cancelled, several files were chosen or the name is shorter
// than 4 characters. An empty result means: stop, start nothing, show nothing.
QString chosenImportFile(const QStringList& dialogResult);

// programFolder + "/zqrep.xls".
QString keywordExportPath(const QString& programFolder);

struct KeywordImport {
    // The writes to apply to the target sheet, in copy order: (k + 1, A) and, for the
    // table, (k + 1, B) for every row k of the workbook's used range. Empty for page
    // "关于" and whenever the workbook could not be read to the end: the sheet is then
    // left as it was rather than changed halfway.
    CellWrites writes;
    // Set when an automation call failed (the reason of the OfficeError). A failure
    // of the final Quit alone keeps the writes: the workbook was read completely.
    std::optional<QString> error;
};

// Import steps on the automation side: start Excel, hide it, open the file
// (CorruptLoad), read the used rows of worksheet 1, close without saving, quit.
// target = std::nullopt is the page "关于": the workbook is opened and closed, nothing read.
// The Excel instance is always quit, also after a failure.
KeywordImport readKeywordWorkbook(office::Office& office, const QString& file, std::optional<SheetKind> target);

// readKeywordWorkbook followed by applying the writes to target (null: page "关于"),
// all on the calling thread. For single-threaded callers and tests.
std::optional<QString> importKeywords(office::Office& office, const QString& chosenFile, KeywordSheetModel* target,
                                      SheetKind kind);

// Export: start Excel, hide it, open zqrepPath (CorruptLoad), empty its first worksheet,
// copy sheet rows 2..lastUsedRow to workbook rows 1..n-1 (A, and B for the table),
// then show Excel. The workbook is neither saved nor closed: it belongs to the user.
// source = null is the page "关于" (the emptied workbook is shown). On failure the
// instance is quit (the workbook closed unsaved) and the reason returned.
std::optional<QString> exportKeywords(office::Office& office, const QString& zqrepPath, const KeywordSheet* source,
                                      SheetKind kind);

} // namespace quarrow
