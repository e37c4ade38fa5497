#include "common/BackendStandIn/StandInServer.h"

#include <QWebSocket>
#include <QWebSocketServer>

namespace zoduze::testing {

namespace {

Json::Value status(const char* status, Json::Value response)
{
    return Json::Object(
        {{QStringLiteral("status"), QString::fromLatin1(status)}, {QStringLiteral("response"), response}});
}

Json::Value reasonOnly(const QString& reason)
{
    return Json::Object({{QStringLiteral("reason"), reason}});
}

}  // namespace

void StandInServer::acceptWebSocket()
{
    // One signal may stand for several waiting connections, so the queue is drained until it gives
    // null.
    while (QWebSocket* socket = m_webSockets->nextPendingConnection()) {
        m_connections.append(Connection{socket, {}});
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& text) { readFrame(socket, text); });
        // The entry goes first, so nothing more is sent to a closed socket; deleteLater, because
        // the socket is still emitting this signal.
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_connections.removeIf([socket](const Connection& connection) { return connection.socket == socket; });
            socket->deleteLater();
        });
    }
}

void StandInServer::dropRealtimeSockets()
{
    // A copy: an aborted socket leaves the list at once.
    const QList<Connection> connections = m_connections;
    for (const Connection& connection : connections)
        if (connection.socket) connection.socket->abort();
}

// A null ref marks a message that answers no request, such as a row change; replies carry back the
// ref they were asked with.
void StandInServer::send(QWebSocket* socket, const Json::Value& joinRef, const Json::Value& ref, const QString& topic,
                         const QString& event, Json::Value payload)
{
    const Json::Array frame{joinRef, ref, Json::Value(topic), Json::Value(event), std::move(payload)};
    socket->sendTextMessage(QString::fromUtf8(Json::write(frame, {.sortedKeys = false, .indented = false})));
}

void StandInServer::readFrame(QWebSocket* socket, const QString& text)
{
    Json::Value frame;
    try {
        frame = Json::parse(text.toUtf8());
    } catch (const Json::DecodingError&) {
        return;  // not a channel frame: ignored, as the service does
    }
    // Topic and event are checked for type here. The two refs are sent back as they came, and the
    // payload is examined by the branch that uses it.
    if (!frame.isArray() || frame.asArray().size() != 5 || !frame.asArray()[2].isString()
        || !frame.asArray()[3].isString())
        return;
    // Recorded before anything is decided, so refused joins and unanswered heartbeats are in the
    // list too.
    frames.append(frame);
    const Json::Value joinRef = frame.asArray()[0];
    const Json::Value ref = frame.asArray()[1];
    const QString topic = frame.asArray()[2].asString();
    const QString event = frame.asArray()[3].asString();
    const Json::Value& payload = frame.asArray()[4];
    auto connection = std::find_if(m_connections.begin(), m_connections.end(),
                                   [socket](const Connection& c) { return c.socket == socket; });
    if (connection == m_connections.end()) return;
    const auto reply = [&](Json::Value body) { send(socket, joinRef, ref, topic, QStringLiteral("phx_reply"), body); };

    if (topic == u"phoenix" && event == u"heartbeat") {
        if (answerHeartbeats) reply(status("ok", Json::Object()));
    } else if (event == u"phx_join") {
        const Json::Value answer = join(connection->channels, topic, joinRef, payload);
        reply(answer);
        // Dereferenced unchecked because every path through join builds its result with status(),
        // which sets this member.
        if (*answer.find(u"status") == Json::Value(QStringLiteral("ok"))) {
            send(socket, joinRef, nullptr, topic, QStringLiteral("system"),
                 Json::Object({{QStringLiteral("channel"), topic.mid(QStringLiteral("realtime:").size())},
                               {QStringLiteral("extension"), QStringLiteral("postgres_changes")},
                               {QStringLiteral("message"), QStringLiteral("Subscribed to row changes")},
                               {QStringLiteral("status"), QStringLiteral("ok")}}));
        }
    } else if (!connection->channels.contains(topic)) {
        // Tested after phx_join: the other way round, the first join of a topic would be refused
        // as unmatched.
        reply(status("error", reasonOnly(QStringLiteral("unmatched topic"))));
    } else if (event == u"access_token") {
        // Moves the joined channel to the new token's user without a reply. A token that is
        // unknown or expired leaves the earlier user in place.
        const auto user = userOfToken(payload.find(u"access_token"));
        if (user) connection->channels[topic].userID = *user;
    } else if (event == u"phx_leave") {
        connection->channels.remove(topic);
        reply(status("ok", Json::Object()));
        send(socket, joinRef, ref, topic, QStringLiteral("phx_close"), Json::Object());
    }
    emit frameReceived(topic, event);
}

// Compares with the server's own member now, not the system clock. The expiry moment itself counts
// as expired: with expiresAt at 12:00:00, a token works at 11:59:59 and fails at 12:00:00.
std::optional<QUuid> StandInServer::userOfToken(const Json::Value* token) const
{
    if (!token || !token->isString()) return std::nullopt;
    const auto found = m_accessTokens.constFind(token->asString());
    if (found == m_accessTokens.cend() || now >= found->expiresAt) return std::nullopt;
    return found->userID;
}

// The channel is built aside and inserted only at the end, so a refused join leaves the map as it
// was. Joining a topic again replaces its channel and subscriptions.
Json::Value StandInServer::join(QMap<QString, Channel>& channels, const QString& topic, const Json::Value& joinRef,
                                const Json::Value& payload)
{
    if (refuseJoins) return status("error", reasonOnly(QStringLiteral("The join was refused.")));
    if (!topic.startsWith(u"realtime:")) return status("error", reasonOnly(QStringLiteral("unknown topic")));
    // Row changes reach only a signed-in writer, and only those of songs the writer may see.
    const auto user = userOfToken(payload.find(u"access_token"));
    if (!user) return status("error", reasonOnly(QStringLiteral("Invalid or expired access token")));

    Channel channel{joinRef, *user, {}};
    Json::Array answered;
    const Json::Value* config = payload.find(u"config");
    const Json::Value* changes = config ? config->find(u"postgres_changes") : nullptr;
    if (changes && changes->isArray()) {
        for (const Json::Value& wanted : changes->asArray()) {
            Subscription subscription{++m_subscriptionSequence, {}, {}, {}, {}, {}};
            const auto field = [&](const char16_t* key) {
                const Json::Value* value = wanted.find(QStringView(key));
                return value && value->isString() ? value->asString() : QString();
            };
            subscription.event = field(u"event");
            subscription.schema = field(u"schema");
            subscription.table = field(u"table");
            const QString filter = field(u"filter");
            if (!filter.isEmpty()) {
                // "column=eq.value", the one filter this service's clients use.
                const qsizetype operatorAt = filter.indexOf(u"=eq.");
                // Position 0 would mean an empty column name, -1 no operator at all.
                // "song_id=eq.42" has the operator at 7, which gives the column "song_id" and,
                // from 7 + 4 = 11, the value "42".
                if (operatorAt <= 0) return status("error", reasonOnly(QStringLiteral("unsupported filter ") + filter));
                subscription.filterColumn = filter.left(operatorAt);
                subscription.filterValue = filter.mid(operatorAt + 4);
            }
            Json::Object echoed = wanted.isObject() ? wanted.asObject() : Json::Object();
            // The client gets its own request back with the id added, in the order it asked, and
            // can so tell which subscription a later change belongs to.
            echoed.set(QStringLiteral("id"), Json::Value::integer(subscription.id));
            answered.push_back(echoed);
            channel.subscriptions.append(subscription);
        }
    }
    channels.insert(topic, channel);
    return status("ok", Json::Object({{QStringLiteral("postgres_changes"), answered}}));
}

// Sends at most one frame per channel, with the ids of all its matching subscriptions, instead of
// one frame per subscription.
void StandInServer::publishChange(const QString& table, const QString& eventType, const Json::Object& row,
                                  const QUuid& songID)
{
    const QList<Connection> connections = m_connections;
    for (const Connection& connection : connections) {
        if (!connection.socket) continue;
        for (auto channel = connection.channels.cbegin(); channel != connection.channels.cend(); ++channel) {
            // Asked for each change with the channel's current user, so a newer token takes effect
            // without a new join.
            if (!maySee(songID, channel->userID)) continue;
            Json::Array ids;
            for (const Subscription& subscription : channel->subscriptions) {
                if (subscription.schema != u"studio" || subscription.table != table) continue;
                if (subscription.event != u"*" && subscription.event != eventType) continue;
                // A row that lacks the column, or holds something other than a string there, does
                // not match.
                if (!subscription.filterColumn.isEmpty()) {
                    const Json::Value* value = row.find(subscription.filterColumn);
                    // The service compares UUIDs as values, so their letter case does not matter.
                    if (!value || !value->isString()
                        || value->asString().compare(subscription.filterValue, Qt::CaseInsensitive) != 0)
                        continue;
                }
                ids.push_back(Json::Value::integer(subscription.id));
            }
            if (ids.empty()) continue;
            const Json::Object change({{QStringLiteral("schema"), QStringLiteral("studio")},
                                       {QStringLiteral("table"), table},
                                       {QStringLiteral("commit_timestamp"), Json::formatIso8601(now, true)},
                                       {QStringLiteral("eventType"), eventType},
                                       {QStringLiteral("type"), eventType},
                                       {QStringLiteral("new"), eventType == u"DELETE" ? Json::Object() : row},
                                       {QStringLiteral("old"), eventType == u"DELETE" ? row : Json::Object()},
                                       {QStringLiteral("columns"), Json::Array()},
                                       {QStringLiteral("errors"), nullptr}});
            send(connection.socket, channel->joinRef, nullptr, channel.key(), QStringLiteral("postgres_changes"),
                 Json::Object({{QStringLiteral("ids"), ids}, {QStringLiteral("data"), change}}));
        }
    }
}

}  // namespace zoduze::testing
