/*
 * Turns calls on a channel or a registration into tasks for the shared BackendConnection, whose
 * realtime() does the work by id. Constructing a channel posts addChannel, onChange attaches a
 * listener to that channel's id, and the destructors post the matching removals. The tasks carry
 * copies of the ids and never the channel or registration itself, so either can be gone by the
 * time a task runs.
 */
#include "Sync/RealtimeChannel.h"

#include "Sync/internal/BackendConnection.h"
#include "Sync/internal/RealtimeConnection.h"

#include <atomic>

namespace zoduze {

namespace {

// Channels and listeners of every holder draw their ids from here, so an id never comes back.
quint64 nextID()
{
    // Atomic, so two threads get different ids; the first is 1, and a channel that drew 1 may have
    // a listener numbered 2.
    static std::atomic<quint64> last{0};
    return ++last;
}

}  // namespace

RealtimeRegistration::RealtimeRegistration(std::shared_ptr<internal::BackendConnection> connection, quint64 id)
    : m_connection(std::move(connection))
    , m_id(id)
{
}

RealtimeRegistration::~RealtimeRegistration()
{
    auto* c = m_connection.get();
    c->post([c, id = m_id] { c->realtime().removeListener(id); });
}

RealtimeChannel::RealtimeChannel(std::shared_ptr<internal::BackendConnection> connection, QString name)
    : m_connection(std::move(connection))
    , m_name(std::move(name))
    , m_id(nextID())
{
    auto* c = m_connection.get();
    c->post([c, id = m_id, name = m_name] { c->realtime().addChannel(id, name); });
}

RealtimeChannel::~RealtimeChannel()
{
    auto* c = m_connection.get();
    c->post([c, id = m_id] { c->realtime().removeChannel(id); });
}

std::unique_ptr<RealtimeRegistration> RealtimeChannel::onChange(RealtimeChangeFilter filter, Listener listener)
{
    // Drawn here rather than in the task, so the registration can be returned without waiting for
    // the listener to be added.
    const quint64 listenerID = nextID();
    auto* c = m_connection.get();
    c->post([c, channelID = m_id, listenerID, filter = std::move(filter), listener = std::move(listener)] {
        c->realtime().addListener(channelID, listenerID, filter, listener);
    });
    // Destroying this object posts removeListener for the same id, so a caller that drops it stops
    // listening.
    return std::make_unique<RealtimeRegistration>(m_connection, listenerID);
}

QFuture<void> RealtimeChannel::subscribe()
{
    auto* c = m_connection.get();
    return c->start<void>([c, id = m_id] { return c->realtime().subscribe(id); });
}

QFuture<void> RealtimeChannel::unsubscribe()
{
    auto* c = m_connection.get();
    return c->start<void>([c, id = m_id] { return c->realtime().unsubscribe(id); });
}

}  // namespace zoduze
