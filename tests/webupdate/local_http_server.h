#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the web update tests. It runs in a thread of its own, so
// it answers whatever the code under test does with its own event loop, and serves canned answers
// by path, optionally slowly or cut short.

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QUrl>

struct CannedAnswer {
    int Status = 200;
    QByteArray Body;
    bool SendLength = true;
    qint64 AnnouncedLength = -1;  // -1: the body's size
    qint64 SendBytes = -1;        // -1: the whole body; then the connection closes
    int ChunkSize = 0;            // 0: everything at once
    int ChunkDelayMs = 0;
    QByteArray Location;       // sent as a Location header when set
    bool NeverAnswer = false;  // takes the request and keeps the connection open, silent
};

struct RecordedRequest {
    QByteArray Method;
    QByteArray Path;
    QByteArray Head;  // the request line and headers as sent
};

class ServerWorker;

class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();

    void Serve(const QByteArray &path, const CannedAnswer &answer);
    QUrl BaseUrl() const;  // http://127.0.0.1:port
    QList<RecordedRequest> Requests() const;

    // A port on 127.0.0.1 where nothing listens (just freed).
    static quint16 UnusedPort();

private:
    friend class ServerWorker;
    CannedAnswer Lookup(const QByteArray &path, bool *found) const;
    void Record(const RecordedRequest &request);

    QThread thread_;
    ServerWorker *worker_ = nullptr;
    quint16 port_ = 0;
    mutable QMutex mutex_;
    QHash<QByteArray, CannedAnswer> answers_;
    QList<RecordedRequest> requests_;
};
