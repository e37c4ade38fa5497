#include "Navigation/ProjectRoute.h"

namespace zoduze {

namespace {

struct RouteTexts {
    const char* title;
    const char* symbol;
    const char* helpText;
};

// In the order of the cases.
constexpr std::array<RouteTexts, 6> routeTexts{{
    {"Write", "book.pages", "Write (Ctrl+1)\nDraft lyrics, chords, and song form."},
    {"Takes", "waveform", "Takes (Ctrl+2)\nRecord, import, mark, and loop songwriting takes."},
    {"Versions", "point.3.connected.trianglepath.dotted",
     "Versions (Ctrl+3)\nSave an immutable named snapshot of the song."},
    {"Review", "text.bubble", "Review (Ctrl+4)\nShare a named version and collect anchored feedback."},
    {"Credits", "person.2", "Credits (Ctrl+5)\nManage contributors, splits, and approvals."},
    {"Handoff", "shippingbox", "Handoff (Ctrl+6)\nExport the song, metadata, and selected original takes."},
}};

const RouteTexts& textsOf(ProjectRoute route)
{
    return routeTexts.at(size_t(route));
}

}  // namespace

QString ProjectRouteTexts::title(ProjectRoute route)
{
    return QString::fromUtf8(textsOf(route).title);
}

QString ProjectRouteTexts::symbol(ProjectRoute route)
{
    return QString::fromUtf8(textsOf(route).symbol);
}

QString ProjectRouteTexts::helpText(ProjectRoute route)
{
    return QString::fromUtf8(textsOf(route).helpText);
}

}  // namespace zoduze
