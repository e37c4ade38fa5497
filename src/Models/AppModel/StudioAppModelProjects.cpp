// What the library does with a song's project package: opening it, finding it again after a move, giving a
// catalogue-only song its first one, and deleting, pinning, archiving and duplicating songs. The package is
// the source of truth, so each operation reads or writes it first and only then brings the catalogue and
// the song's location row up to date. Linux has no sandbox: no path needs security-scoped access.
#include "Domain/Projects/ZoduzeProjectDuplicator.h"
#include "Foundation/StudioError.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/ContextAwait.h"
#include "Models/AppModel/internal/NewSongLeftovers.h"
#include "Models/AppModel/internal/StudioAppModelPrivate.h"
#include "Models/AppModel/internal/TaskCompletion.h"
#include "Models/internal/ErrorText.h"
#include "Models/internal/PackageSaves.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <exception>
#include <utility>

namespace zoduze {
namespace {

const QString unavailablePackageSentence = QStringLiteral(
    "The project file has moved or is unavailable. Use Open Project to locate it again.");
const QString unreadablePackageAdvice = QStringLiteral(
    "The song as last saved is kept in the library: use Locate Project… to choose another copy, or Save as .vtr "
    "Project… to put it in a new project file.");
const QString legacyDraftRevealSentence = QStringLiteral("This legacy draft does not have a project file yet.");
const QString legacyDraftPinSentence = QStringLiteral("Save this legacy draft as a .vtr project before pinning it.");

// The Trash refused a package; the song stays in the library. The platform's own reason is left out: it
// comes as run-together fragments that would read as noise.
class TrashMoveError final : public StudioError {
public:
    explicit TrashMoveError(QString path)
        : m_path(std::move(path))
    {
    }
    QString message() const override
    {
        return QStringLiteral("“%1” couldn’t be moved to the Trash.").arg(QFileInfo(m_path).fileName());
    }

private:
    QString m_path;
};

// A song the library listed that the catalogue no longer holds.
class SongGoneError final : public StudioError {
public:
    QString message() const override { return QStringLiteral("This song is no longer in the library."); }
};

// Runs on the trash worker. Qt 6.4 moves an item into the process's working folder when it cannot find or
// make the home trash, so the home trash is made first (as the desktop would make it), and a home where it
// cannot be made refuses the move with the package left where it is.
void moveToTrash(const QString& path)
{
    const QString homeTrash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trash");
    if (!QDir().mkpath(homeTrash) || !QFile::moveToTrash(path)) throw TrashMoveError(path);
}

}  // namespace

QCoro::Task<std::optional<QUuid>> StudioAppModel::openIndexedProject(QUuid songID)
{
    if (!d->m_repository) co_return std::nullopt;
    std::optional<LocalProjectLocation> location;
    QSet<QUuid> heldVersionIDs;
    auto asking = guarded([&]() -> QCoro::Task<> {
        location = co_await internal::awaitWhileAlive(this, d->m_repository->projectLocation(songID));
        // A version never changes once made: those the catalogue holds need not be decoded from the package.
        if (location) heldVersionIDs = co_await internal::awaitWhileAlive(this, d->m_repository->versionIDs(songID));
    });
    if (!co_await asking) co_return std::nullopt;
    // A legacy draft opens from the catalogue alone.
    if (!location) co_return songID;
    // Asked away from the window's thread: a slow or hung disk must not stall it.
    if (!co_await internal::awaitWhileAlive(this, d->m_repository->packageIsPresent(location->packagePath))) {
        // The location row stays, so that the library shows the song as unavailable until it is located
        // again or removed.
        setErrorMessage(unavailablePackageSentence);
        co_return std::nullopt;
    }
    const QString packagePath = location->packagePath;
    QCoro::Task<std::optional<QUuid>> opening = openPackage(packagePath, std::move(location),
                                                            std::move(heldVersionIDs));
    const std::optional<QUuid> opened = co_await opening;
    // The catalogue still holds the song as it was last saved or kept: the writer is told where it can go.
    if (!opened && d->m_unreadableProjectSongIDs.contains(songID) && d->m_errorMessage)
        setErrorMessage(*d->m_errorMessage + QLatin1Char(' ') + unreadablePackageAdvice);
    co_return opened;
}

QCoro::Task<std::optional<QUuid>> StudioAppModel::openProject(QString packagePath, QSet<QUuid> heldVersionIDs)
{
    co_return co_await openPackage(std::move(packagePath), std::nullopt, std::move(heldVersionIDs));
}

QCoro::Task<std::optional<QUuid>> StudioAppModel::openPackage(QString packagePath,
                                                              std::optional<LocalProjectLocation> location,
                                                              QSet<QUuid> heldVersionIDs)
{
    if (!d->m_repository) co_return std::nullopt;
    // A package is a folder, which a chooser may hand over with a closing "/".
    const QString path = QDir::cleanPath(packagePath);
    // The package may be another copy of an open song: that window's edits not written yet are carried onto
    // it, so they must not be written to the package it leaves while this one is read.
    const SongWorkspaceModel::DeferredSaveHold holdingSaves(d->m_workspaceModels.liveSessions());
    auto opening = guarded([&]() -> QCoro::Task<std::optional<QUuid>> {
        // A library song whose package is still as the catalogue last took it in holds nothing the catalogue
        // lacks: the package is not read, and only the opening itself is noted in the catalogue. An open
        // window of the song goes through the whole opening, which runs in its turn.
        const bool takenInBefore = location && location->packageStamp
            && !d->m_workspaceModels.existingSession(location->songID);
        std::optional<ZoduzeOpenedProject> opened;
        if (takenInBefore) {
            try {
                opened = co_await internal::awaitWhileAlive(
                    this,
                    d->m_projectStore->readForOpening(path, location->songID, location->packageStamp,
                                                      d->m_audioStore->rootPath(), heldVersionIDs));
            } catch (const ZoduzeProjectPackageError& error) {
                // Another song's package now lies there: it opens as that song, as any package does.
                if (error.kind() != ZoduzeProjectPackageError::Kind::unexpectedSongID) {
                    noteUnreadablePackage(location->songID, true);
                    throw;
                }
            }
            if (opened && !opened->project) {
                const bool noted = co_await internal::awaitWhileAlive(
                    this,
                    d->m_repository->markSongOpened(location->songID, opened->mark.revision,
                                                    QDateTime::currentDateTimeUtc()));
                if (noted) {
                    // Without a pin value the row keeps its flag, and its stamp too at the same path.
                    co_await internal::awaitWhileAlive(
                        this, d->m_repository->registerProjectLocation(location->songID, path, std::nullopt));
                    co_await refreshLibrary();
                    co_return location->songID;
                }
                // The catalogue's row does not take the note: the package is taken in whole to replace it.
                opened.reset();
            }
        }
        if (!opened) {
            // One read of the package, whose originals are not hashed again while the audio store's record of
            // verified digests vouches for them.
            try {
                opened = co_await internal::awaitWhileAlive(
                    this,
                    d->m_projectStore->readForOpening(path, std::nullopt, std::nullopt, d->m_audioStore->rootPath(),
                                                      std::move(heldVersionIDs)));
            } catch (const ZoduzeProjectPackageError&) {
                if (location) noteUnreadablePackage(location->songID, true);
                throw;
            }
        }
        ZoduzeProjectV1 project = std::move(*opened->project);
        project.song.lastOpenedAt = QDateTime::currentDateTimeUtc();
        QList<SongTake> restoredTakes = co_await internal::awaitWhileAlive(
            this, d->m_audioStore->restoreProjectOriginals(path, project.takes));
        const QUuid songID = project.song.id;
        QCoro::Task<bool> caching = cacheAndRegister(std::move(project), std::move(restoredTakes), path,
                                                     std::move(opened->stamp), std::move(opened->mark));
        if (!co_await caching) co_return std::nullopt;
        noteUnreadablePackage(songID, false);
        co_await refreshLibrary();
        co_return songID;
    });
    co_return co_await opening;
}

QCoro::Task<bool> StudioAppModel::cacheAndRegister(ZoduzeProjectV1 project, QList<SongTake> restoredTakes,
                                                   QString packagePath, std::optional<QString> packageStamp,
                                                   ZoduzeProjectPackageMark mark)
{
    const QUuid songID = project.song.id;
    const bool isOpen = d->m_workspaceModels.existingSession(songID) != nullptr;
    auto rewrite = [this, songID, isOpen, &project, &restoredTakes, &packagePath, &packageStamp,
                    &mark]() -> QCoro::Task<SongWorkspaceModel::SongRecordChange> {
        if (isOpen) {
            // The open window goes on from this package: it takes the package in itself, against its own song with
            // what it has not written yet, when it reads the song again right after this turn. The location is all
            // that changes here (its stamp is not remembered, so that the window reads the package).
            co_await internal::awaitWhileAlive(
                this, d->m_repository->registerProjectLocation(songID, packagePath, std::nullopt));
            co_await internal::awaitWhileAlive(
                this, d->m_repository->rememberPackageStamp(songID, packagePath, std::nullopt));
        } else {
            PackageArrival arrival{std::move(project), std::move(restoredTakes), internal::saveMarkOf(mark),
                                   packagePath, packageStamp};
            arrival.registersLocation = true;
            QCoro::Task<std::optional<SongAdoption>> takingIn = takeIn(std::move(arrival), mark);
            co_await takingIn;
        }
        co_return SongWorkspaceModel::SongRecordChange{};
    };
    QCoro::Task<bool> rewriting = rewriteOpenSong(songID, rewrite, false);
    co_return co_await rewriting;
}

QCoro::Task<bool> StudioAppModel::locateProject(QUuid songID, QString packagePath)
{
    if (!d->m_repository) co_return false;
    const QString path = QDir::cleanPath(packagePath);
    auto locating = guarded([&]() -> QCoro::Task<bool> {
        // The store refuses another song's package before anything is copied or cached.
        ZoduzeOpenedProject opened = co_await internal::awaitWhileAlive(
            this, d->m_projectStore->readForOpening(path, songID, std::nullopt, d->m_audioStore->rootPath()));
        ZoduzeProjectV1 project = std::move(*opened.project);
        QList<SongTake> restoredTakes = co_await internal::awaitWhileAlive(
            this, d->m_audioStore->restoreProjectOriginals(path, project.takes));
        QCoro::Task<bool> caching = cacheAndRegister(std::move(project), std::move(restoredTakes), path,
                                                     std::move(opened.stamp), std::move(opened.mark));
        if (!co_await caching) co_return false;
        noteUnreadablePackage(songID, false);
        co_await refreshLibrary();
        co_return true;
    });
    co_return co_await locating;
}

QCoro::Task<SongRecord> StudioAppModel::catalogueSong(QUuid songID)
{
    std::optional<SongRecord> stored = co_await internal::awaitWhileAlive(this, d->m_repository->song(songID));
    if (!stored) throw SongGoneError();
    co_return std::move(*stored);
}

QCoro::Task<std::optional<QUuid>> StudioAppModel::saveLegacyProject(QUuid songID, QString packagePath)
{
    if (!d->m_repository) co_return std::nullopt;
    auto saving = guarded([&]() -> QCoro::Task<std::optional<QUuid>> {
        // The catalogue rows stay as they are: the package is made from them.
        QCoro::Task<SongRecord> reading = catalogueSong(songID);
        ZoduzeProjectV1 snapshot = co_await projectSnapshot(co_await reading);
        internal::NewSongLeftovers leftovers(packagePath);
        QCoro::Task<> writing = leftovers.around(this, [&]() -> QCoro::Task<> {
            co_await internal::awaitWhileAlive(
                this, d->m_projectStore->write(std::move(snapshot), d->m_audioStore->rootPath(), packagePath));
            co_await internal::awaitWhileAlive(
                this, d->m_repository->registerProjectLocation(songID, packagePath, std::nullopt));
        });
        co_await writing;
        noteUnreadablePackage(songID, false);
        co_await refreshLibrary();
        co_return songID;
    });
    co_return co_await saving;
}

QCoro::Task<bool> StudioAppModel::revealInFinder(QUuid songID)
{
    if (!d->m_repository) co_return false;
    auto revealing = guarded([&]() -> QCoro::Task<bool> {
        const std::optional<QString> packagePath = co_await internal::awaitWhileAlive(
            this, d->m_repository->projectPath(songID));
        if (!packagePath) {
            setErrorMessage(legacyDraftRevealSentence);
            co_return false;
        }
        if (d->m_environment->fileManager) d->m_environment->fileManager->reveal(*packagePath);
        co_return true;
    });
    co_return co_await revealing;
}

QCoro::Task<> StudioAppModel::endOpenWorkspace(QUuid songID)
{
    const std::shared_ptr<SongWorkspaceModel> workspace = d->m_workspaceModels.existingSession(songID);
    if (!workspace) co_return;
    QCoro::Task<> ending = workspace->endForDeletedSong();
    QFuture<void> ended = internal::completionOf(std::move(ending));
    co_await internal::awaitWhileAlive(this, ended);
    // A later request for the song finds it gone instead of this workspace's last state.
    d->m_workspaceModels.removeSession(songID);
}

QCoro::Task<bool> StudioAppModel::deleteProject(QUuid songID)
{
    if (!d->m_repository) co_return false;
    // An open window of the song would otherwise bring it back, package and row, with its next save.
    QCoro::Task<> ending = endOpenWorkspace(songID);
    co_await ending;
    auto deleting = guarded([&]() -> QCoro::Task<> {
        const std::optional<QString> packagePath = co_await internal::awaitWhileAlive(
            this, d->m_repository->projectPath(songID));
        // A legacy draft has no package, and one already gone has nothing left to move; the trash worker
        // looks, so that a slow disk does not stall the window.
        if (packagePath) {
            const QString path = *packagePath;
            QFuture<void> moving = d->m_trashWorker.run([path] {
                if (QFileInfo::exists(path)) moveToTrash(path);
            });
            co_await internal::awaitWhileAlive(this, moving);
        }
        // The location row and every child row go with the song's row. Originals in the audio store stay.
        co_await internal::awaitWhileAlive(this, d->m_repository->deleteSong(songID));
    });
    if (!co_await deleting) co_return false;
    co_await refreshLibrary();
    co_return true;
}

QCoro::Task<bool> StudioAppModel::setPinned(QUuid songID, bool isPinned)
{
    if (!d->m_repository) co_return false;
    auto pinning = guarded([&]() -> QCoro::Task<bool> {
        const std::optional<QString> packagePath = co_await internal::awaitWhileAlive(
            this, d->m_repository->projectPath(songID));
        if (!packagePath) {
            setErrorMessage(legacyDraftPinSentence);
            co_return false;
        }
        co_await internal::awaitWhileAlive(this, d->m_repository->setProjectPinned(songID, isPinned));
        co_return true;
    });
    if (!co_await pinning) co_return false;
    co_await refreshLibrary();
    co_return true;
}

QCoro::Task<bool> StudioAppModel::archive(QUuid songID)
{
    if (!d->m_repository) co_return false;
    // The library's copy of the song can be older than what an open window of it has saved, and that window
    // would write its own copy back on its next save: the status is toggled in the turn of the song's open
    // workspace, after its pending save, on the song as the catalogue then holds it, and the workspace loads
    // the result before any later save.
    bool gone = false;
    auto archiving = guarded([&]() -> QCoro::Task<bool> {
        auto rewrite = [this, songID, &gone]() -> QCoro::Task<SongWorkspaceModel::SongRecordChange> {
            std::optional<SongRecord> stored = co_await internal::awaitWhileAlive(this, d->m_repository->song(songID));
            if (!stored) {
                // Deleted since the library listed it: saving it now would bring it back.
                gone = true;
                co_return SongWorkspaceModel::SongRecordChange{};
            }
            SongRecord changed = std::move(*stored);
            const SongStatus status = changed.status == SongStatus::archived ? SongStatus::writing
                                                                             : SongStatus::archived;
            changed.status = status;
            changed.updatedAt = QDateTime::currentDateTimeUtc();
            // The package first; when its write fails the catalogue keeps the song as it was.
            QCoro::Task<> writing = writeProjectSnapshot(changed);
            co_await writing;
            const bool queueForSync = d->m_session && !d->m_session->isLocalDevelopment;
            co_await internal::awaitWhileAlive(this, d->m_repository->saveSong(changed, queueForSync));
            co_return SongWorkspaceModel::SongRecordChange([status](SongRecord& record) { record.status = status; });
        };
        QCoro::Task<bool> rewriting = rewriteOpenSong(songID, rewrite);
        co_return co_await rewriting;
    });
    if (!co_await archiving) co_return false;
    if (!gone) co_await synchronize();
    co_await refreshLibrary();
    co_return !gone;
}

QCoro::Task<bool> StudioAppModel::removeUnavailableProjectFromLibrary(QUuid songID)
{
    if (!d->m_repository) co_return false;
    QCoro::Task<> ending = endOpenWorkspace(songID);
    co_await ending;
    auto removing = guarded([&]() -> QCoro::Task<> {
        co_await internal::awaitWhileAlive(this, d->m_repository->removeProjectLocation(songID));
        co_await internal::awaitWhileAlive(this, d->m_repository->deleteSong(songID));
    });
    if (!co_await removing) co_return false;
    co_await refreshLibrary();
    co_return true;
}

QCoro::Task<std::optional<QUuid>> StudioAppModel::duplicateProject(QUuid songID, QString packagePath)
{
    if (!d->m_session || !d->m_repository) co_return std::nullopt;
    const QUuid ownerID = d->m_session->userID;
    const QString destination = QDir::cleanPath(packagePath);
    auto duplicating = guarded([&]() -> QCoro::Task<std::optional<QUuid>> {
        const std::optional<QString> sourcePackage = co_await internal::awaitWhileAlive(
            this, d->m_repository->projectPath(songID));
        // A registered package is the source, and its originals lie inside it; one that cannot be read fails
        // the copy rather than falling back to the catalogue, which may be behind it.
        ZoduzeProjectV1 source;
        QString audioSource;
        if (sourcePackage) {
            source = co_await internal::awaitWhileAlive(this, d->m_projectStore->read(*sourcePackage));
            audioSource = *sourcePackage;
        } else {
            QCoro::Task<SongRecord> reading = catalogueSong(songID);
            source = co_await projectSnapshot(co_await reading);
            audioSource = d->m_audioStore->rootPath();
        }
        // Each copied take still names where its original lies in the source.
        const ZoduzeProjectV1 copy = ZoduzeProjectDuplicator::duplicate(source, ownerID, std::nullopt,
                                                                        QDateTime::currentDateTimeUtc());
        const QUuid copyID = copy.song.id;
        internal::NewSongLeftovers leftovers(destination);
        leftovers.newSong(copyID);
        QCoro::Task<> writing = leftovers.around(this, [&]() -> QCoro::Task<> {
            // The originals the package gets from the source come into the audio store from the package.
            QCoro::Task<QList<SongTake>> takingIn = writeAndTakeIn(copy, std::nullopt, audioSource, destination);
            leftovers.restored(co_await takingIn);
        });
        co_await writing;
        co_await refreshLibrary();
        co_return copyID;
    });
    co_return co_await duplicating;
}

}  // namespace zoduze
