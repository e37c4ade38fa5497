// The network module's table: the cloud client's HTTP exchanges and realtime WebSocket, behind plain functions
// that never let an exception out to the program.
#include "Sync/internal/NetworkModule.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebSocket>

#include <type_traits>

namespace zoduze::internal {
namespace {

// Handed out as a plain QObject that belongs to `parent`; null tells the caller that creation
// failed.
QObject* newHttpClient(QObject* parent)
{
    try {
        return new QNetworkAccessManager(parent);
    } catch (...) {
        return nullptr;
    }
}

// True means the outcome comes through `answered`, which can run before this returns when the
// reply is already finished, so the closure must be ready before the call. `client` must come from
// newHttpClient, because the cast below is unchecked.
bool sendHttp(QObject* client, const HttpCall& call, void* closure,
              void (*answered)(void* closure, const HttpAnswer& answer))
{
    try {
        QNetworkRequest http(call.url);
        for (const auto& [name, value] : call.headers) http.setRawHeader(name, value);
        http.setTransferTimeout(call.transferTimeoutMs);
        auto& manager = static_cast<QNetworkAccessManager&>(*client);
        QNetworkReply* reply = call.upload ? manager.sendCustomRequest(http, call.method, call.upload)
                                           : manager.sendCustomRequest(http, call.method, call.body);
        // The upload has to live as long as the transfer reads from it; as the reply's child it
        // goes when the reply goes.
        if (call.upload) call.upload->setParent(reply);
        const auto finish = [reply, closure, answered] {
            HttpAnswer answer;
            try {
                answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                // Without an HTTP response the attribute is invalid and reads as 0, and then the
                // error text is given. A 404 has a status, so its body is passed on and `error`
                // stays empty.
                if (answer.status == 0) answer.error = reply->errorString();
                else answer.body = reply->readAll();
            } catch (...) {
                answer = {0, {}, QStringLiteral("out of memory")};
            }
            // Deletion is deferred because this can run inside the reply's own finished signal.
            reply->deleteLater();
            answered(closure, answer);
        };
        if (reply->isFinished()) finish();
        else QObject::connect(reply, &QNetworkReply::finished, reply, finish);
        return true;
    } catch (...) {
        // A parent means the reply has taken the upload over; without one nobody else would delete
        // it.
        if (call.upload && !call.upload->parent()) delete call.upload;
        return false;
    }
}

// All signals are connected with `owner` as receiver, which closeWebSocket relies on to cut them,
// and before open(), so that an early failure is heard.
QObject* openWebSocket(QObject* owner, const QUrl& url, qint64 maximumMessageBytes, SocketEvents events)
{
    try {
        auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, owner);
        QObject::connect(socket, &QWebSocket::connected, owner,
                         [socket, events] { events.connected(events.closure, socket); });
        QObject::connect(socket, &QWebSocket::disconnected, owner,
                         [socket, events] { events.dropped(events.closure, socket); });
        // An attempt that never connected need not end in a disconnected signal, so errors are
        // heard too, but only once the socket is unconnected.
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), owner, [socket, events] {
            if (socket->state() == QAbstractSocket::UnconnectedState) events.dropped(events.closure, socket);
        });
        socket->setMaxAllowedIncomingMessageSize(quint64(maximumMessageBytes));
        socket->setMaxAllowedIncomingFrameSize(quint64(maximumMessageBytes));
        QObject::connect(socket, &QWebSocket::textMessageReceived, owner,
                         [events](const QString& text) { events.text(events.closure, text); });
        socket->open(url);
        return socket;
    } catch (...) {
        return nullptr;
    }
}

void sendText(QObject* socket, const QString& text)
{
    try {
        static_cast<QWebSocket*>(socket)->sendTextMessage(text);
    } catch (...) {
        // The frame is lost as one the network dropped would be; the heartbeat finds a socket gone bad.
    }
}

void closeWebSocket(QObject* socket, bool abort)
{
    auto* webSocket = static_cast<QWebSocket*>(socket);
    // Cut first, since closing raises disconnected, which would otherwise reach `dropped` and look
    // like a lost connection.
    QObject::disconnect(webSocket, nullptr, webSocket->parent(), nullptr);
    try {
        if (abort) webSocket->abort();
        else webSocket->close();
    } catch (...) {
        webSocket->abort();
    }
    webSocket->deleteLater();
}

}  // namespace
}  // namespace zoduze::internal

// C linkage keeps the name unmangled and the attribute exports it, so it can be looked up by name
// at run time. The table is static and must not be freed.
extern "C" __attribute__((visibility("default"))) const zoduze::internal::NetworkModule* zoduzeNetwork()
{
    using namespace zoduze::internal;
    // The functions fill the table by position, so their order has to follow the members of
    // NetworkModule.
    static const NetworkModule module{newHttpClient, sendHttp, openWebSocket, sendText, closeWebSocket};
    return &module;
}

// A lookup by name checks no types, so a signature that drifts from NetworkEntry has to stop the
// build here.
static_assert(std::is_same_v<decltype(&zoduzeNetwork), zoduze::internal::NetworkEntry>);
