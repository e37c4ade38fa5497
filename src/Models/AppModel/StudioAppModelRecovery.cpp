// Recordings that a quit, a crash or a lost input device left in "Incoming", brought back to their song or
// idea or kept as a new idea. A recording and its journal are deleted only once its destination is written,
// so every failure leaves it listed for another try.
#include "Domain/Coding/Text.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/ContextAwait.h"
#include "Models/AppModel/internal/StudioAppModelPrivate.h"
#include "Models/AppModel/internal/TaskCompletion.h"
#include "Models/internal/ErrorText.h"

#include <exception>
#include <memory>
#include <utility>

namespace zoduze {
namespace {

const QString invalidFileNameSentence = QStringLiteral("This interrupted recording has an invalid file name.");
const QString songUnavailableSentence = QStringLiteral(
    "The original Song is unavailable. Save this recording as a new Idea instead.");

// The journal's file name is read from disk: anything but one plain name could point outside "Incoming",
// and recovery deletes the file it names.
bool isSingleFileName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/');
}

}  // namespace

std::optional<QString> StudioAppModel::pendingRecordingPath(const PendingRecording& recording)
{
    if (!d->m_audioStore) return std::nullopt;
    if (!isSingleFileName(recording.audioFileName)) {
        setErrorMessage(invalidFileNameSentence);
        return std::nullopt;
    }
    return recording.audioPath(d->m_audioStore->incomingPath());
}

bool StudioAppModel::pendingRecordingSourceIsAvailable(const PendingRecording& recording) const
{
    if (!recording.context) return false;
    const QUuid id = recording.context->id;
    if (recording.context->kind == RecordingContext::Kind::song) return d->m_projectFileSongIDs.contains(id);
    for (const IdeaRecordV1& idea : d->m_ideas) {
        if (idea.id == id) return true;
    }
    return false;
}

QCoro::Task<bool> StudioAppModel::recoverPendingRecording(PendingRecording recording)
{
    const std::optional<QString> path = pendingRecordingPath(recording);
    if (!path) co_return false;
    if (!recording.context) co_return false;
    const QUuid id = recording.context->id;

    if (recording.context->kind == RecordingContext::Kind::idea) {
        std::optional<IdeaRecordV1> idea = co_await loadIdea(id);
        if (!idea) co_return false;
        const std::optional<IdeaAudioAsset> asset = co_await inspectRecordedIdeaAudio(*path);
        if (!asset) co_return false;
        idea->audioAssets.append(*asset);
        // The commit deletes the recording and its journal once the idea's package holds the copy.
        QHash<QUuid, QString> staged{{asset->id, *path}};
        QCoro::Task<std::optional<IdeaRecordV1>> saving = saveIdea(std::move(*idea), std::move(staged));
        const std::optional<IdeaRecordV1> saved = co_await saving;
        if (!saved) co_return false;
        refreshRecoveryCandidates();
        co_return true;
    }

    if (!d->m_projectFileSongIDs.contains(id)) co_return false;
    // The song's shared workspace, so that every window showing the song shows the new take.
    const std::shared_ptr<SongWorkspaceModel> workspace = makeWorkspaceModel(id);
    if (!workspace) co_return false;
    auto loading = guarded([&]() -> QCoro::Task<> {
        QCoro::Task<> load = workspace->load();
        QFuture<void> loaded = internal::completionOf(std::move(load));
        co_await internal::awaitWhileAlive(this, loaded);
    });
    if (!co_await loading) co_return false;
    if (!workspace->song()) {
        setErrorMessage(workspace->errorMessage().value_or(songUnavailableSentence));
        co_return false;
    }

    auto imported = std::make_shared<bool>(false);
    QCoro::Task<> importing = [](std::shared_ptr<SongWorkspaceModel> target, QString source,
                                 std::shared_ptr<bool> result) -> QCoro::Task<> {
        *result = co_await target->importAudio(std::move(source), TakeSource::recording);
    }(workspace, *path, imported);
    QFuture<void> importDone = internal::completionOf(std::move(importing));
    auto waiting = guarded([&]() -> QCoro::Task<> { co_await internal::awaitWhileAlive(this, importDone); });
    if (!co_await waiting) co_return false;
    if (!*imported) {
        setErrorMessage(workspace->errorMessage());
        co_return false;
    }

    // The take is saved: the recording may go. A failed deletion leaves it listed, which does no harm.
    try {
        AudioFileStore::removePendingRecordingFiles(*path);
    } catch (...) {
    }
    refreshRecoveryCandidates();
    co_await refreshLibrary();
    co_return true;
}

QCoro::Task<bool> StudioAppModel::savePendingRecordingAsIdea(PendingRecording recording)
{
    const std::optional<QString> path = pendingRecordingPath(recording);
    if (!path) co_return false;
    const std::optional<IdeaAudioAsset> asset = co_await inspectRecordedIdeaAudio(*path);
    if (!asset) co_return false;
    IdeaRecordV1 idea = IdeaRecordV1::make(zoduzeIdeaSchemaVersion, Text::newUuid(), recording.createdAt,
                                           recording.createdAt, std::nullopt, QString(), {*asset}, {}, std::nullopt, {},
                                           IdeaSource::quickCapture);
    // The commit deletes the recording and its journal once the new idea's package holds the copy.
    QHash<QUuid, QString> staged{{asset->id, *path}};
    QCoro::Task<std::optional<IdeaRecordV1>> saving = saveIdea(std::move(idea), std::move(staged));
    const std::optional<IdeaRecordV1> saved = co_await saving;
    if (!saved) co_return false;
    refreshRecoveryCandidates();
    co_return true;
}

}  // namespace zoduze
