// Edits that no disk took when the program ended: handed out to be kept elsewhere, and taken back at the next
// start.
#include "Domain/Song/SongRecordMerger.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/internal/SongWorkspaceModelPrivate.h"

#include <algorithm>

namespace zoduze {

std::optional<SongWorkspaceModel::UnwrittenEdits> SongWorkspaceModel::unwrittenEdits() const
{
    if (keepsEveryEdit()) return std::nullopt;
    return UnwrittenEdits{*d->m_song, d->m_baseSong};
}

QCoro::Task<bool> SongWorkspaceModel::takeBackUnwrittenEdits(UnwrittenEdits edits)
{
    // In the queue, so after the first load: the edits go onto the song as it reads now.
    auto turn = countedInTurn([this, edits = std::move(edits)]() -> QCoro::Task<bool> {
        if (!d->m_song || d->m_ended || !canEdit() || edits.song.id != d->m_songID) co_return false;
        const SongRecord& current = *d->m_song;
        // What the song gained elsewhere since those edits were made stays; where both changed one thing, the
        // edits win, as the writer's latest word.
        SongRecord carried = edits.base && *edits.base != current
            ? SongRecordMerger::rebase(*edits.base, edits.song, current).song
            : edits.song;
        carried.revision = std::max(current.revision, edits.song.revision);
        carried.updatedAt = current.updatedAt;
        // Already there: the save they waited for reached the disk after all.
        if (carried == current) co_return true;
        applySongEdit(std::move(carried));
        co_return true;
    });
    co_return co_await turn;
}

}  // namespace zoduze
