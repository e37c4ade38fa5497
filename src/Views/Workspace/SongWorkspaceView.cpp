#include "Views/Workspace/SongWorkspaceView.h"

#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zoduze {

SongWorkspaceView::SongWorkspaceView(SongWorkspaceModel& model, bool includesToolbar, bool showsSidebar,
                                     bool showsInspector, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_includesToolbar(includesToolbar)
    , m_showsSidebar(showsSidebar)
    , m_showsInspector(showsInspector)
    , m_title(new QLabel(this))
    , m_mode(new QLabel(this))
{
    m_title->setObjectName(QStringLiteral("song-workspace-title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.8);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_mode->setObjectName(QStringLiteral("song-workspace-mode"));
    m_mode->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(m_title);
    layout->addWidget(m_mode);
    layout->addStretch(1);

    connect(&m_model, &SongWorkspaceModel::songChanged, this, &SongWorkspaceView::refresh);
    connect(&m_model, &SongWorkspaceModel::modeChanged, this, &SongWorkspaceView::refresh);
    refresh();
}

void SongWorkspaceView::setShowsSidebar(bool shows)
{
    m_showsSidebar = shows;
}

void SongWorkspaceView::setShowsInspector(bool shows)
{
    m_showsInspector = shows;
}

void SongWorkspaceView::refresh()
{
    m_title->setText(m_model.song() ? m_model.song()->title : QString());
    m_mode->setText(WorkspaceModeTexts::title(m_model.mode()));
}

}  // namespace zoduze
