/*
 * Wires the shell's toolbar and importers to its state, steers Tab focus, and gives the project
 * route as a get/set pair.
 */
#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Shell/ShellToolbar.h"
#include "Views/Common/FocusRegions.h"
#include "Views/Workspace/SongWorkspaceView.h"

#include <QToolBar>

namespace zoduze {

void AppShellView::setUpToolbarAndImporters()
{
    m_shellToolbar = new ShellToolbar(*this, *m_toolbar);
    // Every state change may ask for a panel; scheduleImporter returns early when no flag is
    // raised or one is already pending.
    connect(this, &AppShellView::stateChanged, this, &AppShellView::scheduleImporter);
}

bool AppShellView::focusNextPrevChild(bool next)
{
    // Order matters: the visible workspace moves focus first, then the regions, then Qt's default.
    if (m_workspace && m_workspace->isVisible() && m_workspace->moveFocusInReadingOrder(next)) return true;
    return moveFocusAcrossRegions(*window(), {m_toolbar, m_contentArea}, next) || QWidget::focusNextPrevChild(next);
}

AppShellView::ProjectRouteBinding AppShellView::projectRouteBinding()
{
    // With no active project route, get gives write. Both lambdas capture this, so the binding
    // must not outlive the view.
    return {
        .get = [this] { return m_navigation->activeProjectRoute().value_or(ProjectRoute::write); },
        .set = [this](ProjectRoute route) { selectProjectRoute(route); },
    };
}

}  // namespace zoduze
