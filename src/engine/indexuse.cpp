/*
 * Turns a run's keyword sheet into one search list per kind of document, and decides whether the
 * run talks to the given office directly or through the index's wrapper around it.
 */
#include "engine/indexuse.h"

namespace quarrow::engine {

index::RunKeywords runKeywords(const KeywordSheet& keywords, RunMode mode, bool matchCase)
{
    index::RunKeywords k;
    if (mode == RunMode::None)
        return k;
    k.replace = mode == RunMode::Replace;
    k.matchCase = matchCase;
    // Excel keywords stay cell values, the form its procedure passes to find(); the other two
    // lists take the cell's text.
    for (const KeywordRow& row : readKeywordRows(keywords, DocumentKind::Excel, mode))
        k.excel << row.keyword;
    for (const KeywordRow& row : readKeywordRows(keywords, DocumentKind::Word, mode))
        k.word << cellText(row.keyword);
    for (const KeywordRow& row : readKeywordRows(keywords, DocumentKind::PowerPoint, mode))
        k.powerPoint << cellText(row.keyword);
    return k;
}

IndexedRun::IndexedRun(office::Office& office, index::IndexStore* store, const index::RunKeywords& keywords,
                       RunMode mode)
    : m_office(office)
{
    if (store && mode != RunMode::None)
        m_indexed.emplace(office, *store, keywords);
}

} // namespace quarrow::engine
