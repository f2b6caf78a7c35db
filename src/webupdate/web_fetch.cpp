#include "webupdate/web_fetch.h"

#include "webupdate/web_site.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
// Without it a site that stops answering would hold the window forever.
constexpr int TransferTimeoutMs = 30000;

class SystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return systemProxyForQuery(query);
    }
};

bool IsRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
}  // namespace

QString UserAgentText()
{
    return QStringLiteral("Quorvane/" QVR_VERSION);
}

WebFetch::WebFetch(const QUrl &url) : manager_(std::make_unique<QNetworkAccessManager>())
{
    if (IsLoopbackAddress(url))
        manager_->setProxy(QNetworkProxy::NoProxy);
    else
        manager_->setProxyFactory(new SystemProxyFactory);  // the manager owns it

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgentText());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(TransferTimeoutMs);
    reply_.reset(manager_->get(request));

    QNetworkReply *reply = reply_.get();
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, url](const QUrl &to) {
        if (RedirectAllowed(url, url.resolved(to)))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
}

WebFetch::~WebFetch()
{
    Abort();
    reply_.reset();
}

void WebFetch::WaitForNews()
{
    QEventLoop loop;
    QNetworkReply *reply = reply_.get();
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool WebFetch::Open()
{
    while (!reply_->isFinished()) {
        const int status = Status();
        if (status != 0 && !IsRedirectStatus(status))
            break;
        WaitForNews();
    }
    return Status() != 0 && !IsRedirectStatus(Status());
}

int WebFetch::Status() const
{
    return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

qint64 WebFetch::ContentLength() const
{
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : 0;
}

QByteArray WebFetch::Read(qint64 max)
{
    while (reply_->bytesAvailable() < max && !reply_->isFinished())
        WaitForNews();
    return reply_->read(max);
}

bool WebFetch::EndedCleanly() const
{
    return reply_->isFinished() && reply_->error() == QNetworkReply::NoError;
}

void WebFetch::Abort()
{
    if (reply_ && !reply_->isFinished())
        reply_->abort();
}
