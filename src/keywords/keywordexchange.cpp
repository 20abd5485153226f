#include "keywords/keywordexchange.h"

#include "keywords/keywordsheetmodel.h"
#include "office/office.h"

#include <QDir>

#include <algorithm>

namespace quarrow {

namespace {
// Quits the Excel instance when the operation leaves early, so that no hidden
// instance or open workbook is left behind by a failure.
class QuitGuard {
public:
    explicit QuitGuard(office::ExcelApplication& excel) : m_excel(&excel) {}
    QuitGuard(const QuitGuard&) = delete;
    QuitGuard& operator=(const QuitGuard&) = delete;
    ~QuitGuard()
    {
        if (!m_excel)
            return;
        try {
            m_excel->quit();
        } catch (const office::OfficeError&) {
            // Already failing; the first error is the one reported.
        }
    }
    void quitNow()
    {
        office::ExcelApplication* excel = m_excel;
        m_excel = nullptr;
        excel->quit();
    }
    void release() { m_excel = nullptr; }

private:
    office::ExcelApplication* m_excel;
};
} // namespace

QString chosenImportFile(const QStringList& dialogResult)
{
    if (dialogResult.size() != 1)
        return {};
    const QString& file = dialogResult.front();
    return file.size() < 4 ? QString() : file;
}

QString keywordExportPath(const QString& programFolder)
{
    return QDir(programFolder).filePath(kKeywordExportWorkbook);
}

KeywordImport readKeywordWorkbook(office::Office& office, const QString& file, std::optional<SheetKind> target)
{
    KeywordImport result;
    CellWrites writes;
    try {
        std::unique_ptr<office::ExcelApplication> excel = office.startExcel();
        QuitGuard guard(*excel);
        excel->setVisible(false);
        // Read as it stands on disk, also while the user has it open elsewhere.
        office::Workbook& workbook = excel->open(file, office::ExcelOpen::CorruptLoad, office::OpenIntent::Read);
        office::Worksheet& sheet = workbook.worksheet(1);
        int n = sheet.usedRowCount();
        // The used range counts its rows from the first used one: with empty rows on top
        // its count falls short of the last used row. A mark in an empty A1 makes the range
        // start at row 1; it is never saved (the workbook is closed unsaved) and never read.
        bool marked = false;
        if (target && n > 0 && isEmpty(sheet.cell(1, 1))) {
            sheet.setCell(1, 1, QStringLiteral("#"));
            marked = true;
            n = std::max(n, sheet.usedRowCount());
        }
        if (target) {
            for (int k = 1; k <= n; ++k)
                for (int c = 1; c <= keywordColumnCount(*target); ++c)
                    writes.push_back({k + 1, c, marked && k == 1 && c == 1 ? CellValue{} : sheet.cell(k, c)});
        }
        workbook.close();
        result.writes = std::move(writes);
        guard.quitNow();
    } catch (const office::OfficeError& e) {
        result.error = e.reason();
    }
    return result;
}

std::optional<QString> importKeywords(office::Office& office, const QString& chosenFile, KeywordSheetModel* target,
                                      SheetKind kind)
{
    const std::optional<SheetKind> page = target ? std::optional<SheetKind>(kind) : std::nullopt;
    KeywordImport imported = readKeywordWorkbook(office, chosenFile, page);
    if (target && !imported.error)
        replaceKeywordRows(*target, imported.writes);
    return imported.error;
}

std::optional<QString> exportKeywords(office::Office& office, const QString& zqrepPath, const KeywordSheet* source,
                                      SheetKind kind)
{
    try {
        std::unique_ptr<office::ExcelApplication> excel = office.startExcel();
        QuitGuard guard(*excel);
        excel->setVisible(false);
        office::Workbook& workbook = excel->open(zqrepPath, office::ExcelOpen::CorruptLoad);
        office::Worksheet& sheet = workbook.worksheet(1);
        sheet.clear();
        if (source) {
            const int n = source->lastUsedRow();
            for (int r = 2; r <= n; ++r)
                for (int c = 1; c <= keywordColumnCount(kind); ++c)
                    sheet.setCell(r - 1, c, source->cell(r, c));
        }
        excel->setVisible(true);
        // From here on the instance and its open workbook are the user's.
        guard.release();
    } catch (const office::OfficeError& e) {
        return e.reason();
    }
    return std::nullopt;
}

} // namespace quarrow
