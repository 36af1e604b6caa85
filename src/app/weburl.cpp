/*
 * webUrl narrows text to a valid http or https address with a host. openWebUrl hands only such an
 * address to the system and logs every refusal.
 */
#include "app/weburl.h"

#include <QDesktopServices>
#include <spdlog/spdlog.h>

QUrl webUrl(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QUrl address(text, QUrl::TolerantMode);
    // Lower-cased so that "HTTPS" passes the comparison.
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || address.host().isEmpty())
        return {};
    return address;
}

bool openWebUrl(const QString &text)
{
    const QUrl address = webUrl(text);
    if (!address.isValid()) {
        SPDLOG_WARN("openUrl refused: {}", text.toStdString());
        return false;
    }
    return QDesktopServices::openUrl(address);
}
