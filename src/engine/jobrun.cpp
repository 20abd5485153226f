/*
 * Works through a job list one entry at a time on the calling thread. The three path tests are
 * independent, so an entry goes to every procedure whose test accepts it. The Excel pointer is
 * shared by the entries and the between callback, either of which may replace or drop it.
 */
#include "engine/jobrun.h"

#include "engine/documentrows.h"
#include "engine/indexuse.h"
#include "engine/procedures.h"
#include "engine/typetest.h"

namespace quarrow::engine {

void runJob(office::Office& officeIn, const QStringList& entries, RunMode mode, const KeywordSheet& keywords,
            ResultSink& sink, const ProgressCallback& progress, SaveGuard* saveGuard, const BetweenEntries& between,
            index::IndexStore* index, bool matchCase)
{
    if (mode == RunMode::None || entries.isEmpty())
        return;
    IndexedRun indexed(officeIn, index, index ? runKeywords(keywords, mode, matchCase) : index::RunKeywords{}, mode);
    office::Office& office = indexed.office();

    std::unique_ptr<office::ExcelApplication> excel;
    const int count = int(entries.size());
    int last = -1;
    for (int i = 0; i < count; ++i) {
        // Tested before last moves on: after an early end, last still names the entry that really
        // ran, which decides about the quit below.
        if (i > 0 && between && !between(excel))
            break;
        last = i;
        if (progress)
            progress(i + 1, count);
        const QString& path = entries.at(i);
        if (isExcelPath(path))
            processExcelEntry(office, excel, path, mode, keywords, sink, saveGuard, matchCase);
        if (isWordPath(path))
            processWordEntry(office, path, mode, keywords, sink, saveGuard, matchCase);
        if (isPowerPointPath(path))
            processPowerPointEntry(office, path, mode, keywords, sink, saveGuard, matchCase);
    }
    if (excel && last >= 0 && isExcelPath(entries.at(last)))
        detail::guarded([&] { excel->quit(); });
}

} // namespace quarrow::engine
