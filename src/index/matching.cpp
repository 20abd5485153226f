#include "index/matching.h"

#include "office/office.h"

#include <algorithm>

namespace quarrow::index {

namespace detail {

QString strictFold(const QString& s)
{
    QString out = s;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // Any case: the office pairs full-width letters by case as it pairs ASCII ones,
        // never one width with the other.
        if ((u >= u'A' && u <= u'Z') || (u >= 0xFF21 && u <= 0xFF3A))
            c = QChar(char16_t(u + 32));
    }
    return out;
}

namespace {

// Characters some office search options ignore: middle dots and the prolonged sound mark.
bool ignorable(char32_t c)
{
    return c == 0x00B7 || c == 0x30FB || c == 0xFF65 || c == 0x30FC || c == 0xFF70;
}

// Marks, controls and format characters: no search sees them between the letters.
bool unseen(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

} // namespace

// The half-width and full-width forms: the office's search tells them from their other
// width, so they are kept out of the compatibility decomposition (parked in the private
// use area meanwhile, the same on both sides; a private character they meet there is
// taken for them, which only loosens).
constexpr int kWidthFirst = 0xFF01, kWidthLast = 0xFFEE, kParked = 0xE001; // kWidthFirst parks here

bool widthForm(int u)
{
    return u >= kWidthFirst && u <= kWidthLast;
}

QString looseFold(const QString& s)
{
    QString parked = s;
    for (QChar& c : parked) {
        const char16_t u = c.unicode();
        if (u >= 0xFF21 && u <= 0xFF3A)
            c = QChar(char16_t(u + 32)); // full-width capitals fold by case like the others
        if (widthForm(c.unicode()))
            c = QChar(char16_t(c.unicode() - kWidthFirst + kParked));
    }
    QString decomposed = parked.normalized(QString::NormalizationForm_KD).toCaseFolded();
    for (QChar& c : decomposed)
        if (widthForm(c.unicode() - kParked + kWidthFirst))
            c = QChar(char16_t(c.unicode() - kParked + kWidthFirst));
    QString out;
    out.reserve(decomposed.size());
    for (char32_t c : decomposed.toUcs4()) {
        if (QChar::isSpace(c) || ignorable(c) || unseen(c))
            continue;
        if (c == 0x00DF || c == 0x1E9E) { // sharp s folds to "ss" in full case folding
            out += QStringLiteral("ss");
            continue;
        }
        if (c == 0x0131) // dotless i, as a Turkish locale pairs it
            c = u'i';
        if (c >= 0x30A1 && c <= 0x30F6) // katakana as hiragana
            c -= 0x60;
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(char16_t(c));
        }
    }
    return out;
}

bool blankOnly(const QString& keyword)
{
    return !keyword.isEmpty() && std::all_of(keyword.begin(), keyword.end(), [](QChar c) { return c.isSpace(); });
}

QString blankFold(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == 0x00A0 || u == 0x3000) {
            out += c; // the office tells these from a space
        } else if (c.isSpace()) {
            out += QLatin1Char(' ');
        } else if (u != office::WordMainText::kFieldMark && u != 0x0640 && !ignorable(u) && !unseen(u)) {
            out += c;
        }
    }
    return out;
}

} // namespace detail

using detail::blankFold;
using detail::blankOnly;
using detail::looseFold;
using detail::strictFold;

namespace {

// Characters that keep a keyword from being judged here: line and paragraph breaks
// (no office hit crosses a paragraph), NUL, the separator of joined texts, and the marks
// of fields in recorded Word text. A field edge is dropped by the loose folding: a keyword
// across one is left to the office.
bool judgeable(const QString& keyword)
{
    if (!keyword.isValidUtf16())
        return false;
    for (QChar c : keyword) {
        const char16_t u = c.unicode();
        if (u == 0 || u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029 || u == 0x0B || u == 0x0C
            || u == office::WordMainText::kFieldMark || u == office::WordMainText::kFieldEdge)
            return false;
    }
    return true;
}

// An Excel keyword as the office backend hands it on: '~*' '~?' '~~' escape, any other
// '~' is itself, '*' and '?' are wildcards.
struct Pattern {
    struct Token {
        enum Kind { Literal, Any, One } kind;
        char32_t c = 0;
    };
    std::vector<Token> tokens;
    bool hasWildcards = false;
    QString literalText; // the keyword without its escapes, when it has no wildcards

    explicit Pattern(const QString& keyword)
    {
        const QList<uint> cps = keyword.toUcs4();
        for (qsizetype i = 0; i < cps.size(); ++i) {
            const char32_t c = cps.at(i);
            if (c == u'~' && i + 1 < cps.size() && (cps.at(i + 1) == u'*' || cps.at(i + 1) == u'?' || cps.at(i + 1) == u'~')) {
                tokens.push_back({Token::Literal, char32_t(cps.at(++i))});
            } else if (c == u'*') {
                tokens.push_back({Token::Any});
                hasWildcards = true;
            } else if (c == u'?') {
                tokens.push_back({Token::One});
                hasWildcards = true;
            } else {
                tokens.push_back({Token::Literal, c});
            }
        }
        for (const Token& t : tokens)
            if (t.kind == Token::Literal)
                literalText += QString::fromUcs4(&t.c, 1);
    }

    // The literal runs between wildcards, folded.
    QStringList runs(QString (*foldFn)(const QString&)) const
    {
        QStringList out;
        QString run;
        for (const Token& t : tokens) {
            if (t.kind == Token::Literal) {
                run += QString::fromUcs4(&t.c, 1);
            } else {
                out << foldFn(run);
                run.clear();
            }
        }
        out << foldFn(run);
        return out;
    }
};

// A segment of Literal and One tokens at position pos of text (code points)?
bool segmentAt(const std::vector<Pattern::Token>& seg, const QList<uint>& text, qsizetype pos)
{
    if (pos + qsizetype(seg.size()) > text.size())
        return false;
    for (size_t k = 0; k < seg.size(); ++k)
        if (seg[k].kind == Pattern::Token::Literal && seg[k].c != text.at(pos + qsizetype(k)))
            return false;
    return true;
}

// Wildcard match anywhere in the text ('*' any run, '?' one character), on strictly
// folded text; literal tokens must already be folded.
bool strictWildcardMatch(const std::vector<std::vector<Pattern::Token>>& segments, const QString& foldedText)
{
    const QList<uint> text = foldedText.toUcs4();
    qsizetype pos = 0;
    for (const auto& seg : segments) {
        if (seg.empty())
            continue;
        qsizetype at = pos;
        while (at + qsizetype(seg.size()) <= text.size() && !segmentAt(seg, text, at))
            ++at;
        if (at + qsizetype(seg.size()) > text.size())
            return false;
        pos = at + qsizetype(seg.size());
    }
    return true;
}

bool runsInOrder(const QStringList& runs, const QString& text)
{
    qsizetype pos = 0;
    for (const QString& run : runs) {
        if (run.isEmpty())
            continue;
        const qsizetype at = text.indexOf(run, pos);
        if (at < 0)
            return false;
        pos = at + run.size();
    }
    return true;
}

bool anyRun(const QStringList& runs)
{
    return std::any_of(runs.begin(), runs.end(), [](const QString& r) { return !r.isEmpty(); });
}

// Whether a number typed into a cell could show this character in its input form:
// digits, signs, separators, exponents, booleans and the date and time words of the
// locales. Only ideographs and syllables outside those words rule numbers out.
bool mayBeInNumber(char32_t c)
{
    static const QString words = QStringLiteral("年月日时時分秒上下午前後后真假星期周週一二三四五六七八九十〇零"
                                                "元角负負正년월일시분초오전후참거짓");
    // full-width letters and half-width kana: never in a number's input form
    if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A) || (c >= 0xFF66 && c <= 0xFF9D))
        return false;
    const bool cjk = (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xAC00 && c <= 0xD7AF)
        || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x20000 && c <= 0x3FFFF);
    return !cjk || words.contains(QString::fromUcs4(&c, 1));
}

} // namespace

Matcher::Folded Matcher::fold(const QStringList& texts)
{
    Folded f;
    f.strict.reserve(texts.size());
    f.loose.reserve(texts.size());
    for (const QString& t : texts) {
        f.strict << strictFold(t);
        f.loose << looseFold(t);
    }
    const QString nul(QChar(u'\0'));
    f.strictJoined = f.strict.join(nul);
    f.looseJoined = f.loose.join(nul);
    QStringList blanks;
    blanks.reserve(texts.size());
    for (const QString& t : texts)
        blanks << blankFold(t);
    f.blankJoined = blanks.join(nul);
    return f;
}

Matcher::Matcher(RecordedText text) : m_text(std::move(text))
{
    for (const SheetText& s : std::as_const(m_text.sheets)) {
        m_sheetTexts.push_back(fold(s.texts));
        m_sheetFormulas.push_back(fold(s.formulas));
    }
    m_paragraphs = fold(m_text.paragraphs);
}

namespace {

// Strict and loose tests of an Excel pattern on a set of cells.
Answer cellsAnswer(const Pattern& pattern, const QStringList& strictCells, const QString& strictJoined,
                   const QStringList& looseCells, const QString& looseJoined, const QStringList& looseRuns,
                   const QString& blankJoined)
{
    if (strictCells.isEmpty())
        return Answer::No;
    if (!pattern.hasWildcards) {
        if (strictJoined.contains(strictFold(pattern.literalText)))
            return Answer::Yes;
        if (blankOnly(pattern.literalText))
            return blankJoined.contains(blankFold(pattern.literalText)) ? Answer::Unsure : Answer::No;
        const QString loose = looseFold(pattern.literalText);
        if (loose.isEmpty() || looseJoined.contains(loose))
            return Answer::Unsure;
        return Answer::No;
    }
    // Segments between '*', with literals folded strictly.
    std::vector<std::vector<Pattern::Token>> segments(1);
    for (Pattern::Token t : pattern.tokens) {
        if (t.kind == Pattern::Token::Any) {
            segments.emplace_back();
            continue;
        }
        if (t.kind == Pattern::Token::Literal && t.c >= u'A' && t.c <= u'Z')
            t.c += 32;
        segments.back().push_back(t);
    }
    for (const QString& cell : strictCells)
        if (strictWildcardMatch(segments, cell))
            return Answer::Yes;
    if (!anyRun(looseRuns))
        return Answer::Unsure; // only wildcards and blanks: any cell may hold it
    for (const QString& cell : looseCells)
        if (runsInOrder(looseRuns, cell))
            return Answer::Unsure;
    return Answer::No;
}

} // namespace

// With the exact case the foldings still bracket the office from one side: what no
// folding finds, the exact case does not find either; a folded hit may differ in case.
Answer Matcher::excelSheet(int sheet, const QString& keyword, bool matchCase) const
{
    const Answer a = excelSheetAnyCase(sheet, keyword);
    return matchCase && a == Answer::Yes ? Answer::Unsure : a;
}

Answer Matcher::excelSheetAnyCase(int sheet, const QString& keyword) const
{
    if (sheet < 0 || sheet >= m_text.sheets.size())
        return Answer::Unsure;
    if (keyword.isEmpty())
        return Answer::No; // the backend does not search for nothing
    if (!judgeable(keyword))
        return Answer::Unsure;
    const Pattern pattern(keyword);
    const QStringList looseRuns = pattern.runs(&looseFold);
    const Folded& texts = m_sheetTexts[size_t(sheet)];
    const Answer fromTexts =
        cellsAnswer(pattern, texts.strict, texts.strictJoined, texts.loose, texts.looseJoined, looseRuns, texts.blankJoined);
    if (fromTexts == Answer::Yes)
        return Answer::Yes;
    Answer result = fromTexts;

    // Formulas: the office compares its own notation, which differs from the recorded
    // English one only in ASCII (names, separators, references); string literals and
    // sheet names are the same, and so are the blanks as written. A keyword whose loose
    // form holds a non-ASCII character missing from the formula cannot hit it; a keyword
    // of non-ASCII characters only, or of blanks only, is judged on the recorded text;
    // anything else is left to the office.
    const Folded& formulas = m_sheetFormulas[size_t(sheet)];
    if (!formulas.strict.isEmpty()) {
        const QString looseKeyword = looseRuns.join(QString());
        bool allNonAscii = !pattern.hasWildcards && !looseKeyword.isEmpty();
        for (QChar c : looseKeyword)
            allNonAscii = allNonAscii && c.unicode() > 0x7F;
        Answer f = Answer::No;
        if (allNonAscii || blankOnly(keyword)) {
            f = cellsAnswer(pattern, formulas.strict, formulas.strictJoined, formulas.loose, formulas.looseJoined,
                            looseRuns, formulas.blankJoined);
        } else {
            for (const QString& formula : formulas.loose) {
                const bool ruledOut = std::any_of(looseKeyword.begin(), looseKeyword.end(), [&](QChar c) {
                    return c.unicode() > 0x7F && !formula.contains(c);
                });
                if (!ruledOut) {
                    f = Answer::Unsure;
                    break;
                }
            }
        }
        if (f == Answer::Yes)
            return Answer::Yes;
        if (f == Answer::Unsure)
            result = Answer::Unsure;
    }

    // A text cell that reads like a number may be compared with a leading apostrophe, as
    // the office shows it for editing.
    if (result == Answer::No && keyword.contains(QLatin1Char('\'')) && !texts.strict.isEmpty())
        result = Answer::Unsure;

    // Numbers: compared in their input form (dates as typed, percentages, booleans),
    // which the recording does not hold; only a character no number can show rules them out.
    if (!m_text.sheets.at(sheet).numbers.isEmpty() && result == Answer::No) {
        const QString looseKeyword = looseRuns.join(QString());
        const QList<uint> cps = looseKeyword.toUcs4();
        // Of blanks, a number's input form holds at most one space (between a date and a time).
        const bool ruledOut = std::any_of(cps.begin(), cps.end(), [](uint c) { return !mayBeInNumber(c); })
            || (blankOnly(keyword) && blankFold(keyword) != QLatin1String(" "));
        if (!ruledOut)
            result = Answer::Unsure;
    }
    return result;
}

Answer Matcher::word(const QString& keyword, bool matchCase) const
{
    if (keyword.isEmpty())
        return Answer::No;
    if (!judgeable(keyword))
        return Answer::Unsure;
    // What a field shows is compared apart from the text around it, with Qt's own test,
    // as the office backend does.
    for (const QString& shown : m_text.fieldResults)
        if (shown.contains(keyword, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive))
            return Answer::Yes;
    const Answer a = wordAnyCase(keyword);
    return matchCase && a == Answer::Yes ? Answer::Unsure : a;
}

Answer Matcher::wordAnyCase(const QString& keyword) const
{
    if (m_paragraphs.strict.isEmpty())
        return Answer::No;
    if (m_paragraphs.strictJoined.contains(strictFold(keyword)))
        return Answer::Yes;
    // Blanks are compared as they are; only blanks of other kinds, and what the search
    // may pass over between them, are taken loosely.
    if (blankOnly(keyword))
        return m_paragraphs.blankJoined.contains(blankFold(keyword)) ? Answer::Unsure : Answer::No;
    const QString loose = looseFold(keyword);
    if (loose.isEmpty() || m_paragraphs.looseJoined.contains(loose))
        return Answer::Unsure;
    return Answer::No;
}

Answer Matcher::powerPoint(const QString& keyword, bool matchCase) const
{
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const auto& slide : m_text.slides)
        for (const ShapeText& shape : slide)
            if (shape.hasTextFrame && shape.text.contains(keyword, cs))
                return Answer::Yes;
    return Answer::No;
}

Answer Matcher::document(const QString& keyword, bool matchCase) const
{
    switch (m_text.kind) {
    case TextKind::Excel: {
        Answer result = Answer::No;
        for (int i = 0; i < m_text.sheets.size(); ++i) {
            const Answer a = excelSheet(i, keyword, matchCase);
            if (a == Answer::Yes)
                return a;
            if (a == Answer::Unsure)
                result = a;
        }
        return result;
    }
    case TextKind::Word:
        return word(keyword, matchCase);
    case TextKind::PowerPoint:
        return powerPoint(keyword, matchCase);
    }
    return Answer::Unsure;
}

} // namespace quarrow::index
