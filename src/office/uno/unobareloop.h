#pragma once

// The benchmark's yardstick: the same find and replace operations written directly
// against UNO, without the automation interface (no type detection, no time limit,
// no main-text filtering). Not part of the product; linked by benchmarks only.

#include "office/uno/unooffice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace quarrow::office::uno::bare {

// Open (filter from the extension), search every sheet / the document / every shape,
// close. True when found.
bool openFindClose(UnoOffice& office, const QString& path, const QString& keyword);
// Open, replace everywhere, store when something changed, close.
void openReplaceSaveClose(UnoOffice& office, const QString& path, const QString& keyword,
                          const QString& replacement);

// The least a job of several keyword rows needs: one load, what the search needs asked
// of the office once (sheets, one descriptor, the shapes' texts), one search per keyword
// (per sheet until a hit; in replace mode the replace-all that changes what it finds), a store
// only when something changed. openFindAllClose returns how many keywords were found,
// openReplaceAllSaveClose how many cells, hits or shapes changed.
int openFindAllClose(UnoOffice& office, const QString& path, const QStringList& keywords);
int openReplaceAllSaveClose(UnoOffice& office, const QString& path,
                            const QList<std::pair<QString, QString>>& pairs);

} // namespace quarrow::office::uno::bare
