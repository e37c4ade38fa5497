/*
 * Drives a real library view against a real app model and checks what the view lists, what it asks
 * of the model and which dialogs it opens. Most tests seed the catalogue, refresh, show the view,
 * then act through the navigation or through mouse and key events. A change in the navigation
 * reaches the model as a query, the model lists again in the background, and its signals bring the
 * rows, tags and empty states up to date. That is why a check of listed content first waits until
 * the model is idle, while a check of the query can follow the act directly.
 */
#include "Views/Library/LibraryView.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "LibraryTesting.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModelTestAccess.h"
#include "Navigation/AppNavigationModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "Views/Common/RecyclingList.h"
#include "Views/Library/LibraryHeader.h"
#include "Views/Library/LibrarySidebar.h"
#include "Views/Library/SongLibraryRow.h"
#include "common/Screenshot.h"
#include "common/TitleCases.h"
#include "common/ViewTesting.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>

namespace zoduze::testing {
namespace {

using LibraryViewTest = LibraryTest;

TEST_F(LibraryViewTest, ListsTheSongsAsCardsAndOpensTheActivatedOne)
{
    fixture.addSong(QStringLiteral("Anchor"));
    QList<QUuid> opened;
    LibraryView& view = showLibrary(
        LibraryActions{.onOpenSong = [&](const SongListingRow& song) { opened.append(song.id); }});
    // One row is asserted before the second song exists, so the later count of two has to come
    // from a list that grew while it was on show.
    ASSERT_EQ(view.songList()->keys().size(), 1);

    // A song that arrives later is listed as well.
    const SongRecord later = fixture.addSong(QStringLiteral("Beacon"));
    ASSERT_EQ(view.songList()->keys().size(), 2);
    SongLibraryRow* row = view.songRow(later.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->song().title, later.title);
    // The key goes straight to the row widget, so the row needs no focus first. The whole list of
    // opened ids is compared: one press gives one call, for Beacon and not for Anchor.
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(opened, QList<QUuid>{later.id});
}

// Every title a song can hold reads in its library row by the one title rule.
TEST_F(LibraryViewTest, EveryRowShowsItsTitleByTheTitleRule)
{
    // Kept by the catalogue alone, as a song from before packages is: a package refuses a blank title.
    QHash<QUuid, QString> shown;
    for (const ShownTitleCase& row : shownTitleCases()) {
        const SongRecord song = StudioTestFixture::makeSong(row.title);
        // Waiting for each save keeps the catalogue complete before the single refresh below; a
        // refresh that overtook a save would list too few rows.
        TestAccess::repository(fixture.loadedAppModel())->saveSong(song, false).waitForFinished();
        // The song's id is the key because titles may be blank or alike, and the expected text has
        // to be found again whatever order the list uses.
        shown.insert(song.id, row.shown);
    }
    refresh();
    LibraryView& view = showLibrary({});
    ASSERT_EQ(view.songList()->keys().size(), shown.size());
    for (auto song = shown.cbegin(); song != shown.cend(); ++song) {
        // The list recycles its row widgets, so a song out of view may have none. Scrolling it to
        // the centre comes before asking for its row, or the check for null could fail on a long
        // list.
        view.songList()->scrollToCentre(song.key());
        SongLibraryRow* row = view.songRow(song.key());
        ASSERT_NE(row, nullptr);
        SCOPED_TRACE(row->song().title.toStdString());
        // The comma and space mark where the title ends. Without them a row reading "Anchorage,
        // ..." would pass for an expected title "Anchor".
        EXPECT_TRUE(row->accessibleSentence().startsWith(song.value() + QStringLiteral(", ")))
            << row->accessibleSentence().toStdString();
    }
    saveScreenshot(&view, QStringLiteral("library-titles-by-the-title-rule"));
}

TEST_F(LibraryViewTest, TheArchiveRouteListsTheArchivedSongAsACardAndTheOthersDoNot)
{
    // One archived and one working song make both checks exact: the first listing must hold Anchor
    // alone, and the archive route must hold Old Harbour alone, so neither song may show up on the
    // other's side.
    const SongRecord shelved = seedSong(QStringLiteral("Old Harbour"), {}, SongStatus::archived);
    const SongRecord working = seedSong(QStringLiteral("Anchor"));
    refresh();
    QList<QUuid> opened;
    LibraryView& view = showLibrary(
        LibraryActions{.onOpenSong = [&](const SongListingRow& song) { opened.append(song.id); }});
    EXPECT_EQ(view.songList()->keys(), QList<QUuid>{working.id});

    navigation.selectLibrary(LibraryRoute::archive());
    // The route change starts a refresh that ends later. Until the model is idle the list may
    // still hold the songs of the route before.
    ASSERT_TRUE(waitForIdle(fixture.loadedAppModel()));
    EXPECT_EQ(view.songList()->keys(), QList<QUuid>{shelved.id});
    SongLibraryRow* row = view.songRow(shelved.id);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(row->song().title, shelved.title);
    EXPECT_EQ(row->song().status, SongStatus::archived);
    saveScreenshot(&view, QStringLiteral("archive-route"));
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(opened, QList<QUuid>{shelved.id});
}

TEST_F(LibraryViewTest, KeepsEachSongsCardWithItsSelectionAndFocusAcrossARefresh)
{
    const SongRecord anchor = fixture.addSong(QStringLiteral("Anchor"));
    fixture.addSong(QStringLiteral("Cedar"));
    StudioAppModel& model = fixture.loadedAppModel();
    // Both songs are in the model before the view exists, so the two rows asserted next come from
    // the view's first listing and not from a change it was told of.
    LibraryView& view = showLibrary({}, QSize(900, 420));
    ASSERT_EQ(view.songList()->keys().size(), 2);

    // The writer picks "Anchor": its card is selected and has the focus.
    SongLibraryRow* const anchorRow = view.songRow(anchor.id);
    ASSERT_NE(anchorRow, nullptr);
    // The click aims at the centre of the card's own rectangle, given in the row's coordinates, as
    // the row widget may be larger than the card it draws.
    QTest::mouseClick(anchorRow, Qt::LeftButton, {}, anchorRow->cardRect().center());
    ASSERT_TRUE(anchorRow->isSelected());

    // The same list again announces nothing; a new song comes in without rebuilding the other cards.
    QSignalSpy songsChanged(&model, &StudioAppModel::songsChanged);
    // The spy was made after the first listing, so a count of zero means that this refresh, which
    // finds the same two songs, raised no signal at all.
    fixture.run(model.refreshLibrary());
    EXPECT_EQ(songsChanged.count(), 0);
    fixture.addSong(QStringLiteral("Beacon"));
    ASSERT_EQ(view.songList()->keys().size(), 3);
    // This compares widget addresses, not contents: a new card with the same title and selection
    // would still fail. Keeping the widget is what lets focus survive the arrival of another song.
    EXPECT_EQ(view.songRow(anchor.id), anchorRow) << "the card was made again";
    EXPECT_EQ(anchorRow->song().id, anchor.id);
    EXPECT_TRUE(anchorRow->isSelected());
    EXPECT_TRUE(anchorRow->hasFocus());
    int selected = 0;
    QStringList titles;
    for (QWidget* row : view.songList()->rowWidgets()) {
        auto* card = static_cast<SongLibraryRow*>(row);
        titles.append(card->song().title);
        // Counting over all row widgets catches a second card that was selected by mistake, which
        // the check on Anchor's card alone would let through.
        selected += card->isSelected() ? 1 : 0;
    }
    EXPECT_EQ(selected, 1);
    QStringList expected;
    // The expected order is read from the model instead of being written out, so the test holds
    // the view to the model's order without depending on which sort is in force.
    for (const SongListingRow& song : model.songs()) expected.append(song.title);
    EXPECT_EQ(titles, expected) << "the cards are not in the model's order";
    saveScreenshot(&view, QStringLiteral("after-refresh"));
}

// The query the library should hold: the route's filter, the navigation's search and sort, and the one
// refinement the test set beforehand.
SongLibraryQuery expectedQuery(SongLibraryFilter filter, const QString& search, SongLibrarySort sort)
{
    SongLibraryQuery query;
    query.filter = std::move(filter);
    query.search = search;
    query.sort = sort;
    // The refinement matches the one the test puts in the model. All other fields keep their
    // defaults, so comparing whole queries also shows that the view wrote nothing beyond filter,
    // search and sort.
    query.statuses = {SongStatus::review};
    return query;
}

TEST_F(LibraryViewTest, EachNavigationChangeWritesTheQueryOnceAndKeepsTheRefinements)
{
    StudioAppModel& model = fixture.loadedAppModel();
    // The refinement is added to a copy of the current query, and that copy is kept to prove
    // further down that building the view leaves the model's query alone.
    SongLibraryQuery refined = model.query();
    refined.statuses = {SongStatus::review};
    model.setQuery(refined);
    navigation.selectLibrary(LibraryRoute::allSongs());
    navigation.setSearch(QStringLiteral("Anc"));
    navigation.setSort(SongLibrarySort::name);
    // No song has this id. The view is expected to take over the navigation's selection as it
    // stands, even when nothing listed matches it.
    const QUuid selected = QUuid::createUuid();
    navigation.setSelectedSongID(selected);
    ASSERT_TRUE(waitForIdle(model));

    // The view is built here without showLibrary, which would also show it and wait for it.
    // Showing is the first act under test, so it has to happen inside the loop, under the spy.
    library = std::make_unique<LibraryView>(model, navigation, LibraryActions{});
    EXPECT_EQ(model.query(), refined) << "the query changed before the library showed";

    // A row holds one act, the full query expected after it, how many times queryChanged may fire,
    // and whether the act must give the model work to do.
    struct Row {
        const char* trigger;
        std::function<void()> act;
        SongLibraryQuery query;
        int writes;
        bool refreshes;
    };
    // The rows run in order on one view, and each starts from what the last one left. The search
    // "Anc " set in the second row is therefore part of every later query. Its trailing space is
    // kept as typed, so it differs from "Anc" and counts as a change.
    const Row rows[] = {
        {"appearance", [&] { library->show(); },
         expectedQuery(SongLibraryFilter::all(), QStringLiteral("Anc"), SongLibrarySort::name), 1, true},
        {"search", [&] { navigation.setSearch(QStringLiteral("Anc ")); },
         expectedQuery(SongLibraryFilter::all(), QStringLiteral("Anc "), SongLibrarySort::name), 1, true},
        {"sort", [&] { navigation.setSort(SongLibrarySort::created); },
         expectedQuery(SongLibraryFilter::all(), QStringLiteral("Anc "), SongLibrarySort::created), 1, true},
        {"route", [&] { navigation.selectLibrary(LibraryRoute::tag(QStringLiteral("Love"))); },
         expectedQuery(SongLibraryFilter::tag(QStringLiteral("Love")), QStringLiteral("Anc "),
                       SongLibrarySort::created),
         1, true},
        {"the same route again", [&] { navigation.selectLibrary(LibraryRoute::tag(QStringLiteral("Love"))); },
         expectedQuery(SongLibraryFilter::tag(QStringLiteral("Love")), QStringLiteral("Anc "),
                       SongLibrarySort::created),
         0, false},
        {"archive", [&] { navigation.selectLibrary(LibraryRoute::archive()); },
         expectedQuery(SongLibraryFilter::archived(), QStringLiteral("Anc "), SongLibrarySort::created), 1, true},
        {"selected song", [&] { navigation.setSelectedSongID(std::nullopt); },
         expectedQuery(SongLibraryFilter::archived(), QStringLiteral("Anc "), SongLibrarySort::created), 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.trigger);
        // The refresh of the row before has to end first, or the work watch below could see that
        // work and credit it to this row's act.
        ASSERT_TRUE(waitForIdle(model));
        QSignalSpy written(&model, &StudioAppModel::queryChanged);
        const ModelWorkWatch work(model);
        row.act();
        // Nothing waits between the act and this count, so the write has to happen within the act
        // itself. For "appearance" the search and the order set beforehand must arrive together,
        // in one write and not one for each.
        EXPECT_EQ(written.count(), row.writes);
        EXPECT_EQ(work.sawWork(), row.refreshes) << "a refresh scheduled or not";
        EXPECT_EQ(model.query(), row.query);
        // The trigger is a plain C string, and comparing two of those with == would compare
        // addresses. Wrapping one in a string_view compares the letters.
        if (std::string_view(row.trigger) == "appearance") {
            EXPECT_EQ(library->focusedSongID(), selected);
        }
    }
    EXPECT_EQ(library->focusedSongID(), std::nullopt) << "the focus follows the selected song";
    EXPECT_TRUE(waitForIdle(model));
}

TEST_F(LibraryViewTest, TheIdeasRouteListsAllSongsBehindTheInboxAndAsksForIdeas)
{
    StudioAppModel& model = fixture.loadedAppModel();
    LibraryView& view = showLibrary();
    auto* content = control<QStackedWidget>(&view, QStringLiteral("project-library-content"));
    EXPECT_EQ(content->currentWidget()->objectName(), u"library-songs-page");
    EXPECT_EQ(view.searchField()->placeholderText(), u"Search songs, lyrics, people, keys, versions");

    navigation.selectLibrary(LibraryRoute::ideas());
    // The Ideas route has no song filter of its own, so the query falls back to all songs. It is
    // read without waiting, as the route change writes it at once.
    EXPECT_EQ(model.query().filter, SongLibraryFilter::all());
    EXPECT_EQ(content->currentWidget()->objectName(), u"ideas-inbox");
    EXPECT_EQ(view.searchField()->placeholderText(), u"Search ideas, fragments, tags, chords");
    EXPECT_EQ(content->accessibleName(), u"Ideas");

    // Going back to a song route proves that the prompt follows the route both ways and does not
    // stay on the Ideas wording.
    navigation.selectLibrary(LibraryRoute::recent());
    EXPECT_EQ(view.searchField()->placeholderText(), u"Search songs, lyrics, people, keys, versions");
    EXPECT_TRUE(waitForIdle(model));
}

TEST_F(LibraryViewTest, TheSearchFieldOffersItsClearButtonOnceItHoldsWords)
{
    StudioAppModel& model = fixture.loadedAppModel();
    LibraryView& view = showLibrary();
    QLineEdit* search = view.searchField();
    EXPECT_TRUE(search->text().isEmpty());

    // The text is set through the navigation, not typed, which shows that the field follows
    // changes made elsewhere.
    navigation.setSearch(QStringLiteral("Harbour"));
    EXPECT_EQ(search->text(), u"Harbour");
    EXPECT_TRUE(search->isClearButtonEnabled());
    // Emptied again, the field keeps the button, which Qt hides until words come back.
    navigation.setSearch(QString());
    EXPECT_TRUE(search->isClearButtonEnabled());
    EXPECT_TRUE(waitForIdle(model));
}

TEST_F(LibraryViewTest, QuickSearchEditsListTheCatalogueOnceAfterTheLast)
{
    seedSong(QStringLiteral("Anchor"));
    seedSong(QStringLiteral("Beacon"));
    refresh();
    StudioAppModel& model = fixture.loadedAppModel();
    showLibrary();
    ASSERT_EQ(model.songs().size(), 2);

    // The spy starts after the first two songs are listed and the view has settled, so what it
    // counts comes from the edits below.
    QSignalSpy listed(&model, &StudioAppModel::songsChanged);
    QElapsedTimer sinceLastEdit;
    for (const char* text : {"B", "Be", "Bea", "Beac", "Beaco"}) {
        navigation.setSearch(QString::fromLatin1(text));
        // Restarting the timer after every edit leaves it measuring from the last one, "Beaco".
        // The loop never returns to the event loop, so no deferred refresh can fire between two
        // edits.
        sinceLastEdit.start();
    }
    ASSERT_TRUE(listed.wait(5000));
    // The deferred refresh waits 180 ms; a coarse timer may fire a few percent early.
    EXPECT_GE(sinceLastEdit.elapsed(), 150);
    // The wait above ends at the first signal. Letting the model go idle gives a second, unwanted
    // listing the time to arrive before the count is checked.
    ASSERT_TRUE(waitForIdle(model));
    EXPECT_EQ(listed.count(), 1);
    ASSERT_EQ(model.songs().size(), 1);
    EXPECT_EQ(model.songs().constFirst().title, u"Beacon");
}

// A route or an order is chosen in one act: it is listed at once, not after the pause that lets a burst of
// typing end, and a search still waiting for its pause is listed with it.
TEST_F(LibraryViewTest, AChosenRouteOrOrderIsListedAtOnceWhileTypingWaitsForItsPause)
{
    seedSong(QStringLiteral("Anchor"));
    seedSong(QStringLiteral("Beacon"), {}, SongStatus::archived);
    seedSong(QStringLiteral("Breakwater"));
    refresh();
    StudioAppModel& model = fixture.loadedAppModel();
    showLibrary();

    struct Row {
        const char* act;
        std::function<void()> run;
        // True when the act should leave its refresh waiting for the pause, false when the refresh
        // should have started already.
        bool waitsForPause;
        QStringList titles;
    };
    // The rows build on each other. "Anc" finds nothing because the archive still shows and Anchor
    // is not in it. "B" with All Songs then gives Breakwater alone: Beacon is archived and Anchor
    // does not match. The last row keeps that search, so a new order lists the same song.
    const Row rows[] = {
        {"the archive chosen",
         [&] { navigation.selectLibrary(LibraryRoute::archive()); },
         false,
         {QStringLiteral("Beacon")}},
        {"a search typed", [&] { navigation.setSearch(QStringLiteral("Anc")); }, true, {}},
        {"a search typed, then All Songs chosen within the pause",
         [&] {
             navigation.setSearch(QStringLiteral("B"));
             navigation.selectLibrary(LibraryRoute::allSongs());
         },
         false,
         {QStringLiteral("Breakwater")}},
        {"an order chosen", [&] { navigation.setSort(SongLibrarySort::name); }, false, {QStringLiteral("Breakwater")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.act);
        ASSERT_TRUE(waitForIdle(model));
        const ModelWorkWatch work(model);
        row.run();
        // In the row that types and then chooses a route, the search alone would leave a refresh
        // scheduled. False here means that the route's own refresh took its place, so the list is
        // not fetched a second time after the pause.
        EXPECT_EQ(StudioAppModelTestAccess::isLibraryRefreshScheduled(model), row.waitsForPause);
        EXPECT_TRUE(work.sawWork()) << "nothing listed the new query";
        ASSERT_TRUE(waitForIdle(model));
        QStringList titles;
        for (const SongListingRow& song : model.songs()) titles.append(song.title);
        EXPECT_EQ(titles, row.titles);
    }
}

TEST_F(LibraryViewTest, AppearanceListsTheLibraryAtOnceAndAgainAfterTheDelay)
{
    StudioAppModel& model = fixture.loadedAppModel();
    // Catalogued, not yet listed.
    seedSong(QStringLiteral("Anchor"));
    ASSERT_TRUE(model.songs().isEmpty());
    // The view is built but not shown, so that the handler below is connected before the first
    // listing can be announced.
    library = std::make_unique<LibraryView>(model, navigation, LibraryActions{});

    QStringList listings;
    QObject::connect(&model, &StudioAppModel::songsChanged, library.get(), [&] {
        QStringList titles;
        for (const SongListingRow& song : model.songs()) titles.append(song.title);
        listings.append(titles.join(u','));
        // Catalogued while the deferred refresh still waits: only that one can list it.
        if (listings.size() == 1) seedSong(QStringLiteral("Beacon"));
    });
    library->show();
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return listings.size() == 2; }));
    // Idle comes before the count is checked again: the wait above stops at two listings, and a
    // third could still be on its way.
    ASSERT_TRUE(waitForIdle(model));
    EXPECT_EQ(listings.value(0), u"Anchor");
    EXPECT_EQ(listings.size(), 2);
    EXPECT_TRUE(listings.value(1).contains(u"Beacon"));
}

TEST_F(LibraryViewTest, TagsAreListedOnceEachAndSortedIgnoringCase)
{
    const auto song = [](QStringList tags) {
        SongRecord record = StudioTestFixture::makeSong(QStringLiteral("Song"));
        record.tags = std::move(tags);
        return SongListingRow::of(record);
    };
    const auto idea = [](QStringList tags) {
        IdeaRecordV1 record;
        record.tags = std::move(tags);
        return record;
    };
    struct Row {
        const char* name;
        QList<SongListingRow> songs;
        QList<IdeaRecordV1> ideas;
        QStringList tags;
    };
    // In the first case the tags come in as love, Road, Love, alpha. Ignoring case, love and Love
    // are equal, so both stay and love, met first, stays ahead. The empty tag sorts before all
    // others.
    const Row rows[] = {
        {"letter case counts; equal ignoring case sit together in their first order",
         {song({"love", "Road"}), song({"Love", "alpha"})},
         {},
         {"alpha", "love", "Love", "Road"}},
        {"a song's and an Idea's tag once", {song({"road"})}, {idea({"road", "night"})}, {"night", "road"}},
        {"an empty tag is kept", {song({"b", "", "a"})}, {}, {"", "a", "b"}},
        {"nothing listed", {}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LibraryView::collectTags(row.songs, row.ideas), row.tags);
    }
}

TEST_F(LibraryViewTest, TheSidebarsTagsFollowWhatTheModelLists)
{
    seedSong(QStringLiteral("Anchor"), {QStringLiteral("Love")});
    seedSong(QStringLiteral("Beacon"), {QStringLiteral("road")});
    seedIdea(QStringLiteral("Hook"), {QStringLiteral("road"), QStringLiteral("love")});
    seedIdea(QStringLiteral("Old hook"), {QStringLiteral("shelved")}, true);
    refresh();
    LibraryView& view = showLibrary();
    // Anchor's "Love" comes before the Idea's "love" because song tags are collected first and
    // equal ones keep that order. "road" is on both Beacon and the Idea but is listed once.
    EXPECT_EQ(view.tags(), (QStringList{"Love", "love", "road"})) << "the archived Idea is hidden and adds no tag";
    EXPECT_EQ(view.sidebar()->tags(), view.tags());

    // A search that leaves out Beacon and the Idea leaves out their tags.
    navigation.setSearch(QStringLiteral("Anch"));
    ASSERT_TRUE(waitForIdle(fixture.loadedAppModel()));
    EXPECT_EQ(view.tags(), QStringList{"Love"});
}

TEST_F(LibraryViewTest, PlacesTheCloudPlaceholderAndTheGuideByRouteSearchAndContent)
{
    StudioAppModel& model = fixture.loadedAppModel();
    LibraryView& view = showLibrary();
    const QString placeholder = QStringLiteral("cloud-library-prerequisite-host");
    const QString guide = QStringLiteral("first-writing-room-guide-host");
    const QString empty = QStringLiteral("library-empty-state");
    struct Row {
        LibraryRoute route;
        const char* search;
        bool needsAccount;
        bool firstRoom;
        QString content;
        const char* emptyTitle;
    };
    // The catalogue is empty throughout, so route and search alone decide the outcome. A single
    // space already counts as a search: it turns the account placeholder into "No matches", just
    // as "a" does to the guide under Recent.
    const Row rows[] = {
        {LibraryRoute::shared(), "", true, false, placeholder, nullptr},
        {LibraryRoute::shared(), " ", false, false, empty, "No matches"},
        {LibraryRoute::reviews(), "", true, false, placeholder, nullptr},
        {LibraryRoute::allSongs(), "", false, false, empty, "No songs here"},
        {LibraryRoute::recent(), "", false, true, guide, nullptr},
        {LibraryRoute::recent(), "a", false, false, empty, "No matches"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.route.title().toStdString() + " \"" + row.search + '"');
        navigation.selectLibrary(row.route);
        navigation.setSearch(QString::fromLatin1(row.search));
        ASSERT_TRUE(waitForIdle(model));
        EXPECT_EQ(view.localCloudRouteNeedsAccount(), row.needsAccount);
        EXPECT_EQ(view.isFirstWritingRoom() && model.songs().isEmpty(), row.firstRoom);
        EXPECT_EQ(view.songsContent()->objectName(), row.content);
        EXPECT_TRUE(view.songsContent()->isVisible());
        // The cast holds only where an empty state is expected. Rows that expect a placeholder or
        // the guide carry a null title and skip it.
        if (row.emptyTitle) {
            EXPECT_EQ(static_cast<ContentUnavailableView*>(view.songsContent())->title(), row.emptyTitle);
        }
    }

    // One Idea and the room is no longer new, though it has no song.
    navigation.setSearch(QString());
    // The last row left the Recent route selected, so clearing the search is enough to bring back
    // the state of a new room.
    ASSERT_TRUE(waitForIdle(model));
    ASSERT_TRUE(view.isFirstWritingRoom());
    seedIdea(QStringLiteral("Hook"));
    refresh();
    EXPECT_TRUE(model.songs().isEmpty());
    EXPECT_FALSE(view.isFirstWritingRoom());
    EXPECT_EQ(view.songsContent()->objectName(), empty);
    EXPECT_EQ(static_cast<ContentUnavailableView*>(view.songsContent())->title(), "No songs here");

    // Listed songs show as the list, except where only an account fills the route.
    seedSong(QStringLiteral("Anchor"));
    refresh();
    EXPECT_EQ(view.songsContent()->objectName(), QStringLiteral("library-song-list"));
    navigation.selectLibrary(LibraryRoute::shared());
    ASSERT_TRUE(waitForIdle(model));
    // Anchor is listed by now, yet the Shared route still shows the placeholder: the need for an
    // account is decided before the list is considered.
    EXPECT_EQ(view.songsContent()->objectName(), placeholder);
}

TEST_F(LibraryViewTest, ACloudSessionNeedsNoPlaceholder)
{
    auto replacement = std::make_shared<StudioSessionReplacement>();
    // The hook is set before showLibrary asks for the model, since the replacement has to be in
    // the environment the model works with.
    fixture.adjustEnvironment = [&](StudioAppModel::Environment& environment) {
        environment.sessionReplacement = replacement;
    };
    LibraryView& view = showLibrary();
    navigation.selectLibrary(LibraryRoute::shared());
    EXPECT_TRUE(view.localCloudRouteNeedsAccount());
    replacement->replace(
        StudioSession{QUuid::createUuid(), QStringLiteral("ana@example.com"), QStringLiteral("Ana Lima"), false});
    // The new session reaches the view some time after replace returns, so the change is waited
    // for. The route then shows the plain empty state, as there is still no song.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !view.localCloudRouteNeedsAccount(); }));
    EXPECT_TRUE(waitForIdle(fixture.loadedAppModel()));
    EXPECT_EQ(view.songsContent()->objectName(), QStringLiteral("library-empty-state"));
}

// All Songs after Recent: the songs after the first page join the list shown, with their tags and the count,
// and the cards shown stay as they are.
TEST_F(LibraryViewTest, TheSongsOfALongListAfterItsFirstPageJoinTheListShown)
{
    StudioAppModel& model = fixture.loadedAppModel();
    // More than the 100 songs that Recent shows, so All Songs has 50 left to add after the first
    // page.
    const int songs = 150;
    for (int i = 0; i < songs; ++i) {
        SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Song %1").arg(i));
        // The first made changed longest ago, and is listed last; only the last listed carry this tag.
        song.updatedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + i, Qt::UTC);
        // Songs 0 to 9 are the oldest and take places 141 to 150. The first hundred are songs 149
        // down to 50, so "late" must be absent at first and appear once the rest has joined.
        if (i < 10) song.tags = {QStringLiteral("late")};
        TestAccess::repository(model)->saveSong(song, false).waitForFinished();
    }
    navigation.selectLibrary(LibraryRoute::recent());
    LibraryView& view = showLibrary();
    ASSERT_TRUE(waitForIdle(model));
    ASSERT_EQ(view.songList()->keys().size(), 100);
    const QUuid top = view.songList()->keys().first();
    // The widget itself is kept, to prove later that the longer list was added to and that the top
    // card was not made anew.
    QWidget* const topCard = view.songList()->rowWidget(top);
    ASSERT_NE(topCard, nullptr);
    EXPECT_FALSE(view.tags().contains(QStringLiteral("late")));

    navigation.selectLibrary(LibraryRoute::allSongs());
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return view.songList()->keys().size() == songs; }));
    ASSERT_TRUE(waitForIdle(model));
    QList<QUuid> listed;
    for (const SongListingRow& song : model.songs()) listed.append(song.id);
    EXPECT_EQ(view.songList()->keys(), listed);
    EXPECT_EQ(view.songList()->rowWidget(top), topCard);
    EXPECT_TRUE(view.tags().contains(QStringLiteral("late")));
    EXPECT_EQ(view.sidebar()->tags(), view.tags());
    // The expected text comes from the header's own function, so the test checks the number shown
    // and leaves the wording free to change.
    EXPECT_EQ(view.header()->findChild<QLabel*>(QStringLiteral("library-count"))->text(),
              LibraryHeader::countLine(songs));
}

TEST_F(LibraryViewTest, MovingAProjectToTheTrashAsksFirstAndClosesAtOnce)
{
    // The spaces around the title are deliberate: the package name and the alert's quoted text
    // below must both carry them untrimmed.
    const SongRecord song = seedSong(QStringLiteral("  Harbour Lights "));
    const QString package = fixture.home.filePath(QStringLiteral("Projects")) + u'/' + song.title + u'-'
        + Text::uuidText(song.id) + QStringLiteral(".vtr");
    ASSERT_TRUE(QFileInfo::exists(package));
    refresh();
    StudioAppModel& model = fixture.loadedAppModel();
    LibraryView& view = showLibrary();
    const auto songs = [&] { return view.songList()->keys().size(); };
    ASSERT_EQ(songs(), 1);
    navigation.setSelectedSongID(song.id);

    view.setPendingDelete(SongListingRow::of(song));
    auto* alert = presented<QMessageBox>(&view);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), u"Zazadu Vodoro");
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->text(), u"Move Project to Trash?");
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("\u201C  Harbour Lights \u201D will be removed from the library. "
                             "Its .vtr project will be moved to the Trash."));
    saveScreenshot(alert, QStringLiteral("confirmation"));

    // "Cancel" changes nothing.
    control<QPushButton>(alert, QStringLiteral("delete-song-alert-cancel"))->click();
    // Looked up again right after the click with no wait, so the alert has to be gone from view by
    // the time the button's handler returns.
    EXPECT_EQ(presented<QMessageBox>(&view), nullptr);
    EXPECT_FALSE(view.pendingDelete());
    ASSERT_TRUE(waitForIdle(model));
    EXPECT_EQ(model.songs().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(package));

    // "Move to Trash" closes the alert at once; the row goes with the refresh. (Whether the row is still there
    // right after the click depends on how fast the catalogue's thread is, so it is not asked.)
    view.setPendingDelete(SongListingRow::of(song));
    alert = presented<QMessageBox>(&view);
    ASSERT_NE(alert, nullptr);
    control<QPushButton>(alert, QStringLiteral("delete-song-alert-confirm"))->click();
    EXPECT_EQ(presented<QMessageBox>(&view), nullptr);
    EXPECT_FALSE(view.pendingDelete());
    // The list empties only after the trash operation and the refresh behind it, which run on
    // after the alert has closed.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return songs() == 0; }));
    ASSERT_TRUE(waitForIdle(model));
    EXPECT_FALSE(QFileInfo::exists(package));
    // On a freedesktop system the home trash keeps its files in this folder under the user's data
    // directory. The package's name contains the song's id, so finding that name there identifies
    // this very project.
    const QDir trash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                     + QStringLiteral("/Trash/files/"));
    EXPECT_TRUE(trash.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).contains(QFileInfo(package).fileName()));
    EXPECT_EQ(navigation.selectedSongID(), song.id) << "the selection is the navigation's to keep";
    EXPECT_FALSE(model.errorMessage());
}

TEST_F(LibraryViewTest, DeletingAnIdeaAsksFirst)
{
    // The title holds markup on purpose, so that a label which read it as rich text would show a
    // bold word in place of the tags.
    const IdeaRecordV1 idea = seedIdea(QStringLiteral("Hook <b>line</b>"));
    refresh();
    StudioAppModel& model = fixture.loadedAppModel();
    LibraryView& view = showLibrary();
    ASSERT_EQ(model.ideas().size(), 1);

    view.setPendingIdeaDelete(idea);
    auto* alert = presented<QMessageBox>(&view);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), u"Delete Idea Permanently?");
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("\u201CHook <b>line</b>\u201D and its managed original audio "
                             "will be deleted. Converted Songs are not affected."));
    // This is the object name Qt gives the label inside its own message box. QMessageBox offers no
    // direct access to it, so it has to be found by name.
    auto* informative = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(informative, nullptr);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText) << "a title is shown as written, never as markup";
    control<QPushButton>(alert, QStringLiteral("delete-idea-alert-confirm"))->click();
    EXPECT_EQ(presented<QMessageBox>(&view), nullptr);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return model.ideas().isEmpty(); }));
    EXPECT_TRUE(waitForIdle(model));
    EXPECT_FALSE(model.errorMessage());
}

TEST_F(LibraryViewTest, ShowsASeededCatalogue)
{
    seedSong(QStringLiteral("Harbour Lights"), {QStringLiteral("coast"), QStringLiteral("Love")});
    seedSong(QStringLiteral("Northbound"), {QStringLiteral("road")}, SongStatus::review);
    seedSong(QStringLiteral("A very long song title that goes on and on past the column"), {QStringLiteral("love")});
    seedIdea(QStringLiteral("Hook"), {QStringLiteral("night drive")});
    refresh();
    navigation.selectLibrary(LibraryRoute::allSongs());
    LibraryView& view = showLibrary();
    // The five are coast, Love, road, love and night drive. "Love" and "love" count as two, since
    // tags that differ in case are kept apart.
    EXPECT_EQ(view.sidebar()->tags().size(), 5);
    saveScreenshot(&view, QStringLiteral("catalogue"));
}

}  // namespace
}  // namespace zoduze::testing
