#pragma once

// Parts of a zip package (.docx and the like) read straight from the file: no call to
// the office, which pays a round trip for every read. Internal to src/office/uno/.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace quarrow::office::uno {

// The parts whose names wanted() takes, in package order; nullopt where the file is not a
// plain zip this reader knows (zip64, encrypted entries, other methods than stored and
// deflated, parts over 256 MB unpacked): the caller reads it another way.
std::optional<QList<std::pair<QString, QByteArray>>> readZipParts(const QString& path,
                                                                  const std::function<bool(const QString&)>& wanted);

} // namespace quarrow::office::uno
