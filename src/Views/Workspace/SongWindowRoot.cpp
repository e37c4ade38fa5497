#include "Views/Workspace/SongWindowRoot.h"

#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Workspace/SongWorkspaceView.h"

namespace zoduze {

SongWindowRoot::SongWindowRoot(std::shared_ptr<SongWorkspaceModel> model, QWidget* parent)
    : QMainWindow(parent)
    , m_model(std::move(model))
    , m_workspace(new SongWorkspaceView(*m_model, true, true, true, this))
{
    setObjectName(QStringLiteral("song-window"));
    m_workspace->setObjectName(QStringLiteral("song-window-workspace"));
    setCentralWidget(m_workspace);
    // A deleted song has nothing left to show or save.
    connect(m_model.get(), &SongWorkspaceModel::ended, this, &QWidget::close);
}

// The workspace goes before the model it refers to.
SongWindowRoot::~SongWindowRoot()
{
    delete m_workspace;
}

}  // namespace zoduze
