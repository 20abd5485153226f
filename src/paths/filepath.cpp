#include "paths/filepath.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarrow::paths {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool isEscapedByte(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

// Length of the valid UTF-8 sequence at `i`, 0 when the byte there starts none.
int validSequence(const QByteArray& raw, qsizetype i, char32_t& codePoint)
{
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(raw.at(k)); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    int length = 0;
    char32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > raw.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char c = byte(i + k);
        if ((c & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (c & 0x3F);
    }
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

void appendUtf8(QByteArray& out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

QString hexByte(unsigned char b)
{
    return QString::asprintf("\\x%02X", unsigned(b));
}

// One name (no "/") with raw bytes, made readable.
QString readableName(const QString& name)
{
    if (!hasRawBytes(name))
        return name;
    const QByteArray raw = encodePath(name);
    QStringDecoder gb18030("GB18030", QStringDecoder::Flag::Stateless);
    if (gb18030.isValid()) {
        const QString decoded = gb18030.decode(raw);
        if (!gb18030.hasError() && !decoded.contains(QChar::ReplacementCharacter))
            return decoded;
    }
    QString out;
    for (const QChar c : name) {
        if (isEscapedByte(c.unicode()))
            out += hexByte(static_cast<unsigned char>(c.unicode() - kEscapeBase));
        else
            out += c;
    }
    return out;
}

} // namespace

QString decodePath(const QByteArray& raw)
{
    QString out;
    out.reserve(raw.size());
    qsizetype i = 0;
    while (i < raw.size()) {
        char32_t cp = 0;
        const int length = validSequence(raw, i, cp);
        if (length == 0) {
            out.append(QChar(char16_t(kEscapeBase + static_cast<unsigned char>(raw.at(i)))));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            out.append(QChar(char16_t(0xD800 + (v >> 10))));
            out.append(QChar(char16_t(0xDC00 + (v & 0x3FF))));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        i += length;
    }
    return out;
}

QString decodePath(const char* raw)
{
    return decodePath(QByteArray(raw));
}

QByteArray encodePath(const QString& path)
{
    QByteArray out;
    out.reserve(path.size());
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = path.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(path.at(i + 1).unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(u, path.at(i + 1).unicode()));
            ++i;
        } else if (isEscapedByte(u)) {
            out.append(char(u - kEscapeBase));
        } else if (QChar::isSurrogate(u)) {
            appendUtf8(out, 0xFFFD); // no decoded path holds other lone surrogates
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

bool hasRawBytes(const QString& path)
{
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = path.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(path.at(i + 1).unicode()))
            ++i;
        else if (isEscapedByte(u))
            return true;
    }
    return false;
}

QString displayPath(const QString& path)
{
    QStringList names = path.split(QLatin1Char('/'));
    for (QString& name : names)
        name = readableName(name);
    QString out = names.join(QLatin1Char('/'));
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            c = QChar(char16_t(0x2400 + u));
        else if (u == 0x7F)
            c = QChar(char16_t(0x2421));
    }
    return out;
}

QString escapedPath(const QString& path)
{
    bool plain = !path.startsWith(QStringLiteral("$'")) && !hasRawBytes(path);
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('\\'))
            plain = false;
    if (plain)
        return path;
    QString out = QStringLiteral("$'");
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if (isEscapedByte(u))
            out += hexByte(static_cast<unsigned char>(u - kEscapeBase));
        else if (u == '\n')
            out += QStringLiteral("\\n");
        else if (u == '\t')
            out += QStringLiteral("\\t");
        else if (u == '\r')
            out += QStringLiteral("\\r");
        else if (u < 0x20 || u == 0x7F)
            out += hexByte(static_cast<unsigned char>(u));
        else if (u == '\\')
            out += QStringLiteral("\\\\");
        else if (u == '\'')
            out += QStringLiteral("\\'");
        else
            out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

QByteArray fileUrl(const QString& absolutePath)
{
    return QByteArrayLiteral("file://") + encodePath(absolutePath).toPercentEncoding("/");
}

QString pathFromFileUrl(const QString& url)
{
    const QLatin1String scheme("file://");
    if (!url.startsWith(scheme, Qt::CaseInsensitive))
        return {};
    // The office writes non-ASCII characters percent-encoded UTF-8 or, in a URL it
    // was given, exactly the bytes it was given.
    return decodePath(QByteArray::fromPercentEncoding(url.mid(scheme.size()).toUtf8()));
}

bool pathExists(const QString& path)
{
    const QByteArray raw = encodePath(path);
    struct stat st {};
    return !raw.isEmpty() && ::lstat(raw.constData(), &st) == 0;
}

QString absolutePath(const QString& path)
{
    QString full = path;
    if (!full.startsWith(QLatin1Char('/'))) {
        QByteArray cwd(4096, '\0');
        const QString here = ::getcwd(cwd.data(), size_t(cwd.size())) ? decodePath(cwd.constData()) : QString();
        full = here + QLatin1Char('/') + full;
    }
    QStringList kept;
    for (const QString& part : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(part);
    }
    return QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

QString canonicalPath(const QString& path)
{
    const QByteArray raw = encodePath(path);
    if (raw.isEmpty())
        return {};
    std::unique_ptr<char, void (*)(void*)> real(::realpath(raw.constData(), nullptr), ::free);
    return real ? decodePath(real.get()) : QString();
}

std::optional<FileStatus> fileStatus(const QString& path)
{
    const QByteArray raw = encodePath(path);
    struct stat st {};
    if (raw.isEmpty() || ::stat(raw.constData(), &st) != 0)
        return std::nullopt;
    FileStatus status;
    status.isDirectory = S_ISDIR(st.st_mode);
    status.isRegularFile = S_ISREG(st.st_mode);
    status.size = qint64(st.st_size);
    status.readable = ::access(raw.constData(), R_OK) == 0;
    status.writable = ::access(raw.constData(), W_OK) == 0;
    status.anyWriteBit = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    status.modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + qint64(st.st_mtim.tv_nsec) / 1000000;
    return status;
}

QString resolveLossyPath(const QString& path)
{
    if (!path.contains(QChar::ReplacementCharacter))
        return path;
    const QStringList parts = path.split(QLatin1Char('/'));
    QString resolved;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts.at(i);
        if (i > 0)
            resolved += QLatin1Char('/');
        if (part.contains(QChar::ReplacementCharacter)) {
            const QByteArray folder = encodePath(resolved.isEmpty() ? QStringLiteral(".") : resolved);
            std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), ::closedir);
            QStringList candidates;
            while (dir) {
                const dirent* entry = ::readdir(dir.get());
                if (!entry)
                    break;
                if (QFile::decodeName(entry->d_name) == part)
                    candidates << decodePath(entry->d_name);
            }
            if (candidates.size() != 1)
                return path;
            part = candidates.first();
        }
        resolved += part;
    }
    return resolved;
}

bool isOfficeLockFile(const QString& fileName)
{
    const QString name = fileName.section(QLatin1Char('/'), -1);
    return name.startsWith(QStringLiteral("~$"))
        || (name.startsWith(QStringLiteral(".~lock.")) && name.endsWith(QLatin1Char('#')));
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

bool moveFile(const QString& from, const QString& to)
{
    const QByteArray target = encodePath(to);
    if (::rename(QFile::encodeName(from).constData(), target.constData()) == 0)
        return true;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    const bool ok = ::close(fd) == 0 && written;
    return ok && source.remove();
}

} // namespace quarrow::paths
