// How an idea reaches disk and what the library does with whole ideas. An idea's package is the source of
// truth: every change writes the package first and only then the catalogue row, which is an index that the
// start-up reconciliation rebuilds from the packages when the two disagree.
#include "Domain/Coding/Text.h"
#include "Domain/Ideas/IdeaLogic.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/ContextAwait.h"
#include "Models/AppModel/internal/StudioAppModelPrivate.h"
#include "Models/internal/ErrorText.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"

#include <QDateTime>
#include <QFile>

namespace zoduze {

QCoro::Task<std::optional<IdeaRecordV1>> StudioAppModel::saveIdea(IdeaRecordV1 idea,
                                                                  QHash<QUuid, QString> stagedAudioSources)
{
    if (!d->m_repository || !d->m_ideaStore) co_return std::nullopt;
    auto committing = guarded([&]() -> QCoro::Task<std::optional<IdeaRecordV1>> {
        const IdeaRecordV1 normalised = IdeaLogic::normalised(idea, QDateTime::currentDateTimeUtc());

        // A staged file wins: the asset has no file in the package yet, or a newer one waits in "Incoming".
        QHash<QUuid, QString> audioSources = stagedAudioSources;
        for (const IdeaAudioAsset& asset : normalised.audioAssets) {
            if (!audioSources.contains(asset.id))
                audioSources.insert(asset.id, d->m_ideaStore->audioPath(asset, normalised.id));
        }
        QHash<QUuid, QString> sourceFileSources;
        if (normalised.sourceAssets) {
            for (const IdeaSourceAsset& asset : *normalised.sourceAssets)
                sourceFileSources.insert(asset.id, d->m_ideaStore->sourcePath(asset, normalised.id));
        }

        // The package goes on from what this machine last stored there. Another copy that took its place
        // meanwhile with other words (a folder sync, a copy put back) is kept as an idea of its own, as an import of
        // another idea under the same id is, rather than written over.
        std::optional<IdeaRecordV1> stored;
        std::optional<IdeaRecordV1> inPackage;
        try {
            stored = co_await internal::awaitWhileAlive(this, d->m_repository->idea(normalised.id));
            if (stored) inPackage = co_await internal::awaitWhileAlive(this, d->m_ideaStore->read(normalised.id));
        } catch (const StudioError&) {
            // A row or a package that does not read holds nothing to keep; the write replaces it.
        }
        if (stored) {
            if (inPackage && !IdeaLogic::holdSameWords(*inPackage, *stored)
                && !IdeaLogic::holdSameWords(*inPackage, normalised)) {
                QFuture<IdeaRecordV1> keeping = d->m_ideaStore->keepAsDistinctCopy(*inPackage,
                                                                                   QDateTime::currentDateTimeUtc());
                const IdeaRecordV1 kept = co_await internal::awaitWhileAlive(this, keeping);
                co_await internal::awaitWhileAlive(this, d->m_repository->saveIdea(kept));
            }
        }
        IdeaRecordV1 written = co_await internal::awaitWhileAlive(
            this, d->m_ideaStore->write(normalised, std::move(audioSources), std::move(sourceFileSources)));
        co_await internal::awaitWhileAlive(this, d->m_repository->saveIdea(written));
        co_return written;
    });
    // After a failure nothing is cleaned up: the staged files stay, so the same commit can be tried again.
    std::optional<IdeaRecordV1> written = co_await committing;
    if (!written) co_return std::nullopt;

    // The idea's package now holds its own copies. A staged import never had a journal, and a file may be
    // gone already: each deletion is tried once and its failure does not matter.
    for (const QString& path : std::as_const(stagedAudioSources)) QFile::remove(path);
    for (const QString& path : std::as_const(stagedAudioSources)) QFile::remove(PendingRecording::sidecarPath(path));

    refreshRecoveryCandidates();
    co_await refreshLibrary();
    co_return written;
}

QCoro::Task<std::optional<IdeaAudioAsset>> StudioAppModel::inspectRecordedIdeaAudio(QString recordingPath)
{
    if (!d->m_audioStore) co_return std::nullopt;
    auto inspecting = guarded([&]() -> QCoro::Task<std::optional<IdeaAudioAsset>> {
        co_return co_await internal::awaitWhileAlive(
            this,
            d->m_audioStore->inspectIdeaAudio(recordingPath, IdeaAudioSource::recording,
                                              QDateTime::currentDateTimeUtc()));
    });
    co_return co_await inspecting;
}

QCoro::Task<std::optional<std::pair<IdeaAudioAsset, QString>>>
StudioAppModel::stageImportedIdeaAudio(QString sourcePath)
{
    if (!d->m_audioStore) co_return std::nullopt;
    auto staging = guarded([&]() -> QCoro::Task<std::optional<std::pair<IdeaAudioAsset, QString>>> {
        co_return co_await internal::awaitWhileAlive(this, d->m_audioStore->stageIdeaImport(sourcePath));
    });
    co_return co_await staging;
}

QCoro::Task<std::optional<IdeaRecordV1>> StudioAppModel::loadIdea(QUuid id)
{
    if (!d->m_repository || !d->m_ideaStore) co_return std::nullopt;
    auto loading = guarded([&]() -> QCoro::Task<std::optional<IdeaRecordV1>> {
        IdeaRecordV1 idea = co_await internal::awaitWhileAlive(this, d->m_ideaStore->read(id));
        const std::optional<IdeaRecordV1> row = co_await internal::awaitWhileAlive(this, d->m_repository->idea(id));
        QCoro::Task<> takingIn = takeInIdea(idea, row);
        co_await takingIn;
        co_return idea;
    });
    co_return co_await loading;
}

QCoro::Task<> StudioAppModel::takeInIdea(IdeaRecordV1 idea, std::optional<IdeaRecordV1> row)
{
    // Another copy of the package took its place (a folder sync, a copy put back) with other words than this machine
    // last stored there: they are kept as an idea of their own, as an import of another idea under the same id is,
    // so that the row's words are not lost when it follows the package.
    if (row && !IdeaLogic::holdSameWords(*row, idea)) {
        QFuture<IdeaRecordV1> keeping = d->m_ideaStore->keepAsDistinctCopy(*row, QDateTime::currentDateTimeUtc());
        const IdeaRecordV1 kept = co_await internal::awaitWhileAlive(this, keeping);
        co_await internal::awaitWhileAlive(this, d->m_repository->saveIdea(kept));
    }
    co_await internal::awaitWhileAlive(this, d->m_repository->saveIdea(idea));
}

QCoro::Task<bool> StudioAppModel::deleteIdea(IdeaRecordV1 idea)
{
    if (!d->m_repository || !d->m_ideaStore) co_return false;
    auto deleting = guarded([&]() -> QCoro::Task<> {
        // A package that is already gone is no error, so a row whose folder was removed by hand goes too.
        co_await internal::awaitWhileAlive(this, d->m_ideaStore->deleteIdea(idea.id));
        co_await internal::awaitWhileAlive(this, d->m_repository->deleteIdea(idea.id));
    });
    if (!co_await deleting) co_return false;
    co_await refreshLibrary();
    co_return true;
}

QCoro::Task<std::optional<IdeaRecordV1>> StudioAppModel::duplicateIdea(IdeaRecordV1 idea)
{
    if (!d->m_repository || !d->m_ideaStore) co_return std::nullopt;
    auto duplicating = guarded([&]() -> QCoro::Task<std::optional<IdeaRecordV1>> {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        IdeaRecordV1 copy = idea;
        copy.id = Text::newUuid();
        copy.createdAt = now;
        copy.modifiedAt = now;
        if (copy.title) copy.title = *copy.title + QStringLiteral(" Copy");

        // Every file comes from the original's own package; the store gives each copied asset its new place.
        QHash<QUuid, QString> audioSources;
        for (IdeaAudioAsset& asset : copy.audioAssets) {
            const QString file = d->m_ideaStore->audioPath(asset, idea.id);
            asset.id = Text::newUuid();
            asset.relativePath.clear();
            audioSources.insert(asset.id, file);
        }
        QHash<QUuid, QString> sourceFileSources;
        if (copy.sourceAssets && copy.sourceAssets->isEmpty()) copy.sourceAssets.reset();
        if (copy.sourceAssets) {
            for (IdeaSourceAsset& asset : *copy.sourceAssets) {
                const QString file = d->m_ideaStore->sourcePath(asset, idea.id);
                asset.id = Text::newUuid();
                asset.relativePath.clear();
                sourceFileSources.insert(asset.id, file);
            }
        }
        for (IdeaChordToken& token : copy.chordSequence) token.id = Text::newUuid();
        // A copy is a new idea of the inbox: it has not become a song and belongs to none.
        copy.convertedSongID.reset();
        copy.convertedAt.reset();
        copy.archivedAt.reset();
        copy.attachedSongIDs.reset();

        // Not normalised: the copy keeps the original's shape, and the store validates it.
        IdeaRecordV1 written = co_await internal::awaitWhileAlive(
            this, d->m_ideaStore->write(std::move(copy), std::move(audioSources), std::move(sourceFileSources)));
        co_await internal::awaitWhileAlive(this, d->m_repository->saveIdea(written));
        co_await refreshLibrary();
        co_return written;
    });
    co_return co_await duplicating;
}

void StudioAppModel::revealIdea(const IdeaRecordV1& idea)
{
    if (!d->m_ideaStore || !d->m_environment->fileManager) return;
    d->m_environment->fileManager->reveal(d->m_ideaStore->packagePath(idea.id));
}

QCoro::Task<bool> StudioAppModel::archiveIdea(IdeaRecordV1 idea)
{
    // The caller's record may be older than the package (one written while its index write failed);
    // writing it back would drop the package's newer voice sketches. Only the archive state is the caller's.
    std::optional<IdeaRecordV1> stored = co_await loadIdea(idea.id);
    if (!stored) co_return false;
    if (stored->archivedAt) stored->archivedAt.reset();
    else stored->archivedAt = QDateTime::currentDateTimeUtc();
    const std::optional<IdeaRecordV1> saved = co_await saveIdea(std::move(*stored), {});
    co_return saved.has_value();
}

QCoro::Task<std::optional<ZoduzeIdeaImportResult>> StudioAppModel::importPortableIdea(QString packagePath)
{
    if (!d->m_repository || !d->m_ideaStore) co_return std::nullopt;
    auto importing = guarded([&]() -> QCoro::Task<std::optional<ZoduzeIdeaImportResult>> {
        ZoduzeIdeaImportResult result = co_await internal::awaitWhileAlive(
            this, d->m_ideaStore->importPackage(packagePath, QDateTime::currentDateTimeUtc()));
        // Also an idea that was already present: its row may be missing or behind its package.
        co_await internal::awaitWhileAlive(this, d->m_repository->saveIdea(result.idea));
        co_await refreshLibrary();
        co_return result;
    });
    co_return co_await importing;
}

}  // namespace zoduze
