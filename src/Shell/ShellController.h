#pragma once

#include "Navigation/ProjectRoute.h"
#include "Shell/ShellState.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zoduze {

class AppNavigationModel;
class SongWorkspaceModel;
class StudioAppModel;

// What the primary window's shell decides without a widget: the state of its presentations, the song model it
// holds, and the way back from a song to the library around the one recorder of the process. A song is not
// left while it records (the person decides what becomes of the recording, through the recording decision
// the state raises), nor while another song or an idea records, and a recording song stays in Takes.
class ShellController final : public QObject {
    Q_OBJECT
public:
    ShellController(StudioAppModel& appModel, AppNavigationModel& navigation, QObject* parent = nullptr);

    const ShellState& state() const { return m_state; }
    // Announces stateChanged() only when the value differs.
    void setState(ShellState state);
    template <typename T, typename U>
    void change(T ShellState::*member, U&& value)
    {
        ShellState next = m_state;
        next.*member = std::forward<U>(value);
        setState(std::move(next));
    }

    // The model of the song the window shows or last showed; the application model's registry owns it.
    const std::shared_ptr<SongWorkspaceModel>& workspaceModel() const { return m_workspaceModel; }
    void setWorkspaceModel(std::shared_ptr<SongWorkspaceModel> model);

    // Back to the library, unless a take records: for this song the recording decision is asked for, for any
    // other the return is refused with a sentence in the navigation model's open error.
    void requestReturnToLibrary();
    // Saves the song first; a failed save keeps the song shown with its edit and says why.
    QCoro::Task<> finishReturnToLibrary();
    // The recording decision's answers.
    void stopSaveAndReturn();
    void discardAndReturn();
    // Changes the song's mode; a song may not leave Takes while it records.
    void selectProjectRoute(ProjectRoute route);

signals:
    void stateChanged();
    void workspaceModelChanged();

private:
    QCoro::Task<> stopRecordingAndReturn();

    StudioAppModel& m_appModel;
    AppNavigationModel& m_navigation;
    ShellState m_state;
    std::shared_ptr<SongWorkspaceModel> m_workspaceModel;
};

}  // namespace zoduze
