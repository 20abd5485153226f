#include "engine/documentrows.h"
#include "engine/procedures.h"

namespace quarrow::engine {

using detail::guarded;

namespace {

// Find mode: the first worksheet with a hit ends the search for a keyword.
void findInWorkbook(office::Workbook& book, const std::vector<KeywordRow>& rows, detail::DocumentRows& out)
{
    for (const KeywordRow& row : rows) {
        int count = 0;
        guarded([&] { count = book.worksheetCount(); });
        for (int j = 1; j <= count; ++j) {
            bool hit = false;
            guarded([&] { hit = book.worksheet(j).find(row.keyword); });
            if (hit) {
                out.add(cellText(row.keyword), kStatusFound);
                break;
            }
        }
    }
}

// Find-and-replace mode: every worksheet with a hit gets its row, written before the
// replacement is attempted, and is replaced in full.
void replaceInWorkbook(office::Workbook& book, const std::vector<KeywordRow>& rows, detail::DocumentRows& out)
{
    for (const KeywordRow& row : rows) {
        int count = 0;
        guarded([&] { count = book.worksheetCount(); });
        for (int j = 1; j <= count; ++j) {
            office::Worksheet* sheet = nullptr;
            if (!guarded([&] { sheet = &book.worksheet(j); }))
                continue;
            bool hit = false;
            guarded([&] { hit = sheet->find(row.keyword); });
            if (!hit)
                continue;
            const qsizetype index = out.add(detail::pairText(cellText(row.keyword), cellText(row.replacement)),
                                            kStatusReplaced);
            QString reason;
            if (!guarded([&] { sheet->replace(row.keyword, row.replacement); }, &reason))
                out.markReplaceFailed(index, reason);
        }
    }
}

} // namespace

void processExcelEntry(office::Office& office, std::unique_ptr<office::ExcelApplication>& excel,
                       const QString& path, RunMode mode, const KeywordSheet& keywords, ResultSink& sink)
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
    if (!guarded([&] { book = &excel->open(path, office::ExcelOpen::CorruptLoad); }, &reason)) {
        out.openFailed(reason);
        out.writeTo(sink);
        return;
    }

    const std::vector<KeywordRow> rows = readKeywordRows(keywords, DocumentKind::Excel, mode);
    if (mode == RunMode::Find) {
        findInWorkbook(*book, rows, out);
    } else {
        replaceInWorkbook(*book, rows, out);
        // Saved whether or not anything was replaced.
        if (!guarded([&] { excel->activeWorkbook().save(); }, &reason))
            out.saveFailed(reason);
    }
    guarded([&] { book->close(); });
    out.writeTo(sink);
}

} // namespace quarrow::engine
