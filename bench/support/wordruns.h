#pragma once

// Word runs the office benchmarks time alike: each starts Word, opens one document, does
// its work on every hit at once, closes the document and quits Word.

#include "office/office.h"

#include <QString>

namespace quarrow::bench {

// Word's Find settings that replace text by `with` (by itself: find mode).
inline office::WordFind findOf(const QString& text, const QString& with)
{
    office::WordFind f;
    f.text = text;
    f.replacementText = with;
    return f;
}

// Whether the document holds keyword; the document stays as it is. Opened for reading,
// as a find run opens it.
inline bool wordFind(office::Office& office, const QString& path, const QString& keyword)
{
    auto word = office.startWord();
    office::WordDocument& doc = word->open(path, office::OpenIntent::Read);
    const bool found = doc.execute(findOf(keyword, keyword), office::WordReplace::All);
    doc.close();
    word->quit();
    return found;
}

// Replaces every keyword by `with` and saves; whether anything was replaced.
inline bool wordReplace(office::Office& office, const QString& path, const QString& keyword, const QString& with)
{
    auto word = office.startWord();
    office::WordDocument& doc = word->open(path);
    const bool replaced = doc.execute(findOf(keyword, with), office::WordReplace::All);
    doc.save();
    doc.close();
    word->quit();
    return replaced;
}

} // namespace quarrow::bench
