#pragma once

#include "Domain/Coding/Json.h"

#include <QFuture>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace zoduze {

namespace internal {
class BackendConnection;
}

// The timing of the realtime connection. Tests shorten the intervals.
struct RealtimeSettings {
    std::chrono::milliseconds heartbeatInterval{25'000};
    std::chrono::milliseconds reconnectDelay{7'000};
    // How long a join may wait for its answer.
    std::chrono::milliseconds timeout{10'000};
    // Reconnections tried one after another before the connection gives up.
    int maxReconnectAttempts = 5;
    // How long the socket stays open after its last channel went, in case another one comes.
    std::chrono::milliseconds closeAfterLastChannel{50'000};
};

// Which row changes a listener hears: an event kind ("INSERT", "UPDATE", "DELETE" or "*" for all), a
// table and, optionally, rows whose column equals a value.
struct RealtimeChangeFilter {
    QString event = QStringLiteral("*");
    QString schema;
    QString table;
    QString filter;  // "column=eq.value", or empty for every row

    // Every change of the rows of `schema`.`table` whose `column` equals `value`.
    static RealtimeChangeFilter allChanges(QString schema, QString table, const QString& column, const QString& value)
    {
        return {QStringLiteral("*"), std::move(schema), std::move(table), column + QStringLiteral("=eq.") + value};
    }

    friend bool operator==(const RealtimeChangeFilter&, const RealtimeChangeFilter&) = default;
};

// A listener stays registered for as long as its registration is kept.
class RealtimeRegistration {
public:
    RealtimeRegistration(std::shared_ptr<internal::BackendConnection> connection, quint64 id);
    ~RealtimeRegistration();
    RealtimeRegistration(const RealtimeRegistration&) = delete;
    RealtimeRegistration& operator=(const RealtimeRegistration&) = delete;

private:
    std::shared_ptr<internal::BackendConnection> m_connection;
    quint64 m_id;
};

// One channel of the client's realtime connection, by name. Listeners are registered before the channel
// subscribes; the join asks the service for exactly their changes. Dropping the channel leaves it.
// Usable from any thread; listeners are called on the client's own thread and must not block it.
class RealtimeChannel {
public:
    using Listener = std::function<void(const Json::Value& change)>;

    RealtimeChannel(std::shared_ptr<internal::BackendConnection> connection, QString name);
    ~RealtimeChannel();
    RealtimeChannel(const RealtimeChannel&) = delete;
    RealtimeChannel& operator=(const RealtimeChannel&) = delete;

    const QString& name() const { return m_name; }

    [[nodiscard]] std::unique_ptr<RealtimeRegistration> onChange(RealtimeChangeFilter filter, Listener listener);
    // Joins with the listeners registered so far, as the signed-in writer. Fails with a BackendError when
    // the service refuses or answers with an error, or when no answer comes in time.
    QFuture<void> subscribe();
    // Leaves the channel; its listeners hear nothing more.
    QFuture<void> unsubscribe();

private:
    std::shared_ptr<internal::BackendConnection> m_connection;
    QString m_name;
    quint64 m_id;
};

}  // namespace zoduze
