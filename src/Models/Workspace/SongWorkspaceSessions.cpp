// Songwriting sessions: kept in the song record, begun and ended with an immediate save.
#include "Domain/Writing/ProfessionalSessionLogic.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/internal/SongWorkspaceModelPrivate.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <limits>

namespace zoduze {

namespace {

QList<QUuid> listOf(const QSet<QUuid>& ids)
{
    return QList<QUuid>(ids.cbegin(), ids.cend());
}

}  // namespace

std::optional<SongwritingSession> SongWorkspaceModel::activeSongwritingSession() const
{
    return d->m_song ? d->m_song->activeSongwritingSession() : std::nullopt;
}

// True once the begun session is saved.
QCoro::Task<bool> SongWorkspaceModel::beginProfessionalSession()
{
    const RunningOperation running(*this);
    if (d->m_recorder.isRecording()) {
        setErrorMessage(QStringLiteral("Stop or save the active recording before beginning a writing session."));
        co_return false;
    }
    if (!canEdit() || !d->m_song) co_return false;
    std::optional<SongwritingSession> session = ProfessionalSessionLogic::begin(*d->m_song, d->m_takes, d->m_versions,
                                                                                QDateTime::currentDateTimeUtc());
    if (!session) co_return false;
    SongRecord song = *d->m_song;
    QList<SongwritingSession> sessions = song.songwritingSessions.value_or(QList<SongwritingSession>{});
    sessions.append(std::move(*session));
    song.songwritingSessions = std::move(sessions);
    applySongEdit(std::move(song));
    setSelectedSessionTakeIDs({});
    auto saving = saveImmediately();
    co_return co_await saving;
}

QCoro::Task<bool> SongWorkspaceModel::endProfessionalSession(QSet<QUuid> selectedTakeIDs,
                                                             SessionHandoffIntent intendedHandoff)
{
    const RunningOperation running(*this);
    // In its turn, a save already under way has ended, so the revision read here is the one before this
    // operation's own save.
    auto turn = enqueue([this, selected = listOf(selectedTakeIDs), intendedHandoff]() -> QCoro::Task<bool> {
        if (!canEdit() || !d->m_song) co_return false;
        const std::optional<SongwritingSession> active = d->m_song->activeSongwritingSession();
        if (!active) {
            // Ended by an earlier request whose save failed: asking again saves it again.
            const bool endedUnsaved = d->m_saveState.kind != LocalSaveState::Kind::saved
                && d->m_song->songwritingSessions && !d->m_song->songwritingSessions->isEmpty();
            if (!endedUnsaved) co_return false;
            co_await saveInTurn();
            co_return d->m_saveState.kind != LocalSaveState::Kind::failed;
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        SongwritingSession ended;
        if (d->m_song->revision < std::numeric_limits<long long>::max()) {
            ended = ProfessionalSessionLogic::finish(*active, *d->m_song, d->m_takes, d->m_versions, d->m_contributors,
                                                     selected, intendedHandoff, now);
        } else {
            // No later revision exists, so none is recorded; the save then fails and says why.
            ended = *active;
            ended.endedAt = now;
            ended.summary = ProfessionalSessionLogic::summary(*active, *d->m_song, d->m_takes, d->m_versions,
                                                              d->m_contributors, selected, intendedHandoff);
        }
        SongRecord song = *d->m_song;
        // The running one is the last entry not ended; outside files may repeat a session's id.
        QList<SongwritingSession>& sessions = *song.songwritingSessions;
        for (qsizetype i = sessions.size() - 1; i >= 0; --i) {
            if (sessions[i].endedAt) continue;
            sessions[i] = ended;
            break;
        }
        applySongEdit(std::move(song));
        setSelectedSessionTakeIDs({});
        d->m_musicalSketch.stop();
        co_await saveInTurn();
        co_return d->m_saveState.kind != LocalSaveState::Kind::failed;
    });
    co_return co_await turn;
}

std::optional<SongwritingSessionSummary>
SongWorkspaceModel::sessionSummary(const std::optional<QSet<QUuid>>& selectedTakeIDs,
                                   SessionHandoffIntent intendedHandoff) const
{
    const std::optional<SongwritingSession> active = activeSongwritingSession();
    if (!active) return std::nullopt;
    return ProfessionalSessionLogic::summary(*active, *d->m_song, d->m_takes, d->m_versions, d->m_contributors,
                                             listOf(selectedTakeIDs.value_or(d->m_selectedSessionTakeIDs)),
                                             intendedHandoff);
}

}  // namespace zoduze
