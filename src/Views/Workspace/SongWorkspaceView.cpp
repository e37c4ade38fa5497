#include "Views/Workspace/SongWorkspaceView.h"

#include "DesignSystem/StudioMotion.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/NavigationPolicies.h"
#include "Views/Common/ViewBinding.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace zoduze {

namespace {

constexpr int sidebarWidth = 240;
constexpr int inspectorWidth = 300;

QFrame* makeRail(const char* name, QWidget* parent)
{
    auto* rail = new QFrame(parent);
    rail->setObjectName(QString::fromLatin1(name));
    rail->setFrameShape(QFrame::StyledPanel);
    rail->setMaximumWidth(0);
    rail->hide();
    return rail;
}

// A rail takes its share of its full width and disappears once closed, so a closed rail leaves no gap.
void applyPresence(QFrame* rail, int fullWidth, qreal presence)
{
    const int width = qRound(fullWidth * presence);
    rail->setFixedWidth(width);
    rail->setVisible(width > 0);
}

}  // namespace

SongWorkspaceView::SongWorkspaceView(SongWorkspaceModel& model, bool includesToolbar, bool showsSidebar,
                                     bool showsInspector, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_includesToolbar(includesToolbar)
    , m_showsSidebar(showsSidebar)
    , m_showsInspector(showsInspector)
    , m_sidebar(makeRail("song-workspace-sidebar", this))
    , m_inspector(makeRail("song-workspace-inspector", this))
    , m_title(new QLabel(this))
    , m_mode(new QLabel(this))
{
    m_title->setObjectName(QStringLiteral("song-workspace-title"));
    m_title->setTextFormat(Qt::PlainText);
    // A long title wraps in the stand-in instead of running off both sides of the window.
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.8);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_mode->setObjectName(QStringLiteral("song-workspace-mode"));
    m_mode->setAlignment(Qt::AlignCenter);

    auto* manuscript = new QVBoxLayout;
    manuscript->addStretch(1);
    manuscript->addWidget(m_title);
    manuscript->addWidget(m_mode);
    manuscript->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_sidebar);
    layout->addLayout(manuscript, 1);
    layout->addWidget(m_inspector);

    bind(&m_model, &SongWorkspaceModel::songChanged, m_title,
         [this] { m_title->setText(m_model.song() ? m_model.song()->title : QString()); });
    bind(&m_model, &SongWorkspaceModel::modeChanged, m_mode,
         [this] { m_mode->setText(WorkspaceModeTexts::title(m_model.mode())); });
    bind(&m_model, &SongWorkspaceModel::isFocusModeChanged, this, [this] { refreshRails(); });
}

void SongWorkspaceView::setShowsSidebar(bool shows)
{
    m_showsSidebar = shows;
    refreshRails();
}

void SongWorkspaceView::setShowsInspector(bool shows)
{
    m_showsInspector = shows;
    refreshRails();
}

void SongWorkspaceView::withRailAnimation(const std::function<void()>& change)
{
    const bool outer = m_animatesRails;
    m_animatesRails = true;
    change();
    m_animatesRails = outer;
}

void SongWorkspaceView::setSidebarPresence(qreal presence)
{
    m_sidebarPresence = presence;
    applyPresence(m_sidebar, sidebarWidth, presence);
}

void SongWorkspaceView::setInspectorPresence(qreal presence)
{
    m_inspectorPresence = presence;
    applyPresence(m_inspector, inspectorWidth, presence);
}

void SongWorkspaceView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshRails();
}

void SongWorkspaceView::refreshRails()
{
    const ResponsiveWorkspaceRailLayout rails(width(), m_showsSidebar, m_showsInspector, m_model.isFocusMode());
    const auto move = [this](const char* property, qreal current, bool shown) {
        const qreal target = shown ? 1.0 : 0.0;
        if (m_animatesRails) {
            if (current != target) StudioMotion::animateRail(this, property, target);
            return;
        }
        // A change that applies at once also ends a rail still on its way.
        for (auto* running : findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly)) {
            if (running->propertyName() == property) delete running;
        }
        if (current != target) setProperty(property, target);
    };
    move("sidebarPresence", m_sidebarPresence, rails.showsSidebar);
    move("inspectorPresence", m_inspectorPresence, rails.showsInspector);
}

}  // namespace zoduze
