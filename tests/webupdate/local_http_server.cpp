#include "local_http_server.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

class ServerWorker : public QObject {
public:
    explicit ServerWorker(LocalHttpServer *owner) : owner_(owner)
    {
        // The lambda's context is the worker, so Accept runs on the worker's thread once the
        // worker has been moved there.
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { Accept(); });
    }
    quint16 Listen()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        return server_.serverPort();
    }

private:
    void Accept()
    {
        // Takes every pending connection in a loop, because one newConnection signal can stand for
        // several connections.
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            auto *received = new QByteArray;
            // The buffer has no QObject parent, so it is freed when its socket is destroyed.
            QObject::connect(socket, &QObject::destroyed, [received] { delete received; });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                // Once a whole head has arrived the request has been answered, and any later
                // bytes, such as a request body, are dropped.
                if (received->contains("\r\n\r\n"))
                    return;
                *received += socket->readAll();
                if (received->contains("\r\n\r\n"))
                    Answer(socket, *received);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void Answer(QTcpSocket *socket, const QByteArray &head)
    {
        // The request line "GET /path HTTP/1.1" split on blanks gives the method at index 0 and
        // the path at index 1; value() yields an empty array when there are fewer parts.
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        RecordedRequest request{requestLine.value(0), requestLine.value(1), head.left(head.indexOf("\r\n\r\n"))};
        owner_->Record(request);
        bool found = false;
        CannedAnswer answer = owner_->Lookup(request.Path, &found);
        // An unknown path gets status 404 with the nine-byte body "Not Found".
        if (!found)
            answer = CannedAnswer{404, "Not Found"};
        // The request stays recorded and the socket stays open, with nothing written to it.
        if (answer.NeverAnswer)
            return;

        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.Status) + " Canned\r\nConnection: close\r\n"
                                                                           "Content-Type: application/octet-stream\r\n";
        if (!answer.Location.isEmpty())
            out += "Location: " + answer.Location + "\r\n";
        if (answer.SendLength)
            out += "Content-Length: " + QByteArray::number(answer.AnnouncedLength >= 0 ? answer.AnnouncedLength : answer.Body.size()) + "\r\n";
        out += "\r\n";
        socket->write(out);

        // For example, a 20000-byte body with SendBytes 10000 sends 10000 bytes under a
        // Content-Length of 20000, and then closes the connection.
        const QByteArray body = answer.SendBytes >= 0 ? answer.Body.left(answer.SendBytes) : answer.Body;
        if (answer.ChunkSize <= 0) {
            socket->write(body);
            socket->disconnectFromHost();
            return;
        }
        auto *timer = new QTimer(socket);
        // The count is shared so that it survives between timer ticks. With a 20000-byte body and
        // chunks of 8193 bytes, the ticks send 8193, 8193 and 3614 bytes, and the third tick
        // disconnects because the count reaches 24579.
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent, answer] {
            socket->write(body.mid(*sent, answer.ChunkSize));
            *sent += answer.ChunkSize;
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        // If the client hangs up first, the timer stops, so no further chunks are written.
        QObject::connect(socket, &QTcpSocket::disconnected, timer, &QTimer::stop);
        timer->start(answer.ChunkDelayMs);
    }

    LocalHttpServer *owner_;
    QTcpServer server_{this};
};

LocalHttpServer::LocalHttpServer()
{
    thread_.start();
    worker_ = new ServerWorker(this);
    worker_->moveToThread(&thread_);
    // This call blocks until Listen has run on the worker thread, so port_ is set before the
    // constructor returns and BaseUrl can read it without the lock.
    QMetaObject::invokeMethod(
        worker_, [this] { port_ = worker_->Listen(); }, Qt::BlockingQueuedConnection);
}

LocalHttpServer::~LocalHttpServer()
{
    ServerWorker *worker = worker_;
    // The worker is deleted on its own thread, where its server and sockets live, and this is
    // finished before the thread is told to quit.
    QMetaObject::invokeMethod(
        worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void LocalHttpServer::Serve(const QByteArray &path, const CannedAnswer &answer)
{
    QMutexLocker lock(&mutex_);
    // Serving a path a second time replaces its earlier answer.
    answers_.insert(path, answer);
}

QUrl LocalHttpServer::BaseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_));
}

QList<RecordedRequest> LocalHttpServer::Requests() const
{
    QMutexLocker lock(&mutex_);
    return requests_;
}

quint16 LocalHttpServer::UnusedPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port. Closing the listener again leaves a port on which
    // nothing listens when the function returns.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

CannedAnswer LocalHttpServer::Lookup(const QByteArray &path, bool *found) const
{
    QMutexLocker lock(&mutex_);
    const auto it = answers_.constFind(path);
    *found = it != answers_.cend();
    return *found ? *it : CannedAnswer{};
}

void LocalHttpServer::Record(const RecordedRequest &request)
{
    QMutexLocker lock(&mutex_);
    requests_.append(request);
}
