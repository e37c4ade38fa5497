#pragma once

#include "Domain/Review/Credits.h"
#include "Domain/Review/ReviewRecords.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Song/SongVersion.h"
#include "Domain/Sync/SyncRecords.h"
#include "Persistence/internal/Catalogue.h"

#include <QList>
#include <QSet>
#include <QUuid>

// The records kept beside each song: takes, versions, contributors, members, split proposals, review
// links, feedback and conflict drafts. Each row holds the whole record as its payload, which is all a
// list reads back; the other columns serve ordering, filtering and the schema's constraints. A save that
// is asked to sync stores its row and one outbox item together or neither. A list leaves out a row whose
// payload cannot be read, and no save fails on such a row of another record.
namespace zoduze::CatalogueAttachments {

// Newest first.
QList<SongTake> takes(Catalogue& catalogue, QUuid songID);
// A stored take keeps its song and creation time; its upload state and payload change.
void saveTake(Catalogue& catalogue, const SongTake& take, bool queueForSync);
// Saves every take as saveTake does, in one write and queueing nothing.
void cacheTakes(Catalogue& catalogue, const QList<SongTake>& takes);
// Queues the whole take for deletion even when it is not stored.
void deleteTake(Catalogue& catalogue, const SongTake& take, bool queueForSync);

// Newest first.
QList<SongVersion> versions(Catalogue& catalogue, QUuid songID);
// A stored version stays as first written. Afterwards the song is saved again (not queued) so that it
// counts as modified and its search row lists the version.
// `resavesSong` false leaves the song to a caller that saves it itself.
void saveVersion(Catalogue& catalogue, const SongVersion& version, bool queueForSync, bool resavesSong = true);
QSet<QUuid> versionIDs(Catalogue& catalogue, QUuid songID);
// Stores, in one write and without queueing anything or saving a song again, those of `versions` that are not
// stored yet; a stored one is passed by without being encoded. True when any was stored.
bool cacheVersions(Catalogue& catalogue, const QList<SongVersion>& versions);

// By display name, ignoring letter case.
QList<Contributor> contributors(Catalogue& catalogue, QUuid songID);
// Saves the song again afterwards, as saveVersion does.
void saveContributor(Catalogue& catalogue, const Contributor& contributor, bool queueForSync, bool resavesSong = true);
void deleteContributor(Catalogue& catalogue, QUuid id);

// Earliest joined first.
QList<StudioMember> members(Catalogue& catalogue, QUuid songID);
void saveMember(Catalogue& catalogue, const StudioMember& member);
void deleteMember(Catalogue& catalogue, QUuid songID, QUuid userID);

// Newest first.
QList<SplitProposal> splitProposals(Catalogue& catalogue, QUuid songID);
// An active proposal first supersedes every other active proposal of its song, all at one time.
void saveSplitProposal(Catalogue& catalogue, const SplitProposal& proposal, bool queueForSync);

// Newest first.
QList<ReviewLink> reviewLinks(Catalogue& catalogue, QUuid songID);
void saveReviewLink(Catalogue& catalogue, const ReviewLink& link);
// Newest first.
QList<ReviewFeedback> feedback(Catalogue& catalogue, QUuid songID);
// Throws CatalogueRecordError when the id is already stored for another song.
void saveFeedback(Catalogue& catalogue, const ReviewFeedback& feedback);

// Newest first.
QList<ConflictDraft> conflicts(Catalogue& catalogue, QUuid songID);
void saveConflict(Catalogue& catalogue, const ConflictDraft& draft);
// Takes the draft out and remembers it as resolved, for the song's package to tell another machine.
void resolveConflict(Catalogue& catalogue, QUuid id);
// The same within a write, of the song `songID` when known (else of the draft's own song).
void resolveConflict(SQLite::Database& db, const QDateTime& now, QUuid id, std::optional<QUuid> songID);
// The song's open drafts, in id order, and those resolved lately, newest first: what its package carries.
SongConflicts songConflicts(Catalogue& catalogue, QUuid songID);
// Takes in the drafts another copy of the song's package carries: its open ones that were not resolved here are kept,
// and those it resolved are resolved here too.
void takeInConflicts(Catalogue& catalogue, QUuid songID, const SongConflicts& arriving);

}  // namespace zoduze::CatalogueAttachments
