#pragma once

// File names on this system are bytes, and not every name is valid UTF-8: archives
// made on Windows bring GBK or Latin-1 names along. Qt's own conversion
// (QFile::encodeName / decodeName) turns every invalid byte into U+FFFD, so such a
// file can be listed but never opened again.
//
// The program therefore keeps every path as a QString in which each byte that is
// not part of valid UTF-8 stands as the lone surrogate U+DC80 + byte (the escape
// Python uses for the same problem). Valid UTF-8 never decodes to those code units,
// so decodePath / encodePath round-trip every byte string exactly; a path that is
// valid UTF-8 is the same QString as Qt would make. The job list, the results and
// the office calls carry these texts unchanged; only the file system boundary
// (encodePath) and what people read (displayPath, escapedPath) look inside.
//
// Qt's file classes (QFile, QFileInfo, QDir, QUrl::fromLocalFile) must not be handed
// such a path: they encode it lossily. Use the functions below for them.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace quarrow::paths {

// Bytes of a file name or path -> the program's path text (lossless).
QString decodePath(const QByteArray& raw);
QString decodePath(const char* raw);

// The program's path text -> the bytes on disk. Inverse of decodePath.
QByteArray encodePath(const QString& path);

// Whether `path` holds bytes that are not valid UTF-8.
bool hasRawBytes(const QString& path);

// A readable form for the window: each name holding bytes that are not UTF-8 is
// shown as GB18030 when all of its bytes decode so, otherwise with each such byte
// as "\xHH"; control characters (a newline in a name) become visible marks
// (U+2400 + code, "␊" for a newline), so a name is always one line.
QString displayPath(const QString& path);

// An unambiguous form for command-line output: a path with no raw bytes, no
// control characters and no backslash, not starting with "$'", is printed as it
// is; any other is written in the shell's $'...' quoting (\xHH for raw bytes and
// control characters, \n \t \r, \\ and \'), which a shell reads back to the same
// bytes.
QString escapedPath(const QString& path);

// "file://" URL of an absolute path, raw bytes percent-encoded exactly
// (fully encoded: every byte outside the unreserved set and "/" as %HH).
QByteArray fileUrl(const QString& absolutePath);

// The program's path text of a "file://" URL (the inverse of fileUrl); empty for
// any other URL.
QString pathFromFileUrl(const QString& url);

// Whether anything (a dangling link included) stands under this name.
bool pathExists(const QString& path);

// Absolute form of `path` against the current folder, without touching Qt's file
// classes; "." and ".." segments and doubled "/" are resolved textually.
QString absolutePath(const QString& path);

// The real path (links and "..", "." resolved) of an existing file, as realpath()
// gives it; empty when it does not exist.
QString canonicalPath(const QString& path);

// What stat() tells about a path (following links).
struct FileStatus {
    bool isDirectory = false;
    bool isRegularFile = false;
    qint64 size = 0;
    bool readable = false;       // access(R_OK) for this process
    bool writable = false;       // access(W_OK) for this process
    bool anyWriteBit = false;    // some write permission bit is set
    qint64 modifiedMs = 0;       // modification time, milliseconds since the epoch
};
std::optional<FileStatus> fileStatus(const QString& path);

// A path that came from Qt's own file classes (a file dialog's choice), in which
// the bytes of a name that is not UTF-8 have become U+FFFD: each such name is
// looked up in its folder and replaced by the one name there that Qt shows the
// same way. Returned unchanged when it holds no U+FFFD or the name is ambiguous.
QString resolveLossyPath(const QString& path);

// A lock or owner file that office programs leave beside an open document
// (".~lock.NAME#" of LibreOffice, "~$NAME" of Microsoft Office): not a document.
bool isOfficeLockFile(const QString& fileName);

// Writes all of bytes to an open descriptor, going on after interrupted and short
// writes; false (errno set) when the file system refuses the rest.
bool writeAll(int fd, const QByteArray& bytes);

// Moves a file of ours (`from`, in one of our own folders) to `to`, which may be any
// bytes: renamed where both lie on one file system, otherwise copied and removed.
bool moveFile(const QString& from, const QString& to);

} // namespace quarrow::paths
