/*
 * Checks what the index answers against the rows of an office run, and picks keywords from
 * recorded text to ask with. Both jobs fetch a document's recording from the store by its key and
 * kind. The comparison puts each recording into a Matcher, asks it every keyword and holds the
 * certain answers against the office rows; a second pass over the same matchers finds the keywords
 * that no recording leaves open. The office rows must come from the same documents, keywords and
 * case rule, or the differences mean nothing.
 */
#include "indexcomparison.h"

#include "index/documentkey.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace quarrow::indextest {

// Goes by the start of the extension, so xls and xlsx are one kind. Whatever is neither xls nor
// doc counts as PowerPoint, a missing extension included.
index::TextKind kindOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix.startsWith(QLatin1String("xls")) ? index::TextKind::Excel
        : suffix.startsWith(QLatin1String("doc"))  ? index::TextKind::Word
                                                   : index::TextKind::PowerPoint;
}

namespace {

// Empty both when the file gives no key and when the store has no recording for it.
std::optional<index::RecordedText> recordingOf(index::IndexStore& store, const QString& document)
{
    const std::optional<index::DocumentKey> key = index::documentKey(document);
    return key ? store.lookup(*key, kindOf(document)) : std::nullopt;
}

bool officeFound(const QStringList& officeLines, const QString& document, const QString& keyword)
{
    // The closing bar keeps "con" from matching a row for "concat". The path has to be spelled as
    // in the office run; the status after the bar is not looked at.
    const QString row = document + u'|' + keyword + u'|';
    return std::any_of(officeLines.begin(), officeLines.end(), [&](const QString& l) { return l.startsWith(row); });
}

// Find asks the worksheets in order: an unsure sheet before the first hit keeps the
// workbook from being answered.
bool settled(const index::Matcher& m, const QString& keyword, bool matchCase)
{
    if (m.document(keyword, matchCase) == index::Answer::Unsure)
        return false;
    // Sheets answering no, yes, unsure settle the keyword, since the hit comes first; no, unsure,
    // yes do not. Without sheets the loop is skipped and the document's answer alone counts.
    for (int j = 0; j < m.text().sheets.size(); ++j) {
        const index::Answer a = m.excelSheet(j, keyword, matchCase);
        if (a == index::Answer::Yes)
            return true;
        if (a == index::Answer::Unsure)
            return false;
    }
    return true;
}

// The order matters to wordsOf(), which takes the first word and the first number it meets.
QStringList textsOf(const index::RecordedText& text)
{
    QStringList texts;
    for (const index::SheetText& sheet : text.sheets)
        texts << sheet.texts;
    texts << text.paragraphs << text.fieldResults;
    for (const auto& slide : text.slides)
        for (const index::ShapeText& shape : slide)
            texts << shape.text;
    return texts;
}

QString fullWidth(const QString& s)
{
    QString out = s;
    // Printable ASCII has its full-width forms at a fixed distance: "A" is 0x41, and 0x41 + 0xFEE0
    // = 0xFF21, "Ａ". The blank lies outside the range and stays as it is.
    for (QChar& c : out)
        if (c.unicode() > 0x20 && c.unicode() < 0x7F)
            c = QChar(char16_t(c.unicode() + 0xFEE0));
    return out;
}

} // namespace

Comparison compareWithOffice(index::IndexStore& store, const QStringList& documents, const QStringList& keywords,
                             const QStringList& officeLines, bool matchCase)
{
    Comparison c;
    // Kept beyond the first loop because the keywords in sure need every recording at once.
    std::vector<index::Matcher> matchers;
    for (const QString& doc : documents) {
        std::optional<index::RecordedText> recorded = recordingOf(store, doc);
        if (!recorded) {
            c.missing << doc;
            continue;
        }
        matchers.emplace_back(std::move(*recorded));
        // Good for this turn alone: the next emplace_back may move the elements.
        const index::Matcher& m = matchers.back();
        for (const QString& keyword : keywords) {
            // Documents without a recording were skipped above, so they do not add to the number
            // asked.
            ++c.asked;
            const index::Answer a = m.document(keyword, matchCase);
            if (a == index::Answer::Unsure) {
                ++c.unsure[keyword];
                continue;
            }
            ++c.certain;
            const bool hit = officeFound(officeLines, doc, keyword);
            // Counts both ways: a yes without an office row, and a no despite one.
            if ((a == index::Answer::Yes) != hit)
                c.differences << QFileInfo(doc).fileName() + QStringLiteral(" / '") + keyword.left(40)
                        + QStringLiteral("': office ") + (hit ? "found it" : "did not find it");
        }
    }
    // Stricter than the unsure counts, as a workbook can be certain as a whole and still have an
    // unsure sheet before its first hit. Missing documents have no say, and with no recording at
    // all every keyword is sure.
    for (const QString& keyword : keywords)
        if (std::all_of(matchers.begin(), matchers.end(), [&](const index::Matcher& m) { return settled(m, keyword, matchCase); }))
            c.sure << keyword;
    return c;
}

QStringList Comparison::mostUnsure(int count) const
{
    // Negative counts let one ascending sort put the largest first and equal ones in keyword
    // order: a 3, b 5, c 3 gives b, a, c.
    QList<std::pair<int, QString>> byCount;
    for (auto it = unsure.cbegin(); it != unsure.cend(); ++it)
        byCount.append({-it.value(), it.key()});
    std::sort(byCount.begin(), byCount.end());
    QStringList top;
    for (const auto& [negative, keyword] : byCount.mid(0, count))
        top << QStringLiteral("'%1' (%2)").arg(keyword.left(30)).arg(-negative);
    return top;
}

QStringList wordsOf(index::IndexStore& store, const QStringList& documents, int count)
{
    static const QRegularExpression word(QStringLiteral(R"([\p{L}\p{N}]+)"));
    static const QRegularExpression phrase(QStringLiteral(R"([\p{L}]{3,} [\p{L}]{3,})"));
    // A few words of each document: its first word, its longest, its first number and its
    // first two words with a blank between.
    QList<QStringList> perDocument;
    for (const QString& doc : documents) {
        const std::optional<index::RecordedText> recorded = recordingOf(store, doc);
        if (!recorded)
            continue;
        // "Annual report 2024" gives first and longest "Annual", as "report" is no longer than it,
        // number "2024" and pair "Annual report".
        QString first, longest, number, pair;
        for (const QString& text : textsOf(*recorded)) {
            for (auto it = word.globalMatch(text); it.hasNext();) {
                const QString w = it.next().captured();
                const bool digits = std::all_of(w.begin(), w.end(), [](QChar ch) { return ch.isDigit(); });
                if (digits && number.isEmpty())
                    number = w;
                if (!digits && w.size() >= 4 && first.isEmpty())
                    first = w;
                if (!digits && w.size() > longest.size() && w.size() <= 30)
                    longest = w;
            }
            if (pair.isEmpty())
                pair = phrase.match(text).captured();
        }
        QStringList picked;
        for (const QString& w : {first, longest, number, pair})
            if (!w.isEmpty())
                picked << w;
        perDocument << picked;
    }
    // Taken by turns over the documents, each in one of the forms the rules treat apart.
    QStringList words;
    QSet<QString> seen;
    int form = 0;
    // Round 0 takes the first pick of each document, round 1 the second, so a small count still
    // covers many documents. It ends at count, or after a round in which no document had a pick
    // left.
    for (qsizetype round = 0; words.size() < count; ++round) {
        bool any = false;
        for (const QStringList& picked : std::as_const(perDocument)) {
            if (round >= picked.size() || words.size() >= count)
                continue;
            any = true;
            const QString w = picked.at(round);
            QString variant;
            // The form moves on with every pick, across documents and rounds. "report" becomes
            // "r*t" in case 4 and "rep?rt" in case 5; words of one or two characters get the
            // wildcard added instead, "ab*" or "?ab".
            switch (form++ % 6) {
            case 0: variant = w; break;
            case 1: variant = w.toUpper(); break;
            case 2: variant = w.toLower(); break;
            case 3: variant = fullWidth(w); break;
            case 4: variant = w.size() > 2 ? w.left(1) + u'*' + w.right(1) : w + u'*'; break;
            case 5: variant = w.size() > 2 ? w.left(w.size() / 2) + u'?' + w.mid(w.size() / 2 + 1) : u'?' + w; break;
            }
            // The word goes in as it stands and in its variant; seen drops repeats, such as case
            // 0, where both are the same.
            for (const QString& k : {w, variant})
                if (!seen.contains(k) && words.size() < count) {
                    seen.insert(k);
                    words << k;
                }
        }
        if (!any)
            break;
    }
    return words;
}

} // namespace quarrow::indextest
