#include "engine/documentrows.h"
#include "engine/procedures.h"

#include <optional>

namespace quarrow::engine {

using detail::guarded;

namespace {

office::WordFind findSettings(const QString& text, const QString& replacement, bool matchCase)
{
    office::WordFind find; // the defaults are the fixed search settings
    find.text = text;
    find.replacementText = replacement;
    find.matchCase = matchCase;
    return find;
}

// Find mode: the document is opened and closed anew for every keyword; a replace-all of
// the keyword by itself tells whether it occurs. A search that fails ends the entry with
// a "查找失败" row.
void findInDocument(office::WordApplication& word, const QString& path, const std::vector<KeywordRow>& rows,
                    detail::DocumentRows& out, bool matchCase)
{
    for (const KeywordRow& row : rows) {
        const QString keyword = cellText(row.keyword);
        office::WordDocument* doc = nullptr;
        QString reason;
        if (!guarded([&] { doc = &word.open(path, office::OpenIntent::Read); }, &reason)) {
            out.openFailed(reason);
            continue;
        }
        bool found = false;
        const bool searched =
            guarded([&] { found = doc->execute(findSettings(keyword, keyword, matchCase), office::WordReplace::All); }, &reason);
        if (found)
            out.add(keyword, kStatusWordFound);
        guarded([&] { doc->close(); });
        if (!searched) {
            out.findFailed(keyword, reason);
            return;
        }
    }
}

// Find-and-replace mode: the document stays open across the rows (Documents.Open hands
// the open one back) and is saved once after the last row, when a replacement happened.
// A replace that fails leaves the document in a state nobody can vouch for: it is not
// saved, and the rows say so.
void replaceInDocument(office::WordApplication& word, const QString& path, const std::vector<KeywordRow>& rows,
                       detail::DocumentRows& out, SaveGuard* saveGuard, bool matchCase)
{
    office::WordDocument* doc = nullptr;
    bool changed = false;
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
        std::optional<QString> refused;
        if (!guarded(
                [&] {
                    try {
                        found = doc->execute(findSettings(keyword, replacement, matchCase), office::WordReplace::All);
                    } catch (const office::ReplaceRefused& e) {
                        refused = e.reason();
                    }
                },
                &reason)) {
            out.saveFailed(reason);
            out.replaceFailed(detail::pairText(keyword, replacement), reason);
            guarded([&] { doc->close(); });
            return;
        }
        // A hit the find reports that the replace could not change: this keyword changed
        // nothing, and the other keywords go on in the same document.
        if (refused) {
            out.replaceFailed(detail::pairText(keyword, replacement), *refused);
            continue;
        }
        if (found) {
            changed = true;
            out.add(detail::pairText(keyword, replacement), kStatusReplaced);
        }
    }
    if (!doc)
        return;
    if (changed)
        detail::saveChanged(path, saveGuard, out, [&] { doc->save(); });
    guarded([&] { doc->close(); });
}

} // namespace

void processWordEntry(office::Office& office, const QString& path, RunMode mode,
                      const KeywordSheet& keywords, ResultSink& sink, SaveGuard* saveGuard, bool matchCase)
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
        findInDocument(*word, path, rows, out, matchCase);
    else
        replaceInDocument(*word, path, rows, out, saveGuard, matchCase);
    guarded([&] { word->quit(); });
    out.writeTo(sink);
}

} // namespace quarrow::engine
