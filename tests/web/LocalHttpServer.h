#pragma once
// A tiny HTTP server on 127.0.0.1 for the web tests. It runs on the test's
// own thread: it answers while the code under test runs an event loop.

#include <QByteArray>
#include <QTcpServer>
#include <QUrl>

#include <cstddef>
#include <memory>

class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Answers every request with `status` (such as "200 OK") and `body`,
    // written in `pieces` parts some milliseconds apart, then closes.
    void Respond(const QByteArray& status, const QByteArray& body, int pieces = 1);
    // Sends the head and `firstBytes` of the body, then nothing more.
    void Stall(const QByteArray& firstBytes);
    // Sends a body without length that never ends while the client reads.
    void SendEndless();

    // The address of `path` on this server.
    QUrl Url(const QString& path = QStringLiteral("/downl1de.htm")) const;
    // The head of the last request received (request line and headers).
    QByteArray LastRequestHead() const { return FLastRequestHead; }
    int RequestCount() const { return FRequestCount; }
    // The byte that the endless body holds at `offset`.
    static char EndlessByte(std::size_t offset);

private:
    enum class Mode { Respond, Stall, Endless };
    void Accept();
    void Answer(class QTcpSocket* socket);

    QTcpServer FServer;
    Mode FMode = Mode::Respond;
    QByteArray FStatus = "200 OK";
    QByteArray FBody;
    int FPieces = 1;
    QByteArray FLastRequestHead;
    int FRequestCount = 0;
};

// A port on 127.0.0.1 on which nothing listens (it was free a moment ago).
quint16 UnusedLocalPort();
