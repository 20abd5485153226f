#include "office/uno/zipparts.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>

namespace quarrow::office::uno {

namespace {

quint32 le(const QByteArray& data, qsizetype at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(data.at(at + i));
    return value;
}

std::optional<QByteArray> inflated(const QByteArray& packed, quint32 size)
{
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    const uLong produced = z.total_out;
    inflateEnd(&z);
    if (result != Z_STREAM_END || produced != size)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<QList<std::pair<QString, QByteArray>>> readZipParts(const QString& path,
                                                                  const std::function<bool(const QString&)>& wanted)
{
    constexpr quint32 kLargest = 256u << 20;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    // the end record: 22 bytes and a comment of up to 64 KB
    const qint64 tailSize = std::min<qint64>(size, 22 + 0xffff);
    if (tailSize < 22 || !file.seek(size - tailSize))
        return std::nullopt;
    const QByteArray tail = file.read(tailSize);
    const qsizetype end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > tail.size())
        return std::nullopt;
    const quint32 entries = le(tail, end + 10, 2);
    const quint32 directorySize = le(tail, end + 12, 4);
    const quint32 directoryOffset = le(tail, end + 16, 4);
    if (entries == 0xffff || directoryOffset == 0xffffffff || qint64(directoryOffset) + directorySize > size
        || !file.seek(directoryOffset))
        return std::nullopt;
    const QByteArray directory = file.read(directorySize);
    if (directory.size() != qsizetype(directorySize))
        return std::nullopt;
    QList<std::pair<QString, QByteArray>> parts;
    qsizetype at = 0;
    for (quint32 i = 0; i < entries; ++i) {
        if (at + 46 > directory.size() || le(directory, at, 4) != 0x02014b50)
            return std::nullopt;
        const quint32 flags = le(directory, at + 8, 2);
        const quint32 method = le(directory, at + 10, 2);
        const quint32 packedSize = le(directory, at + 20, 4);
        const quint32 unpackedSize = le(directory, at + 24, 4);
        const quint32 nameLength = le(directory, at + 28, 2);
        const quint32 extraLength = le(directory, at + 30, 2);
        const quint32 commentLength = le(directory, at + 32, 2);
        const quint32 localOffset = le(directory, at + 42, 4);
        if (at + 46 + nameLength > directory.size())
            return std::nullopt;
        const QString name = QString::fromUtf8(directory.mid(at + 46, nameLength));
        at += 46 + nameLength + extraLength + commentLength;
        if (!wanted(name))
            continue;
        if ((flags & 1) != 0 || (method != 0 && method != 8) || unpackedSize > kLargest || packedSize > kLargest
            || !file.seek(localOffset))
            return std::nullopt;
        const QByteArray local = file.read(30);
        if (local.size() != 30 || le(local, 0, 4) != 0x04034b50
            || !file.seek(qint64(localOffset) + 30 + le(local, 26, 2) + le(local, 28, 2)))
            return std::nullopt;
        const QByteArray packed = file.read(packedSize);
        if (packed.size() != qsizetype(packedSize))
            return std::nullopt;
        if (method == 0) {
            if (packedSize != unpackedSize)
                return std::nullopt;
            parts.append({name, packed});
            continue;
        }
        const std::optional<QByteArray> data = inflated(packed, unpackedSize);
        if (!data)
            return std::nullopt;
        parts.append({name, *data});
    }
    return parts;
}

} // namespace quarrow::office::uno
