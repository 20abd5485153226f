#include "app/linksettings.h"

#include "platform/folders.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

namespace quarrow::app {

QString LinkSettings::safeWebAddress() const
{
    const QUrl url(webAddress, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) ? url.toString() : QString();
}

QString LinkSettings::chatLink() const
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,12}$"));
    if (!digits.match(chatNumber).hasMatch())
        return {};
    return QStringLiteral("tencent://message/?uin=") + chatNumber + QStringLiteral("&Site=&Menu=yes");
}

LinkSettings LinkSettings::load(const QString& iniFile)
{
    LinkSettings settings;
    if (iniFile.isEmpty() || !QFileInfo::exists(iniFile))
        return settings;
    QSettings file(iniFile, QSettings::IniFormat);
    settings.webAddress = file.value(QStringLiteral("links/web"), settings.webAddress).toString().trimmed();
    settings.chatNumber = file.value(QStringLiteral("links/qq"), settings.chatNumber).toString().trimmed();
    return settings;
}

QString LinkSettings::defaultFile()
{
    return platform::programFolder() + QStringLiteral("/quarrow.ini");
}

} // namespace quarrow::app
