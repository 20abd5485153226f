#pragma once

#include "office/office.h"

#include <QStringList>
#include <QTextStream>

namespace quarrow::cli {

// quarrow-cli index --verify [-k TEXT]... PATH...
// Reads each document again through the office and compares it with what the index
// holds for it: the recorded text, and for each -k keyword the index's certain answer
// with the office's own find. Exit status 0 when nothing differs, 1 when something
// differs or cannot be read, 2 on a usage error. args exclude "index".
int runIndexCommand(const QStringList& args, office::Office& office, QTextStream& out, QTextStream& err);

} // namespace quarrow::cli
