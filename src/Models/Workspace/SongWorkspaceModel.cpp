#include "Models/Workspace/SongWorkspaceModel.h"

#include "Models/internal/ErrorText.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Sync/StudioCloudServices.h"
#include "Sync/StudioSyncEngine.h"

#include <qcoro/qcorofuture.h>

#include <utility>

namespace zoduze {

SongWorkspaceModel::SongWorkspaceModel(
    QUuid songID, std::shared_ptr<LocalStudioRepository> repository, std::shared_ptr<AudioFileStore> audioStore,
    StudioAudioRecorder& recorder, TakePlaybackController& playback,
    std::shared_ptr<ZoduzeProjectPackageStore> projectStore, std::optional<StudioSession> session,
    std::optional<QUuid> localProfileID, QString localCreditName, QString localCreditRole,
    std::optional<StudioCloudConfiguration> cloudConfiguration, std::shared_ptr<StudioSyncEngine> syncEngine,
    const ToneOutputFactory& makeToneOutput, std::shared_ptr<StudioCloudServiceFactory> cloudServices, QObject* parent)
    : QObject(parent)
    , m_songID(songID)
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
    m_cloudServices = cloudServices ? std::move(cloudServices) : makeSystemCloudServiceFactory();
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelay);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { saveFromTimer(); });
    m_syncTimer.setSingleShot(true);
    m_syncTimer.setInterval(syncDelay);
    connect(&m_syncTimer, &QTimer::timeout, this, [this] { synchronizeFromTimer(); });
    start();
}

const std::optional<StudioCloudConfiguration>& SongWorkspaceModel::cloudConfiguration() const
{
    return m_cloudConfiguration;
}

SongWorkspaceModel::~SongWorkspaceModel()
{
    // Whatever happens from here on, no view is left to show it.
    blockSignals(true);
    const bool holdsUnwrittenEdits = m_song && m_saveState.kind != LocalSaveState::Kind::saved && !m_ended;
    m_releasing = true;
    m_saveTimer.stop();
    m_syncTimer.stop();
    if (m_realtimeWatch) m_realtimeWatch->cancel();
    // The last window of the song closed or the program quits: edits still waiting for their save are
    // written now, or they would be lost with the workspace.
    if (holdsUnwrittenEdits) saveOnRelease();
    // A coroutine still running resumes on this object when its store call returns, and a save that has begun
    // must not be cut off half way: wait for them here. The stores finish their calls on their own threads.
    if (m_runningOperations > 0) {
        QEventLoop loop;
        m_releaseLoop = &loop;
        loop.exec();
        m_releaseLoop = nullptr;
    }
}

SongWorkspaceModel::RunningOperation::RunningOperation(SongWorkspaceModel& model)
    : m_model(model)
{
    ++m_model.m_runningOperations;
}

SongWorkspaceModel::RunningOperation::~RunningOperation()
{
    if (--m_model.m_runningOperations == 0 && m_model.m_releaseLoop) m_model.m_releaseLoop->quit();
    if (!m_model.m_releasing && m_model.isIdle()) emit m_model.idle();
}

bool SongWorkspaceModel::isIdle() const
{
    return m_runningOperations == 0 && !m_saveTimer.isActive() && !m_deferredSaveWaits && !m_syncTimer.isActive();
}

void SongWorkspaceModel::reportFailure()
{
    setErrorMessage(internal::currentErrorText());
}

QCoro::Task<> SongWorkspaceModel::saveOnRelease()
{
    auto turn = countedInTurn([this] { return saveInTurn(); });
    co_await turn;
}

QCoro::Task<> SongWorkspaceModel::start()
{
    const RunningOperation running(*this);
    co_await load();
    startRealtimeInvalidation();
}

void SongWorkspaceModel::setMode(WorkspaceMode mode)
{
    publish(m_mode, mode, &SongWorkspaceModel::modeChanged);
}

void SongWorkspaceModel::setActiveSectionID(std::optional<QUuid> id)
{
    publish(m_activeSectionID, id, &SongWorkspaceModel::activeSectionIDChanged);
}

void SongWorkspaceModel::setFocusedLineID(std::optional<QUuid> id)
{
    publish(m_focusedLineID, id, &SongWorkspaceModel::focusedLineIDChanged);
}

void SongWorkspaceModel::setFocusMode(bool on)
{
    publish(m_isFocusMode, on, &SongWorkspaceModel::isFocusModeChanged);
}

void SongWorkspaceModel::setErrorMessage(std::optional<QString> message)
{
    publish(m_errorMessage, std::move(message), &SongWorkspaceModel::errorMessageChanged);
}

void SongWorkspaceModel::setSelectedSessionTakeIDs(QSet<QUuid> ids)
{
    publish(m_selectedSessionTakeIDs, std::move(ids), &SongWorkspaceModel::selectedSessionTakeIDsChanged);
}

void SongWorkspaceModel::setSong(std::optional<SongRecord> song)
{
    publish(m_song, std::move(song), &SongWorkspaceModel::songChanged);
}

void SongWorkspaceModel::setSaveState(LocalSaveState state)
{
    publish(m_saveState, std::move(state), &SongWorkspaceModel::saveStateChanged);
}

void SongWorkspaceModel::setIsLoading(bool loading)
{
    publish(m_isLoading, loading, &SongWorkspaceModel::isLoadingChanged);
}

bool SongWorkspaceModel::queuesForSync() const
{
    return m_session && !m_session->isLocalDevelopment;
}

bool SongWorkspaceModel::canEdit() const
{
    return !m_song || m_song->currentRole != SongRole::viewer;
}

}  // namespace zoduze
