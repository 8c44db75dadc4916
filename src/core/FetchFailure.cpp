#include "FetchFailure.h"

#include "CurlTransfer.h"
#include "SystemProxy.h"

QString fetchFailure(const CurlTransfer& transfer)
{
    if (!transfer.failure.isEmpty())
        return transfer.failure;
    if (!transfer.finished)
        return QStringLiteral("The fetch was stopped");
    if (transfer.result == CURLE_OK) {
        if (transfer.status >= 300)
            return QStringLiteral("The server answered HTTP %1 and sent no page").arg(transfer.status);
        return {};
    }
    QString reason = QString::fromUtf8(transfer.error).trimmed();
    if (reason.isEmpty())
        reason = QString::fromUtf8(curl_easy_strerror(transfer.result));
    // Through a proxy, the proxy is all that is ever connected to.
    const bool connecting =
        transfer.result == CURLE_COULDNT_CONNECT || reason.startsWith(QLatin1String("Connection timed out"));
    const QString proxy = connecting || transfer.status == 407 ? systemProxyVariableFor(transfer.url) : QString();
    if (!proxy.isEmpty() && connecting)
        reason = QStringLiteral("The proxy in %1 could not be reached: ").arg(proxy) + reason;
    else if (!proxy.isEmpty())
        reason = QStringLiteral("The proxy in %1 wants a user name and password (HTTP 407): give them "
                                "in the variable, as http://user:password@host:port")
                     .arg(proxy);
    if (transfer.tunnelStatus >= 300) // not the page's status, though libcurl words it so
        reason = QStringLiteral("The proxy refused a tunnel to the page's server: it answered HTTP %1")
                     .arg(transfer.tunnelStatus);
    return reason;
}
