/*
 * Drives AppNavigationModel through its public setters and operations and checks three results
 * together: the state it reports, the signals it emits and the bytes it hands to its store. A
 * CountingStore plays the persistent side in memory, while a SignalLog joins signal names into one
 * string, so that both the set and the order of emissions can be compared. The model reads the
 * store when constructed, so stored bytes must be in place before that point. The state-table test
 * runs its rows on one model, each starting where the previous one ended, and the relaunch test
 * passes one store from a first model to a second.
 */
#include "Navigation/AppNavigationModel.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace zoduze {
namespace {

using namespace Qt::StringLiterals;

// Remembers what the model wrote.
class CountingStore final : public AppNavigationStateStoring {
public:
    // Counting the loads lets a test show that the model reads its store once. An empty `stored`
    // yields nullopt, which is how a first launch looks to the model.
    std::optional<QByteArray> load() override
    {
        ++loads;
        return stored;
    }
    void save(const QByteArray& data) override
    {
        stored = data;
        ++writes;
    }
    // Decodes the bytes afresh on each call, so assertions see what a later launch would read and
    // not the live model's state. With nothing stored, restore(std::nullopt) gives the default
    // snapshot.
    AppNavigationSnapshot last() const { return AppNavigationSnapshot::restore(stored); }

    // Public so that a test can replace the bytes between two model lifetimes, as the relaunch
    // test does.
    std::optional<QByteArray> stored;
    int loads = 0;
    int writes = 0;
};

// The names of the signals the model emitted, in order.
class SignalLog {
public:
    // The connections use the model as their context and last as long as it does, but their
    // lambdas write through this log. The log therefore has to stay in place, at the same address,
    // for as long as the model may emit.
    explicit SignalLog(AppNavigationModel& model)
    {
        using M = AppNavigationModel;
        // A table of member pointers works because these signals share one signature without
        // arguments. A signal missing here would go unnoticed by the tests, so a new one needs its
        // own entry.
        const std::pair<void (M::*)(), const char*> published[] = {
            {&M::routeChanged, "route"},
            {&M::selectedSongIDChanged, "selectedSongID"},
            {&M::searchChanged, "search"},
            {&M::sortChanged, "sort"},
            {&M::libraryScrollAnchorChanged, "libraryScrollAnchor"},
            {&M::librarySidebarVisibleChanged, "librarySidebarVisible"},
            {&M::projectSidebarVisibleChanged, "projectSidebarVisible"},
            {&M::projectInspectorVisibleChanged, "projectInspectorVisible"},
            {&M::isOpeningProjectChanged, "isOpeningProject"},
            {&M::openErrorChanged, "openError"},
        };
        for (const auto& [signal, name] : published) {
            // The name is copied into the lambda as a QString, since the loop variable is gone by
            // the time a signal arrives.
            QObject::connect(&model, signal, &model,
                             [this, name = QString::fromLatin1(name)] { m_names.append(name); });
        }
    }
    // What was emitted since the last call.
    QString take() { return std::exchange(m_names, {}).join(u' '); }

private:
    // Emptied by take(), so each check sees just the emissions since the previous one.
    QStringList m_names;
};

// Parsed from fixed text and dereferenced without a check, so the text must stay a valid UUID.
// Fixed values also let the expected map key be built again with Text::uuidText.
const QUuid songA = *Text::parseUuid(u"6F1C3E2A-0B4D-4C8E-9A7F-1E2D3C4B5A69");
const QUuid songB = *Text::parseUuid(u"0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");

TEST(AppNavigationModel, FirstLaunchStartsInRecentAndWritesNothing)
{
    auto store = std::make_shared<CountingStore>();
    AppNavigationModel model(store);

    EXPECT_EQ(model.route(), AppRoute::library(LibraryRoute::recent()));
    EXPECT_EQ(model.selectedSongID(), std::nullopt);
    EXPECT_EQ(model.search(), u"");
    EXPECT_EQ(model.sort(), SongLibrarySort::recentlyModified);
    EXPECT_EQ(model.libraryScrollAnchor(), std::nullopt);
    EXPECT_TRUE(model.librarySidebarVisible() && model.projectSidebarVisible() && model.projectInspectorVisible());
    EXPECT_FALSE(model.isOpeningProject());
    EXPECT_EQ(model.openError(), std::nullopt);
    EXPECT_EQ(model.snapshot(), AppNavigationSnapshot{});
    // One load and no write: building the model must not store the defaults it fell back to.
    EXPECT_EQ(store->loads, 1);
    EXPECT_EQ(store->writes, 0);
}

TEST(AppNavigationModel, EveryAssignmentOfAStoredValueWritesEvenWhenEqualButSignalsOnlyAChange)
{
    // A row names the signal expected, the assignment to make, a check on the decoded snapshot and
    // whether the assignment reaches the store at all.
    struct Row {
        const char* signal;
        std::function<void(AppNavigationModel&)> assign;
        std::function<bool(const AppNavigationSnapshot&)> written;
        // False for librarySidebarVisible alone: setting it signals but does not write, so that
        // row has no `written` check either.
        bool writes = true;
    };
    const Row rows[] = {
        {"selectedSongID", [](auto& m) { m.setSelectedSongID(songA); },
         [](const auto& s) { return s.selectedSongID == songA; }},
        {"search", [](auto& m) { m.setSearch(u"a/b"_s); }, [](const auto& s) { return s.search == u"a/b"; }},
        {"sort", [](auto& m) { m.setSort(SongLibrarySort::created); },
         [](const auto& s) { return s.sort == SongLibrarySort::created; }},
        {"libraryScrollAnchor", [](auto& m) { m.setLibraryScrollAnchor(songB); },
         [](const auto& s) { return s.libraryScrollAnchor == songB; }},
        {"projectSidebarVisible", [](auto& m) { m.setProjectSidebarVisible(false); },
         [](const auto& s) { return !s.projectSidebarVisible; }},
        {"projectInspectorVisible", [](auto& m) { m.setProjectInspectorVisible(false); },
         [](const auto& s) { return !s.projectInspectorVisible; }},
        {"librarySidebarVisible", [](auto& m) { m.setLibrarySidebarVisible(false); }, nullptr, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.signal);
        // A fresh store and model for each row, so that counts start at zero and the assigned
        // value still differs from the default.
        auto store = std::make_shared<CountingStore>();
        AppNavigationModel model(store);
        SignalLog log(model);
        row.assign(model);
        // The second, equal assignment is the point of the test. For "search" the log must read
        // "search" once, from the first call, while the write count is 2, one for each call.
        row.assign(model);
        EXPECT_EQ(log.take(), QString::fromLatin1(row.signal));
        EXPECT_EQ(store->writes, row.writes ? 2 : 0);
        if (row.written) {
            EXPECT_TRUE(row.written(store->last()));
        }
    }
}

// The rows form one continuous session, so moving, adding or removing a row changes the starting
// state of those after it.
TEST(AppNavigationModel, OperationsFollowTheStateTable)
{
    auto store = std::make_shared<CountingStore>();
    AppNavigationModel model(store);
    SignalLog log(model);
    const AppRoute recent = AppRoute::library(LibraryRoute::recent());

    // Apart from the label and the operation, the fields hold what is expected afterwards: the
    // full route, opening flag and error, then the writes and signals caused by this operation
    // alone.
    struct Row {
        const char* label;
        std::function<void()> operation;
        AppRoute route;
        bool isOpening;
        std::optional<QString> openError;
        int writes;
        const char* emitted;
    };
    // Take "complete without begin": it starts in the recent library with the error "No." left
    // over, and ends in song A in its write mode. Selection, route and error all change, so three
    // signals come in that order, with two writes. Later, selecting ideas inside the song writes
    // once but emits nothing, because the route stays on the song; the choice shows when
    // returnToLibrary() lands on ideas.
    const Row rows[] = {
        {"begin", [&] { model.beginOpeningProject(); }, recent, true, {}, 0, "isOpeningProject"},
        {"fail", [&] { model.failOpeningProject(u"No."_s); }, recent, false, u"No."_s, 0, "isOpeningProject openError"},
        {"mode while in the library", [&] { model.selectProjectRoute(ProjectRoute::takes); }, recent, false, u"No."_s,
         0, ""},
        {"complete without begin",
         [&] { model.completeOpeningProject(songA); },
         AppRoute::project(songA, ProjectRoute::write),
         false,
         {},
         2,
         "selectedSongID route openError"},
        {"mode in the song",
         [&] { model.selectProjectRoute(ProjectRoute::takes); },
         AppRoute::project(songA, ProjectRoute::takes),
         false,
         {},
         1,
         "route"},
        {"library while in the song",
         [&] { model.selectLibrary(LibraryRoute::ideas()); },
         AppRoute::project(songA, ProjectRoute::takes),
         false,
         {},
         1,
         ""},
        {"fail while in the song", [&] { model.failOpeningProject(u"Busy."_s); },
         AppRoute::project(songA, ProjectRoute::takes), false, u"Busy."_s, 0, "openError"},
        {"return keeps the error", [&] { model.returnToLibrary(); }, AppRoute::library(LibraryRoute::ideas()), false,
         u"Busy."_s, 1, "route"},
        {"clear", [&] { model.clearOpenError(); }, AppRoute::library(LibraryRoute::ideas()), false, {}, 0, "openError"},
        {"the same library again",
         [&] { model.selectLibrary(LibraryRoute::ideas()); },
         AppRoute::library(LibraryRoute::ideas()),
         false,
         {},
         1,
         ""},
        {"back in the song's last mode",
         [&] { model.completeOpeningProject(songA); },
         AppRoute::project(songA, ProjectRoute::takes),
         false,
         {},
         2,
         "route"},
        {"straight to another song",
         [&] { model.completeOpeningProject(songB); },
         AppRoute::project(songB, ProjectRoute::write),
         false,
         {},
         2,
         "selectedSongID route"},
        {"begin while in a song",
         [&] { model.beginOpeningProject(); },
         AppRoute::project(songB, ProjectRoute::write),
         true,
         {},
         0,
         "isOpeningProject"},
        {"return ends the opening",
         [&] { model.returnToLibrary(); },
         AppRoute::library(LibraryRoute::ideas()),
         false,
         {},
         1,
         "route isOpeningProject"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // The store counts over the whole session, so the row's own writes are the difference from
        // here.
        const int writesBefore = store->writes;
        row.operation();
        EXPECT_EQ(model.route(), row.route);
        EXPECT_EQ(model.isOpeningProject(), row.isOpening);
        EXPECT_EQ(model.openError(), row.openError);
        EXPECT_EQ(store->writes - writesBefore, row.writes);
        EXPECT_EQ(log.take(), QString::fromLatin1(row.emitted));
    }

    // Compares bytes, not decoded values: after the last operation the store must hold exactly
    // what encoding the current state afresh gives.
    const QByteArray expected = model.snapshot().encoded();
    EXPECT_EQ(store->stored.value_or(QByteArray()), expected) << "the kept form of the song modes is out of date";
    const auto stored = store->last();
    EXPECT_EQ(stored.lastLibraryRoute, LibraryRoute::ideas());
    EXPECT_EQ(stored.selectedSongID, songB);
    // Song B has no entry because it was opened but no mode was ever picked for it. Song A's entry
    // comes from selectProjectRoute() inside the song; the same call made in the library left no
    // write.
    EXPECT_EQ(stored.projectRoutes, (QMap<QString, ProjectRoute>{{Text::uuidText(songA), ProjectRoute::takes}}));
}

TEST(AppNavigationModel, DerivesRailsAndToolbarFromTheRoute)
{
    AppNavigationModel model(std::make_shared<CountingStore>());
    EXPECT_EQ(model.toolbarCapabilities(), (AppToolbarCapabilities{true, true, false, false, false}));
    EXPECT_EQ(model.sidebarContext(), SidebarContext::library);
    EXPECT_EQ(model.inspectorContext(), InspectorContext::none);
    EXPECT_EQ(model.activeProjectRoute(), std::nullopt);

    model.setSelectedSongID(songA);
    EXPECT_TRUE(model.toolbarCapabilities().canOpenInNewWindow);

    // Pinned differs from the starting route, so the later activeLibraryRoute() check proves that
    // the library choice is remembered while a song is open.
    model.selectLibrary(LibraryRoute::pinned());
    model.completeOpeningProject(songB);
    EXPECT_EQ(model.toolbarCapabilities(), (AppToolbarCapabilities{false, false, true, true, true}));
    EXPECT_EQ(model.sidebarContext(), SidebarContext::songForm);
    EXPECT_EQ(model.inspectorContext(), InspectorContext::project);
    EXPECT_EQ(model.activeProjectRoute(), ProjectRoute::write);
    EXPECT_EQ(model.activeLibraryRoute(), LibraryRoute::pinned());

    const auto first = model.makeAdditionalWindowRequest(songA);
    const auto second = model.makeAdditionalWindowRequest(songA);
    // Each request gets its own id even for the same song, so two windows on one song stay
    // distinct.
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.songID, songA);
    EXPECT_EQ(second.songID, songA);
}

TEST(AppNavigationModel, RelaunchStartsInTheLibraryWithTheStoredStateAndTheLibrarySidebarShown)
{
    auto store = std::make_shared<CountingStore>();
    {
        // This model is gone before the stored bytes are edited, so it cannot write over them.
        AppNavigationModel model(store);
        model.selectLibrary(LibraryRoute::tag(u"Demos"_s));
        model.completeOpeningProject(songA);
        model.selectProjectRoute(ProjectRoute::review);
        model.setSort(SongLibrarySort::name);
    }
    // Hidden by an older build or by hand: this build always starts with it shown, and says so at its next write.
    AppNavigationSnapshot stored = store->last();
    stored.librarySidebarVisible = false;
    store->stored = stored.encoded();

    AppNavigationModel model(store);
    // The first model ended inside song A, yet the new one opens the library it was last in. The
    // song survives as the selection and not as the route.
    EXPECT_EQ(model.route(), AppRoute::library(LibraryRoute::tag(u"Demos"_s)));
    EXPECT_EQ(model.selectedSongID(), songA);
    EXPECT_EQ(model.sort(), SongLibrarySort::name);
    EXPECT_EQ(model.lastProjectRoute(songA), ProjectRoute::review);
    // Song B has no stored mode, so the lookup falls back to write.
    EXPECT_EQ(model.lastProjectRoute(songB), ProjectRoute::write);
    EXPECT_TRUE(model.librarySidebarVisible());

    // Changing the search writes the whole snapshot, which replaces the stored false for the
    // sidebar with the live true.
    model.setSearch(u"x"_s);
    EXPECT_TRUE(store->last().librarySidebarVisible);
}

}  // namespace
}  // namespace zoduze
