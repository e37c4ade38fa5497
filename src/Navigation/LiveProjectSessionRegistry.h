#pragma once

#include <QHash>
#include <QUuid>

#include <concepts>
#include <memory>
#include <type_traits>

namespace zoduze {

// The live model of each open song, at most one per song, shared by every window that shows the song: it
// hands out the one object, never a copy. The application never removes a model, so it lives as long as
// the registry, which the application model owns until the program quits, and a song opened again later
// gets the model it had. The application instantiates it with its workspace model; one thread at a time.
template <typename Session>
class LiveProjectSessionRegistry final {
public:
    // The session stored for the song; when there is none, `create` is called once and its session kept.
    // No lookup is held open while `create` runs, so it may use the registry itself; should it store a
    // session for the same song meanwhile, its own result replaces that one.
    template <typename Create>
    requires std::convertible_to<std::invoke_result_t<Create&>, std::shared_ptr<Session>> std::shared_ptr<Session>
    session(QUuid songID, Create&& create)
    {
        if (auto existing = m_sessions.value(songID)) return existing;
        std::shared_ptr<Session> created = create();
        m_sessions.insert(songID, created);
        return created;
    }

    // The session stored for the song, or null; never creates one.
    std::shared_ptr<Session> existingSession(QUuid songID) const { return m_sessions.value(songID); }

    // Drops the registry's reference; the next request for the song creates a new session.
    void removeSession(QUuid songID) { m_sessions.remove(songID); }

private:
    QHash<QUuid, std::shared_ptr<Session>> m_sessions;
};

}  // namespace zoduze
