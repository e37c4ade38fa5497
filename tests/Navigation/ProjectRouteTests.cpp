/*
 * Checks the fixed texts tied to each project route: the raw value used for coding, and the title,
 * symbol and help text. One table drives the conversion in both directions and also gives the
 * expected order of allCases(). A second test makes sure that texts close to a raw value are
 * refused.
 */
#include "Navigation/ProjectRoute.h"

#include <gtest/gtest.h>

namespace zoduze {
namespace {

TEST(ProjectRoute, RawValuesAndTextsRoundTrip)
{
    struct Row {
        ProjectRoute route;
        const char* raw;
        const char* title;
        const char* symbol;
        const char* helpText;
    };
    // The order of the rows matters. They are collected and compared with allCases(), and the
    // number in each Ctrl shortcut is the row's position, from write at 1 to handoff at 6.
    const Row rows[] = {
        {ProjectRoute::write, "write", "Write", "book.pages", "Write (Ctrl+1)\nDraft lyrics, chords, and song form."},
        {ProjectRoute::takes, "takes", "Takes", "waveform",
         "Takes (Ctrl+2)\nRecord, import, mark, and loop songwriting takes."},
        {ProjectRoute::versions, "versions", "Versions", "point.3.connected.trianglepath.dotted",
         "Versions (Ctrl+3)\nSave an immutable named snapshot of the song."},
        {ProjectRoute::review, "review", "Review", "text.bubble",
         "Review (Ctrl+4)\nShare a named version and collect anchored feedback."},
        {ProjectRoute::credits, "credits", "Credits", "person.2",
         "Credits (Ctrl+5)\nManage contributors, splits, and approvals."},
        {ProjectRoute::handoff, "handoff", "Handoff", "shippingbox",
         "Handoff (Ctrl+6)\nExport the song, metadata, and selected original takes."},
    };
    QList<ProjectRoute> order;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.raw);
        order.append(row.route);
        EXPECT_EQ(rawValue(row.route), QString::fromUtf8(row.raw));
        EXPECT_EQ(enumFromRaw<ProjectRoute>(QString::fromUtf8(row.raw)), row.route);
        EXPECT_EQ(ProjectRouteTexts::title(row.route), QString::fromUtf8(row.title));
        EXPECT_EQ(ProjectRouteTexts::symbol(row.route), QString::fromUtf8(row.symbol));
        EXPECT_EQ(ProjectRouteTexts::helpText(row.route), QString::fromUtf8(row.helpText));
    }
    // Catches a route that was added or moved in the enum but not in the table above.
    EXPECT_EQ(allCases<ProjectRoute>(), order);
}

TEST(ProjectRoute, NoRouteForAnyOtherText)
{
    // Matching is exact: capitals and surrounding spaces are not forgiven, and the empty text
    // yields no route instead of a default one.
    for (const char* text : {"", "Write", "library", " write", "write "}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(enumFromRaw<ProjectRoute>(QString::fromUtf8(text)), std::nullopt);
    }
}

}  // namespace
}  // namespace zoduze
