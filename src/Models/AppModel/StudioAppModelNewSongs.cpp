// New songs: an empty one, the demo, and one imported from a song package or a ChordPro or text file.
// Each gets its own project package first, the song's source of truth, and only then a place in the
// catalogue and in the library.
#include "Domain/Coding/Json.h"
#include "Domain/Coding/Text.h"
#include "Domain/Projects/ZoduzeProjectDuplicator.h"
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongTitle.h"
#include "Domain/StudioDomainError.h"
#include "Exports/StudioExportFormat.h"
#include "Exports/StudioExportService.h"
#include "Foundation/Files.h"
#include "Foundation/StudioError.h"
#include "Models/AppModel/SongImportSource.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/StudioDemoProject.h"
#include "Models/AppModel/internal/ContextAwait.h"
#include "Models/AppModel/internal/NewSongLeftovers.h"
#include "Models/AppModel/internal/SongImportRead.h"
#include "Models/AppModel/internal/StudioAppModelPrivate.h"
#include "Models/internal/ErrorText.h"
#include "Models/internal/PackageSaves.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <exception>
#include <utility>
#include <variant>

namespace zoduze {
namespace {

SongRecord newSong(QUuid ownerID, QString title, ZoduzeSongDocumentV1 document)
{
    return SongRecord::make(Text::newUuid(), ownerID, std::move(title), SongStatus::writing, {}, SongRole::owner,
                            QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc(),
                            QDateTime::currentDateTimeUtc(), std::move(document), 1);
}

// The title directive's text, else the file's name without its last extension, cut to what the catalogue
// keeps. A blank title directive names nothing.
QString importedTitle(const std::optional<QString>& parsedTitle, const QString& sourcePath)
{
    if (parsedTitle && !Text::isBlank(*parsedTitle)) return SongTitle::fitted(*parsedTitle);
    return SongTitle::fitted(QFileInfo(sourcePath).completeBaseName());
}

// A song package's project as this writer's own: the song keeps its id, so importing a package again
// updates the song it made before, and everything else it carries is kept.
ZoduzeProjectV1 packageProject(StudioHandoff handoff, QUuid ownerID, QList<SongTake> restoredTakes)
{
    SongRecord& song = handoff.song;
    song.ownerID = ownerID;
    song.currentRole = SongRole::owner;
    song.lastOpenedAt = QDateTime::currentDateTimeUtc();
    song.updatedAt = QDateTime::currentDateTimeUtc();
    const QUuid songID = song.id;
    return ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, songID, std::move(handoff.song),
                                 std::move(handoff.versions), std::move(restoredTakes), std::move(handoff.contributors),
                                 std::move(handoff.splitProposals), std::move(handoff.feedback));
}

// A ChordPro or text file's song as a new song of the writer's.
ZoduzeProjectV1 chordProProject(ChordProParseResult& parsed, QUuid ownerID, const QString& source)
{
    const SongRecord song = newSong(ownerID, importedTitle(parsed.title, source), std::move(parsed.document));
    return ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song);
}

QString importedAsCopySentence(const QString& title)
{
    return QStringLiteral("“%1” is already in your library, so the import was added as a separate copy with its "
                          "own identity.")
        .arg(SongTitle::shown(title));
}

// A song package read for import, as the library takes it in.
struct PackageImport {
    ZoduzeProjectV1 project;
    // The originals restored into the audio store from the package.
    QList<SongTake> restoredTakes;
    // Whether the library knew the package's song before.
    bool knownSong = false;
    // Whether the import became a song of its own (see `importedPackage`).
    bool importedAsCopy = false;
};

}  // namespace

// A song package keeps its song's id, so importing one again updates the song it made. While that song still
// lives in a package elsewhere, the import would take its place in the library and its open windows would then
// write over the import: the import becomes a copy of its own instead. `leftovers` learns what the import put in
// the library's way.
static QCoro::Task<PackageImport> importedPackage(StudioAppModel* model,
                                                  std::shared_ptr<LocalStudioRepository> repository,
                                                  std::shared_ptr<AudioFileStore> audioStore, StudioHandoff handoff,
                                                  QString source, QString packagePath, QUuid ownerID,
                                                  internal::NewSongLeftovers* leftovers)
{
    PackageImport imported;
    // Asked before anything is put on disk, so that a library out of reach stops the import here.
    const QUuid packagedID = handoff.song.id;
    const std::optional<QString> existing = co_await internal::awaitWhileAlive(model,
                                                                               repository->projectPath(packagedID));
    imported.knownSong = existing
        || (co_await internal::awaitWhileAlive(model, repository->song(packagedID))).has_value();
    imported.restoredTakes = co_await internal::awaitWhileAlive(
        model, audioStore->restorePackageOriginals(source, handoff.takes));
    if (!imported.knownSong) {
        leftovers->newSong(packagedID);
        leftovers->restored(imported.restoredTakes);
    }
    imported.project = packageProject(std::move(handoff), ownerID, imported.restoredTakes);
    if (existing && QFileInfo::exists(*existing)
        && QFileInfo(*existing).absoluteFilePath() != QFileInfo(packagePath).absoluteFilePath()) {
        imported.project = ZoduzeProjectDuplicator::duplicate(imported.project, ownerID, imported.project.song.title,
                                                              QDateTime::currentDateTimeUtc());
        imported.importedAsCopy = true;
        leftovers->newSong(imported.project.song.id);
    }
    co_return imported;
}

QCoro::Task<std::optional<QUuid>> StudioAppModel::createSong(QString title, QString packagePath)
{
    if (!d->m_session || !d->m_repository) co_return std::nullopt;
    const StudioSession session = *d->m_session;
    auto creating = guarded([&]() -> QCoro::Task<std::optional<QUuid>> {
        // The title as the writer gave it: the package store refuses an empty one before writing anything.
        const SongRecord song = newSong(session.userID, std::move(title), ZoduzeSongDocumentV1::blank());
        internal::NewSongLeftovers leftovers(packagePath);
        leftovers.newSong(song.id);
        QCoro::Task<> writing = leftovers.around(this, [&]() -> QCoro::Task<> {
            co_await internal::awaitWhileAlive(
                this,
                d->m_projectStore->write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song), std::nullopt,
                                         packagePath));
            co_await internal::awaitWhileAlive(this, d->m_repository->saveSong(song, !session.isLocalDevelopment));
            co_await internal::awaitWhileAlive(
                this, d->m_repository->registerProjectLocation(song.id, packagePath, std::nullopt));
        });
        co_await writing;
        co_await synchronize();
        co_await refreshLibrary();
        co_return song.id;
    });
    co_return co_await creating;
}

QCoro::Task<std::optional<QUuid>> StudioAppModel::createDemoSong(QString packagePath)
{
    if (!d->m_session || !d->m_repository) co_return std::nullopt;
    auto creating = guarded([&]() -> QCoro::Task<std::optional<QUuid>> {
        const ZoduzeProjectV1 project = StudioDemoProject::make(d->m_session->userID, localWriterCreditName());
        internal::NewSongLeftovers leftovers(packagePath);
        leftovers.newSong(project.song.id);
        QCoro::Task<> writing = leftovers.around(this, [&]() -> QCoro::Task<> {
            QCoro::Task<QList<SongTake>> takingIn = writeAndTakeIn(project, QList<SongTake>{}, std::nullopt,
                                                                   packagePath);
            co_await takingIn;
        });
        co_await writing;
        co_await synchronize();
        co_await refreshLibrary();
        co_return project.song.id;
    });
    co_return co_await creating;
}

QCoro::Task<std::optional<QUuid>> StudioAppModel::importSong(QString sourcePath, QString packagePath)
{
    // Linux has no sandbox, so reading the source needs no security-scoped access.
    if (!d->m_session || !d->m_repository) co_return std::nullopt;
    const StudioSession session = *d->m_session;
    // A package is a folder, which a chooser may hand over with a closing "/".
    const QString source = QDir::cleanPath(sourcePath);
    // An imported song package may replace an open song's own package: that window's edits not written yet
    // are carried onto the import, so they must not be written to the package it replaces meanwhile.
    const SongWorkspaceModel::DeferredSaveHold holdingSaves(d->m_workspaceModels.liveSessions());
    auto importing = guarded([&]() -> QCoro::Task<std::optional<QUuid>> {
        // Named, not made inside the awaited expression: GCC 12 destroys a temporary there that holds a
        // string (the lambda) in the wrong place of the coroutine frame.
        QFuture<SongImportSource::Read> reading = d->m_exportWorker.run(
            [source] { return SongImportSource::read(source); });
        SongImportSource::Read read = co_await internal::awaitWhileAlive(this, reading);
        internal::NewSongLeftovers leftovers(packagePath);
        PackageImport imported;
        if (auto* handoff = std::get_if<StudioHandoff>(&read)) {
            QCoro::Task<PackageImport> unpacking = importedPackage(this, d->m_repository, d->m_audioStore,
                                                                   std::move(*handoff), source, packagePath,
                                                                   session.userID, &leftovers);
            imported = co_await unpacking;
        } else {
            imported.project = chordProProject(std::get<ChordProParseResult>(read), session.userID, source);
            leftovers.newSong(imported.project.song.id);
        }
        ZoduzeProjectV1& project = imported.project;
        QList<SongTake>& restoredTakes = imported.restoredTakes;
        const bool importedAsCopy = imported.importedAsCopy;
        const bool knownSong = imported.knownSong;
        const QUuid songID = project.song.id;
        const QString title = project.song.title;
        // The same song over its own package is a copy written apart from the song's saves, decided against the song
        // as it is, in the turn of any open window of it after its pending save; any other is a package of its own.
        const bool overOwnPackage = knownSong && !importedAsCopy && QFileInfo::exists(packagePath);
        auto replacing = [this, &project, &restoredTakes, &packagePath, &leftovers, importedAsCopy,
                          overOwnPackage]() -> QCoro::Task<SongWorkspaceModel::SongRecordChange> {
            QCoro::Task<> writing = leftovers.around(this, [&]() -> QCoro::Task<> {
                if (overOwnPackage) {
                    QCoro::Task<> importing = importOverOwnPackage(std::move(project), restoredTakes, packagePath);
                    co_await importing;
                    co_return;
                }
                // The restored originals now lie in the audio store, which the package copies them from; the
                // copy's takes have new ids, and their originals are brought into the store under those from the
                // package written.
                const std::optional<QList<SongTake>> takes = importedAsCopy ? std::nullopt
                                                                            : std::optional(restoredTakes);
                QCoro::Task<QList<SongTake>> takingIn = writeAndTakeIn(std::move(project), takes,
                                                                       d->m_audioStore->rootPath(), packagePath);
                restoredTakes = co_await takingIn;
                if (importedAsCopy) leftovers.restored(restoredTakes);
            });
            co_await writing;
            co_return SongWorkspaceModel::SongRecordChange{};
        };
        QCoro::Task<bool> replaced = rewriteOpenSong(songID, replacing);
        if (!co_await replaced) co_return std::nullopt;
        co_await synchronize();
        co_await refreshLibrary();
        if (importedAsCopy) setErrorMessage(importedAsCopySentence(title));
        co_return songID;
    });
    co_return co_await importing;
}

QCoro::Task<> StudioAppModel::importOverOwnPackage(ZoduzeProjectV1 project, QList<SongTake> takes, QString packagePath)
{
    const QUuid songID = project.song.id;
    // The import is decided against the song as its package holds it: a copy that landed there unseen is taken in
    // first. A package that does not read, or holds another song, has nothing to decide against and is written over.
    std::optional<ZoduzeProjectPackageMark> current;
    try {
        const std::optional<LocalProjectLocation> location = co_await internal::awaitWhileAlive(
            this, d->m_repository->projectLocation(songID));
        const std::optional<QString> known = location && location->packagePath == QDir::cleanPath(packagePath)
            ? location->packageStamp
            : std::nullopt;
        ZoduzeOpenedProject opened = co_await internal::awaitWhileAlive(
            this, d->m_projectStore->readForOpening(packagePath, songID, known, d->m_audioStore->rootPath()));
        if (opened.project) {
            QList<SongTake> held = co_await internal::awaitWhileAlive(
                this, d->m_audioStore->restoreProjectOriginals(packagePath, opened.project->takes));
            PackageArrival arrival{std::move(*opened.project), std::move(held), internal::saveMarkOf(opened.mark),
                                   packagePath, opened.stamp};
            arrival.registersLocation = true;
            QCoro::Task<std::optional<SongAdoption>> takingIn = takeIn(std::move(arrival), opened.mark);
            co_await takingIn;
            opened = co_await internal::awaitWhileAlive(
                this, d->m_projectStore->readForOpening(packagePath, songID, std::nullopt, std::nullopt));
        }
        current = opened.mark;
    } catch (const ZoduzeProjectPackageError&) {
    }
    // The import names no save it was made from: it was written apart from every save of the song.
    PackageArrival arrival{std::move(project), std::move(takes), SongSaveMark{}, packagePath, std::nullopt};
    arrival.registersLocation = true;
    QCoro::Task<std::optional<SongAdoption>> takingIn = takeIn(std::move(arrival), std::move(current), false);
    co_await takingIn;
}

}  // namespace zoduze
