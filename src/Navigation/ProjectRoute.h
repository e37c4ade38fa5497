#pragma once

#include "Domain/Coding/JsonCoding.h"

#include <QString>

#include <array>

namespace zoduze {

// The screens of an open song, in the order the toolbar lists them and Ctrl+1 to Ctrl+6 choose them. The raw
// value (also the route's identity and its coded form, a JSON string) is the case name; the workspace's
// modes carry the same six raw values and take their texts from here.
enum class ProjectRoute { write, takes, versions, review, credits, handoff };

template <>
struct EnumTexts<ProjectRoute> {
    static constexpr std::array names{"write", "takes", "versions", "review", "credits", "handoff"};
};

namespace ProjectRouteTexts {
QString title(ProjectRoute route);
// The name of the route's symbol in the symbol set of the design system.
QString symbol(ProjectRoute route);
// The title with the menu command's shortcut as Qt writes it on Linux, a line break, then what the screen is
// for.
QString helpText(ProjectRoute route);
}  // namespace ProjectRouteTexts

}  // namespace zoduze
