#pragma once

// The procedures' matching rules, answered from recorded text. Every answer is either
// certain to be the office's own answer, or Unsure: the document then goes to the
// office. Two foldings bracket the office: a strict one that folds less than the office
// can (ASCII letters only), so a strict hit is an office hit, and a loose one that folds
// more than the office can (compatibility forms, full case folding, accents, kana,
// blanks and invisible characters dropped, '?' taken as '*'), so a loose miss is an
// office miss. In between the answer is Unsure. The office tells full-width and
// half-width forms from their other width (while pairing their cases): both foldings
// keep them apart. A keyword of blanks only is looked for as it is, among the blanks of
// the text with those of other kinds taken as spaces.

#include "index/recordedtext.h"

#include <QString>

#include <vector>

namespace quarrow::index {

enum class Answer { No, Yes, Unsure };

// A recording made ready for many keywords: the foldings are worked out once.
class Matcher {
public:
    explicit Matcher(RecordedText text);

    const RecordedText& text() const { return m_text; }

    // Excel's Find on one worksheet's used area (index from 0): any case (exact case with
    // matchCase), part of a cell, '*' and '?' as wildcards with '~' as escape (as the
    // office backend passes them on).
    Answer excelSheet(int sheet, const QString& keyword, bool matchCase = false) const;
    // Word's Find on the main text: any case (exact case with matchCase), width-sensitive,
    // no wildcards; a hit lies within one paragraph.
    Answer word(const QString& keyword, bool matchCase = false) const;
    // The PowerPoint procedure's own test on shapes with a text frame: exact width, any
    // case by Qt's per-character case folding (exact case with matchCase). It is the
    // procedure's own comparison, so every answer is certain.
    Answer powerPoint(const QString& keyword, bool matchCase = false) const;
    // The whole document for one keyword, as its kind searches it: the first certain hit
    // decides; a miss must be certain everywhere.
    Answer document(const QString& keyword, bool matchCase = false) const;

private:
    Answer excelSheetAnyCase(int sheet, const QString& keyword) const;
    Answer wordAnyCase(const QString& keyword) const;

    struct Folded {
        QStringList strict, loose;
        QString strictJoined, looseJoined; // NUL-separated, for keywords without wildcards
        QString blankJoined;               // the same, as blank-only keywords are judged
    };
    static Folded fold(const QStringList& texts);

    RecordedText m_text;
    std::vector<Folded> m_sheetTexts;
    std::vector<Folded> m_sheetFormulas;
    Folded m_paragraphs;
};

namespace detail {
QString strictFold(const QString& s);
QString looseFold(const QString& s);
// A keyword of blanks only is judged on this form of the text.
bool blankOnly(const QString& keyword);
QString blankFold(const QString& s);
} // namespace detail

} // namespace quarrow::index
