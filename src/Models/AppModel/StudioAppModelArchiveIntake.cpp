// Archive intake: a writer's older files are staged for review, then the chosen ones become ideas in one
// all-or-nothing run. The staging and its classification belong to the archive-intake store; the model
// decides what the library already holds, what becomes an idea and how a failed run is undone.
#include "Audio/ArchiveIntakeStore.h"
#include "Domain/Coding/Text.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/ContextAwait.h"
#include "Models/AppModel/internal/StudioAppModelPrivate.h"
#include "Models/internal/ErrorText.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"

#include <QDateTime>

#include <algorithm>

namespace zoduze {

namespace {

const QString archiveImportTag = QStringLiteral("archive-import");
const QString archiveIntakeOpenSentence = QStringLiteral(
    "An archive is already open for review. Import from it or close it before choosing another archive.");

// One idea from a group of candidates, dated by its oldest file and marked for the writer to confirm the
// details the intake guessed.
IdeaRecordV1 ideaFromCandidates(const QList<ArchiveIntakeCandidate>& group, const std::optional<QString>& groupTitle,
                                const QDateTime& importedAt)
{
    IdeaRecordV1 idea;
    idea.schemaVersion = zoduzeIdeaSchemaVersion;
    idea.id = Text::newUuid();
    idea.createdAt = std::min_element(group.begin(), group.end(), [](const auto& a, const auto& b) {
                         return a.createdAt < b.createdAt;
                     })->createdAt;
    idea.modifiedAt = importedAt;
    if (groupTitle && !Text::isBlank(*groupTitle)) idea.title = Text::trimmedWhiteSpace(*groupTitle);
    else idea.title = group.first().inferredTitle;

    QStringList texts;
    QList<IdeaSourceAsset> sourceAssets;
    IdeaImportProvenance provenance;
    for (const ArchiveIntakeCandidate& candidate : group) {
        const QString text = Text::trimmedWhiteSpace(candidate.editableText);
        if (!text.isEmpty()) texts.append(text);
        if (candidate.audioAsset) idea.audioAssets.append(*candidate.audioAsset);
        if (candidate.sourceAsset) sourceAssets.append(*candidate.sourceAsset);
        provenance.originalFileNames.append(candidate.originalFileName);
    }
    idea.text = texts.join(QStringLiteral("\n\n"));
    idea.sourceAssets = sourceAssets;
    idea.tags = {archiveImportTag};
    idea.source = IdeaSource::imported;
    provenance.importedAt = importedAt;
    provenance.metadataRequiresConfirmation = true;
    idea.importProvenance = provenance;
    return idea;
}

}  // namespace

QHash<QString, QUuid> StudioAppModel::knownOriginalHashes() const
{
    // Only what the list shows: an idea hidden by the archive filter or the search is not recognised.
    QHash<QString, QUuid> known;
    for (const IdeaRecordV1& idea : d->m_ideas) {
        for (const IdeaAudioAsset& asset : idea.audioAssets) known.insert(asset.sha256, idea.id);
        if (idea.sourceAssets) {
            for (const IdeaSourceAsset& asset : *idea.sourceAssets) known.insert(asset.sha256, idea.id);
        }
    }
    return known;
}

QCoro::Task<std::optional<ArchiveIntakeSession>> StudioAppModel::stageArchiveIntake(QStringList paths,
                                                                                    std::stop_token cancellation)
{
    if (!d->m_archiveIntakeStore) co_return std::nullopt;
    // One review at a time: a second staging would leave the first one's copies with nobody to discard them.
    if (d->m_openArchiveIntakeID || d->m_isStagingArchiveIntake) {
        setErrorMessage(archiveIntakeOpenSentence);
        co_return std::nullopt;
    }
    d->m_isStagingArchiveIntake = true;
    auto staging = internal::guarded(
        [&]() -> QCoro::Task<std::optional<ArchiveIntakeSession>> {
            ArchiveIntakeSession session = co_await internal::awaitWhileAlive(
                this, d->m_archiveIntakeStore->stage(paths, knownOriginalHashes(), std::move(cancellation)));
            d->m_openArchiveIntakeID = session.id;
            co_return session;
        },
        [this] {
            try {
                throw;
            } catch (const ArchiveIntakeStoreError& error) {
                // The writer called it off: nothing to tell.
                if (error.kind() == ArchiveIntakeStoreError::Kind::cancelled) return;
            } catch (...) {
            }
            reportFailure();
        });
    std::optional<ArchiveIntakeSession> session = co_await staging;
    d->m_isStagingArchiveIntake = false;
    co_return session;
}

QCoro::Task<QList<IdeaRecordV1>> StudioAppModel::importArchiveCandidates(QList<ArchiveIntakeCandidate> candidates,
                                                                         ArchiveIntakeSession session,
                                                                         std::optional<QString> groupTitle,
                                                                         std::stop_token cancellation)
{
    if (!d->m_repository || !d->m_ideaStore || !d->m_archiveIntakeStore) co_return {};

    // A file the library already holds, or a repeat of an earlier file, never becomes an idea.
    candidates.removeIf([](const ArchiveIntakeCandidate& candidate) { return candidate.duplicateIdeaID.has_value(); });
    if (candidates.isEmpty()) {
        setErrorMessage(ArchiveIntakeError::emptySelection().message());
        co_return {};
    }
    QList<QList<ArchiveIntakeCandidate>> groups;
    if (groupTitle) groups.append(candidates);
    else
        for (const ArchiveIntakeCandidate& candidate : std::as_const(candidates)) groups.append({candidate});

    const QDateTime importedAt = QDateTime::currentDateTimeUtc();
    QList<IdeaRecordV1> imported;
    // Every idea whose package this run may have written, including one whose index write failed after it.
    QList<QUuid> written;
    bool cancelled = false;
    std::optional<QString> failure;
    auto importing = internal::guarded(
        [&]() -> QCoro::Task<> {
            for (const QList<ArchiveIntakeCandidate>& group : std::as_const(groups)) {
                // Seen only here: the idea being written when the cancel comes is finished, then undone.
                if (cancellation.stop_requested()) {
                    cancelled = true;
                    break;
                }
                IdeaRecordV1 idea = ideaFromCandidates(group, groupTitle, importedAt);
                QHash<QUuid, QString> audioSources;
                QHash<QUuid, QString> sourceFileSources;
                for (const ArchiveIntakeCandidate& candidate : group) {
                    if (candidate.audioAsset) audioSources.insert(candidate.audioAsset->id, candidate.stagedPath);
                    if (candidate.sourceAsset)
                        sourceFileSources.insert(candidate.sourceAsset->id, candidate.stagedPath);
                }
                written.append(idea.id);
                // Written as built, not normalised: the tag and the provenance are exactly the intake's.
                IdeaRecordV1 stored = co_await internal::awaitWhileAlive(
                    this,
                    d->m_ideaStore->write(std::move(idea), std::move(audioSources), std::move(sourceFileSources)));
                co_await internal::awaitWhileAlive(this, d->m_repository->saveIdea(stored));
                imported.append(std::move(stored));
            }
            if (!cancelled) {
                if (d->m_openArchiveIntakeID == session.id) d->m_openArchiveIntakeID.reset();
                co_await internal::awaitWhileAlive(this, d->m_archiveIntakeStore->discard(session));
            }
        },
        [&] { failure = internal::currentErrorText(); });
    co_await importing;

    if (cancelled || failure) {
        co_await rollBackArchiveImport(written);
        co_await refreshLibrary();
        setErrorMessage(cancelled ? QStringLiteral("Archive import was cancelled. No imported Ideas were kept; the "
                                                   "staging review remains available.")
                                  : *failure);
        co_return {};
    }
    co_await refreshLibrary();
    co_return imported;
}

QCoro::Task<> StudioAppModel::rollBackArchiveImport(QList<QUuid> ideaIDs)
{
    for (const QUuid& id : std::as_const(ideaIDs)) {
        try {
            co_await internal::awaitWhileAlive(this, d->m_ideaStore->deleteIdea(id));
        } catch (...) {
        }
        try {
            co_await internal::awaitWhileAlive(this, d->m_repository->deleteIdea(id));
        } catch (...) {
        }
    }
}

QCoro::Task<bool> StudioAppModel::discardArchiveIntake(ArchiveIntakeSession session)
{
    if (!d->m_archiveIntakeStore) co_return true;
    auto discarding = guarded([&]() -> QCoro::Task<> {
        co_await internal::awaitWhileAlive(this, d->m_archiveIntakeStore->discard(session));
    });
    const bool discarded = co_await discarding;
    // A session whose files stay is still the open one, to be discarded again.
    if (discarded && d->m_openArchiveIntakeID == session.id) d->m_openArchiveIntakeID.reset();
    co_return discarded;
}

}  // namespace zoduze
