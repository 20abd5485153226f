/*
 * Turns an error kind into a short text in the user's language: the switch picks an English source
 * text and the last statement looks up its translation. OfficeError calls this while it is being
 * constructed, so the text is in the language installed at that moment and stays so afterwards.
 */
#include "office/officeerror.h"

#include <QCoreApplication>

namespace quarrow::office {

QString officeReasonText(OfficeReason kind)
{
    const char* text = nullptr;
    // There is no default branch, so a compiler with switch warnings on can point out a kind that
    // was added to the enum without a text.
    switch (kind) {
    // An OfficeError built from a plain message carries that message itself, so this kind leaves
    // before the lookup with an empty string.
    case OfficeReason::Other: return QString();
    // The macro only marks the literal for Qt's translation tools and yields it unchanged. Its
    // context must equal the one given to translate() at the end, or the lookup misses and the
    // English text is shown.
    case OfficeReason::PasswordProtected: text = QT_TRANSLATE_NOOP("quarrow", "password-protected"); break;
    case OfficeReason::Damaged: text = QT_TRANSLATE_NOOP("quarrow", "damaged file"); break;
    case OfficeReason::WrongKind: text = QT_TRANSLATE_NOOP("quarrow", "not this kind of document"); break;
    case OfficeReason::EmptyFile: text = QT_TRANSLATE_NOOP("quarrow", "empty file"); break;
    case OfficeReason::NoSuchFile: text = QT_TRANSLATE_NOOP("quarrow", "no such file"); break;
    case OfficeReason::NotAFile: text = QT_TRANSLATE_NOOP("quarrow", "not a file"); break;
    case OfficeReason::NoReadPermission: text = QT_TRANSLATE_NOOP("quarrow", "no permission to read"); break;
    case OfficeReason::NoWritePermission: text = QT_TRANSLATE_NOOP("quarrow", "no permission to write"); break;
    case OfficeReason::DiskFull: text = QT_TRANSLATE_NOOP("quarrow", "disk full"); break;
    case OfficeReason::InUse: text = QT_TRANSLATE_NOOP("quarrow", "open in another program"); break;
    case OfficeReason::LinksNotKept:
        text = QT_TRANSLATE_NOOP("quarrow", "its linked pictures or objects would be lost on saving in this format");
        break;
    case OfficeReason::ProtectionNotKept:
        text = QT_TRANSLATE_NOOP("quarrow", "its protection would be lost on saving in this format");
        break;
    case OfficeReason::ReadOnlyOpen: text = QT_TRANSLATE_NOOP("quarrow", "opened read-only"); break;
    case OfficeReason::OfficeReadOnly:
        text = QT_TRANSLATE_NOOP("quarrow", "write-protected: the office opened it read-only");
        break;
    case OfficeReason::OldFormat:
        text = QT_TRANSLATE_NOOP("quarrow", "an old format that the office can read but cannot save");
        break;
    case OfficeReason::OldFormatUnread:
        text = QT_TRANSLATE_NOOP("quarrow", "an old format that the office cannot read");
        break;
    case OfficeReason::NameTooLong: text = QT_TRANSLATE_NOOP("quarrow", "file name too long"); break;
    case OfficeReason::TimeLimit: text = QT_TRANSLATE_NOOP("quarrow", "time limit passed"); break;
    case OfficeReason::MemoryLimit: text = QT_TRANSLATE_NOOP("quarrow", "memory limit passed"); break;
    case OfficeReason::OfficeStopped: text = QT_TRANSLATE_NOOP("quarrow", "office stopped unexpectedly"); break;
    case OfficeReason::OfficeFailed: text = QT_TRANSLATE_NOOP("quarrow", "the office reported an error"); break;
    }
    return QCoreApplication::translate("quarrow", text);
}

} // namespace quarrow::office
