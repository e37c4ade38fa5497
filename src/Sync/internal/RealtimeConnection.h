#pragma once

#include "Sync/RealtimeChannel.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace zoduze::internal {

// The realtime socket of one session holder and the channels on it, spoken in the service's channel
// frames ([join_ref, ref, topic, event, payload]). Lives on the holder's thread; every member runs there.
//
// The socket opens when a channel subscribes and closes a while after the last channel went, or at once
// when the session ends. A heartbeat that goes unanswered until the next one counts as a dropped socket.
// A dropped socket is reopened after a delay, a limited number of times in a row, and the channels that
// were joined or joining join again.
class RealtimeConnection final : public QObject {
public:
    // `accessToken` gives the token a join carries (the signed-in writer's, refreshed when due).
    RealtimeConnection(QUrl socketURL, RealtimeSettings settings, std::function<QCoro::Task<QString>()> accessToken,
                       QObject* parent);
    ~RealtimeConnection() override;

    // Opens the socket unless it is open or opening; with no channel it closes again after the linger.
    void open();
    void addChannel(quint64 id, const QString& name);
    // Leaves the channel when it is joined and forgets it.
    void removeChannel(quint64 id);
    void addListener(quint64 channelID, quint64 listenerID, const RealtimeChangeFilter& filter,
                     RealtimeChannel::Listener listener);
    void removeListener(quint64 listenerID);
    QCoro::Task<> subscribe(quint64 channelID);
    QCoro::Task<> unsubscribe(quint64 channelID);

    // A new access token goes to every joined channel; none ends the connection.
    void sessionChanged(const std::optional<QString>& accessToken);

private:
    struct Listener {
        quint64 id = 0;
        RealtimeChangeFilter filter;
        RealtimeChannel::Listener call;
        std::optional<long long> serverID;  // what the service calls this listener's subscription
    };
    struct Channel {
        QString topic;
        QList<Listener> listeners;
        bool wanted = false;  // should be joined: joining, joined, or waiting for the socket
        bool joined = false;
        QString joinRef;          // of the join in flight or in force; "-" while its token is fetched
        quint64 joinAttempt = 0;  // a join whose token comes back after a newer join started is dropped
        std::shared_ptr<QPromise<void>> subscribing;
        QTimer* joinTimer = nullptr;
    };

    void openSocket();
    void closeSocket();
    void socketConnected();
    void socketDropped();
    void readFrame(const QString& text);
    void sendHeartbeat();
    // Sends a frame under a new ref, and gives that ref.
    QString send(const QString& joinRef, const QString& topic, const QString& event, Json::Value payload);
    void sendFrame(const QString& joinRef, const QString& ref, const QString& topic, const QString& event,
                   Json::Value payload);
    QCoro::Task<> join(quint64 channelID);
    void joinAnswered(quint64 channelID, const QString& joinRef, const Json::Value& payload);
    void dispatch(const QString& topic, const QString& joinRef, const Json::Value& payload);
    // Ends a subscription that waits: with `failure`, or in success when null.
    void settle(Channel& channel, std::exception_ptr failure);
    // True when the service has, or is about to have, the channel joined: a leave is then due.
    bool sentJoin(const Channel& channel) const;
    void lingerIfIdle();
    bool anyWanted() const;

    const QUrl m_url;
    const RealtimeSettings m_settings;
    const std::function<QCoro::Task<QString>()> m_accessToken;

    QObject* m_socket = nullptr;  // the network module's WebSocket
    bool m_open = false;
    QTimer m_heartbeat;
    QTimer m_reconnect;
    QTimer m_linger;
    int m_attempts = 0;
    QString m_pendingHeartbeat;
    quint64 m_ref = 0;
    std::optional<QString> m_token;
    QMap<quint64, Channel> m_channels;
    QHash<quint64, quint64> m_listenerChannels;  // listener -> channel
};

}  // namespace zoduze::internal
