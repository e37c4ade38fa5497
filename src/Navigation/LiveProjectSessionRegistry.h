#pragma once

#include <QHash>
#include <QUuid>

#include <concepts>
#include <memory>
#include <type_traits>

namespace zoduze {

// The live model of each open song, at most one per song, shared by every window that shows the song.
// Nothing is ever removed: a model lives as long as the registry, which the application model owns until
// the program quits. The application instantiates it with its workspace model.
template <typename Model>
class LiveProjectSessionRegistry {
public:
    // The model stored for the song; when there is none, `create` is called once and its model kept.
    template <typename Create>
    requires std::convertible_to<std::invoke_result_t<Create&>, std::shared_ptr<Model>> std::shared_ptr<Model>
    session(QUuid songID, Create&& create)
    {
        if (auto existing = m_sessions.value(songID)) return existing;
        std::shared_ptr<Model> created = create();
        m_sessions.insert(songID, created);
        return created;
    }

    // The model stored for the song, or null.
    std::shared_ptr<Model> existingSession(QUuid songID) const { return m_sessions.value(songID); }

private:
    QHash<QUuid, std::shared_ptr<Model>> m_sessions;
};

}  // namespace zoduze
