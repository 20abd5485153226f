#include "engine/documentrows.h"
#include "engine/procedures.h"

#include <QCoreApplication>

namespace quarrow::engine {

using detail::guarded;

namespace {

std::vector<CellValue> keywordsOf(const std::vector<KeywordRow>& rows)
{
    std::vector<CellValue> keywords;
    keywords.reserve(rows.size());
    for (const KeywordRow& row : rows)
        keywords.push_back(row.keyword);
    return keywords;
}

// Find mode: the first worksheet with a hit ends the search for a keyword. A search step
// that fails ends the search of the workbook with a "查找失败" row.
void findInWorkbook(office::Workbook& book, const std::vector<KeywordRow>& rows, detail::DocumentRows& out,
                    bool matchCase)
{
    for (const KeywordRow& row : rows) {
        const QString keyword = cellText(row.keyword);
        QString reason;
        int count = 0;
        if (!guarded([&] { count = book.worksheetCount(); }, &reason)) {
            out.findFailed(keyword, reason);
            return;
        }
        for (int j = 1; j <= count; ++j) {
            bool hit = false;
            if (!guarded([&] { hit = book.worksheet(j).find(row.keyword, matchCase); }, &reason)) {
                out.findFailed(keyword, reason);
                return;
            }
            if (hit) {
                out.add(keyword, kStatusFound);
                break;
            }
        }
    }
}

// Find-and-replace mode: every worksheet with a hit gets its row, written before the
// replacement is attempted, and is replaced in full. Returns whether anything changed.
bool replaceInWorkbook(office::Workbook& book, const std::vector<KeywordRow>& rows, detail::DocumentRows& out,
                       bool matchCase)
{
    bool changed = false;
    for (const KeywordRow& row : rows) {
        const QString pair = detail::pairText(cellText(row.keyword), cellText(row.replacement));
        QString reason;
        int count = 0;
        if (!guarded([&] { count = book.worksheetCount(); }, &reason)) {
            out.findFailed(pair, reason);
            return changed;
        }
        for (int j = 1; j <= count; ++j) {
            office::Worksheet* sheet = nullptr;
            bool hit = false;
            if (!guarded([&] { sheet = &book.worksheet(j); hit = sheet->find(row.keyword, matchCase); }, &reason)) {
                out.findFailed(pair, reason);
                return changed;
            }
            if (!hit)
                continue;
            const qsizetype index = out.add(pair, kStatusReplaced);
            office::Worksheet::CellsReplaced cells;
            if (!guarded([&] { cells = sheet->replaceCells(row.keyword, row.replacement, matchCase); }, &reason)) {
                out.markReplaceFailed(index, reason);
                continue;
            }
            // Cells changed beside refused ones are kept (and saved); the row tells of the refusal.
            if (cells.changed > 0)
                changed = true;
            if (!cells.refused.isEmpty())
                out.markReplaceFailed(index, cells.refused);
            else if (cells.changed == 0 && cells.unchanged == 0)
                out.markReplaceFailed(index, QCoreApplication::translate("quarrow", "no cell was changed"));
        }
    }
    return changed;
}

} // namespace

void processExcelEntry(office::Office& office, std::unique_ptr<office::ExcelApplication>& excel,
                       const QString& path, RunMode mode, const KeywordSheet& keywords, ResultSink& sink,
                       SaveGuard* saveGuard, bool matchCase)
{
    if (mode == RunMode::None)
        return;
    detail::DocumentRows out(path);
    QString reason;

    // The new instance replaces (and so releases) the one of the previous Excel entry.
    std::unique_ptr<office::ExcelApplication> started;
    if (!guarded([&] { started = office.startExcel(); }, &reason)) {
        excel.reset();
        out.openFailed(reason);
        out.writeTo(sink);
        return;
    }
    excel = std::move(started);
    guarded([&] { excel->setVisible(false); });

    office::Workbook* book = nullptr;
    if (!guarded([&] { book = &excel->open(path, office::ExcelOpen::CorruptLoad, detail::openIntent(mode)); }, &reason)) {
        out.openFailed(reason);
        out.writeTo(sink);
        return;
    }

    const std::vector<KeywordRow> rows = readKeywordRows(keywords, DocumentKind::Excel, mode);
    guarded([&] { book->prepareSearch(keywordsOf(rows)); });
    if (mode == RunMode::Find) {
        findInWorkbook(*book, rows, out, matchCase);
    } else if (replaceInWorkbook(*book, rows, out, matchCase)) {
        // Only a workbook in which a replacement happened is saved: every save rewrites
        // the whole file through an export filter, which loses what it does not know.
        detail::saveChanged(path, saveGuard, out, [&] { excel->activeWorkbook().save(); });
    }
    guarded([&] { book->close(); });
    out.writeTo(sink);
}

} // namespace quarrow::engine
