/*
 * Runs change subscriptions for several channels over one shared WebSocket. Subscribing marks a
 * channel wanted, opens the socket if need be and waits on a promise; join() sends the request,
 * readFrame() hands the reply to joinAnswered(), and settle() ends the wait. Later changes reach
 * listeners through dispatch(). A channel's `joinRef` tells how far it is: empty with no join
 * under way, "-" while the token is fetched, then the number of the join sent. After a drop,
 * wanted channels are joined again until the tries run out; a socket that no channel wants is
 * closed after a delay.
 */
#include "Sync/internal/RealtimeConnection.h"

#include "Foundation/LateLibrary.h"
#include "Sync/BackendClient.h"
#include "Sync/internal/NetworkModule.h"
#include "Sync/internal/RealtimeFrames.h"

#include <qcoro/qcorofuture.h>

namespace zoduze::internal {

namespace {

const QString phoenixTopic = QStringLiteral("phoenix");

// A missing member and one that is not a string both read as empty text, so callers need no check
// of their own.
QString textOf(const Json::Value* value)
{
    return value && value->isString() ? value->asString() : QString();
}

Json::Value refValue(const QString& ref)
{
    // A frame outside any channel, such as a heartbeat, carries JSON null as its join reference,
    // not an empty string.
    return ref.isEmpty() ? Json::Value() : Json::Value(ref);
}

Json::Value changeJson(const RealtimeChangeFilter& filter)
{
    Json::Object change;
    change.set(QStringLiteral("event"), filter.event);
    change.set(QStringLiteral("schema"), filter.schema);
    change.set(QStringLiteral("table"), filter.table);
    if (!filter.filter.isEmpty()) change.set(QStringLiteral("filter"), filter.filter);
    return change;
}

bool answers(const Json::Value& answered, const RealtimeChangeFilter& filter)
{
    // changeJson() leaves an empty filter out, and textOf() reads a missing one as empty, so an
    // unfiltered subscription still compares equal.
    return textOf(answered.find(u"event")) == filter.event && textOf(answered.find(u"schema")) == filter.schema
        && textOf(answered.find(u"table")) == filter.table && textOf(answered.find(u"filter")) == filter.filter;
}

}  // namespace

RealtimeConnection::RealtimeConnection(QUrl socketURL, RealtimeSettings settings,
                                       std::function<QCoro::Task<QString>()> accessToken, QObject* parent)
    : QObject(parent)
    , m_url(std::move(socketURL))
    , m_settings(settings)
    , m_accessToken(std::move(accessToken))
{
    m_heartbeat.setInterval(m_settings.heartbeatInterval);
    connect(&m_heartbeat, &QTimer::timeout, this, &RealtimeConnection::sendHeartbeat);
    m_reconnect.setSingleShot(true);
    connect(&m_reconnect, &QTimer::timeout, this, &RealtimeConnection::openSocket);
    m_linger.setSingleShot(true);
    connect(&m_linger, &QTimer::timeout, this, [this] {
        if (!anyWanted()) closeSocket();
    });
}

RealtimeConnection::~RealtimeConnection()
{
    const auto failure = std::make_exception_ptr(BackendError::unreachable(QStringLiteral("the client is closing")));
    // Whoever still awaits a subscribe is failed first, so that no wait outlives the connection;
    // closing then silences the socket, whose events hold a plain pointer to this object.
    for (Channel& channel : m_channels) settle(channel, failure);
    closeSocket();
}

// ---- Channels ----

void RealtimeConnection::open()
{
    openSocket();
    // With no channel wanted yet, the idle countdown starts now, so a socket opened ahead of need
    // does not stay open for good.
    lingerIfIdle();
}

void RealtimeConnection::addChannel(quint64 id, const QString& name)
{
    Channel channel;
    // Channels are kept by id, so two of them may share a topic; their join references tell their
    // frames apart.
    channel.topic = QStringLiteral("realtime:") + name;
    m_channels.insert(id, channel);
}

void RealtimeConnection::removeChannel(quint64 id)
{
    const auto channel = m_channels.find(id);
    if (channel == m_channels.end()) return;
    if (sentJoin(*channel)) send(channel->joinRef, channel->topic, QStringLiteral("phx_leave"), Json::Object());
    // Must come before the erase: the join timer is a child of the connection, not of the channel,
    // and waiters would otherwise never get an answer.
    settle(*channel, std::make_exception_ptr(BackendError::unreachable(QStringLiteral("the channel was removed"))));
    for (const Listener& listener : std::as_const(channel->listeners)) m_listenerChannels.remove(listener.id);
    m_channels.erase(channel);
    lingerIfIdle();
}

void RealtimeConnection::addListener(quint64 channelID, quint64 listenerID, const RealtimeChangeFilter& filter,
                                     RealtimeChannel::Listener listener)
{
    const auto channel = m_channels.find(channelID);
    if (channel == m_channels.end()) return;
    // Without a server id the listener hears nothing. It gets one from the answer to a join, so
    // adding it to a channel already joined has no effect until that channel joins again.
    channel->listeners.append({listenerID, filter, std::move(listener), std::nullopt});
    m_listenerChannels.insert(listenerID, channelID);
}

void RealtimeConnection::removeListener(quint64 listenerID)
{
    const auto channel = m_channels.find(m_listenerChannels.take(listenerID));
    if (channel == m_channels.end()) return;
    // Nothing is sent to the service: the channel stays joined, and changes for the removed
    // listener's server id simply find no taker.
    channel->listeners.removeIf([&](const Listener& listener) { return listener.id == listenerID; });
}

QCoro::Task<> RealtimeConnection::subscribe(quint64 channelID)
{
    const auto channel = m_channels.find(channelID);
    if (channel == m_channels.end()) throw BackendError::unreachable(QStringLiteral("the channel was removed"));
    if (channel->joined) co_return;
    m_linger.stop();
    channel->wanted = true;
    // Concurrent subscribes share one promise and one timer, so a later caller does not extend the
    // time-out that the first one started.
    if (!channel->subscribing) {
        channel->subscribing = std::make_shared<QPromise<void>>();
        channel->subscribing->start();
        // The time-out covers opening the socket as well as the join itself.
        channel->joinTimer = new QTimer(this);
        channel->joinTimer->setSingleShot(true);
        connect(channel->joinTimer, &QTimer::timeout, this, [this, channelID] {
            const auto timedOut = m_channels.find(channelID);
            if (timedOut == m_channels.end()) return;
            // No longer wanted, the channel is left out of the next reconnect; with `joinRef`
            // cleared, a late reply to this join matches nothing in readFrame().
            timedOut->wanted = false;
            timedOut->joined = false;
            timedOut->joinRef.clear();
            settle(*timedOut,
                   std::make_exception_ptr(BackendError::unreachable(
                       QStringLiteral("the realtime subscription was not answered in time"))));
            lingerIfIdle();
        });
        channel->joinTimer->start(m_settings.timeout);
    }
    // Taken before join() is called, because that can fail and settle the channel before it
    // returns, which would leave `subscribing` null here.
    const QFuture<void> done = channel->subscribing->future();
    if (m_open) {
        // A reference already set means another caller's join is under way, and its answer will
        // end this wait too. With the socket closed, socketConnected() does the joining instead.
        if (channel->joinRef.isEmpty()) join(channelID);
    } else {
        openSocket();
    }
    co_await done;
}

QCoro::Task<> RealtimeConnection::unsubscribe(quint64 channelID)
{
    const auto channel = m_channels.find(channelID);
    if (channel == m_channels.end()) co_return;
    // The leave goes first, since sentJoin() and the frame itself need `wanted` and `joinRef` as
    // they were before the lines below clear them.
    if (sentJoin(*channel)) send(channel->joinRef, channel->topic, QStringLiteral("phx_leave"), Json::Object());
    channel->wanted = false;
    channel->joined = false;
    channel->joinRef.clear();
    for (Listener& listener : channel->listeners) listener.serverID.reset();
    settle(*channel, std::make_exception_ptr(BackendError::unreachable(QStringLiteral("the channel was left"))));
    lingerIfIdle();
}

QCoro::Task<> RealtimeConnection::join(quint64 channelID)
{
    auto channel = m_channels.find(channelID);
    if (channel == m_channels.end()) co_return;
    channel->joinRef = QStringLiteral("-");  // held while the token is fetched, so no second join starts
    // Tells this run from a newer one. If the socket drops and reopens while attempt 1 fetches its
    // token, attempt 2 starts; when 1 resumes it sees 2 in the channel and leaves without touching
    // its state.
    const quint64 attempt = ++channel->joinAttempt;
    QString token;
    try {
        token = co_await m_accessToken();
    } catch (...) {
        channel = m_channels.find(channelID);
        if (channel == m_channels.end() || channel->joinAttempt != attempt) co_return;
        channel->wanted = false;
        channel->joinRef.clear();
        settle(*channel, std::current_exception());
        lingerIfIdle();
        co_return;
    }
    // Looked up again because the channel may have been removed, or the container changed, while
    // the coroutine was suspended.
    channel = m_channels.find(channelID);
    if (channel == m_channels.end() || channel->joinAttempt != attempt) co_return;
    if (!channel->wanted || !m_open) {
        // The "-" must go, or subscribe() and socketConnected() would take a join to be under way
        // and never start one.
        channel->joinRef.clear();
        co_return;
    }
    // Remembered so that sessionChanged() does not send the same token again.
    m_token = token;
    Json::Array changes;
    // The order matters: joinAnswered() pairs the service's subscriptions with the listeners by
    // position.
    for (const Listener& listener : std::as_const(channel->listeners)) changes.push_back(changeJson(listener.filter));
    Json::Object config;
    config.set(
        QStringLiteral("broadcast"),
        Json::Object({{QStringLiteral("ack"), Json::Value(false)}, {QStringLiteral("self"), Json::Value(false)}}));
    config.set(QStringLiteral("presence"), Json::Object({{QStringLiteral("key"), QString()}}));
    config.set(QStringLiteral("postgres_changes"), changes);
    config.set(QStringLiteral("private"), Json::Value(false));
    // A join is its own join reference: the answer and every later frame of the channel name it.
    const QString ref = QString::number(++m_ref);
    channel->joinRef = ref;
    // Bypasses send(), which would draw a number of its own. With `m_ref` at 4, the join goes out
    // with 5 as both references, and a leave sent next carries join reference 5 and reference 6.
    sendFrame(ref, ref, channel->topic, QStringLiteral("phx_join"),
              Json::Object({{QStringLiteral("config"), config}, {QStringLiteral("access_token"), token}}));
}

void RealtimeConnection::joinAnswered(quint64 channelID, const QString& joinRef, const Json::Value& payload)
{
    const auto channel = m_channels.find(channelID);
    // A reply to a superseded join, or a second reply to the same one, must not disturb the
    // current state.
    if (channel == m_channels.end() || channel->joinRef != joinRef || channel->joined) return;
    const Json::Value* response = payload.find(u"response");
    std::exception_ptr failure;
    if (textOf(payload.find(u"status")) != u"ok") {
        QString reason = response ? textOf(response->find(u"reason")) : QString();
        if (reason.isEmpty()) reason = QStringLiteral("The realtime subscription was refused.");
        failure = std::make_exception_ptr(BackendError::refused(0, {}, reason));
    } else {
        // The service names each subscription it made; a listener it did not answer would never hear a change.
        const Json::Value* answered = response ? response->find(u"postgres_changes") : nullptr;
        const Json::Array none;
        // An answer without the list counts as an empty one, which only a channel without
        // listeners can pass.
        const Json::Array& made = answered && answered->isArray() ? answered->asArray() : none;
        for (qsizetype i = 0; i < channel->listeners.size(); ++i) {
            Listener& listener = channel->listeners[i];
            const Json::Value* id = size_t(i) < made.size() ? made[size_t(i)].find(u"id") : nullptr;
            // Entry i must have a numeric id and echo listener i's event, schema, table and
            // filter. With two listeners and one entry returned, the second finds no id and the
            // whole join fails.
            if (!id || !id->isNumber() || !answers(made[size_t(i)], listener.filter)) {
                failure = std::make_exception_ptr(
                    BackendError::unreadable(QStringLiteral("the service subscribed other changes than asked")));
                break;
            }
            listener.serverID = id->numberText().toLongLong();
        }
    }
    if (failure) {
        // After an answer that was "ok" but did not match, the service holds the channel as
        // joined, so it is told to drop it.
        if (m_open) send(joinRef, channel->topic, QStringLiteral("phx_leave"), Json::Object());
        channel->wanted = false;
        channel->joinRef.clear();
        settle(*channel, failure);
        lingerIfIdle();
        return;
    }
    channel->joined = true;
    settle(*channel, nullptr);
}

void RealtimeConnection::settle(Channel& channel, std::exception_ptr failure)
{
    // Ends the wait of a pending subscribe, with success when `failure` is null. The promise is
    // moved out of the channel before it finishes, so a new subscribe gets a fresh one. With
    // nobody waiting only the timer goes, which makes repeated calls harmless.
    delete channel.joinTimer;
    channel.joinTimer = nullptr;
    const auto subscribing = std::move(channel.subscribing);
    channel.subscribing.reset();
    if (!subscribing) return;
    if (failure) subscribing->setException(failure);
    subscribing->finish();
}

void RealtimeConnection::dispatch(const QString& topic, const QString& joinRef, const Json::Value& payload)
{
    const Json::Value* ids = payload.find(u"ids");
    if (!ids || !ids->isArray()) return;
    const Json::Value* data = payload.find(u"data");
    const Json::Value change = data ? *data : Json::Value();
    QList<RealtimeChannel::Listener> hearing;
    for (const Channel& channel : std::as_const(m_channels)) {
        // Frames that name another join are skipped, such as those of an earlier join or of a
        // second channel on the same topic; a frame without a join reference is accepted on topic
        // alone.
        if (channel.topic != topic || !channel.joined || (!joinRef.isEmpty() && joinRef != channel.joinRef)) continue;
        for (const Listener& listener : channel.listeners) {
            if (!listener.serverID) continue;
            const bool named = std::any_of(ids->asArray().begin(), ids->asArray().end(), [&](const Json::Value& id) {
                return id.isNumber() && id.numberText().toLongLong() == *listener.serverID;
            });
            if (named) hearing.append(listener.call);
        }
    }
    // A copy: a listener may change the channels it was registered on.
    for (const auto& call : std::as_const(hearing)) call(change);
}

// ---- Socket ----

void RealtimeConnection::openSocket()
{
    // One socket at a time: a call while one is opening or open does nothing, so the reconnect
    // timer and a subscribe may both ask.
    if (m_socket) return;
    const SocketEvents events{
        this,
        [](void* closure, QObject* socket) {
            auto* connection = static_cast<RealtimeConnection*>(closure);
            // An event from a socket that has since been replaced or given up does not match
            // `m_socket` and is ignored.
            if (socket == connection->m_socket) connection->socketConnected();
        },
        [](void* closure, QObject* socket) {
            auto* connection = static_cast<RealtimeConnection*>(closure);
            if (socket == connection->m_socket) connection->socketDropped();
        },
        [](void* closure, const QString& text) { static_cast<RealtimeConnection*>(closure)->readFrame(text); },
    };
    try {
        // A message past the limit, whole or in fragments, closes the socket before it is gathered in memory.
        m_socket = network().openWebSocket(this, m_url, maximumRealtimeMessageBytes, events);
    } catch (const LateLibraryError&) {
        m_socket = nullptr;
    }
    // Without the network a socket fails as one the service never answered: after the usual tries, whoever
    // waits for a join hears that the service could not be reached.
    if (!m_socket)
        QTimer::singleShot(0, this, [this] {
            // Run from the event loop, so the caller finishes its own work before the failure is
            // handled. By then another call may have obtained a socket, hence the second look.
            if (!m_socket) socketDropped();
        });
}

void RealtimeConnection::closeSocket()
{
    m_heartbeat.stop();
    m_reconnect.stop();
    m_linger.stop();
    m_attempts = 0;
    m_open = false;
    m_pendingHeartbeat.clear();
    for (Channel& channel : m_channels) {
        channel.joined = false;
        channel.joinRef.clear();
    }
    // A socket exists only once the module has loaded, so past this point network() does not
    // throw, which matters because the destructor comes through here.
    if (!m_socket) return;
    QObject* socket = m_socket;
    m_socket = nullptr;
    network().closeWebSocket(socket, false);
}

void RealtimeConnection::socketConnected()
{
    // Set before the joins below, since join() sends nothing while the socket counts as closed.
    // Channels that were joined before a drop are still wanted with an empty `joinRef`, so the
    // loop joins them again as well.
    m_open = true;
    m_attempts = 0;
    m_pendingHeartbeat.clear();
    m_heartbeat.start();
    for (auto channel = m_channels.cbegin(); channel != m_channels.cend(); ++channel)
        if (channel->wanted && channel->joinRef.isEmpty()) join(channel.key());
    lingerIfIdle();
}

void RealtimeConnection::socketDropped()
{
    // `m_socket` is emptied before the close, so openSocket() can make a new one and late events
    // of the old one no longer match.
    if (QObject* socket = std::exchange(m_socket, nullptr)) network().closeWebSocket(socket, true);
    const bool neverOpened = !m_open;
    m_open = false;
    m_heartbeat.stop();
    m_pendingHeartbeat.clear();
    for (Channel& channel : m_channels) {
        channel.joined = false;
        channel.joinRef.clear();
        // Server ids belong to one join; the next answer assigns new ones.
        for (Listener& listener : channel.listeners) listener.serverID.reset();
    }
    if (!anyWanted()) {
        // A socket that never opened is a failed try even when no channel waited for it yet, so the
        // channel that asks next does not get a fresh round of tries on top.
        if (neverOpened && m_attempts < m_settings.maxReconnectAttempts) ++m_attempts;
        return;
    }
    // With a limit of 3, the first three failures in a row each schedule another try and the
    // fourth gives up. Only a socket that opens, a deliberate close or giving up resets the count.
    if (m_attempts < m_settings.maxReconnectAttempts) {
        ++m_attempts;
        m_reconnect.start(m_settings.reconnectDelay);
        return;
    }
    // Given up: whoever still waits for a join hears it now, and the channels are no longer joined.
    m_attempts = 0;
    const auto failure = std::make_exception_ptr(
        BackendError::unreachable(QStringLiteral("the realtime socket closed")));
    for (Channel& channel : m_channels) {
        channel.wanted = false;
        settle(channel, failure);
    }
}

void RealtimeConnection::sendHeartbeat()
{
    if (!m_open) return;
    // The reply has one full heartbeat interval to arrive: still pending at the next tick, the
    // socket is dropped and the usual reconnect follows.
    if (!m_pendingHeartbeat.isEmpty()) {
        // The last heartbeat went unanswered: the socket is as good as gone.
        socketDropped();
        return;
    }
    m_pendingHeartbeat = send({}, phoenixTopic, QStringLiteral("heartbeat"), Json::Object());
}

QString RealtimeConnection::send(const QString& joinRef, const QString& topic, const QString& event,
                                 Json::Value payload)
{
    const QString ref = QString::number(++m_ref);
    sendFrame(joinRef, ref, topic, event, std::move(payload));
    return ref;
}

void RealtimeConnection::sendFrame(const QString& joinRef, const QString& ref, const QString& topic,
                                   const QString& event, Json::Value payload)
{
    const Json::Array frame{refValue(joinRef), Json::Value(ref), Json::Value(topic), Json::Value(event),
                            std::move(payload)};
    // Without a socket the frame is discarded, not queued; joins are made anew once a socket
    // opens.
    if (m_socket)
        network().sendText(m_socket, QString::fromUtf8(Json::write(frame, {.sortedKeys = false, .indented = false})));
}

void RealtimeConnection::readFrame(const QString& text)
{
    const std::optional<ChannelFrame> frame = readChannelFrame(text.toUtf8());
    if (!frame) return;  // not a channel frame
    const QString& joinRef = frame->joinRef;
    const QString& ref = frame->ref;
    const QString& topic = frame->topic;
    const QString& event = frame->event;
    const Json::Value& payload = frame->payload;

    if (event == u"phx_reply") {
        if (topic == phoenixTopic) {
            // Only the reply to the latest heartbeat counts, matched by the reference that send()
            // returned.
            if (ref == m_pendingHeartbeat) m_pendingHeartbeat.clear();
            return;
        }
        for (auto channel = m_channels.cbegin(); channel != m_channels.cend(); ++channel) {
            // A join's reply is recognised by its reference, which equals `joinRef`. Replies to
            // leaves and token updates carry numbers of their own and fall through.
            if (channel->topic == topic && channel->joinRef == ref && !channel->joined) {
                joinAnswered(channel.key(), ref, payload);
                return;
            }
        }
    } else if (event == u"postgres_changes") {
        dispatch(topic, joinRef, payload);
    }
}

// ---- Session and lifetime ----

void RealtimeConnection::sessionChanged(const std::optional<QString>& accessToken)
{
    if (!accessToken) {
        // Without a session no channel may stay joined.
        m_token.reset();
        const auto failure = std::make_exception_ptr(BackendError::notSignedIn());
        for (Channel& channel : m_channels) {
            channel.wanted = false;
            settle(channel, failure);
        }
        closeSocket();
        return;
    }
    if (m_token == accessToken) return;
    m_token = accessToken;
    // Nothing is lost while the socket is closed, as join() fetches the token itself.
    if (!m_open) return;
    for (const Channel& channel : std::as_const(m_channels)) {
        if (channel.joined)
            send(channel.joinRef, channel.topic, QStringLiteral("access_token"),
                 Json::Object({{QStringLiteral("access_token"), *accessToken}}));
    }
}

bool RealtimeConnection::sentJoin(const Channel& channel) const
{
    // The "-" placeholder is excluded because the service has not seen that join yet, so there is
    // nothing to leave.
    return m_open && channel.wanted && !channel.joinRef.isEmpty() && channel.joinRef != u"-";
}

void RealtimeConnection::lingerIfIdle()
{
    if (!m_socket || anyWanted()) {
        m_linger.stop();
        return;
    }
    // A countdown already running is left alone, so repeated calls while idle do not put off the
    // close.
    if (!m_linger.isActive()) m_linger.start(m_settings.closeAfterLastChannel);
}

bool RealtimeConnection::anyWanted() const
{
    return std::any_of(m_channels.cbegin(), m_channels.cend(), [](const Channel& channel) { return channel.wanted; });
}

}  // namespace zoduze::internal
