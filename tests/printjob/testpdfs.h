#pragma once

#include <QList>
#include <QString>

// Small PDFs for the merge tests, written and read with libqpdf so that no
// office is needed. Every page carries a marker number (page key /ZqMark and
// a MediaBox width of 100 + marker) that survives a merge.
namespace testpdfs {

enum class Protection { None, UserPassword };

// One page per marker; `title` goes into the document information (/Info).
bool write(const QString& path, const QList<int>& markers, const QString& title = {},
           Protection protection = Protection::None);

// The markers of the pages in page order; empty when the file cannot be read.
QList<int> markers(const QString& path);

// The /Title of the document information, empty when there is none.
QString title(const QString& path);

} // namespace testpdfs
