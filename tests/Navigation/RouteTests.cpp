/*
 * Covers the route values and the small decisions built on them. Routes are checked for their
 * display texts, equality, hashing and JSON form; the coding tests send each value through toJson,
 * decode and toJson again, and compare compact text. The remaining tests cover window requests,
 * whether a song may be left during a recording, and which side rails fit a given width. Tables
 * with one row per case carry most of the checks, and the song IDs and JSON helpers are shared
 * among them.
 */
#include "Navigation/AppRoute.h"
#include "Navigation/NavigationPolicies.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zoduze {
namespace {

using namespace Qt::StringLiterals;

// Sorted keys and escaped slashes give one fixed spelling per value, so that the tests can compare
// JSON as plain bytes.
QByteArray compact(const Json::Value& json)
{
    return Json::write(json, Json::WriteOptions{.sortedKeys = true, .escapeSlashes = true, .indented = false});
}

// A value read from `json` and written again: equal to the input's own form when nothing was lost or added.
template <typename T>
QByteArray decodedAgain(const Json::Value& json)
{
    // A failed decode leaves here as a Json::DecodingError. Callers expecting failure have to
    // catch it themselves.
    return compact(toJson(Json::decode<T>(json)));
}

using Decoder = QByteArray (*)(const Json::Value&);

const QUuid routeSongA = *Text::parseUuid(u"6F1C3E2A-0B4D-4C8E-9A7F-1E2D3C4B5A69");
const QUuid routeSongB = *Text::parseUuid(u"0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");

TEST(LibraryRoute, TitlesSymbolsAndFilters)
{
    struct Row {
        LibraryRoute route;
        const char* title;
        const char* symbol;
        SongLibraryFilter filter;
    };
    // Ideas and All Songs differ in title and symbol but share the same filter. A tag's title is
    // its own text, so an empty tag has an empty title and still keeps the tag symbol.
    const Row rows[] = {
        {LibraryRoute::recent(), "Recent", "clock", SongLibraryFilter::recent()},
        {LibraryRoute::ideas(), "Ideas", "lightbulb", SongLibraryFilter::all()},
        {LibraryRoute::pinned(), "Pinned", "pin", SongLibraryFilter::pinned()},
        {LibraryRoute::allSongs(), "All Songs", "music.note.list", SongLibraryFilter::all()},
        {LibraryRoute::shared(), "Shared With Me", "person.2", SongLibraryFilter::shared()},
        {LibraryRoute::reviews(), "Reviews", "text.bubble", SongLibraryFilter::reviews()},
        {LibraryRoute::archive(), "Archive", "archivebox", SongLibraryFilter::archived()},
        {LibraryRoute::tag(u"Demos"_s), "Demos", "tag", SongLibraryFilter::tag(u"Demos"_s)},
        {LibraryRoute::tag({}), "", "tag", SongLibraryFilter::tag({})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(row.route.title(), QString::fromUtf8(row.title));
        EXPECT_EQ(row.route.systemImage(), QString::fromUtf8(row.symbol));
        EXPECT_EQ(row.route.queryFilter(), row.filter);
    }
}

TEST(LibraryRoute, TagsAreEqualByCanonicalEquivalence)
{
    // Both spell the same word: one ends in the single character U+00E9, the other in "e" followed
    // by the combining accent U+0301. That is 4 against 5 UTF-16 units, so a plain QString
    // comparison would call them different.
    const auto precomposed = LibraryRoute::tag(QString::fromUtf8("caf\u00E9"));
    const auto decomposed = LibraryRoute::tag(QString::fromUtf8("cafe\u0301"));
    EXPECT_EQ(precomposed, decomposed);
    // Equal values must hash alike for the same seed, or a QSet could keep both spellings. The set
    // below must end up with one element.
    EXPECT_EQ(qHash(precomposed, 7), qHash(decomposed, 7));
    EXPECT_EQ(AppRoute::library(precomposed), AppRoute::library(decomposed));
    EXPECT_EQ(qHash(AppRoute::library(precomposed)), qHash(AppRoute::library(decomposed)));
    EXPECT_EQ(QSet<LibraryRoute>({precomposed, decomposed}).size(), 1);

    // A tag that spells a case name is still a tag.
    EXPECT_NE(LibraryRoute::tag(u"recent"_s), LibraryRoute::recent());
    // The tag's text sits under "_0" inside the "tag" object, which keeps it apart from
    // {"recent":{}}, the form of the case itself.
    EXPECT_EQ(compact(toJson(LibraryRoute::tag(u"recent"_s))), R"({"tag":{"_0":"recent"}})");
    EXPECT_NE(LibraryRoute::tag(u"a"_s), LibraryRoute::tag(u"b"_s));
}

TEST(RouteCoding, EncodesEachRouteAndReadsItBack)
{
    // The decoder is a function pointer with one signature for every type, so library routes,
    // project routes, app routes and window requests fit in one table.
    struct Row {
        const char* label;
        Json::Value json;
        Decoder decodedAgain;
        const char* encoded;
    };
    const Row rows[] = {
        {"recent", toJson(LibraryRoute::recent()), &decodedAgain<LibraryRoute>, R"({"recent":{}})"},
        {"allSongs", toJson(LibraryRoute::allSongs()), &decodedAgain<LibraryRoute>, R"({"allSongs":{}})"},
        {"archive", toJson(LibraryRoute::archive()), &decodedAgain<LibraryRoute>, R"({"archive":{}})"},
        {"tag", toJson(LibraryRoute::tag(u"AC/DC \"live\""_s)), &decodedAgain<LibraryRoute>,
         R"({"tag":{"_0":"AC\/DC \"live\""}})"},
        {"project route", toJson(ProjectRoute::handoff), &decodedAgain<ProjectRoute>, R"("handoff")"},
        {"library app route", toJson(AppRoute::library(LibraryRoute::tag(u"x"_s))), &decodedAgain<AppRoute>,
         R"({"library":{"_0":{"tag":{"_0":"x"}}}})"},
        {"project app route", toJson(AppRoute::project(routeSongA, ProjectRoute::review)), &decodedAgain<AppRoute>,
         R"({"project":{"_0":"6F1C3E2A-0B4D-4C8E-9A7F-1E2D3C4B5A69","_1":"review"}})"},
        {"window request", toJson(ProjectWindowRequest{routeSongB, routeSongA}), &decodedAgain<ProjectWindowRequest>,
         R"({"id":"0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9","songID":"6F1C3E2A-0B4D-4C8E-9A7F-1E2D3C4B5A69"})"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(compact(row.json), row.encoded);
        // Reading the value and writing it again must give the same text, so a field lost in
        // decoding would show up here.
        EXPECT_EQ(row.decodedAgain(row.json), row.encoded);
    }
    // Compares the decoded object itself, which also tests the request's equality and does not
    // depend on its being written again.
    EXPECT_EQ(Json::decode<ProjectWindowRequest>(toJson(ProjectWindowRequest{routeSongB, routeSongA})),
              (ProjectWindowRequest{routeSongB, routeSongA}));
}

TEST(RouteCoding, ReadsOnlyOneRecognisedKey)
{
    // Compared with the whole error detail, so the wording here must match the decoder's message
    // exactly.
    const QString keyCount = u"Invalid number of keys found, expected one."_s;
    struct Row {
        const char* label;
        Decoder decode;
        const char* input;
        const char* result;  // null: decoding fails
        // Tells a wrong number of recognised keys apart from other failures, such as a recognised
        // key with an unusable value.
        bool failsOnKeyCount = false;
    };
    const Decoder library = &decodedAgain<LibraryRoute>;
    const Decoder app = &decodedAgain<AppRoute>;
    // Recognised keys are what is counted. {"recent":{},"newer":1} has one and decodes, dropping
    // "newer"; {"Recent":{},"other":{}} has none and fails on the count, since names are
    // case-sensitive. In "library route with a bad key count" the fault lies one level down, and
    // the detail reported there is not the bare count message, so its flag stays false.
    const Row rows[] = {
        {"an unknown key beside the case", library, R"({"recent":{},"newer":1})", R"({"recent":{}})"},
        {"two case names", library, R"({"recent":{},"ideas":{}})", nullptr, true},
        {"an empty object", library, R"({})", nullptr, true},
        {"only unknown keys", library, R"({"Recent":{},"other":{}})", nullptr, true},
        {"not an object", library, R"("recent")", nullptr},
        {"case holding true", library, R"({"recent":true})", nullptr},
        {"case holding null", library, R"({"recent":null})", nullptr},
        {"case holding a string", library, R"({"pinned":"x"})", nullptr},
        {"case holding an object with content", library, R"({"recent":{"anything":[1,2]}})", R"({"recent":{}})"},
        {"tag holding an empty object", library, R"({"tag":{}})", nullptr},
        {"tag holding a number", library, R"({"tag":{"_0":3}})", nullptr},
        {"a tag beside a case", library, R"({"tag":{"_0":"x"},"recent":{}})", nullptr, true},
        {"project route \"Write\"", &decodedAgain<ProjectRoute>, R"("Write")", nullptr},
        {"project route \"write\"", &decodedAgain<ProjectRoute>, R"("write")", R"("write")"},
        {"project with its mode", app, R"({"project":{"_0":"6f1c3e2a-0b4d-4c8e-9a7f-1e2d3c4b5a69","_1":"review"}})",
         R"({"project":{"_0":"6F1C3E2A-0B4D-4C8E-9A7F-1E2D3C4B5A69","_1":"review"}})"},
        {"project without \"_1\"", app, R"({"project":{"_0":"6F1C3E2A-0B4D-4C8E-9A7F-1E2D3C4B5A69"}})", nullptr},
        {"project with a song that is no UUID", app, R"({"project":{"_0":"song","_1":"review"}})", nullptr},
        {"library and project", app, R"({"library":{"_0":{"recent":{}}},"project":{}})", nullptr, true},
        {"library without its route", app, R"({"library":{}})", nullptr},
        {"library route with a bad key count", app, R"({"library":{"_0":{}}})", nullptr},
        {"window request with another key", &decodedAgain<ProjectWindowRequest>,
         R"({"songID":"6F1C3E2A-0B4D-4C8E-9A7F-1E2D3C4B5A69","id":"0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9","x":0})",
         R"({"id":"0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9","songID":"6F1C3E2A-0B4D-4C8E-9A7F-1E2D3C4B5A69"})"},
        {"window request without its song", &decodedAgain<ProjectWindowRequest>,
         R"({"id":"0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9"})", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Parsed outside the try block, so a mistyped input in the table fails the test instead of
        // passing for the expected decoding error.
        const Json::Value input = Json::parse(QByteArray(row.input));
        if (row.result) {
            EXPECT_EQ(row.decode(input), row.result);
            continue;
        }
        try {
            row.decode(input);
            // Reached when decoding succeeds where it should have thrown.
            ADD_FAILURE() << "decoded";
        } catch (const Json::DecodingError& error) {
            // Compares two booleans, so a row fails both when the count message is missing and
            // when it turns up where another error was expected.
            EXPECT_EQ(error.detail() == keyCount, row.failsOnKeyCount) << error.detail().toStdString();
        }
    }
}

TEST(ProjectWindowRequest, TwoRequestsForOneSongAreTwoWindows)
{
    const ProjectWindowRequest first{Text::newUuid(), routeSongA};
    const ProjectWindowRequest second{Text::newUuid(), routeSongA};
    EXPECT_NE(first, second);
    // The repeated `first` collapses while `second` stays, although both name the same song:
    // identity includes the request's id.
    EXPECT_EQ(QSet<ProjectWindowRequest>({first, second, first}).size(), 2);
}

TEST(RecordingNavigationPolicy, DecidesWhetherASongMayBeLeft)
{
    using enum RecordingNavigationDecision;
    struct Row {
        bool isRecording;
        std::optional<QUuid> context;
        RecordingNavigationDecision decision;
    };
    // Without a recording the context does not matter. During one, a context equal to the song
    // passed in asks for stop, save or discard, while another song, or no context at all, is
    // blocked as belonging to another project.
    const Row rows[] = {
        {false, routeSongA, proceed},
        {false, routeSongB, proceed},
        {false, std::nullopt, proceed},
        {true, routeSongA, requireStopSaveDiscard},
        {true, routeSongB, blockedByOtherProject},
        {true, std::nullopt, blockedByOtherProject},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.isRecording << " " << row.context.has_value());
        EXPECT_EQ(RecordingNavigationPolicy::decision(routeSongA, row.isRecording, row.context), row.decision);
    }
}

TEST(WorkspaceRails, FollowWidthPreferencesAndFocus)
{
    // An ordered comparison with NaN is false, so the layout must show a rail when the width
    // passes a test, not hide it when the width fails one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double width;
        bool sidebarPreference;
        bool inspectorPreference;
        bool focus;
        bool sidebar;
        bool inspector;
    };
    // The pairs bracket the two limits, both inclusive: the sidebar appears at 1060 and the
    // inspector at 1180, so at 1179.9 the sidebar stands alone. At 2000 width is no obstacle, and
    // each rail follows its own preference until focus hides both.
    const Row rows[] = {
        {1059.9, true, true, false, false, false}, {1060.0, true, true, false, true, false},
        {1179.9, true, true, false, true, false},  {1180.0, true, true, false, true, true},
        {nan, true, true, false, false, false},    {2000, false, true, false, false, true},
        {2000, true, false, false, true, false},   {2000, true, true, true, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << row.width << " " << row.sidebarPreference << row.inspectorPreference << row.focus);
        const ResponsiveWorkspaceRailLayout layout(row.width, row.sidebarPreference, row.inspectorPreference,
                                                   row.focus);
        EXPECT_EQ(layout.showsSidebar, row.sidebar);
        EXPECT_EQ(layout.showsInspector, row.inspector);
    }

    // With focus on, both rails are hidden whatever the preferences say, so the result equals that
    // of having no focus and both preferences off.
    EXPECT_EQ(FocusRailPresentation(true, true, true), FocusRailPresentation(false, false, false));
    // Without focus, the second and third arguments pass straight through to the sidebar and the
    // inspector.
    const FocusRailPresentation unfocused(false, true, false);
    EXPECT_TRUE(unfocused.showsSidebar);
    EXPECT_FALSE(unfocused.showsInspector);
}

}  // namespace
}  // namespace zoduze
