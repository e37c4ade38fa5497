#pragma once

#include <QHash>
#include <QList>
#include <QUuid>

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace zoduze {

// The live model of each open song, at most one per song, shared by every window that shows it: it hands out
// the one object, never a copy. The registry does not keep a model alive by itself: the windows and the
// operations that use a model hold it, and once the last of them lets go the model ends and its entry leaves,
// so a song nobody shows leaves nothing behind and the next request for it makes a fresh model. The
// application instantiates it with its workspace model; one thread at a time.
template <typename Session>
class LiveProjectSessionRegistry final {
public:
    // The live session of the song; when there is none, `create` is called once and its session kept.
    // No lookup is held open while `create` runs, so it may use the registry itself; should it store a
    // session for the same song meanwhile, its own result replaces that one.
    template <typename Create>
    requires std::convertible_to<std::invoke_result_t<Create&>, std::shared_ptr<Session>> std::shared_ptr<Session>
    session(QUuid songID, Create&& create)
    {
        if (auto existing = existingSession(songID)) return existing;
        std::shared_ptr<Session> created = create();
        if (!created) return created;
        // What callers hold is a handle on the created session whose release also takes the entry out. The
        // table is reached through a weak reference: the registry may be gone before the last holder.
        std::shared_ptr<Session> handle(created.get(),
                                        [table = std::weak_ptr<Table>(m_sessions), songID, created](Session*) mutable {
                                            if (const auto sessions = table.lock()) {
                                                const auto entry = sessions->constFind(songID);
                                                if (entry != sessions->cend() && entry->expired())
                                                    sessions->erase(entry);
                                            }
                                            created.reset();
                                        });
        m_sessions->insert(songID, handle);
        return handle;
    }

    // The live session of the song, or null; never creates one.
    std::shared_ptr<Session> existingSession(QUuid songID) const { return m_sessions->value(songID).lock(); }

    // Every session still held by someone.
    QList<std::shared_ptr<Session>> liveSessions() const
    {
        QList<std::shared_ptr<Session>> result;
        for (const std::weak_ptr<Session>& entry : std::as_const(*m_sessions)) {
            if (auto session = entry.lock()) result.append(std::move(session));
        }
        return result;
    }

    // Forgets the song's session; the next request for the song creates a new one.
    void removeSession(QUuid songID) { m_sessions->remove(songID); }

    // How many songs have an entry.
    qsizetype entryCount() const { return m_sessions->size(); }

private:
    using Table = QHash<QUuid, std::weak_ptr<Session>>;
    std::shared_ptr<Table> m_sessions = std::make_shared<Table>();
};

}  // namespace zoduze
