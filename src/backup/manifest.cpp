/*
 * Converts manifests and single document records to JSON and back. Both directions share one pair
 * of helpers per level, entryObject with entryOf and stateObject with stateOf, so a key changed in
 * one must change in the other. Writing does no checking; reading checks types, paths and hashes
 * before it hands out an entry, because restore later opens and overwrites files by these values.
 * One bad entry refuses the whole manifest, while parseEntry judges a record by itself.
 */
#include "backup/manifest.h"

#include "paths/filepath.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace quarrow::backup {

namespace {

const QString kFormat = QStringLiteral("quarrow-backup");
// parseManifest accepts this number only, so raising it makes manifests already on disk unreadable
// unless the check there is widened too.
constexpr int kVersion = 1;

QJsonObject stateObject(const FileState& state)
{
    return {{QStringLiteral("size"), state.size},
            {QStringLiteral("mtime"), state.mtimeMs},
            {QStringLiteral("sha256"), QString::fromLatin1(state.sha256)}};
}

std::optional<FileState> stateOf(const QJsonValue& value)
{
    // Lower case only, as sha256Hex writes it. A missing or non-text hash reads as an empty string
    // and fails the match.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue size = object.value(QStringLiteral("size"));
    const QJsonValue mtime = object.value(QStringLiteral("mtime"));
    const QString sha = object.value(QStringLiteral("sha256")).toString();
    // A negative size is refused, but a negative time is let through: it is a date before 1970.
    // Both numbers pass through a double, which is exact for whole numbers up to 2^53.
    if (!size.isDouble() || size.toDouble() < 0 || !mtime.isDouble() || !hex.match(sha).hasMatch())
        return std::nullopt;
    return FileState{qint64(size.toDouble()), qint64(mtime.toDouble()), sha.toLatin1()};
}

bool isCleanAbsolutePath(const QString& path)
{
    // A path that cleanPath would alter is refused rather than corrected: "/a/../b" would become
    // "/b", and a restore would write to a file the entry does not literally name.
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path &&
           !path.contains(QChar(0));
}

} // namespace

// Keeps a joined copy path below the run folder. "files/3/name.docx" passes; "files/../x" fails
// because cleaning turns it into "x"; "../x" is already clean, so only the check of the single
// parts catches it.
bool isSafeCopyPath(const QString& copy)
{
    if (copy.isEmpty() || QDir::isAbsolutePath(copy) || copy.contains(u'\\') || copy.contains(QChar(0)) ||
        QDir::cleanPath(copy) != copy)
        return false;
    const QStringList parts = copy.split(u'/');
    for (const QString& part : parts)
        if (part.isEmpty() || part == QStringLiteral(".") || part == QStringLiteral(".."))
            return false;
    return parts.first() == QStringLiteral("files");
}

namespace {

QJsonObject entryObject(const ManifestEntry& entry)
{
    QJsonObject object{{QStringLiteral("path"), paths::displayPath(entry.path)},
                       {QStringLiteral("copy"), entry.copy},
                       {QStringLiteral("original"), stateObject(entry.original)}};
    // JSON text cannot hold a name that is not UTF-8: its bytes are kept beside the
    // readable form, so that restore finds the very file again.
    if (paths::hasRawBytes(entry.path) || paths::displayPath(entry.path) != entry.path)
        object.insert(QStringLiteral("pathBytes"), QString::fromLatin1(paths::encodePath(entry.path).toBase64()));
    // An optional state that is not set leaves its key out, and entryOf takes a missing key as not
    // recorded.
    if (entry.result)
        object.insert(QStringLiteral("result"), stateObject(*entry.result));
    if (entry.pending)
        object.insert(QStringLiteral("pending"), stateObject(*entry.pending));
    return object;
}

std::optional<ManifestEntry> entryOf(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    ManifestEntry entry;
    entry.path = object.value(QStringLiteral("path")).toString();
    // When present, the bytes replace the readable path, which may not lead back to the same file.
    if (object.contains(QStringLiteral("pathBytes"))) {
        // Strict decoding: the default would skip invalid characters and could yield the name of
        // some other file.
        const auto decoded = QByteArray::fromBase64Encoding(object.value(QStringLiteral("pathBytes")).toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty())
            return std::nullopt;
        entry.path = paths::decodePath(decoded.decoded);
    }
    entry.copy = object.value(QStringLiteral("copy")).toString();
    const std::optional<FileState> original = stateOf(object.value(QStringLiteral("original")));
    // Checked after the bytes were decoded, so a path from pathBytes meets the same rules as a
    // plain one.
    if (!isCleanAbsolutePath(entry.path) || !isSafeCopyPath(entry.copy) || !original)
        return std::nullopt;
    entry.original = *original;
    // A state that is present but malformed makes the entry fail; treating it as absent would hide
    // the damage.
    if (object.contains(QStringLiteral("result"))) {
        entry.result = stateOf(object.value(QStringLiteral("result")));
        if (!entry.result)
            return std::nullopt;
    }
    if (object.contains(QStringLiteral("pending"))) {
        entry.pending = stateOf(object.value(QStringLiteral("pending")));
        if (!entry.pending)
            return std::nullopt;
    }
    return entry;
}

} // namespace

// BackupRun writes this before it has kept a document, so the list in its manifest.json is empty
// and the entries are in the records, which readRun appends.
QByteArray toJson(const Manifest& manifest)
{
    QJsonArray documents;
    for (const ManifestEntry& entry : manifest.documents)
        documents.append(entryObject(entry));
    // The start is written in UTC with milliseconds, the same format parseManifest reads, so it
    // survives the round trip.
    const QJsonObject root{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("version"), kVersion},
                           {QStringLiteral("started"), manifest.started.toUTC().toString(Qt::ISODateWithMs)},
                           {QStringLiteral("documents"), documents}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QByteArray toJson(const ManifestEntry& entry)
{
    return QJsonDocument(entryObject(entry)).toJson(QJsonDocument::Indented);
}

// A record carries no format or version of its own. Text that is not JSON gives a null document,
// which is not an object and ends in nullopt as well.
std::optional<ManifestEntry> parseEntry(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    return entryOf(document.object());
}

std::optional<Manifest> parseManifest(const QByteArray& json, QString* reason)
{
    const auto fail = [reason](const QString& why) -> std::optional<Manifest> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (!document.isObject())
        return fail(QStringLiteral("not a backup manifest (%1)").arg(error.errorString()));
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != kFormat)
        return fail(QStringLiteral("not a backup manifest"));
    // toInt gives 0 for a missing or non-numeric version, so that is refused here too.
    if (root.value(QStringLiteral("version")).toInt() != kVersion)
        return fail(QStringLiteral("backup manifest of an unknown version"));
    Manifest manifest;
    manifest.started = QDateTime::fromString(root.value(QStringLiteral("started")).toString(), Qt::ISODateWithMs);
    // readRun takes a valid start time as the sign that the manifest was read, so a manifest
    // without one must not be returned.
    if (!manifest.started.isValid())
        return fail(QStringLiteral("backup manifest without a start time"));
    const QJsonValue documents = root.value(QStringLiteral("documents"));
    if (!documents.isArray())
        return fail(QStringLiteral("backup manifest without a document list"));
    // Nothing is returned until every entry has passed, so a caller does not get a shortened list
    // that looks complete.
    for (const QJsonValue& value : documents.toArray()) {
        const std::optional<ManifestEntry> entry = entryOf(value);
        if (!entry)
            return fail(QStringLiteral("backup manifest with a damaged entry"));
        manifest.documents.append(*entry);
    }
    return manifest;
}

} // namespace quarrow::backup
