// Named versions and conflict drafts: both save the song first, each in its turn.
#include "Domain/Coding/Json.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/SongDocumentMerger.h"
#include "Domain/Song/SongRecordMerger.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/internal/SongWorkspaceModelPrivate.h"
#include "Models/internal/ErrorText.h"
#include "Persistence/LocalStudioRepository.h"

#include <QDateTime>
#include <QDebug>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace zoduze {

namespace {

std::optional<QStringList> tagsFromText(const std::optional<QString>& text)
{
    if (!text) return std::nullopt;
    try {
        QList<QString> tags;
        fromJson(Json::parse(text->toUtf8()), tags, {});
        return QStringList(tags);
    } catch (...) {
        return std::nullopt;  // a draft from elsewhere whose tags do not read offers none to choose
    }
}

}  // namespace

std::optional<MergeConflict> SongWorkspaceModel::titleConflict(const ConflictDraft& draft)
{
    for (const MergeConflict& conflict : draft.conflicts) {
        if (conflict.kind == MergeConflictKind::metadata && conflict.sectionID == draft.songID && !conflict.lineID)
            return conflict;
    }
    return std::nullopt;
}

SongWorkspaceModel::SongFieldValues SongWorkspaceModel::songFields(const ConflictDraft& draft, bool remoteSide)
{
    SongFieldValues values;
    for (const MergeConflict& conflict : draft.conflicts) {
        if (conflict.kind != MergeConflictKind::metadata || conflict.sectionID != draft.songID) continue;
        const std::optional<QString>& text = remoteSide ? conflict.remoteText : conflict.localText;
        if (!conflict.lineID) values.title = text;
        else if (conflict.lineID == SongRecordMerger::statusField && text)
            values.status = enumFromRaw<SongStatus>(*text);
        else if (conflict.lineID == SongRecordMerger::tagsField) values.tags = tagsFromText(text);
    }
    return values;
}

std::optional<ZoduzeSongDocumentV1> SongWorkspaceModel::versionDocument(const SongVersion& version)
{
    try {
        return version.document.get();
    } catch (const Json::DecodingError& error) {
        qWarning().noquote() << "Song version" << Text::uuidText(version.id) << "unreadable:" << error.detail();
        setErrorMessage(error.message());
        return std::nullopt;
    }
}

QCoro::Task<bool> SongWorkspaceModel::createVersion(QString name, std::optional<QString> note,
                                                    QList<QUuid> selectedTakeIDs)
{
    const RunningOperation running(*this);
    const QString trimmedName = Text::trimmedWhiteSpace(name);
    if (!d->m_song || !d->m_session || trimmedName.isEmpty()) co_return false;
    const SongRecord atStart = *d->m_song;
    std::optional<QString> trimmedNote;
    if (note && !Text::isBlank(*note)) trimmedNote = Text::trimmedWhiteSpace(*note);

    auto turn = enqueue([this, atStart, trimmedName, trimmedNote, selectedTakeIDs]() -> QCoro::Task<bool> {
        co_await saveInTurn();
        SongRecord source = d->m_song.value_or(atStart);
        // An edit made while the save wrote stays unsaved in memory with the revision just written: the
        // version takes the song as that save wrote it, which the catalogue now holds.
        if (d->m_saveState.kind == LocalSaveState::Kind::unsaved) {
            auto reading = guarded([&]() -> QCoro::Task<> {
                auto read = d->m_repository->song(d->m_songID);
                if (std::optional<SongRecord> written = co_await read) source = std::move(*written);
            });
            if (!co_await reading) co_return false;
        }
        SongVersion version;
        version.id = Text::newUuid();
        version.songID = atStart.id;
        version.name = trimmedName;
        version.decisionNote = trimmedNote;
        version.sourceRevision = source.revision;
        version.document = source.document;
        version.selectedTakeIDs = selectedTakeIDs;
        version.createdBy = d->m_session->userID;
        version.createdAt = QDateTime::currentDateTimeUtc();

        QList<SongVersion> versions = d->m_versions;
        versions.prepend(version);
        auto storing = guarded([&]() -> QCoro::Task<> {
            // The package gets the song the version was made from: an edit made during the save waits for its own.
            ProjectPackageChanges changes;
            changes.song = source;
            changes.versions = versions;
            auto writing = writeThrough(
                std::move(changes), [&] { publish(d->m_versions, versions, &SongWorkspaceModel::versionsChanged); },
                [&]() -> QCoro::Task<> { co_await d->m_repository->saveVersion(version, queuesForSync()); },
                [&]() -> QCoro::Task<> {
                    publish(d->m_versions, co_await d->m_repository->versions(d->m_songID),
                            &SongWorkspaceModel::versionsChanged);
                });
            co_await writing;
            scheduleSync();
        });
        co_return co_await storing;
    });
    co_return co_await turn;
}

QCoro::Task<bool> SongWorkspaceModel::resolveConflict(ConflictDraft draft, ZoduzeSongDocumentV1 chosen,
                                                      SongFieldValues chosenFields)
{
    auto turn = guardedInTurn([this, draftID = draft.id, chosen = std::move(chosen),
                               chosenFields = std::move(chosenFields)]() -> QCoro::Task<bool> {
        // Without a song or the right to edit, the chosen document cannot become the working one; the draft
        // is then the only place it is kept.
        if (!d->m_song || !canEdit()) co_return false;
        // Lines typed in any window since the draft was made are carried onto the chosen document; where the
        // same place changed on both sides the typed text stays and the chosen one is kept in a new draft.
        ZoduzeSongDocumentV1 resolved = chosen;
        std::optional<ConflictDraft> kept;
        const auto base = d->m_conflictBases.constFind(draftID);
        if (base != d->m_conflictBases.cend() && d->m_song->document != *base) {
            DocumentMergeOutcome merged = SongDocumentMerger::merge(*base, d->m_song->document, chosen);
            resolved = std::move(merged.document);
            // Both sides of the new draft hold every change that did not clash; they differ only where it did.
            if (merged.needsResolution())
                kept = ConflictDraft{Text::newUuid(),
                                     d->m_songID,
                                     d->m_song->revision,
                                     resolved,
                                     SongDocumentMerger::merge(*base, chosen, d->m_song->document).document,
                                     std::move(merged.conflicts),
                                     QDateTime::currentDateTimeUtc()};
        }
        if (chosenFields.title) updateSongTitle(*chosenFields.title);
        if (chosenFields.status || chosenFields.tags) {
            SongRecord song = *d->m_song;
            song.status = chosenFields.status.value_or(song.status);
            song.tags = chosenFields.tags.value_or(song.tags);
            applySongEdit(std::move(song));
        }
        updateDocument(resolved);
        // The save's package carries the draft as resolved, so that another machine resolves it too.
        d->m_resolvingConflict = draftID;
        co_await saveInTurn();
        d->m_resolvingConflict.reset();
        if (d->m_saveState.kind == LocalSaveState::Kind::failed) co_return false;
        auto resolving = d->m_repository->resolveConflict(draftID);
        co_await resolving;
        if (kept) {
            d->m_conflictBases.insert(kept->id, resolved);
            auto keeping = d->m_repository->saveConflict(*kept);
            co_await keeping;
        }
        auto reading = d->m_repository->songConflicts(d->m_songID);
        publishConflicts(co_await reading);
        co_return true;
    });
    co_return co_await turn;
}

void SongWorkspaceModel::publishConflicts(SongConflicts held)
{
    d->m_resolvedConflicts = std::move(held.resolved);
    // The newest first, as the writer meets them.
    QList<ConflictDraft> conflicts = std::move(held.open);
    std::stable_sort(conflicts.begin(), conflicts.end(),
                     [](const ConflictDraft& a, const ConflictDraft& b) { return a.createdAt > b.createdAt; });
    // A draft first seen here was made from the song this window holds now (a sync, or another window).
    QHash<QUuid, ZoduzeSongDocumentV1> bases;
    for (const ConflictDraft& draft : conflicts) {
        if (const auto known = d->m_conflictBases.constFind(draft.id); known != d->m_conflictBases.cend())
            bases.insert(draft.id, *known);
        else if (d->m_song) bases.insert(draft.id, d->m_song->document);
    }
    d->m_conflictBases = std::move(bases);
    publish(d->m_conflicts, std::move(conflicts), &SongWorkspaceModel::conflictsChanged);
}

SongConflicts SongWorkspaceModel::packagedConflicts() const
{
    SongConflicts packaged{d->m_conflicts, d->m_resolvedConflicts};
    if (const std::optional<QUuid> resolving = d->m_resolvingConflict) {
        packaged.open.removeIf([&](const ConflictDraft& draft) { return draft.id == *resolving; });
        packaged.resolved.prepend(*resolving);
    }
    // In the order the package keeps, resolutions bounded as the catalogue bounds them.
    return SongConflicts::joined(packaged, {});
}

}  // namespace zoduze
