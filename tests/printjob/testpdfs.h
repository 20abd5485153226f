#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Small PDFs for the merge tests, written and read with libqpdf so that no
// office is needed. Every page carries a marker number (page key /ZqMark and
// a MediaBox width of 100 + marker) that survives a merge.
namespace testpdfs {

enum class Protection { None, UserPassword };

// One page per marker; `title` goes into the document information (/Info). Outline
// entry k (a bookmark) opens page k.
bool write(const QString& path, const QList<int>& markers, const QString& title = {},
           Protection protection = Protection::None, const QStringList& outline = {});

// The markers of the pages in page order; empty when the file cannot be read.
QList<int> markers(const QString& path);

// The /Title of the document information, empty when there is none.
QString title(const QString& path);
// Any text entry of the document information ("/Producer", "/Author").
QString info(const QString& path, const char* key);

// The outline, one line per entry in reading order: two blanks per level, the title,
// " -> " and the marker of the page it opens (-1: none).
QStringList outline(const QString& path);

} // namespace testpdfs
