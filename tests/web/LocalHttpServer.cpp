/*
 * Plays a web server for tests, with well-behaved or awkward replies. Respond, Stall and
 * SendEndless just store what to do; Accept collects a connection's request until the blank line,
 * records it and calls Answer, which acts on the mode in force at that moment. Signals and timers
 * on the creating thread drive it all, so replies need that thread's event loop to run.
 */
#include "tests/web/LocalHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int kPieceGapMs = 15;
constexpr qint64 kEndlessBlock = 64 * 1024;
} // namespace

LocalHttpServer::LocalHttpServer() {
    QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] { Accept(); });
    // Port 0 lets the system pick a free port; Url() reads it back.
    FServer.listen(QHostAddress::LocalHost, 0);
}

LocalHttpServer::~LocalHttpServer() {
    FServer.close();
}

void LocalHttpServer::Respond(const QByteArray& status, const QByteArray& body, int pieces) {
    FMode = Mode::Respond;
    FStatus = status;
    FBody = body;
    // Answer divides by this count, so it is kept at 1 or more.
    FPieces = pieces < 1 ? 1 : pieces;
}

void LocalHttpServer::Stall(const QByteArray& firstBytes) {
    FMode = Mode::Stall;
    FBody = firstBytes;
}

void LocalHttpServer::SendEndless() {
    FMode = Mode::Endless;
}

QUrl LocalHttpServer::Url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(path));
}

char LocalHttpServer::EndlessByte(std::size_t offset) {
    return static_cast<char>('a' + offset % 26);
}

void LocalHttpServer::Accept() {
    while (QTcpSocket* socket = FServer.nextPendingConnection()) {
        // The request may arrive in parts, so they gather here. After truncation the buffer ends
        // in the blank line, which makes later data on this connection be ignored.
        auto head = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
            if (head->endsWith("\r\n\r\n"))
                return; // answered already
            head->append(socket->readAll());
            const auto end = head->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            head->truncate(end + 4);
            FLastRequestHead = *head;
            ++FRequestCount;
            Answer(socket);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LocalHttpServer::Answer(QTcpSocket* socket) {
    switch (FMode) {
    case Mode::Respond: {
        socket->write("HTTP/1.1 " + FStatus + "\r\nContent-Type: text/html\r\nContent-Length: " +
                      QByteArray::number(FBody.size()) + "\r\nConnection: close\r\n\r\n");
        // Rounded up: 10 bytes in 4 pieces give 3, 3, 3 and 1. With 5 bytes the size is 2 and the
        // fourth piece is empty, but it still closes the connection.
        const qsizetype pieceSize = (FBody.size() + FPieces - 1) / FPieces;
        QPointer<QTcpSocket> guarded(socket);
        for (int k = 0; k < FPieces; ++k) {
            const QByteArray piece = FBody.mid(k * pieceSize, pieceSize);
            const bool last = k == FPieces - 1;
            QTimer::singleShot(k * kPieceGapMs, socket, [guarded, piece, last] {
                if (!guarded)
                    return;
                guarded->write(piece);
                guarded->flush();
                if (last)
                    guarded->disconnectFromHost();
            });
        }
        break;
    }
    case Mode::Stall:
        // Promises 1000 bytes more than it sends and keeps the connection open, so the client is
        // left waiting.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                      QByteArray::number(FBody.size() + 1000) + "\r\n\r\n" + FBody);
        break;
    case Mode::Endless: {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
        auto sent = std::make_shared<std::size_t>(0);
        // Adds blocks until 256 KiB or more is unsent, then leaves it to bytesWritten to call
        // again, so the backlog stays bounded when the client reads slowly. The count in sent
        // carries the pattern across blocks: the second starts at 65536 % 26 = 16, the letter q.
        const auto refill = [socket, sent] {
            while (socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < 4 * kEndlessBlock) {
                QByteArray block(kEndlessBlock, Qt::Uninitialized);
                for (qsizetype i = 0; i < block.size(); ++i)
                    block[i] = EndlessByte(*sent + static_cast<std::size_t>(i));
                *sent += static_cast<std::size_t>(block.size());
                socket->write(block);
            }
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, refill);
        refill();
        break;
    }
    }
}

quint16 UnusedLocalPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
