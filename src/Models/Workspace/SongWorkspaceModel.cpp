/*
 * Sets up the shared model of one open song, hands its state to the views and takes it down
 * without cutting off work in progress. The constructor fills the private state, relays the
 * devices' signals, prepares the save and sync timers and then starts the first load, whose end
 * opens the gate that firstLoad() waits on. Getters read the private state, and setters go through
 * publish(), so views learn of a change by signal. Coroutines hold a RunningOperation while they
 * run; that count, together with the timers, tells when the workspace is idle and how long its
 * destructor must wait.
 */
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/internal/SongWorkspaceModelPrivate.h"

#include "Models/internal/ErrorText.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Sync/StudioCloudServices.h"
#include "Sync/StudioSyncEngine.h"

#include <qcoro/qcorofuture.h>

#include <utility>

namespace zoduze {

// The recorder and the take player are kept by reference, so they must outlive the workspace; the
// stores and the sync engine are shared. The tone output factory is called once here and not kept.
SongWorkspaceModel::Private::Private(QUuid songID, std::shared_ptr<LocalStudioRepository> repository,
                                     std::shared_ptr<AudioFileStore> audioStore, StudioAudioRecorder& recorder,
                                     TakePlaybackController& playback,
                                     std::shared_ptr<ZoduzeProjectPackageStore> projectStore,
                                     std::optional<StudioSession> session, std::optional<QUuid> localProfileID,
                                     QString localCreditName, QString localCreditRole,
                                     std::optional<StudioCloudConfiguration> cloudConfiguration,
                                     std::shared_ptr<StudioSyncEngine> syncEngine,
                                     const ToneOutputFactory& makeToneOutput)
    : m_songID(songID)
    , m_repository(std::move(repository))
    , m_audioStore(std::move(audioStore))
    , m_recorder(recorder)
    , m_playback(playback)
    , m_musicalSketch(makeToneOutput())
    , m_projectStore(std::move(projectStore))
    , m_session(std::move(session))
    , m_localProfileID(localProfileID)
    , m_localCreditName(std::move(localCreditName))
    , m_localCreditRole(std::move(localCreditRole))
    , m_cloudConfiguration(std::move(cloudConfiguration))
    , m_syncEngine(std::move(syncEngine))
{
}

SongWorkspaceModel::SongWorkspaceModel(
    QUuid songID, std::shared_ptr<LocalStudioRepository> repository, std::shared_ptr<AudioFileStore> audioStore,
    StudioAudioRecorder& recorder, TakePlaybackController& playback,
    std::shared_ptr<ZoduzeProjectPackageStore> projectStore, std::optional<StudioSession> session,
    std::optional<QUuid> localProfileID, QString localCreditName, QString localCreditRole,
    std::optional<StudioCloudConfiguration> cloudConfiguration, std::shared_ptr<StudioSyncEngine> syncEngine,
    const ToneOutputFactory& makeToneOutput, std::shared_ptr<StudioCloudServiceFactory> cloudServices, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>(songID, std::move(repository), std::move(audioStore), recorder, playback,
                                  std::move(projectStore), std::move(session), localProfileID,
                                  std::move(localCreditName), std::move(localCreditRole), std::move(cloudConfiguration),
                                  std::move(syncEngine), makeToneOutput))
{
    // Must be in place before start() below, because the load it runs may already ask for a cloud
    // service.
    d->m_cloudServices = cloudServices ? std::move(cloudServices) : makeSystemCloudServiceFactory();
    connect(&d->m_recorder, &StudioAudioRecorder::changed, this, &SongWorkspaceModel::recordingChanged);
    connect(&d->m_playback, &TakePlaybackController::changed, this, &SongWorkspaceModel::playbackChanged);
    connect(&d->m_musicalSketch, &MusicalSketchPlayer::changed, this, &SongWorkspaceModel::sketchPlaybackChanged);
    // Single-shot with a restart on each edit makes one save out of a burst: edits at 0 ms and 50
    // ms give one timeout at about 125 ms, not two.
    d->m_saveTimer.setSingleShot(true);
    d->m_saveTimer.setInterval(saveDelay);
    // The task the lambda starts is dropped, not awaited; a QCoro task runs on without its handle.
    connect(&d->m_saveTimer, &QTimer::timeout, this, [this] { saveFromTimer(); });
    d->m_syncTimer.setSingleShot(true);
    d->m_syncTimer.setInterval(syncDelay);
    connect(&d->m_syncTimer, &QTimer::timeout, this, [this] { synchronizeFromTimer(); });
    // Comes last on purpose: a QCoro task runs at once up to its first suspension, so the load may
    // use the timers, the connections and the cloud factory before the constructor returns.
    start();
}

const std::optional<StudioCloudConfiguration>& SongWorkspaceModel::cloudConfiguration() const
{
    return d->m_cloudConfiguration;
}

// The reference points into the private state, so a later setSong() changes what the caller sees
// through it. Copy the song before anything that may publish, a co_await included.
const std::optional<SongRecord>& SongWorkspaceModel::song() const
{
    return d->m_song;
}

WorkspaceMode SongWorkspaceModel::mode() const
{
    return d->m_mode;
}

const std::optional<QUuid>& SongWorkspaceModel::activeSectionID() const
{
    return d->m_activeSectionID;
}

const std::optional<QUuid>& SongWorkspaceModel::focusedLineID() const
{
    return d->m_focusedLineID;
}

const LocalSaveState& SongWorkspaceModel::saveState() const
{
    return d->m_saveState;
}

bool SongWorkspaceModel::isFocusMode() const
{
    return d->m_isFocusMode;
}

bool SongWorkspaceModel::isLoading() const
{
    return d->m_isLoading;
}

const std::optional<QString>& SongWorkspaceModel::errorMessage() const
{
    return d->m_errorMessage;
}

QUuid SongWorkspaceModel::songID() const
{
    return d->m_songID;
}

LocalStudioRepository& SongWorkspaceModel::repository() const
{
    return *d->m_repository;
}

AudioFileStore& SongWorkspaceModel::audioStore() const
{
    return *d->m_audioStore;
}

StudioAudioRecorder& SongWorkspaceModel::recorder() const
{
    return d->m_recorder;
}

TakePlaybackController& SongWorkspaceModel::playback() const
{
    return d->m_playback;
}

MusicalSketchPlayer& SongWorkspaceModel::musicalSketch()
{
    return d->m_musicalSketch;
}

ZoduzeProjectPackageStore& SongWorkspaceModel::projectStore() const
{
    return *d->m_projectStore;
}

const std::optional<StudioSession>& SongWorkspaceModel::session() const
{
    return d->m_session;
}

const std::optional<QUuid>& SongWorkspaceModel::localProfileID() const
{
    return d->m_localProfileID;
}

const QString& SongWorkspaceModel::localCreditName() const
{
    return d->m_localCreditName;
}

const QString& SongWorkspaceModel::localCreditRole() const
{
    return d->m_localCreditRole;
}

// Only the first profile counts: once an id is held, a further call changes nothing and emits
// nothing. The three fields are set before the signal, so a slot reads a matching id, name and
// role.
void SongWorkspaceModel::takeFirstProfile(QUuid profileID, const QString& creditName, const QString& creditRole)
{
    if (d->m_localProfileID) return;
    d->m_localProfileID = profileID;
    d->m_localCreditName = creditName;
    d->m_localCreditRole = creditRole;
    emit localWriterChanged();
}

const std::shared_ptr<StudioSyncEngine>& SongWorkspaceModel::syncEngine() const
{
    return d->m_syncEngine;
}

bool SongWorkspaceModel::hasEnded() const
{
    return d->m_ended;
}

const QList<SongTake>& SongWorkspaceModel::takes() const
{
    return d->m_takes;
}

const QList<SongVersion>& SongWorkspaceModel::versions() const
{
    return d->m_versions;
}

const QList<ConflictDraft>& SongWorkspaceModel::conflicts() const
{
    return d->m_conflicts;
}

const QSet<QUuid>& SongWorkspaceModel::selectedSessionTakeIDs() const
{
    return d->m_selectedSessionTakeIDs;
}

const QList<Contributor>& SongWorkspaceModel::contributors() const
{
    return d->m_contributors;
}

const QList<SplitProposal>& SongWorkspaceModel::splitProposals() const
{
    return d->m_splitProposals;
}

const QList<ReviewLink>& SongWorkspaceModel::reviewLinks() const
{
    return d->m_reviewLinks;
}

const QList<ReviewFeedback>& SongWorkspaceModel::feedback() const
{
    return d->m_feedback;
}

const QList<StudioMember>& SongWorkspaceModel::members() const
{
    return d->m_members;
}

bool SongWorkspaceModel::isRecording() const
{
    return d->m_recorder.isRecording();
}

// Both conditions are needed: while another song records, isRecording() is true and this is false.
bool SongWorkspaceModel::isRecordingThisSong() const
{
    return d->m_recorder.isRecording() && d->m_recorder.recordingContext() == RecordingContext::song(d->m_songID);
}

// Asks only what the player holds, not whether it is playing.
bool SongWorkspaceModel::hasTakeInPlayer() const
{
    return d->m_playback.activeSongID() == d->m_songID && d->m_playback.activeTakeID().has_value();
}

SongWorkspaceModel::SketchPlayback SongWorkspaceModel::sketchPlayback() const
{
    const MusicalSketchPlayer& player = d->m_musicalSketch;
    // Filled by position, so the order must follow the fields of SketchPlayback; swapping the two
    // flags would still compile.
    return SketchPlayback{player.isPulsePlaying(), player.pulseBeat(), player.isChordLoopPlaying(),
                          player.currentChordIndex()};
}

void SongWorkspaceModel::auditionChord(const ChordVoicing& voicing)
{
    d->m_musicalSketch.audition(voicing);
}

void SongWorkspaceModel::startPulse(double bpm, int beatsPerBar, int countInBars)
{
    d->m_musicalSketch.startPulse(bpm, beatsPerBar, countInBars);
}

void SongWorkspaceModel::startChordLoop(const QList<ChordVoicing>& chords, double bpm, int beatsPerBar)
{
    d->m_musicalSketch.startChordLoop(chords, bpm, beatsPerBar);
}

void SongWorkspaceModel::stopSketchPlayback()
{
    d->m_musicalSketch.stop();
}

SongWorkspaceModel::~SongWorkspaceModel()
{
    // Whatever happens from here on, no view is left to show it.
    blockSignals(true);
    // Any state but `saved` counts, so edits whose last save failed get one more try. An ended
    // song is left out because its edits were dropped on purpose.
    const bool holdsUnwrittenEdits = d->m_song && d->m_saveState.kind != LocalSaveState::Kind::saved && !d->m_ended;
    // Set before the last save starts, so that operations ending from here on skip the idle
    // announcement in ~RunningOperation.
    d->m_releasing = true;
    d->m_saveTimer.stop();
    d->m_syncTimer.stop();
    if (d->m_realtimeWatch) d->m_realtimeWatch->cancel();
    // The last window of the song closed or the program quits: edits still waiting for their save are
    // written now, or they would be lost with the workspace.
    if (holdsUnwrittenEdits) saveOnRelease();
    // A coroutine still running resumes on this object when its store call returns, and a save that has begun
    // must not be cut off half way: wait for them here. The stores finish their calls on their own threads.
    if (d->m_runningOperations > 0) {
        // A nested event loop rather than a blocking wait, because the coroutines resume through
        // this thread's events. With a load and the last save running the count is 2; the first to
        // end leaves 1, the second reaches 0 and quits the loop. Waiting inside the destructor
        // body keeps `d` alive for them, since members are destroyed only after it.
        QEventLoop loop;
        d->m_releaseLoop = &loop;
        loop.exec();
        d->m_releaseLoop = nullptr;
    }
}

SongWorkspaceModel::RunningOperation::RunningOperation(SongWorkspaceModel& model)
    : m_model(model)
{
    // Declare the counter before a coroutine's first co_await, or a release could miss the
    // coroutine while it is suspended.
    ++m_model.d->m_runningOperations;
}

SongWorkspaceModel::RunningOperation::~RunningOperation()
{
    // Quitting only asks the loop to return, so the model is still there for the next line.
    if (--m_model.d->m_runningOperations == 0 && m_model.d->m_releaseLoop) m_model.d->m_releaseLoop->quit();
    // A count of 0 is not enough: with the save timer still running, isIdle() is false and the
    // signal is left to a later operation's end. The emit stays the last statement, so nothing
    // here touches the model after a slot has reacted.
    if (!m_model.d->m_releasing && m_model.isIdle()) emit m_model.idle();
}

bool SongWorkspaceModel::isIdle() const
{
    // A scheduled save or sync is work to come although no coroutine runs yet, so the timers and
    // the waiting deferred save are checked beside the count.
    return d->m_runningOperations == 0 && !d->m_saveTimer.isActive() && !d->m_deferredSaveWaits
        && !d->m_syncTimer.isActive();
}

void SongWorkspaceModel::reportFailure()
{
    setErrorMessage(internal::currentErrorText());
}

QCoro::Task<> SongWorkspaceModel::saveOnRelease()
{
    // The turn comes after operations already queued; if one of them has written the edits by
    // then, saveInTurn() finds nothing to do. The task is kept in a named local because the lambda
    // is a temporary argument, which must not sit inside a co_await expression.
    auto turn = countedInTurn([this] { return saveInTurn(); });
    co_await turn;
}

QCoro::Task<> SongWorkspaceModel::start()
{
    {
        // The inner block ends the count before the gate opens. Reaching the gate relies on load()
        // reporting its failures instead of throwing; an exception here would leave those waiting
        // in firstLoad() suspended.
        const RunningOperation running(*this);
        co_await load();
        startRealtimeInvalidation();
    }
    // Opened once this operation has ended: whoever waits may drop the last reference to the workspace, whose
    // release then waits for no operation of its own. The gate is held here, since it may go with the workspace.
    const std::shared_ptr<OneShotGate> firstLoad = d->m_firstLoad;
    firstLoad->open();
}

QCoro::Task<> SongWorkspaceModel::firstLoad()
{
    // Counted separately because start() has given up its own count by the time it opens the gate;
    // this one keeps a release waiting until the coroutine is done with the object.
    const RunningOperation running(*this);
    const std::shared_ptr<OneShotGate> gate = d->m_firstLoad;
    co_await gate->opened();
}

void SongWorkspaceModel::setMode(WorkspaceMode mode)
{
    publish(d->m_mode, mode, &SongWorkspaceModel::modeChanged);
}

// The id is stored as given, without checking that the song has such a section.
void SongWorkspaceModel::setActiveSectionID(std::optional<QUuid> id)
{
    publish(d->m_activeSectionID, id, &SongWorkspaceModel::activeSectionIDChanged);
}

void SongWorkspaceModel::setFocusedLineID(std::optional<QUuid> id)
{
    publish(d->m_focusedLineID, id, &SongWorkspaceModel::focusedLineIDChanged);
}

void SongWorkspaceModel::setFocusMode(bool on)
{
    publish(d->m_isFocusMode, on, &SongWorkspaceModel::isFocusModeChanged);
}

// Passing no message clears the error. The same text twice in a row signals once, so a repeated
// failure is announced again only if the message was cleared or changed in between.
void SongWorkspaceModel::setErrorMessage(std::optional<QString> message)
{
    publish(d->m_errorMessage, std::move(message), &SongWorkspaceModel::errorMessageChanged);
}

void SongWorkspaceModel::setSelectedSessionTakeIDs(QSet<QUuid> ids)
{
    publish(d->m_selectedSessionTakeIDs, std::move(ids), &SongWorkspaceModel::selectedSessionTakeIDsChanged);
}

// Publishes only: it neither counts an edit nor schedules a save. A user's change goes through
// applySongEdit() instead.
void SongWorkspaceModel::setSong(std::optional<SongRecord> song)
{
    publish(d->m_song, std::move(song), &SongWorkspaceModel::songChanged);
}

void SongWorkspaceModel::setSaveState(LocalSaveState state)
{
    publish(d->m_saveState, std::move(state), &SongWorkspaceModel::saveStateChanged);
}

void SongWorkspaceModel::setIsLoading(bool loading)
{
    publish(d->m_isLoading, loading, &SongWorkspaceModel::isLoadingChanged);
}

// No session gives false, a local development session gives false, and any other session gives
// true.
bool SongWorkspaceModel::queuesForSync() const
{
    return d->m_session && !d->m_session->isLocalDevelopment;
}

// True without a song as well, so a caller that needs one must check for it separately.
bool SongWorkspaceModel::canEdit() const
{
    return !d->m_song || d->m_song->currentRole != SongRole::viewer;
}

}  // namespace zoduze
