#pragma once

#include "Domain/Coding/JsonCoding.h"

#include <QString>

#include <array>

namespace zoduze {

// The screens of an open song. The raw value is the case name; the workspace's modes carry the same six
// raw values and take their texts from here.
enum class ProjectRoute { write, takes, versions, review, credits, handoff };

template <>
struct EnumTexts<ProjectRoute> {
    static constexpr std::array names{"write", "takes", "versions", "review", "credits", "handoff"};
};

namespace ProjectRouteTexts {
QString title(ProjectRoute route);
// The name of the route's symbol in the symbol set of the design system.
QString symbol(ProjectRoute route);
// The shortcut line, a line break, then what the screen is for.
QString helpText(ProjectRoute route);
}  // namespace ProjectRouteTexts

}  // namespace zoduze
