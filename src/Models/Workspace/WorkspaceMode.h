#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Navigation/ProjectRoute.h"

#include <QString>

namespace zoduze {

// The six screens of the song workspace. They carry the raw values of the project routes, and the menu
// command that selects a mode sends its raw value.
enum class WorkspaceMode { write, takes, versions, review, credits, handoff };

// The same raw values as the routes, in the same order.
template <>
struct EnumTexts<WorkspaceMode> {
    static constexpr auto names = EnumTexts<ProjectRoute>::names;
};

// A mode's texts are those of the route with its raw value (the write route's when there is none).
namespace WorkspaceModeTexts {
QString id(WorkspaceMode mode);
ProjectRoute route(WorkspaceMode mode);
QString title(WorkspaceMode mode);
QString symbol(WorkspaceMode mode);
QString helpText(WorkspaceMode mode);
}  // namespace WorkspaceModeTexts

}  // namespace zoduze
