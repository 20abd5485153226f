#pragma once

#include "platform/folders.h"

#include <QString>

namespace quarrow::printjob {

// One pass over the folder: lists its (non-hidden) files and deletes them by
// position, from 0 up to the count the pass started with, listing again after
// every deletion. A pass may leave files behind; files that cannot be deleted
// and positions past the end of the shrunken listing are skipped silently.
void clearAutoSavePass(const QString& folder);

// Empties the auto-save folder: nine passes, three groups of three.
void clearAutoSave(const QString& folder = platform::autoSaveFolder());

} // namespace quarrow::printjob
