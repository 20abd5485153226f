#pragma once

#include <QString>

#include <stdexcept>

namespace quarrow::office {

// What went wrong, as far as the user needs to know. Each kind has one short text
// (officeReasonText) in the user's language; the office's own words stay in detail().
enum class OfficeReason {
    Other,             // a message of our own, shown as it was given
    PasswordProtected, // a password is needed (encrypted OOXML included)
    Damaged,           // the file is broken or cut short
    WrongKind,         // not a document of the application asked for
    EmptyFile,
    NoSuchFile,
    NotAFile,          // a folder, a pipe or a device under a document's name
    NoReadPermission,
    NoWritePermission,
    DiskFull,
    InUse,             // open in another program (a live lock beside it)
    LinksNotKept,      // saving in its own format would drop the pictures or objects it links to, or its objects
    ProtectionNotKept, // saving in its own format would drop the protection the document carries
    ReadOnlyOpen,      // opened for reading: saving is not possible
    OfficeReadOnly,    // writable, but the office chose to open it read-only (the document asks for it)
    OldFormat,         // an old format the office reads but cannot save (Word 6/95, Excel 4)
    OldFormatUnread,   // an old format the office cannot read at all (PowerPoint 95 and older)
    NameTooLong,       // the office cannot work beside a name this long (its lock file would pass NAME_MAX)
    TimeLimit,         // the office did not answer within the time limit
    MemoryLimit,       // the office passed its memory limit
    OfficeStopped,     // the office ended unexpectedly
    OfficeFailed,      // the office refused without saying why in words we can use
};

// The user's text for a kind, through QCoreApplication::translate("quarrow", ...).
QString officeReasonText(OfficeReason kind);

// Every failing automation call ends in this error, whatever the backend.
// reason() is a short text for the user (the results list's remark column); detail()
// keeps what the office itself said, for diagnostics only.
class OfficeError : public std::runtime_error {
public:
    explicit OfficeError(const QString& reason)
        : std::runtime_error(reason.toStdString()), m_kind(OfficeReason::Other), m_reason(reason) {}
    explicit OfficeError(OfficeReason kind, const QString& detail = QString())
        : OfficeError(kind, officeReasonText(kind), detail) {}

    OfficeReason kind() const { return m_kind; }
    const QString& reason() const { return m_reason; }
    const QString& detail() const { return m_detail; }

private:
    OfficeError(OfficeReason kind, const QString& text, const QString& detail)
        : std::runtime_error(text.toStdString()), m_kind(kind), m_reason(text), m_detail(detail) {}

    OfficeReason m_kind;
    QString m_reason;
    QString m_detail;
};

} // namespace quarrow::office
