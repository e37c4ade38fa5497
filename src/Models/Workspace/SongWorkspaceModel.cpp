#include "Models/Workspace/SongWorkspaceModel.h"

#include <utility>

namespace zoduze {

SongWorkspaceModel::SongWorkspaceModel(QUuid songID, std::shared_ptr<LocalStudioRepository> repository,
                                       std::shared_ptr<AudioFileStore> audioStore, StudioAudioRecorder& recorder,
                                       TakePlaybackController& playback,
                                       std::shared_ptr<ZoduzeProjectPackageStore> projectStore,
                                       std::optional<StudioSession> session, std::optional<QUuid> localProfileID,
                                       QString localCreditName, QString localCreditRole,
                                       std::optional<StudioCloudConfiguration> cloudConfiguration,
                                       std::shared_ptr<StudioSyncEngine> syncEngine,
                                       const ToneOutputFactory& makeToneOutput, QObject* parent)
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
    m_saveTimer.setSingleShot(true);
    m_syncTimer.setSingleShot(true);
}

SongWorkspaceModel::~SongWorkspaceModel() = default;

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

bool SongWorkspaceModel::canEdit() const
{
    return !m_song || m_song->currentRole != SongRole::viewer;
}

}  // namespace zoduze
