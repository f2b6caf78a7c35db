/*
 * Keeps the product site's base address and the connection probe in function-local statics, built
 * on first use and replaceable by tests through the setters. Loopback hosts are treated apart:
 * plain HTTP and redirects between them are allowed so a local test server works, while installer
 * addresses elsewhere are moved to HTTPS. IsConnected asks the probe when one is set and the
 * platform otherwise.
 */
#include "webupdate/web_site.h"

#include <QHostAddress>
#include <QNetworkInformation>

namespace {
QUrl &Base()
{
    static QUrl base{QString::fromLatin1(ProductWebSiteAddress)};
    return base;
}

std::function<bool()> &Probe()
{
    static std::function<bool()> probe;
    return probe;
}
}  // namespace

QUrl ProductWebSite()
{
    return Base();
}

void SetProductWebSite(const QUrl &base)
{
    Base() = base;
}

QUrl ProductWebAddress(const QString &path)
{
    QUrl url = Base();
    url.setPath(path);
    return url;
}

bool IsLoopbackAddress(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // A host that is not an IP literal gives a null address, so any other name is not loopback.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl SecureDownloadAddress(const QUrl &url)
{
    if (url.scheme() == QLatin1String("https") || IsLoopbackAddress(url))
        return url;
    QUrl secure = url;
    secure.setScheme(QStringLiteral("https"));
    if (secure.port() == 80)
        secure.setPort(-1);
    return secure;
}

bool RedirectAllowed(const QUrl &from, const QUrl &to)
{
    if (to.scheme() == QLatin1String("https"))
        return true;
    // Plain HTTP stays on this machine: a local test server may not send us out on the network.
    return to.scheme() == QLatin1String("http") && IsLoopbackAddress(from) && IsLoopbackAddress(to);
}

bool SystemReportsConnection()
{
    // Loaded once per run; without a backend or instance the answer is "connected".
    static const bool loaded = QNetworkInformation::loadDefaultBackend();
    const QNetworkInformation *info = loaded ? QNetworkInformation::instance() : nullptr;
    if (!info)
        return true;
    // Only a definite "disconnected" counts; a local network may still reach the site through a proxy.
    return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

bool IsConnected()
{
    // An empty probe falls back to the platform's word.
    return Probe() ? Probe()() : SystemReportsConnection();
}

void SetConnectionProbe(std::function<bool()> probe)
{
    Probe() = std::move(probe);
}
