#include "engine/documentrows.h"
#include "engine/procedures.h"

namespace quarrow::engine {

using detail::guarded;

namespace {

office::WordFind findSettings(const QString& text, const QString& replacement)
{
    office::WordFind find; // the defaults are the fixed search settings
    find.text = text;
    find.replacementText = replacement;
    return find;
}

// Find mode: the document is opened and closed anew for every keyword; a replace-all of
// the keyword by itself tells whether it occurs.
void findInDocument(office::WordApplication& word, const QString& path, const std::vector<KeywordRow>& rows,
                    detail::DocumentRows& out)
{
    for (const KeywordRow& row : rows) {
        const QString keyword = cellText(row.keyword);
        office::WordDocument* doc = nullptr;
        QString reason;
        if (!guarded([&] { doc = &word.open(path); }, &reason)) {
            out.openFailed(reason);
            continue;
        }
        bool found = false;
        guarded([&] { found = doc->execute(findSettings(keyword, keyword), office::WordReplace::All); });
        if (found)
            out.add(keyword, kStatusWordFound);
        guarded([&] { doc->close(); });
    }
}

// Find-and-replace mode: the document stays open across the rows (Documents.Open hands
// the open one back) and is saved once after the last row, whether or not anything changed.
void replaceInDocument(office::WordApplication& word, const QString& path, const std::vector<KeywordRow>& rows,
                       detail::DocumentRows& out)
{
    office::WordDocument* doc = nullptr;
    QString reason;
    for (const KeywordRow& row : rows) {
        office::WordDocument* opened = nullptr;
        if (guarded([&] { opened = &word.open(path); }, &reason))
            doc = opened;
        else
            out.openFailed(reason);
        guarded([&] { word.setVisible(false); });
        if (!opened)
            continue;
        const QString keyword = cellText(row.keyword);
        const QString replacement = cellText(row.replacement);
        bool found = false;
        guarded([&] { found = doc->execute(findSettings(keyword, replacement), office::WordReplace::All); });
        if (found)
            out.add(detail::pairText(keyword, replacement), kStatusReplaced);
    }
    if (!doc)
        return;
    if (!guarded([&] { doc->save(); }, &reason))
        out.saveFailed(reason);
    guarded([&] { doc->close(); });
}

} // namespace

void processWordEntry(office::Office& office, const QString& path, RunMode mode,
                      const KeywordSheet& keywords, ResultSink& sink)
{
    if (mode == RunMode::None)
        return;
    detail::DocumentRows out(path);
    QString reason;
    std::unique_ptr<office::WordApplication> word;
    if (!guarded([&] { word = office.startWord(); }, &reason)) {
        out.openFailed(reason);
        out.writeTo(sink);
        return;
    }
    const std::vector<KeywordRow> rows = readKeywordRows(keywords, DocumentKind::Word, mode);
    if (mode == RunMode::Find)
        findInDocument(*word, path, rows, out);
    else
        replaceInDocument(*word, path, rows, out);
    guarded([&] { word->quit(); });
    out.writeTo(sink);
}

} // namespace quarrow::engine
