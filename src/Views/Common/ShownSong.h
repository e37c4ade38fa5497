#pragma once

#include "Domain/Song/SongRecord.h"

#include <optional>

namespace zoduze {

// What a page last drew of the song. A save numbers the song it wrote and changes nothing else, yet the model
// publishes the numbered song: a page that draws nothing of the number asks `isShown` and leaves itself as it
// is. The song's lists are shared with the song shown, so the comparison is quick.
class ShownSong {
public:
    // True once `song` was shown, or a song equal to it apart from its revision and that revision's time.
    bool isShown(const std::optional<SongRecord>& song) const
    {
        if (!m_hasShown || song.has_value() != m_song.has_value()) return false;
        if (!song) return true;
        SongRecord renumbered = *song;
        renumbered.revision = m_song->revision;
        renumbered.updatedAt = m_song->updatedAt;
        return renumbered == *m_song;
    }
    void shows(const std::optional<SongRecord>& song)
    {
        m_song = song;
        m_hasShown = true;
    }

private:
    std::optional<SongRecord> m_song;
    bool m_hasShown = false;
};

}  // namespace zoduze
