#pragma once

// Word documents as Word writes them, built part by part: a .docx of a few XML parts
// (inline runs, settings with protection or change tracking, relationships to linked
// content) for the tests of what a replace must not harm.

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace quarrow::enginetest {

struct DocxSpec {
    // The inside of <w:body>, before its closing section properties.
    QByteArray body;
    // Inside <w:settings>, as Word orders it (documentProtection, trackRevisions ...).
    QByteArray settings;
    // Relationships of the main part beyond styles and settings (Id rId10 on).
    QByteArray relationships;
    // Relationships of the settings part (the attached template).
    QByteArray settingsRelationships;
    // Further parts, and their content types as [Content_Types].xml entries.
    QList<std::pair<QString, QByteArray>> parts;
    QByteArray contentTypes;
};

// A paragraph of plain runs: <w:p><w:r><w:t>text</w:t></w:r></w:p>.
QByteArray paragraph(const QString& text);

bool writeDocx(const QString& path, const DocxSpec& spec);

// The texts of the paragraphs of a part of a package (word/document.xml ...), as Word
// shows them with changes accepted: the runs' w:t, tracked deletions left out, one
// entry per w:p in document order (tables and text boxes included).
QStringList docxParagraphs(const QByteArray& part);

} // namespace quarrow::enginetest
