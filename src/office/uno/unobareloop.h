#pragma once

// The benchmark's yardstick: the same find and replace operations written directly
// against UNO, without the automation interface (no type detection, no time limit,
// no main-text filtering). Not part of the product; linked by bench/office only.

#include "office/uno/unooffice.h"

#include <QString>

namespace quarrow::office::uno::bare {

// Open (filter from the extension), search every sheet / the document / every shape,
// close. True when found.
bool openFindClose(UnoOffice& office, const QString& path, const QString& keyword);
// Open, replace everywhere, store, close.
void openReplaceSaveClose(UnoOffice& office, const QString& path, const QString& keyword,
                          const QString& replacement);

} // namespace quarrow::office::uno::bare
