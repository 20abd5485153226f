#pragma once

// Texts shown to the user are written in English in the code and translated
// through Qt's translation system: the window always speaks Chinese, the
// command line only when the user's locale asks for it.

#include <QString>

class QCoreApplication;

namespace quarrow::i18n {

// Whether a locale text such as "zh_CN.UTF-8", "zh_TW" or "zh" names Chinese.
bool isChineseLocale(const QString& locale);

// The messages locale of the process as POSIX decides it: the first non-empty of
// LC_ALL, LC_MESSAGES and LANG.
QString messagesLocale();

// Installs our zh_CN catalog and Qt's own (dialogs, standard buttons, context
// menus) into `app`. Returns false when our catalog could not be loaded; Qt's
// catalogs are optional (a system without them shows Qt's English texts).
bool installChinese(QCoreApplication& app);

// For quarrow-cli: installs the Chinese catalogs only when messagesLocale() is
// Chinese. Returns whether it did.
bool installForLocale(QCoreApplication& app);

} // namespace quarrow::i18n
