#pragma once

#include "engine/resultrow.h"
#include "engine/saveguard.h"
#include "keywords/keywordsheet.h"
#include "office/office.h"

#include <QStringList>

#include <functional>

namespace quarrow::index {
class IndexStore;
}

namespace quarrow::engine {

// Progress of a run: value i + 1 of max = the number of entries, reported as entry i starts.
using ProgressCallback = std::function<void(int value, int max)>;
// Called on the run's thread before each entry but the first, with the Excel instance
// kept across entries (it may quit and drop it, e.g. to recycle the office); false
// ends the run there: no further entry is started.
using BetweenEntries = std::function<bool(std::unique_ptr<office::ExcelApplication>& excel)>;

// The find/replace run over a job list, synchronous and free of UI: each entry goes to
// Excel, then Word, then PowerPoint as its type tests say; rows go to the sink in order.
// Clearing the earlier rows is the caller's part (the run only appends). An empty list and
// RunMode::None (a run from the page "关于") do nothing at all: no document is opened.
// One Excel instance is started per Excel entry; the last one is quit when the last entry
// of the list is an Excel entry, else released. saveGuard, when given, is told about every
// save of a changed document (see SaveGuard). With an index, unchanged documents are
// answered from it and the others recorded as they are searched (the rows stay the same).
// Keywords match in any case in all three kinds of document; with matchCase, in the exact case.
void runJob(office::Office& office, const QStringList& entries, RunMode mode, const KeywordSheet& keywords,
            ResultSink& sink, const ProgressCallback& progress = {}, SaveGuard* saveGuard = nullptr,
            const BetweenEntries& between = {}, index::IndexStore* index = nullptr, bool matchCase = false);

} // namespace quarrow::engine
