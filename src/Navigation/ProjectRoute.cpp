/*
 * Looks up a song screen's title, symbol and help text in one constant table indexed by the
 * route's enum value. The three public functions go through textsOf and turn the stored UTF-8 text
 * into a new QString.
 */
#include "Navigation/ProjectRoute.h"

#include <algorithm>

namespace zoduze {

namespace {

struct RouteTexts {
    const char* title;
    const char* symbol;
    const char* helpText;
};

// In the order of the cases, one row for each: a route without its row does not compile.
constexpr std::array<RouteTexts, EnumTexts<ProjectRoute>::names.size()> routeTexts{{
    {"Write", "book.pages", "Write (Ctrl+1)\nDraft lyrics, chords, and song form."},
    {"Takes", "waveform", "Takes (Ctrl+2)\nRecord, import, mark, and loop songwriting takes."},
    {"Versions", "point.3.connected.trianglepath.dotted",
     "Versions (Ctrl+3)\nSave an immutable named snapshot of the song."},
    {"Review", "text.bubble", "Review (Ctrl+4)\nShare a named version and collect anchored feedback."},
    {"Credits", "person.2", "Credits (Ctrl+5)\nManage contributors, splits, and approvals."},
    {"Handoff", "shippingbox", "Handoff (Ctrl+6)\nExport the song, metadata, and selected original takes."},
}};

// The array takes its size from the case names, so a row left out is filled with null pointers and
// caught here.
static_assert(std::ranges::none_of(routeTexts, [](const RouteTexts& texts) { return texts.title == nullptr; }),
              "every route has its title, symbol and help text");

const RouteTexts& textsOf(ProjectRoute route)
{
    // `takes` is 1 and so gets the second row. The order is not checked: move a row along with its
    // case. `at` throws for a value past the last row.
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
