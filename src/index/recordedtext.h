#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

namespace quarrow::index {

// Which procedure searched the document: the same file may be listed under several.
enum class TextKind { Excel = 1, Word = 2, PowerPoint = 3 };

// One worksheet's used cells as Find compares them. Text cells are exact. Formula and
// number cells are compared by the office in forms these do not pin down (the formula as
// the office writes it, a number as it is typed in: dates, percentages, booleans), so
// they are kept apart and only decide what they can decide for certain.
struct SheetText {
    QStringList texts;
    QStringList formulas; // in the office's English notation
    QStringList numbers;  // the value in general notation
    friend bool operator==(const SheetText&, const SheetText&) = default;
};

struct ShapeText {
    bool hasTextFrame = false;
    QString text; // only for shapes with a text frame
    friend bool operator==(const ShapeText&, const ShapeText&) = default;
};

// The text a procedure searches in one document, in the structure it searches it.
struct RecordedText {
    TextKind kind = TextKind::Excel;
    QList<SheetText> sheets;        // Excel: the worksheets in workbook order
    QStringList paragraphs;         // Word: the main text, one entry per paragraph, fields marked
    QStringList fieldResults;       // Word: what the marked fields show
    QList<QList<ShapeText>> slides; // PowerPoint: per slide its shapes in order
    friend bool operator==(const RecordedText&, const RecordedText&) = default;
};

QByteArray serialize(const RecordedText& text);
// Nothing when the bytes are not a recording of this version.
std::optional<RecordedText> deserialize(const QByteArray& bytes);

} // namespace quarrow::index
