#pragma once

// Index answers held against office answers, keyword by keyword, for index tests that
// search real documents.

#include "index/indexstore.h"
#include "index/matching.h"

#include <QMap>
#include <QStringList>

namespace quarrow::indextest {

// Which procedure searches a document, by its extension.
index::TextKind kindOf(const QString& path);

struct Comparison {
    int asked = 0;           // documents × keywords
    int certain = 0;         // answers the index gave for certain
    QStringList differences; // "document / 'keyword': office found it" and the like
    QStringList sure;        // keywords every recording settles for a find run
    QStringList missing;     // documents with no fresh recording
    QMap<QString, int> unsure; // keyword -> documents that leave it to the office

    // The keywords most often left to the office, "keyword (documents)".
    QStringList mostUnsure(int count) const;
};

// officeLines: the rows of a find run without the index, "path|keyword|status|…", in
// the exact case when matchCase.
Comparison compareWithOffice(index::IndexStore& store, const QStringList& documents, const QStringList& keywords,
                             const QStringList& officeLines, bool matchCase = false);

// Words that really occur in the recorded documents, and forms of them the matching
// rules treat apart: other case, full width, wildcards in them, two words with the
// blank between. At most `count`, in a stable order.
QStringList wordsOf(index::IndexStore& store, const QStringList& documents, int count);

} // namespace quarrow::indextest
