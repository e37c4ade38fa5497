#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Shell/ShellToolbar.h"

namespace zoduze {

void AppShellView::setUpToolbarAndImporters()
{
    m_shellToolbar = new ShellToolbar(*this, *m_toolbar);
    connect(this, &AppShellView::stateChanged, this, &AppShellView::scheduleImporter);
}

AppShellView::ProjectRouteBinding AppShellView::projectRouteBinding()
{
    return {
        .get = [this] { return m_navigation->activeProjectRoute().value_or(ProjectRoute::write); },
        .set = [this](ProjectRoute route) { selectProjectRoute(route); },
    };
}

}  // namespace zoduze
