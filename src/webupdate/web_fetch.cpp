/*
 * Wraps one QNetworkReply so that callers read the product site's answer as if it blocked. The
 * constructor starts the GET and decides each redirect; Open and Read spin WaitForNews's local
 * event loop until the reply reports its head, data or its end, while Status, ContentLength,
 * EndedCleanly and FailureText only inspect the reply. WhenFinished is the one path that never
 * waits. The destructor resets the reply before the manager it came from is destroyed.
 */
#include "webupdate/web_fetch.h"

#include "webupdate/web_site.h"
#include "version.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
// What the answer may hold unread: a fast site must not fill memory faster than the caller saves.
constexpr qint64 ReadBufferBytes = 256 * 1024;

class SystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        // Each request uses the proxy the system settings give for its own address.
        return systemProxyForQuery(query);
    }
};

bool IsRedirectStatus(int status)
{
    // While the status is one of these, only an intermediate hop has answered and the final head
    // is still to come.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
}  // namespace

QString UserAgentText()
{
    return QStringLiteral("Quorvane/" QVR_VERSION);
}

WebFetch::WebFetch(const QUrl &url, int timeoutMs)
    : manager_(std::make_unique<QNetworkAccessManager>()), timeoutMs_(timeoutMs)
{
    // A local test server is reached directly rather than through a system proxy.
    if (IsLoopbackAddress(url))
        manager_->setProxy(QNetworkProxy::NoProxy);
    else
        manager_->setProxyFactory(new SystemProxyFactory);  // the manager owns it

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgentText());
    // AlwaysNetwork and the no-cache headers keep Qt's cache and any proxy from serving an older
    // copy.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    // With this policy Qt follows a redirect only after redirectAllowed is emitted, so every hop
    // passes RedirectAllowed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Without it a site that stops answering would wait forever.
    request.setTransferTimeout(timeoutMs);
    reply_.reset(manager_->get(request));
    reply_->setReadBufferSize(ReadBufferBytes);

    QNetworkReply *reply = reply_.get();
    QObject::connect(reply, &QNetworkReply::redirected, reply, [this, reply, url](const QUrl &to) {
        if (RedirectAllowed(url, url.resolved(to))) {
            emit reply->redirectAllowed();
        } else {
            // Set before aborting so FailureText reports the refused redirect rather than the
            // cancellation the abort causes.
            redirectRefused_ = true;
            reply->abort();
        }
    });
}

WebFetch::~WebFetch()
{
    // Aborting signals the end at once: nobody waiting on this fetch may hear of it now.
    reply_->disconnect();
    Abort();
    reply_.reset();
}

void WebFetch::WaitForNews()
{
    // ExcludeUserInputEvents lets paints and timers run while clicks and keys wait, so the user
    // cannot act on the window mid-read.
    QEventLoop loop;
    QNetworkReply *reply = reply_.get();
    // Any one of these signals ends a single wait; callers loop and test their own condition
    // again.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool WebFetch::Open()
{
    // Stops at the first final status or when the reply ends, whether by an answer, an error, a
    // time-out or a refused redirect.
    while (!reply_->isFinished()) {
        const int status = Status();
        if (status != 0 && !IsRedirectStatus(status))
            break;
        WaitForNews();
    }
    // A reply that ended without a head has status 0, and one stopped at a refused redirect keeps
    // its 3xx status; both give false.
    return Status() != 0 && !IsRedirectStatus(Status());
}

int WebFetch::Status() const
{
    return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

qint64 WebFetch::ContentLength() const
{
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    // A missing header gives 0, which callers take as no usable length.
    return length.isValid() ? length.toLongLong() : 0;
}

QByteArray WebFetch::Read(qint64 max)
{
    // Fewer than max bytes come back only once the reply has finished: Read(8193) with 3000 bytes
    // queued waits for more.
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

void WebFetch::WhenFinished(std::function<void()> done)
{
    // An ended reply will not emit finished again, so the callback runs at once.
    if (reply_->isFinished()) {
        done();
        return;
    }
    // The reply is the context, so the connection ends with the reply; the destructor also
    // disconnects it before aborting.
    QObject::connect(reply_.get(), &QNetworkReply::finished, reply_.get(), std::move(done));
}

QString WebFetch::FailureText() const
{
    // Checked first because the abort would otherwise show as OperationCanceledError and be
    // described as a time-out.
    if (redirectRefused_)
        return QStringLiteral("The site sent the request on to an address that is not safe to follow.");
    const int status = Status();
    // A 404 with the phrase "Not Found" gives "The site answered with the error 404 (Not Found)."
    if (status != 0 && status != 200 && !IsRedirectStatus(status)) {
        const QString reason = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
        return QStringLiteral("The site answered with the error %1%2.")
            .arg(status)
            .arg(reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')'));
    }
    // A running reply without an error status has no failure yet.
    if (!reply_->isFinished())
        return QString();
    switch (reply_->error()) {
    case QNetworkReply::NoError:
        return QString();
    // Our transfer time-out is the only thing that cancels a request we did not abort ourselves.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        // The default double format prints 15000 ms as "15" and 8000 ms as "8".
        return QStringLiteral("The site did not answer within %1 seconds.").arg(timeoutMs_ / 1000.0);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("The site's name could not be looked up (%1): is the computer on line?")
            .arg(reply_->url().host());
    default:
        return reply_->errorString() + QLatin1Char('.');
    }
}
