#include "Views/Workspace/SongWindowRoot.h"

#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioWindowFit.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/ErrorPresenter.h"
#include "Views/Common/TypedText.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Workspace/SongWorkspaceView.h"

#include <QCloseEvent>
#include <QToolBar>

namespace zoduze {

SongWindowRoot::SongWindowRoot(std::shared_ptr<SongWorkspaceModel> model, QWidget* parent)
    : QMainWindow(parent)
    , m_model(std::move(model))
    , m_workspace(new SongWorkspaceView(*m_model, true, true, true, this))
{
    setObjectName(QStringLiteral("song-window"));
    setPalette(StudioAppearance::darkPalette());
    m_workspace->setObjectName(QStringLiteral("song-window-workspace"));
    StudioWindowFit::keepMinimumOnScreen(*this);
    setCentralWidget(m_workspace);
    if (QToolBar* toolbar = m_workspace->studioToolbar()) addToolBar(toolbar);
    bind(m_workspace, &SongWorkspaceView::titleChanged, this, [this] { setWindowTitle(m_workspace->title()); });
    // The song's failures show here as well as in any other window that shows it.
    m_errors = ErrorPresenter::forWorkspace(this, *m_model);

    m_couldClose = canClose();
    bind(m_model.get(), &SongWorkspaceModel::recordingChanged, this, [this] {
        const bool could = canClose();
        if (could == m_couldClose) return;
        m_couldClose = could;
        CommandRegistry::of(*this).refresh();
        emit canCloseChanged();
    });
    // A deleted song has nothing left to show or save.
    bindEvent(m_model.get(), &SongWorkspaceModel::ended, this, [this] { close(); });
}

// The workspace goes before the model it refers to.
SongWindowRoot::~SongWindowRoot()
{
    delete m_workspace;
}

bool SongWindowRoot::canClose() const
{
    return !m_model->isRecordingThisSong();
}

bool SongWindowRoot::focusNextPrevChild(bool next)
{
    // Tab follows the window's reading order, toolbar first, however the workspace's parts were made.
    return m_workspace->moveFocusInReadingOrder(next) || QMainWindow::focusNextPrevChild(next);
}

void SongWindowRoot::closeEvent(QCloseEvent* event)
{
    // Closing would leave this song's running take without its controls.
    if (!canClose() || m_isSavingToClose) {
        event->ignore();
        return;
    }
    m_model->stopSketchPlayback();
    // A name typed and not yet saved, or a form not yet added, goes with the window otherwise.
    TypedText::keepUnder(*this);
    // A save that could not reach the package has kept the edit in the catalogue, for the next start: nothing is
    // lost with the window then.
    if (m_model->hasEnded() || m_model->keepsEveryEdit()) {
        event->accept();
        return;
    }
    // Once the window is gone a failed save would be shown nowhere and the edit lost unnoticed: the window
    // waits for it.
    event->ignore();
    saveThenClose();
}

void SongWindowRoot::saveThenClose()
{
    m_isSavingToClose = true;
    runViewOperation(
        this, m_model->saveImmediately(),
        [this] {
            m_isSavingToClose = false;
            close();
        },
        {},
        [this] {
            m_isSavingToClose = false;
            if (m_model->keepsEveryEdit()) {
                close();
                return;
            }
            // The window stays with the edit; the save state alone would not say why it did not close.
            m_model->setErrorMessage(m_model->saveState().message);
        });
}

}  // namespace zoduze
