/*
 * Picks the message language from the environment and installs the Chinese catalogs. Qt's catalog
 * goes in before the program's own, because Qt asks the translator installed last first.
 */
#include "i18n/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace quarrow::i18n {

bool isChineseLocale(const QString& locale)
{
    // A separator must follow "zh", so that a longer code such as "zha" does not pass.
    return locale == u"zh" || locale.startsWith(u"zh_") || locale.startsWith(u"zh.")
        || locale.startsWith(u"zh@") || locale.startsWith(u"zh-");
}

QString messagesLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        // A variable set to an empty text is passed over like an unset one.
        if (!value.isEmpty())
            return value;
    }
    return {};
}

bool installChinese(QCoreApplication& app)
{
    // Translators live as long as the application: parented to it.
    // "qt_zh_CN" pulls in the catalogs of the Qt modules it names (qtbase among them).
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The first catalog that loads ends the loop; the second is only a fallback.
    for (const char* catalog : {"qt_zh_CN", "qtbase_zh_CN"}) {
        auto* qt = new QTranslator(&app);
        if (qt->load(QString::fromLatin1(catalog), qtFolder)) {
            QCoreApplication::installTranslator(qt);
            break;
        }
        delete qt;
    }
    auto* ours = new QTranslator(&app);
    if (!ours->load(QStringLiteral(":/i18n/quarrow_zh_CN.qm"))) {
        delete ours;
        return false;
    }
    QCoreApplication::installTranslator(ours);
    return true;
}

bool installForLocale(QCoreApplication& app)
{
    if (!isChineseLocale(messagesLocale()))
        return false;
    return installChinese(app);
}

} // namespace quarrow::i18n
