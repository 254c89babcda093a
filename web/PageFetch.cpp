#include "web/PageFetch.h"

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

std::chrono::milliseconds gFetchTimeout = DefaultFetchTimeout;

// Asks the system's proxy configuration for every request of one manager,
// without changing the application-wide proxy setting.
class SystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        return systemProxyForQuery(query);
    }
};

constexpr qint64 kReadBlock = 64 * 1024;

} // namespace

void SetFetchTimeoutForTesting(std::chrono::milliseconds timeout) {
    gFetchTimeout = timeout.count() > 0 ? timeout : DefaultFetchTimeout;
}

std::string FetchPage(const QUrl& address) {
    QNetworkAccessManager manager;
    manager.setProxyFactory(new SystemProxyFactory); // the manager owns it

    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("GetHtml"));

    std::string body;
    bool timedOut = false;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);

    QNetworkReply* reply = manager.get(request);
    // Keeps Qt from buffering far ahead of what is taken below.
    reply->setReadBufferSize(kReadBlock);

    // Takes what has arrived, up to the cap; at the cap the rest is dropped
    // by ending the request.
    const auto take = [&] {
        while (reply->isOpen() && body.size() < MaxPageBytes) {
            const qint64 room = static_cast<qint64>(MaxPageBytes - body.size());
            const QByteArray block = reply->read(std::min(room, kReadBlock));
            if (block.isEmpty())
                break;
            body.append(block.constData(), static_cast<std::size_t>(block.size()));
        }
        if (body.size() >= MaxPageBytes && reply->isRunning())
            reply->abort();
    };
    QObject::connect(reply, &QIODevice::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });

    deadline.start(gFetchTimeout);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    take();
    reply->disconnect(&loop);
    delete reply;

    if (timedOut)
        return {};
    return body;
}
