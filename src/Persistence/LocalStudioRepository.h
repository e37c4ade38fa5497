#pragma once

#include "Domain/Contracts/IdeaRepository.h"
#include "Domain/Contracts/StudioRepository.h"
#include "Domain/Ideas/IdeaRecord.h"
#include "Domain/Projects/LibraryQuery.h"
#include "Domain/Projects/ZoduzeProject.h"
#include "Domain/Review/Credits.h"
#include "Domain/Review/ReviewRecords.h"
#include "Domain/Song/SongAdoption.h"
#include "Domain/Song/SongListingRow.h"
#include "Domain/Song/SongRecord.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Song/SongVersion.h"
#include "Domain/Sync/SyncRecords.h"
#include "Foundation/SerialExecutor.h"
#include "Persistence/ProjectLocation.h"

#include <QFuture>
#include <QSet>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zoduze {

class DatabaseMigrator;
class LocalStudioRepository;
struct Catalogue;

// One part of a listing handed on while it is read: its rows follow those of the parts before it, unless it
// `restarts` the list, whose rows then replace theirs. A read that fails ends with a part that carries its
// `failure` and no rows. `listAtMost` bounds the whole list's length, so that whoever gathers the parts makes
// room for them once rather than moving the rows gathered each time the list outgrows its room.
struct SongListingPart {
    QList<SongListingRow> rows;
    bool restarts = false;
    std::exception_ptr failure;
    qsizetype listAtMost = 0;
};

// Another copy of a song's package for the catalogue to take in, and the save its song comes from.
struct PackageArrival {
    ZoduzeProjectV1 project;
    // Stored when given: the package's own take list points at originals inside it, and only the takes whose audio
    // the audio store now holds belong in the catalogue.
    std::optional<QList<SongTake>> takes = std::nullopt;
    SongSaveMark mark = {};
    // Where the package lies, and the stamp to remember for it there (see ZoduzeProjectPackageStore::packageStamp).
    QString packagePath = {};
    std::optional<QString> packageStamp = std::nullopt;
    // A song the catalogue no longer holds (deleted since its package was read) is left out rather than made again.
    bool onlyStoredSong = false;
    // The package's path is registered as its song's location (`isPinned` as for registerProjectLocation) before
    // its stamp is remembered there.
    bool registersLocation = false;
    std::optional<bool> isPinned = std::nullopt;
};

// What an open window holds of a song, decided against in place of the catalogue's copy: its song, unwritten edits
// included, and the save it last read from or wrote to its package.
struct WindowHeldSong {
    SongRecord song;
    SongSaveMark lastSave;
};

// One package of a batch taken in: its adoption, none when it was left out, or what failed.
struct PackageAdoptionResult {
    std::optional<SongAdoption> adoption;
    std::exception_ptr failure;
};

struct LocalRepositoryOpenResult {
    std::shared_ptr<LocalStudioRepository> repository;
    // Where the damaged catalogue files were set aside before a fresh catalogue was made; absent when
    // the first opening succeeded or nothing had to be moved.
    std::optional<QString> quarantinedCacheDirectory;
    // The project locations the set-aside catalogue still gave up, for the rebuilt one to register again
    // (their songs are not in it yet); empty without a rebuild or when none could be read.
    QList<LocalProjectLocation> recoveredProjectLocations = {};
};

// The local catalogue: an index and cache of what lives in the project and idea packages, plus the
// queue of cloud operations. An actor: one SQLite connection, touched only on its own executor's thread.
//
// Opening, preparing and migrating run synchronously on the caller's thread; every failure is thrown
// as it came (DatabaseError, CatalogueFileError).
class LocalStudioRepository final : public StudioRepository, public IdeaRepository {
public:
    static constexpr std::chrono::milliseconds defaultBusyTimeout{5000};

    struct InMemory {};

    // Opens, prepares and migrates the catalogue file at `databasePath` (a file path), creating its
    // folder when missing.
    explicit LocalStudioRepository(const QString& databasePath,
                                   std::chrono::milliseconds busyTimeout = defaultBusyTimeout);
    // A fresh private catalogue in memory with the full schema. The flag is not consulted.
    LocalStudioRepository(InMemory, bool inMemory = true);

    ~LocalStudioRepository() override;

    LocalStudioRepository(const LocalStudioRepository&) = delete;
    LocalStudioRepository& operator=(const LocalStudioRepository&) = delete;

    // "<application support>/Zazadu Vodoro/studio.sqlite". Creates the application support folder when
    // it is missing, but not "Zazadu Vodoro" (the opening does that).
    static QString defaultDatabasePath();

    // Opens the catalogue; when the file turns out to be damaged (not a database, corrupt, or failing
    // its integrity check), moves it and its "-wal" and "-shm" companions into
    // "Cache Recovery/<UUID>/" beside it and opens a fresh catalogue once more. A catalogue that an
    // earlier run found damaged after opening it (an operation failed with SQLITE_CORRUPT or
    // SQLITE_NOTADB) is set aside the same way without being opened first, unless the damage lies in the
    // listing rows alone: those are made again from the song records and the catalogue opens. Any other failure
    // (a busy or locked database, a full disk, missing permissions, a failed migration of a sound
    // file) is thrown and the file stays where it is: it holds data found nowhere else.
    static LocalRepositoryOpenResult openRecoveringCache(const QString& databasePath,
                                                         std::chrono::milliseconds busyTimeout = defaultBusyTimeout);

    // The catalogue's migrations, in the order they are applied.
    static DatabaseMigrator migrator();

    // ---- Songs ----

    // The songs the query selects, in its order. A row whose payload cannot be read is left out, so one
    // damaged song does not hide the rest of the library.
    QFuture<QList<SongRecord>> listSongs(const SongLibraryQuery& query) override;
    // The same songs as listSongs, in the same order, as what a library row shows of each: no document is
    // decoded. A song whose record could not be read when it was saved or migrated has no row. With
    // `limit`, only the first that many: a page to show while the rest is read. `stillWanted` is asked now
    // and then on the catalogue's thread while the rows are read (it must be safe to call there); once it
    // says no, the read ends early with the rows it has, which the caller then drops.
    QFuture<QList<SongListingRow>> listSongRows(const SongLibraryQuery& query,
                                                std::optional<qsizetype> limit = std::nullopt,
                                                std::function<bool()> stillWanted = {});
    // Every song of listSongRows, as results of the future that come while the rows are still read: `slice`
    // rows at a time, or a listing the catalogue kept in one part. The future finishes after the last part
    // (one with the failure when the read fails as listSongRows would), and early once `stillWanted` says no.
    QFuture<SongListingPart> listSongRowsInParts(const SongLibraryQuery& query, qsizetype slice,
                                                 std::function<bool()> stillWanted = {});
    QFuture<std::optional<SongRecord>> song(QUuid id) override;
    // Validates the document, then stores the row and its search row and, when asked, queues a
    // `saveDocument` item, all in one transaction. A stored row that cannot be read is replaced.
    QFuture<void> saveSong(const SongRecord& song, bool queueForSync) override;
    QFuture<void> saveCodedSong(const SongRecord& song, bool queueForSync, QByteArray compactSong) override;
    // Removes the song, its search row and, through the cascades, everything attached to it. Its outbox
    // items stay.
    QFuture<void> deleteSong(QUuid id) override;

    // ---- Outbox ----

    // The items due now, oldest queued first, at most `limit` (clamped to 1...500). A row that does not
    // read as an item is skipped and left as it is.
    QFuture<QList<OutboxItem>> pendingOutbox(long long limit) override;
    QFuture<void> completeOutbox(QUuid id) override;
    // Counts one more attempt and makes the item wait until `nextAttemptAt`.
    QFuture<void> failOutbox(QUuid id, QDateTime nextAttemptAt) override;

    // ---- Demo ----

    // Saves one demonstration song when the library (archived songs aside) lists no song.
    QFuture<void> seedIfEmpty(QUuid ownerID);

    // ---- Ideas ----

    // The indexed ideas, most recently modified first; archived ones only when the query includes them. A
    // row whose payload cannot be read is left out.
    QFuture<QList<IdeaRecordV1>> listIdeas(const IdeaLibraryQuery& query) override;
    QFuture<std::optional<IdeaRecordV1>> idea(QUuid id) override;
    // Validates the idea, then stores its row and its one search row in one transaction. The record is
    // stored as given: the caller sets `modifiedAt`.
    QFuture<void> saveIdea(const IdeaRecordV1& idea) override;
    QFuture<void> deleteIdea(QUuid id) override;

    // ---- Attachments of a song ----
    // A save that is asked to sync stores its row and one outbox item together or neither. A list leaves
    // out a row whose payload cannot be read, and no save fails on such a row of another record.

    // Newest first.
    QFuture<QList<SongTake>> takes(QUuid songID) override;
    // A stored take keeps its song and creation time; its upload state and payload change.
    QFuture<void> saveTake(const SongTake& take, bool queueForSync) override;
    // Queues the whole take for deletion even when it is not stored.
    QFuture<void> deleteTake(const SongTake& take, bool queueForSync) override;
    // Newest first.
    QFuture<QList<SongVersion>> versions(QUuid songID) override;
    // A stored version stays as first written. Afterwards the song is saved again (not queued) so that it
    // counts as modified and its search row lists the version.
    QFuture<void> saveVersion(const SongVersion& version, bool queueForSync) override;
    // By display name, ignoring letter case.
    QFuture<QList<Contributor>> contributors(QUuid songID) override;
    // Saves the song again afterwards, as saveVersion does.
    QFuture<void> saveContributor(const Contributor& contributor, bool queueForSync) override;
    QFuture<void> deleteContributor(QUuid id) override;
    // Earliest joined first.
    QFuture<QList<StudioMember>> members(QUuid songID) override;
    QFuture<void> saveMember(const StudioMember& member) override;
    QFuture<void> deleteMember(QUuid songID, QUuid userID) override;
    // Newest first.
    QFuture<QList<SplitProposal>> splitProposals(QUuid songID) override;
    // An active proposal first supersedes every other active proposal of its song, all at one time.
    QFuture<void> saveSplitProposal(const SplitProposal& proposal, bool queueForSync) override;
    // Newest first.
    QFuture<QList<ReviewLink>> reviewLinks(QUuid songID) override;
    QFuture<void> saveReviewLink(const ReviewLink& link) override;
    // Newest first.
    QFuture<QList<ReviewFeedback>> feedback(QUuid songID) override;
    // Throws CatalogueRecordError when the id is already stored for another song.
    QFuture<void> saveFeedback(const ReviewFeedback& feedback) override;
    // Newest first.
    QFuture<QList<ConflictDraft>> conflicts(QUuid songID) override;
    QFuture<void> saveConflict(const ConflictDraft& draft) override;
    // Takes the draft out, and remembers it as resolved for the song's package to carry.
    QFuture<void> resolveConflict(QUuid id) override;
    // The song's open drafts and those resolved lately, as its package carries them.
    QFuture<SongConflicts> songConflicts(QUuid songID);

    // ---- Project locations ----

    // Remembers where the song's package is. An absent `isPinned` keeps the stored flag (false at first).
    // The song must be stored.
    QFuture<void> registerProjectLocation(QUuid songID, QString packagePath, std::optional<bool> isPinned);
    // The package folder's path, or absent when no location is stored.
    QFuture<std::optional<QString>> projectPath(QUuid songID);
    // Most recently registered first.
    QFuture<QList<LocalProjectLocation>> projectLocations();
    // Only which songs have a package and which are pinned, as a listing shows them.
    QFuture<ProjectFileMarks> projectFileMarks();
    // The same, each saying whether its package is missing; the file system is asked on the catalogue's
    // thread.
    QFuture<QList<LocalProjectLocation>> projectLocationsLookingForPackages();
    // Whether anything is at the package path, asked on the catalogue's thread.
    QFuture<bool> packageIsPresent(QString packagePath);
    // Takes in another copy of the song's package. Its song takes the place of the song held (the catalogue's, or
    // `window`'s when the song is open in one) only as SongAdoption::decide gives it: this is the one way a
    // package's song reaches the catalogue, as this writer's own (whatever role the package recorded). In one call:
    // the song first when the catalogue lacks it (every other row hangs off it), then the takes when given, the
    // versions, contributors, split proposals and feedback, and the song the decision kept, last, saved at most
    // twice; the conflict drafts the package carries (those it resolved resolved here too) and the decision's own;
    // the song as the copy's save held it, and that save as the one the catalogue's song comes from. The package's stamp is remembered
    // while the song's location is still its path, unless the package is to be written again with the song kept
    // (until then it is read again each time). Nothing is queued for sync. Upserts, not one transaction: a failure
    // keeps what was written before it, and taking in the same package again completes it. Absent when the song was
    // left out (`onlyStoredSong`).
    QFuture<std::optional<SongAdoption>> adoptPackage(PackageArrival arrival,
                                                      std::optional<WindowHeldSong> window = std::nullopt);
    // Takes in several packages as adoptPackage takes each, in order, in one call: the caller waits once for the
    // batch, and the records are let go on the catalogue's thread. A package that fails does not stop the others.
    QFuture<QList<PackageAdoptionResult>> adoptPackages(QList<PackageArrival> arrivals);
    // The song as a save to its package wrote it (coded as the package coded it), stored as saveCodedSong stores
    // it; `save` is kept as the save the catalogue's song comes from, with the song as it held it. With `stamp`, the
    // package's stamp is remembered as rememberPackageStamp remembers it, in the same transaction.
    QFuture<void> savePackagedSong(SongRecord song, bool queueForSync, QByteArray compactSong, SongSaveMark save,
                                   std::optional<PackageStampAt> stamp = std::nullopt);
    // The save the catalogue's copy of the song was last read from or written to; empty when none is known.
    QFuture<SongSaveMark> lastPackageSave(QUuid songID);
    // Takes note that the song was opened from its package while the catalogue still held all of it, the
    // package's song at `revision`: its last-opened time and this writer's ownership are written into its row,
    // nothing else. False when the song has no row at that revision or its stored record does not read; the
    // package is then to be taken in again.
    QFuture<bool> markSongOpened(QUuid songID, long long revision, QDateTime openedAt);
    // The ids of the song's stored versions, none of them decoded: a package read for opening the song need
    // not decode these again, as a version never changes once made.
    QFuture<QSet<QUuid>> versionIDs(QUuid songID);
    // The stamp of the package whose whole content the catalogue now holds, remembered while the song's
    // location is still `packagePath`; none forgets the one remembered.
    QFuture<void> rememberPackageStamp(QUuid songID, QString packagePath, std::optional<QString> packageStamp);
    // The song's location, absent when none is stored.
    QFuture<std::optional<LocalProjectLocation>> projectLocation(QUuid songID);
    // Throws CatalogueRecordError when the song has no stored location.
    QFuture<void> setProjectPinned(QUuid songID, bool isPinned);
    QFuture<void> removeProjectLocation(QUuid songID);

private:
    friend class LocalStudioRepositoryTestAccess;

    std::optional<SongAdoption> adoptNow(const PackageArrival& arrival, const std::optional<WindowHeldSong>& window);

    // The connection and the clock that every topic of the catalogue works on; touched only on
    // m_executor's thread. Declared before the executor so that the executor is destroyed first: its
    // queued work finishes and its thread ends before the connection closes.
    std::unique_ptr<Catalogue> m_catalogue;
    SerialExecutor m_executor;
};

}  // namespace zoduze
