/*
 * Finds a mode's route through their shared raw value, then takes title, symbol and help text from
 * that route.
 */
#include "Models/Workspace/WorkspaceMode.h"

namespace zoduze {

QString WorkspaceModeTexts::id(WorkspaceMode mode)
{
    return rawValue(mode);
}

ProjectRoute WorkspaceModeTexts::route(WorkspaceMode mode)
{
    // The fallback means callers always get a route and need not handle an empty result.
    return enumFromRaw<ProjectRoute>(rawValue(mode)).value_or(ProjectRoute::write);
}

QString WorkspaceModeTexts::title(WorkspaceMode mode)
{
    return ProjectRouteTexts::title(route(mode));
}

QString WorkspaceModeTexts::symbol(WorkspaceMode mode)
{
    return ProjectRouteTexts::symbol(route(mode));
}

QString WorkspaceModeTexts::helpText(WorkspaceMode mode)
{
    return ProjectRouteTexts::helpText(route(mode));
}

}  // namespace zoduze
