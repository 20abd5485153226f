#pragma once

// Folder listing for the recursive document search: the part of the Windows file
// search (FindFirstFile / GetFileAttributes) the search depends on, on other
// systems. Names come in case-insensitive order, as NTFS returns them; hidden
// entries are included; patterns match case-insensitively and also against the
// 8.3 short form of a name.

#include <QString>
#include <QtGlobal>

#include <vector>

namespace quarrow::platform {

// Identity of a real folder or file (device and inode): a search enters each
// folder once and lists each document once, however many links lead to it.
struct DirectoryId {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const DirectoryId&, const DirectoryId&) = default;
};

struct DirEntry {
    QString name;
    // The attribute query on folder + name, following links: true for a folder
    // and for a link to a folder.
    bool isDirectory = false;
    // Whether the name matches the pattern handed to listDirectory().
    bool matches = false;
    // Size in bytes, filled in for matching entries only; 0 for folders.
    qint64 size = 0;
    // Device and inode of a matching entry (of what a link leads to).
    DirectoryId fileId;
    // The entry itself is a symbolic link (wherever it leads).
    bool isLink = false;
    // errno of the attribute query when what the entry is cannot be told (a dangling
    // or looping link, a name too long for the system, an entry removed while
    // listing); 0 otherwise. Such an entry is neither a folder nor a match's size.
    int error = 0;
};

struct DirListing {
    bool opened = false;          // false: the folder cannot be opened or read
    int error = 0;                // errno when not opened
    bool isVirtual = false;       // a kernel file system (proc, sysfs, ...): not listed
    DirectoryId id;               // of the opened folder
    std::vector<DirEntry> entries;  // without "." and "..", case-insensitive order
};

// Lists every entry of `folder` (with or without a trailing "/") and marks those
// whose name matches `pattern`. Paths are the program's path texts (paths/filepath.h):
// names that are not UTF-8 are listed and can be opened again. A folder on a
// kernel file system (proc, sysfs, devtmpfs, cgroup, debugfs, tracefs and the like)
// is opened but not listed: it holds no documents, and its links lead into each
// other without end. Entries whose type cannot be determined (a dangling or looping
// link, an entry removed while listing) are listed with their `error`, so that the
// caller can tell the user what it could not reach. Never throws.
DirListing listDirectory(const QString& folder, const QString& pattern);

// Whether a file-system type name (as /proc/self/mountinfo gives it) or magic
// number (statfs f_type) is one of the kernel's virtual file systems.
bool isVirtualFileSystemType(const QString& type);
bool isVirtualFileSystemMagic(quint64 magic);

// Case-insensitive wildcard match ("*" any run, "?" one character) against the
// long name or its 8.3 short form.
bool matchesFilePattern(const QString& name, const QString& pattern);

// The 8.3 short form of a long name as Windows makes it: for a name that is
// already a valid 8.3 name, the name itself in upper case; otherwise the base
// without blanks and dots, cut to six characters, "~1", and the extension cut to
// three characters, all upper case ("Quarterly report.xlsx" -> "QUARTE~1.XLS").
QString shortNameForm(const QString& name);

// Case-insensitive name order of NTFS (upper-cased ordinal comparison; names
// equal but for case fall back to ordinal order so the result is stable).
bool nameLess(const QString& a, const QString& b);

} // namespace quarrow::platform
