/*
 * Turns two configured values into links. load only trims them; the checks run when a link is
 * asked for, and a refused value gives an empty string, which MainWindow::openExternal ignores.
 */
#include "app/linksettings.h"

#include "platform/programsettings.h"

#include <QRegularExpression>
#include <QUrl>

namespace quarrow::app {

QString LinkSettings::safeWebAddress() const
{
    // StrictMode makes a malformed address invalid instead of repairing it.
    const QUrl url(webAddress, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) ? url.toString() : QString();
}

QString LinkSettings::chatLink() const
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,12}$"));
    // "12345" passes, while "123" is too short and "12a45" holds a letter.
    if (!digits.match(chatNumber).hasMatch())
        return {};
    return QStringLiteral("tencent://message/?uin=") + chatNumber + QStringLiteral("&Site=&Menu=yes");
}

LinkSettings LinkSettings::load(const platform::ProgramSettings& settings)
{
    LinkSettings links;
    links.webAddress = settings.value(QStringLiteral("links/web"), links.webAddress).toString().trimmed();
    links.chatNumber = settings.value(QStringLiteral("links/qq"), links.chatNumber).toString().trimmed();
    return links;
}

} // namespace quarrow::app
