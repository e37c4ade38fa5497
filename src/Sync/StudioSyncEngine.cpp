#include "Sync/StudioSyncEngine.h"

#include "Domain/Coding/Text.h"
#include "Domain/Song/SongDocumentMerger.h"
#include "Domain/StudioDomainError.h"
#include "Foundation/RelativePath.h"
#include "Sync/StudioCloudError.h"
#include "Sync/internal/QueuedPayloads.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zoduze {

using internal::decodeQueuedPayload;

namespace {

constexpr long long outboxItemsPerPass = 100;
constexpr double backOffBaseSeconds = 15;
constexpr double backOffCapSeconds = 3600;
constexpr qsizetype fullPullPage = 1000;

// The wait before the next attempt of an item that has failed `attempts` times before this failure.
double backOffSeconds(long long attempts)
{
    return std::min(backOffBaseSeconds * std::pow(2.0, double(attempts) + 1), backOffCapSeconds);
}

// Sends the queued record under the item's key and stores what the service answers, never queueing it again.
template <typename Record>
void sendAndStore(StudioRemoteAPI& remote, StudioRepository& repository, const OutboxItem& item,
                  QFuture<Record> (StudioRemoteAPI::*send)(const Record&, QUuid),
                  QFuture<void> (StudioRepository::*store)(const Record&, bool))
{
    const Record stored = (remote.*send)(decodeQueuedPayload<Record>(item.payload), item.id).result();
    (repository.*store)(stored, false).waitForFinished();
}

bool isConflict(const StudioDomainError& error)
{
    return error.kind() == StudioDomainError::Kind::conflictingChanges;
}

}  // namespace

StudioSyncEngine::StudioSyncEngine(std::shared_ptr<StudioRepository> repository,
                                   std::shared_ptr<StudioRemoteAPI> remote, QString audioRootPath)
    : m_repository(std::move(repository))
    , m_remote(std::move(remote))
    , m_audioRootPath(std::move(audioRootPath))
{
}

QFuture<SyncReport> StudioSyncEngine::synchronize()
{
    // The pass waits on each call in turn on the engine's own thread, so passes queue behind each other.
    return m_executor.run([this] { return runPass(); });
}

SyncReport StudioSyncEngine::runPass()
{
    SyncReport report;
    QList<OutboxItem> items;
    try {
        items = m_repository->pendingOutbox(outboxItemsPerPass).result();
    } catch (...) {
        report.failed = 1;
    }
    for (const OutboxItem& item : std::as_const(items)) {
        try {
            push(item);
            m_repository->completeOutbox(item.id).waitForFinished();
            ++report.uploaded;
        } catch (const StudioDomainError& error) {
            if (!isConflict(error)) {
                reschedule(item);
                ++report.failed;
                continue;
            }
            // The conflict draft keeps the competing edit; the item itself is done with.
            try {
                m_repository->completeOutbox(item.id).waitForFinished();
            } catch (...) {
            }
            ++report.conflicts;
        } catch (...) {
            reschedule(item);
            ++report.failed;
        }
    }
    try {
        pull(report);
    } catch (...) {
        ++report.failed;
    }
    return report;
}

void StudioSyncEngine::push(const OutboxItem& item)
{
    switch (item.operation) {
    case OutboxOperation::upsertSong:
    case OutboxOperation::saveDocument: synchronizeSong(item); return;
    case OutboxOperation::uploadTake: synchronizeTake(item); return;
    case OutboxOperation::deleteTake:
        m_remote->deleteTake(decodeQueuedPayload<SongTake>(item.payload), item.id).waitForFinished();
        return;
    case OutboxOperation::createVersion:
        sendAndStore(*m_remote, *m_repository, item, &StudioRemoteAPI::createVersion, &StudioRepository::saveVersion);
        return;
    case OutboxOperation::updateContributor:
        sendAndStore(*m_remote, *m_repository, item, &StudioRemoteAPI::saveContributor,
                     &StudioRepository::saveContributor);
        return;
    case OutboxOperation::publishSplitProposal:
        sendAndStore(*m_remote, *m_repository, item, &StudioRemoteAPI::publishSplitProposal,
                     &StudioRepository::saveSplitProposal);
        return;
    case OutboxOperation::decideSplitProposal:
        sendAndStore(*m_remote, *m_repository, item, &StudioRemoteAPI::decideSplitProposal,
                     &StudioRepository::saveSplitProposal);
        return;
    }
    throw StudioCloudError::unsupportedOutboxOperation();
}

void StudioSyncEngine::synchronizeSong(const OutboxItem& item)
{
    const auto pending = decodeQueuedPayload<PendingSongSave>(item.payload);
    const RemoteSaveResult answer = m_remote->saveSong(pending.song, pending.expectedRevision, item.id).result();
    if (answer.kind == RemoteSaveResult::Kind::saved) {
        m_repository->saveSong(answer.envelope.song, false).waitForFinished();
        return;
    }

    const RemoteSongEnvelope& remote = answer.envelope;
    const DocumentMergeOutcome outcome = SongDocumentMerger::merge(pending.baseDocument, pending.song.document,
                                                                   remote.song.document);
    if (outcome.conflicts.isEmpty()) {
        SongRecord merged = pending.song;
        merged.document = outcome.document;
        merged.revision = remote.serverRevision;
        // A new key: under the item's own the service would answer the refusal it already gave.
        const RemoteSaveResult again = m_remote->saveSong(merged, remote.serverRevision, Text::newUuid()).result();
        if (again.kind != RemoteSaveResult::Kind::saved) throw StudioCloudError::malformedResponse();
        m_repository->saveSong(again.envelope.song, false).waitForFinished();
        return;
    }

    const ConflictDraft draft{
        Text::newUuid(),      pending.song.id,   remote.serverRevision,          pending.song.document,
        remote.song.document, outcome.conflicts, QDateTime::currentDateTimeUtc()};
    m_repository->saveConflict(draft).waitForFinished();
    throw StudioDomainError::conflictingChanges(outcome.conflicts);
}

void StudioSyncEngine::synchronizeTake(const OutboxItem& item)
{
    const auto take = decodeQueuedPayload<SongTake>(item.payload);
    // The path comes from the outbox and from take records that arrive in imported packages: it may only
    // ever name a file inside the audio store, or any readable file could end up in the bucket.
    if (!QDir::isAbsolutePath(m_audioRootPath)
        || !RelativePath::resolvesInside(m_audioRootPath, take.relativeLocalPath))
        throw StudioCloudError::missingLocalAudio();
    const QString file = QDir::cleanPath(m_audioRootPath) + u'/' + take.relativeLocalPath;
    const SongTake stored = m_remote->uploadTake(take, file, item.id).result();
    m_repository->saveTake(stored, false).waitForFinished();
}

void StudioSyncEngine::reschedule(const OutboxItem& item)
{
    const auto delay = qint64(backOffSeconds(item.attempts) * 1000);
    try {
        m_repository->failOutbox(item.id, QDateTime::currentDateTimeUtc().addMSecs(delay)).waitForFinished();
    } catch (...) {
        // The item stays as it was and is due again at once.
    }
}

void StudioSyncEngine::pull(SyncReport& report)
{
    std::optional<QDateTime> cursor;
    for (;;) {
        const QList<RemoteSongEnvelope> page = m_remote->fetchSongs(cursor).result();
        for (const RemoteSongEnvelope& envelope : page) {
            const auto local = m_repository->song(envelope.song.id).result();
            if (local && local->revision >= envelope.serverRevision) continue;
            m_repository->saveSong(envelope.song, false).waitForFinished();
            ++report.downloaded;
        }
        // Only a full page may have more behind it; a page ending where it began would ask for itself.
        if (page.size() != fullPullPage) return;
        const QDateTime last = page.back().updatedAt;
        if (cursor && *cursor == last) return;
        cursor = last;
    }
}

}  // namespace zoduze
