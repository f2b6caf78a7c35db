#pragma once
// One GET from the product web site, read in blocks as the caller asks, in the window thread.
// Waiting runs a local event loop that repaints but holds back user input, so the caller sees
// a blocking read, as the update logic expects. WhenFinished serves a caller that must not wait.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

class WebFetch {
public:
    static constexpr int DefaultTimeoutMs = 30000;

    // Starts the request: always fresh from the site, with the program's user agent and the
    // system's proxy settings (none for an address on this machine). The request gives up after
    // `timeoutMs` without news from the site.
    explicit WebFetch(const QUrl &url, int timeoutMs = DefaultTimeoutMs);
    ~WebFetch();
    WebFetch(const WebFetch &) = delete;
    WebFetch &operator=(const WebFetch &) = delete;

    // Waits for the head of the answer. False when none came (no server, no connection, a time-out,
    // a refused redirect).
    bool Open();
    int Status() const;            // 0 before an answer
    qint64 ContentLength() const;  // 0 when the answer names none
    // Waits until `max` bytes have come or the answer has ended; returns at most `max` bytes.
    // Empty: the answer has ended.
    QByteArray Read(qint64 max);
    // The answer ended without a network error (a server that closed early did not).
    bool EndedCleanly() const;
    void Abort();
    // Why the fetch gave no usable answer, in words for the user: no server, a time-out, an error
    // status. Empty while all is well.
    QString FailureText() const;
    // Calls `done` once the answer has ended (at once when it already has); never waits.
    void WhenFinished(std::function<void()> done);

private:
    void WaitForNews();

    std::unique_ptr<QNetworkAccessManager> manager_;
    std::unique_ptr<QNetworkReply> reply_;
    int timeoutMs_;
    bool redirectRefused_ = false;
};

// Sent with every request.
QString UserAgentText();
