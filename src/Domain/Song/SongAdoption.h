#pragma once

#include "Domain/Song/SongRecord.h"
#include "Domain/Sync/SyncRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace zoduze {

// Which save of a song a copy holds: the stamps of the saves it comes from, newest first (the save that wrote it,
// then those it was made from), and the digest of what its package held then. A stamp alone does not tell a save:
// a copy that names a save but holds something else is not that save.
struct SongSaveMark {
    // As many stamps as a package keeps: enough for one machine's saves between two deliveries of a folder sync.
    static constexpr qsizetype historyLength = 64;

    QList<QUuid> history;
    // Empty when not known.
    QString digest;

    std::optional<QUuid> head() const;
    // The newest `historyLength` stamps of `history`: the oldest are the ones let go.
    static QList<QUuid> bounded(QList<QUuid> history);

    friend bool operator==(const SongSaveMark&, const SongSaveMark&) = default;
};

// A song as one of its saves held it.
struct SavedSong {
    SongRecord song;
    // What the save's package held (see SongSaveMark::digest); empty when not known.
    QString digest;
};

// What this machine holds of a song when another copy of its package comes in: the song as held now (edits its
// last save lacks included), the save it was last read from or written to, and the songs of the saves it still
// knows, asked for by stamp.
struct HeldSong {
    SongRecord song;
    SongSaveMark lastSave;
    std::function<std::optional<SavedSong>(const QUuid&)> savedSong;
    // An open window shows the song: where both sides changed one thing differently, its side stays in the song
    // and the copy's is kept in the draft. Otherwise the copy's, the package being the song's source of truth, and
    // the held side's is kept in the draft.
    bool shown = false;
};

// A package's copy of the song as it came in.
struct ArrivingSong {
    SongRecord song;
    SongSaveMark mark;
};

// How a copy stands to the song held, by the saves each comes from; revisions and clocks say nothing of it (two
// machines count their revisions and keep their time apart).
enum class SongDescent {
    notHeld,  // nothing of the song is held
    same,     // the save the held song was last read from or written to
    newer,    // made from that save, however many saves ahead
    older,    // a save the held song went on from (a copy put back, a backup restored)
    apart,    // written apart from the held song's saves, from an earlier common one or from none
    forged,   // names a save the held song knows but holds something else
    unknown,  // either side has no save history
};

// The one decision by which a package's copy of a song may take the place of the song held, whichever way it came
// in (a package opened or located, start-up's check of the packages, an open window reading its package again).
// Only `decide` makes one, and the catalogue takes a package's song in only through one: no way of taking in a copy
// goes around it. A copy made from the held song's last save is taken as it is; one written apart is merged with
// the held song from the latest save both come from; where that save is not known, or the histories cannot tell,
// both texts are kept: an open window keeps its own with every line of the copy merged in, a closed song takes the
// copy's, each with the other side's kept in a conflict draft.
class SongAdoption {
public:
    static SongAdoption decide(const std::optional<HeldSong>& held, const ArrivingSong& arriving, const QDateTime& now);

    SongDescent descent() const { return m_descent; }
    // The song to keep.
    const SongRecord& song() const { return m_song; }
    // The copy's song as it came, with nothing of the held song carried onto it (what the held song had beyond it
    // may wait in the draft).
    bool takesArrivingSong() const { return m_takesArrivingSong; }
    // The package lacks what `song` holds of the held side: it is to be written again with `song`.
    bool writesBack() const { return m_writesBack; }
    // Where both sides changed one thing differently: `song` holds the held side's, the draft the other side's.
    const std::optional<ConflictDraft>& draft() const { return m_draft; }
    const ArrivingSong& arriving() const { return m_arriving; }

private:
    SongAdoption() = default;

    SongDescent m_descent = SongDescent::notHeld;
    SongRecord m_song;
    bool m_takesArrivingSong = false;
    bool m_writesBack = false;
    std::optional<ConflictDraft> m_draft;
    ArrivingSong m_arriving;
};

}  // namespace zoduze
