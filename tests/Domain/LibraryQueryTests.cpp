/*
 * Checks the plain query values that describe what a song or idea library should show. One table
 * changes a neutral song query in one way per row and asks whether it then counts as refined. The
 * other tests fix the defaults, what makes two queries equal, and the raw and display texts of the
 * sort and resurfacing choices. No library is searched here.
 */
#include "Domain/Projects/LibraryQuery.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zoduze;

// Search text, filter and sort do not count as refinements, even all three together. Collaborator,
// musical keys, resurfacing, statuses and take intents do.
TEST(LibraryQuery, Refinements)
{
    struct Row {
        const char* name;
        std::function<void(SongLibraryQuery&)> change;
        bool refined;
    };
    // A collaborator counts when something besides white space remains, and white space includes
    // the Unicode separators and the wide space. Lists count by being non-empty, so one empty
    // musical key is already a refinement.
    const Row rows[] = {
        {"neutral", [](SongLibraryQuery&) {}, false},
        {"search, tag filter and name sort",
         [](SongLibraryQuery& q) {
             q.search = QStringLiteral("love");
             q.filter = SongLibraryFilter::tag(QStringLiteral("demo"));
             q.sort = SongLibrarySort::name;
         },
         false},
        {"collaborator of spaces", [](SongLibraryQuery& q) { q.collaborator = QStringLiteral("   "); }, false},
        {"collaborator of breaks and separators",
         [](SongLibraryQuery& q) { q.collaborator = QStringLiteral("\t\n\u000B\f\r\u0085\u2028\u2029\u3000"); }, false},
        {"collaborator with spaces around", [](SongLibraryQuery& q) { q.collaborator = QStringLiteral(" Ana "); },
         true},
        {"one empty key", [](SongLibraryQuery& q) { q.musicalKeys = {QString()}; }, true},
        {"resurfacing alone", [](SongLibraryQuery& q) { q.resurfacing = SongLibraryResurfacing::notOpenedRecently; },
         true},
        {"a status", [](SongLibraryQuery& q) { q.statuses = {SongStatus::review}; }, true},
        {"a take intent", [](SongLibraryQuery& q) { q.takeIntents = {TakeIntent::keeper}; }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new query for each row, so that no change carries over into the next.
        SongLibraryQuery query;
        row.change(query);
        EXPECT_EQ(query.hasRefinements(), row.refined);
    }
}

TEST(LibraryQuery, NeutralQueryAndEquality)
{
    const SongLibraryQuery neutral;
    EXPECT_EQ(neutral.filter, SongLibraryFilter::recent());
    EXPECT_EQ(neutral.sort, SongLibrarySort::recentlyModified);
    EXPECT_EQ(neutral.resurfacing, SongLibraryResurfacing::all);

    SongLibraryQuery a, b;
    // The same statuses in a different order make the queries differ, as the order is part of the
    // value.
    a.statuses = {SongStatus::idea, SongStatus::writing};
    b.statuses = {SongStatus::writing, SongStatus::idea};
    EXPECT_NE(a, b);
    // Makes the two queries equal again, so that the next checks depend on the search text and the
    // collaborator alone.
    b.statuses = a.statuses;
    // One é is a single character and the other is e with a combining accent. Search texts are
    // compared so that both spellings match, not code by code.
    a.search = QStringLiteral("caf\u00E9");
    b.search = QStringLiteral("cafe\u0301");  // the same text, decomposed
    EXPECT_EQ(a, b);
    b.collaborator = QStringLiteral(" ");
    EXPECT_NE(a, b);  // stored as given, so a blank collaborator still differs

    const auto tag = [](const char* text) { return SongLibraryFilter::tag(QString::fromUtf8(text)); };
    // Tags are compared with regard to letter case.
    EXPECT_EQ(tag("Demo"), tag("Demo"));
    EXPECT_NE(tag("Demo"), tag("demo"));
    EXPECT_NE(tag("Demo"), SongLibraryFilter::all());
    EXPECT_EQ(SongLibraryFilter::all(), SongLibraryFilter::all());

    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((IdeaLibraryQuery{QStringLiteral("x"), true}), (IdeaLibraryQuery{QStringLiteral("x"), true}));
    EXPECT_NE((IdeaLibraryQuery{QStringLiteral("x"), true}), (IdeaLibraryQuery{QStringLiteral("x"), false}));
}

// Raw texts are matched exactly, including case, and a spaced, capitalised label is not accepted
// in their place.
TEST(LibraryQuery, SortAndResurfacingTexts)
{
    EXPECT_EQ(enumFromRaw<SongLibrarySort>(u"recentlyModified"), SongLibrarySort::recentlyModified);
    EXPECT_FALSE(enumFromRaw<SongLibrarySort>(u"Recently Modified"));
    EXPECT_FALSE(enumFromRaw<SongLibraryResurfacing>(u"All"));
    // The order is checked along with the members, so reordering the cases fails here.
    EXPECT_EQ(
        allCases<SongLibrarySort>(),
        (QList<SongLibrarySort>{SongLibrarySort::recentlyModified, SongLibrarySort::created, SongLibrarySort::name}));
    EXPECT_EQ(displayName(SongLibrarySort::created), u"Date Created");
    EXPECT_EQ(displayName(SongLibraryResurfacing::recentlyDeveloped), u"Developed in the last 30 days");
    EXPECT_EQ(displayName(SongLibraryResurfacing::notOpenedRecently), u"Ready to revisit");
}
