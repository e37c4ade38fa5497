#include "Shell/ShellController.h"

#include "Domain/Coding/JsonCoding.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/AppNavigationModel.h"
#include "Navigation/NavigationPolicies.h"

#include <QPointer>

#include <utility>

namespace zoduze {

ShellController::ShellController(StudioAppModel& appModel, AppNavigationModel& navigation, QObject* parent)
    : QObject(parent)
    , m_appModel(appModel)
    , m_navigation(navigation)
{
}

void ShellController::setState(ShellState state)
{
    if (state == m_state) return;
    m_state = std::move(state);
    emit stateChanged();
}

void ShellController::setWorkspaceModel(std::shared_ptr<SongWorkspaceModel> model)
{
    // The views of the previous model go on the change, and only then is the model let go of: its release may
    // be the last hold, which waits for its save while events run.
    const std::shared_ptr<SongWorkspaceModel> previous = std::exchange(m_workspaceModel, std::move(model));
    emit workspaceModelChanged();
}

void ShellController::requestReturnToLibrary()
{
    const AppRoute& route = m_navigation.route();
    if (!route.isProject()) return;
    switch (
        RecordingNavigationPolicy::decision(route.songID, m_appModel.isRecording(), m_appModel.recordingContextID())) {
    case RecordingNavigationDecision::proceed: finishReturnToLibrary(); return;
    case RecordingNavigationDecision::requireStopSaveDiscard: change(&ShellState::showsRecordingDecision, true); return;
    case RecordingNavigationDecision::blockedByOtherProject:
        m_navigation.failOpeningProject(
            QStringLiteral("Another song is recording in an additional window. Stop it before changing projects."));
        return;
    }
}

QCoro::Task<> ShellController::finishReturnToLibrary()
{
    QPointer<ShellController> self(this);
    if (const std::shared_ptr<SongWorkspaceModel> model = m_workspaceModel) {
        QCoro::Task<bool> saving = model->saveImmediately();
        const bool saved = co_await saving;
        if (!self) co_return;
        if (!saved) {
            // The song stays shown with its edit, so nothing is lost by staying.
            m_navigation.failOpeningProject(QStringLiteral("Zoduze could not save before returning to the library: ")
                                            + model->saveState().message);
            co_return;
        }
    }
    m_appModel.stopTakePlayback();
    m_navigation.returnToLibrary();
    QCoro::Task<bool> refreshing = m_appModel.refreshLibrary();
    co_await refreshing;
}

void ShellController::stopSaveAndReturn()
{
    stopRecordingAndReturn();
}

QCoro::Task<> ShellController::stopRecordingAndReturn()
{
    QPointer<ShellController> self(this);
    if (const std::shared_ptr<SongWorkspaceModel> model = m_workspaceModel) {
        // Keeps the recording as a take when it is this song's; another song's recording runs on, with the
        // workspace's own message.
        QCoro::Task<bool> stopping = model->stopRecording();
        co_await stopping;
        if (!self) co_return;
    }
    if (m_appModel.isRecording()) co_return;
    QCoro::Task<> returning = finishReturnToLibrary();
    co_await returning;
}

void ShellController::discardAndReturn()
{
    // Deletes the audio and its recovery journal at once, even when the save that follows fails.
    m_appModel.discardRecording();
    finishReturnToLibrary();
}

void ShellController::selectProjectRoute(ProjectRoute route)
{
    if (m_workspaceModel && route != ProjectRoute::takes) {
        if (m_workspaceModel->isRecordingThisSong()) {
            m_navigation.failOpeningProject(
                QStringLiteral("Stop or discard the active recording before leaving Takes."));
            return;
        }
    }
    m_navigation.selectProjectRoute(route);
    if (m_workspaceModel)
        m_workspaceModel->setMode(enumFromRaw<WorkspaceMode>(rawValue(route)).value_or(WorkspaceMode::write));
}

}  // namespace zoduze
