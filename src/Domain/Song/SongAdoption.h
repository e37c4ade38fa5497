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

// Which save of a song a copy holds: its lineage, the ids of the saves it comes from, newest first (the save that
// wrote it, then those it was made from), and the digest of what its package held then. A save id alone does not
// tell a save: a copy that names a save but holds something else is not that save.
struct SongSaveMark {
    // As many save ids as a lineage keeps: enough for one machine's saves between two deliveries of a folder sync.
    static constexpr qsizetype lineageLength = 64;

    QList<QUuid> lineage;
    // Empty when not known.
    QString digest;

    std::optional<QUuid> head() const;
    // The newest `lineageLength` ids of `lineage`: the oldest are the ones let go. Every lineage that comes in (read
    // from a package or the catalogue) or goes on (a new save) passes here.
    static QList<QUuid> bounded(QList<QUuid> lineage);
    // The lineage of a new save `id` made from the save `from` names.
    static QList<QUuid> extended(const QUuid& id, const QList<QUuid>& from);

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
// knows, asked for by save id.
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
    unknown,  // either side has no lineage
};

// The one decision by which a package's copy of a song may take the place of the song held, whichever way it came
// in (a package opened or located, start-up's check of the packages, an open window reading its package again).
// Only `decide` makes one, and the catalogue takes a package's song in only through one: no way of taking in a copy
// goes around it. A copy made from the held song's last save is taken as it is; one written apart is merged with
// the held song from the latest save both come from; where that save is not known, or the histories cannot tell,
// both texts are kept: an open window keeps its own with every line of the copy merged in, a closed song takes the
// copy's, each with the other side's kept in a conflict draft.
// The song kept is never at a lower revision than either side's: revisions only go up.
class SongAdoption {
public:
    static SongAdoption decide(const std::optional<HeldSong>& held, const ArrivingSong& arriving, const QDateTime& now);

    SongDescent descent() const { return m_descent; }
    // The song to keep.
    const SongRecord& song() const { return m_song; }
    // The package lacks what `song` holds of the held side (its text, or a revision the held song had already
    // reached): it is to be written again with `song`. Otherwise `song` is the copy's as it came, with nothing of
    // the held song carried onto it (what the held song had beyond it may wait in the draft).
    bool writesBack() const { return m_writesBack; }
    // Where both sides changed one thing differently: `song` holds the side that stays, the draft both.
    const std::optional<ConflictDraft>& draft() const { return m_draft; }
    const ArrivingSong& arriving() const { return m_arriving; }

    // What the decision keeps: the song, whether the package is to be written again with it, and the draft.
    struct Kept {
        SongRecord song;
        bool writesBack = false;
        std::optional<ConflictDraft> draft;
    };

private:
    SongAdoption(SongDescent descent, Kept kept, ArrivingSong arriving);

    SongDescent m_descent = SongDescent::notHeld;
    SongRecord m_song;
    bool m_writesBack = false;
    std::optional<ConflictDraft> m_draft;
    ArrivingSong m_arriving;
};

}  // namespace zoduze
