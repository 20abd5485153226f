#pragma once

// The index of searched text in a find/replace run: the office the procedures of one
// run talk to, answering from the index where it can.

#include "index/indexedoffice.h"
#include "keywords/keywordsheet.h"

#include <optional>

namespace quarrow::engine {

// The keyword rows of a run as each procedure will search them.
index::RunKeywords runKeywords(const KeywordSheet& keywords, RunMode mode, bool matchCase = false);

class IndexedRun {
public:
    // Without a store, or outside find and replace mode, office() is the office itself.
    IndexedRun(office::Office& office, index::IndexStore* store, const index::RunKeywords& keywords, RunMode mode);
    office::Office& office() { return m_indexed ? static_cast<office::Office&>(*m_indexed) : m_office; }

private:
    office::Office& m_office;
    std::optional<index::IndexedOffice> m_indexed;
};

} // namespace quarrow::engine
