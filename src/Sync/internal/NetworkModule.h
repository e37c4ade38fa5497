#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

class QIODevice;
class QObject;

namespace zoduze::internal {

// The cloud client's network (HTTP and the realtime WebSocket), from the program's module `networkModule`: the
// network libraries, and the proxy and Kerberos libraries they bring, are loaded only when the cloud is first
// used (Foundation/LateLibrary.h), not at every start. The module's entry `networkEntryName`, a `NetworkEntry`,
// hands out a table of plain functions over Qt Core types; no exception leaves the module. Every object it
// makes lives on the thread that asked for it and is a child of the object given.

// One HTTP request.
struct HttpCall {
    QUrl url;
    QByteArray method;
    QList<std::pair<QByteArray, QByteArray>> headers;  // in the order they are set; a later one replaces an earlier
    QByteArray body;
    QIODevice* upload = nullptr;  // when set, streamed as the body instead; the exchange takes it
    int transferTimeoutMs = 0;
};

// How an exchange ended: the HTTP status, or 0 with the reason when no answer came.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
    QString error;
};

// What a WebSocket tells its owner, on the owner's thread, with the socket it comes from.
struct SocketEvents {
    void* closure;
    void (*connected)(void* closure, QObject* socket);
    // Closed by the peer or the network, or failed before it opened.
    void (*dropped)(void* closure, QObject* socket);
    void (*text)(void* closure, const QString& text);
};

struct NetworkModule {
    // An HTTP client, a child of `parent`; deleting it ends its exchanges without an answer. Null when it
    // could not be made.
    QObject* (*newHttpClient)(QObject* parent);
    // Sends `call`; `answered(closure, answer)` runs once on the client's thread when the exchange ends, unless
    // the client is deleted first. False, and no answer ever, when the exchange could not be started.
    bool (*sendHttp)(QObject* client, const HttpCall& call, void* closure,
                     void (*answered)(void* closure, const HttpAnswer& answer));
    // A socket opening to `url`, a child of `owner`, which also scopes the events; a message or frame past
    // `maximumMessageBytes` closes it before it is gathered in memory. Null when it could not be made.
    QObject* (*openWebSocket)(QObject* owner, const QUrl& url, qint64 maximumMessageBytes, SocketEvents events);
    void (*sendText)(QObject* socket, const QString& text);
    // Silences the socket, closes it (at once when `abort`, else with a close frame) and deletes it later.
    void (*closeWebSocket)(QObject* socket, bool abort);
};

using NetworkEntry = const NetworkModule* (*)();

inline constexpr char networkModule[] = "zoduze-network.so";
inline constexpr char networkEntryName[] = "zoduzeNetwork";

// The module's functions, loaded on the first call from any thread; throws LateLibraryError, then and on every
// later call, when they could not be.
const NetworkModule& network();
// The functions of the program's module `fileName`, opened anew; throws LateLibraryError when it cannot be.
const NetworkModule& loadNetwork(const char* fileName);

}  // namespace zoduze::internal
