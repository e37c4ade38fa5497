/*
 * Drives the library's song list through scrolling, clicks, keys, menu entries and file panels,
 * and checks what the cards, the navigation, the application model and the repository hold
 * afterwards. Songs are stored first, refresh() lets the model list them, and showLibrary() makes
 * the view that the helpers read. The list has fewer cards than songs and hands them on while
 * scrolling, so cards are looked up by song id. Model work runs in the background, so tests wait
 * for it to go idle before they read its results.
 */
#include "LibraryTesting.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "Views/Common/RecyclingList.h"
#include "Views/Library/SongLibraryRow.h"
#include "common/Screenshot.h"
#include "common/ScriptedFilePanel.h"

#include <QAccessible>
#include <QDir>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace zoduze::testing {
namespace {

// list(), row() and trigger() go through `library`, so they are for use after showLibrary().
// packageOf() asks the repository and works before it.
class SongListTest : public LibraryTest {
protected:
    RecyclingList* list() const { return library->songList(); }
    // Null while the song has no card, as is usual for one out of view. After a scroll the same
    // card may show another song, so a kept pointer does not stand for a song.
    SongLibraryRow* row(const QUuid& songID) const { return library->songRow(songID); }

    // `count` songs titled "Song 000" onwards, listed by name.
    QList<SongRecord> seedSongs(int count)
    {
        QList<SongRecord> songs;
        // The number is padded to three digits so that order by name is order by index: "Song 002"
        // comes before "Song 010". That makes songs[n] the row n of the list, for up to 1000
        // songs.
        for (int index = 0; index < count; ++index)
            songs.append(seedSong(QStringLiteral("Song %1").arg(index, 3, 10, QLatin1Char('0'))));
        navigation.setSort(SongLibrarySort::name);
        navigation.selectLibrary(LibraryRoute::allSongs());
        refresh();
        return songs;
    }

    // Where the catalogue has the song's package; empty when it has none.
    QString packageOf(const QUuid& songID)
    {
        // result() waits for the repository's answer, so the locations are complete when the loop
        // starts.
        for (const LocalProjectLocation& location :
             TestAccess::repository(fixture.loadedAppModel())->projectLocations().result()) {
            if (location.songID == songID) return location.packagePath;
        }
        return {};
    }

    // The middle of the list's view, in its viewport.
    QPoint viewMiddle() const { return list()->viewport()->rect().center(); }

    QStringList menuTexts(QMenu* menu) const
    {
        // A separator becomes "-", so one comparison covers the entries, their order and their
        // grouping.
        QStringList texts;
        for (QAction* action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }

    // Runs the entry with exactly this text from a menu made anew for the given record. The menu
    // follows that record, so a caller that needs an entry of a later state must pass a record
    // read after the change.
    void trigger(const SongRecord& song, const QString& text)
    {
        // The menu has the view as its parent but is deleted here; Qt takes a deleted child off
        // its parent, so it is not deleted twice.
        std::unique_ptr<QMenu> menu(library->songMenu(SongListingRow::of(song), library.get()));
        for (QAction* action : menu->actions()) {
            if (action->text() != text) continue;
            action->trigger();
            return;
        }
        // This marks the test as failed but does not stop it, so the checks after the call still
        // run.
        ADD_FAILURE() << "no entry " << text.toStdString();
    }
};

TEST_F(SongListTest, MakesCardsOnlyForTheRowsInViewAndReusesThemWhileScrolling)
{
    const QList<SongRecord> songs = seedSongs(40);
    showLibrary({}, QSize(1000, 640));
    ASSERT_EQ(list()->keys().size(), 40);
    const QList<QWidget*> first = list()->rowWidgets();
    ASSERT_FALSE(first.isEmpty());
    // How many cards fit depends on the row height, so only a bound well below the 40 songs is
    // checked.
    EXPECT_LT(first.size(), 12) << "a card for every song";
    EXPECT_NE(row(songs[0].id), nullptr);
    EXPECT_EQ(row(songs[39].id), nullptr);

    // The cards must be bound to their new rows by the time setValue() returns, as row() is asked
    // next with no event loop in between.
    list()->verticalScrollBar()->setValue(list()->verticalScrollBar()->maximum());
    SongLibraryRow* last = row(songs[39].id);
    ASSERT_NE(last, nullptr);
    // A reused card has to take over everything from its new song, including the object name by
    // which it is found.
    EXPECT_EQ(last->song().title, u"Song 039");
    EXPECT_EQ(last->objectName(), QStringLiteral("project-row-") + Text::uuidText(songs[39].id));
    // `first` holds the widgets from before the scroll, so finding the same pointer there proves
    // the reuse.
    EXPECT_TRUE(first.contains(last)) << "the card was made anew instead of reused";
    EXPECT_EQ(row(songs[0].id), nullptr);
    EXPECT_TRUE(waitForIdle(fixture.loadedAppModel()));
}

// A card keeps its drawing while it only moves; whatever it shows anew is drawn again. A card that served
// other songs, states and titles before looks exactly as a card made for what it shows now.
TEST_F(SongListTest, AReusedCardLooksAsANewCardForWhatItShowsNow)
{
    const QList<SongRecord> songs = seedSongs(40);
    showLibrary({}, QSize(1000, 640));
    // Compares the card, pixel by pixel, with one made on the spot for the same song, selection
    // and size. Focus and hover are not carried over, so the comparison only fits a card that has
    // neither.
    const auto looksNew = [&](SongLibraryRow* shown) {
        SongLibraryRow fresh(list()->viewport());
        fresh.setSong(shown->song());
        fresh.setSelected(shown->isSelected());
        fresh.resize(shown->size());
        return shown->grab().toImage() == fresh.grab().toImage();
    };
    SongLibraryRow* card = row(songs[0].id);
    ASSERT_NE(card, nullptr);
    // Drawing once gives the card a picture to keep. Without it, a change that fails to drop the
    // old picture could pass unnoticed.
    card->grab();

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    // The changes build on one another and must stay in this order: the first one moves `card` to
    // the last song, the next selects that song, and the last takes the selection away by giving
    // it to another.
    const Change changes[] = {
        {"scrolled away and bound to another song",
         [&] {
             list()->verticalScrollBar()->setValue(list()->verticalScrollBar()->maximum());
             card = row(songs[39].id);
         }},
        {"selected", [&] { navigation.setSelectedSongID(card->song().id); }},
        {"renamed in place",
         [&] {
             SongListingRow renamed = card->song();
             renamed.title = QStringLiteral("Harbour Lights");
             card->setSong(renamed);
         }},
        {"no longer selected", [&] { navigation.setSelectedSongID(songs[1].id); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(looksNew(card));
    }

    // The focus ring comes and goes with the focus.
    const QImage unfocused = card->grab().toImage();
    card->setFocus(Qt::OtherFocusReason);
    // Asserted before the pictures are compared, since without focus there would be no ring to
    // look for.
    ASSERT_TRUE(card->hasFocus());
    EXPECT_NE(card->grab().toImage(), unfocused);
    // The picture must return to exactly what it was, so nothing of the ring may stay in the kept
    // drawing.
    card->clearFocus();
    EXPECT_EQ(card->grab().toImage(), unfocused);
    EXPECT_TRUE(waitForIdle(fixture.loadedAppModel()));
}

TEST_F(SongListTest, ACardIsOneAccessibleElementWithItsSentenceAndHint)
{
    SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour Lights"));
    // Five tags, of which the card shows three; the accessible name further down lists the same
    // three.
    song.tags = {"coast", "love", "night", "road", "sea"};
    song.status = SongStatus::review;
    song.document.properties.key = QStringLiteral("Am");
    fixture.writeSongPackage(song);
    const SongRecord plain = seedSong(QStringLiteral("Plain"));
    refresh();
    showLibrary();

    SongLibraryRow* card = row(song.id);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->chips(), (QStringList{"coast", "love", "night"}));
    ASSERT_NE(row(plain.id), nullptr);
    EXPECT_TRUE(row(plain.id)->chips().isEmpty());
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(card);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::ListItem);
    // With no children, assistive technology meets the card as a single item, so the name has to
    // carry the facts and tags by itself.
    EXPECT_EQ(element->childCount(), 0);
    const QString name = element->text(QAccessible::Name);
    // The parts are looked for one by one, which leaves their order and the punctuation between
    // them free.
    for (const char* part : {"Harbour Lights", "Review", "KEY Am", "Next: Prepare a handoff or return to writing",
                             "Tags: coast, love, night"})
        EXPECT_TRUE(name.contains(QString::fromUtf8(part))) << name.toStdString() << " lacks " << part;
    EXPECT_EQ(element->text(QAccessible::Description), u"Double-click to open in the current Zazadu Vodoro window");
}

TEST_F(SongListTest, AClickSelectsAndFocusesADoubleClickOrReturnOpens)
{
    const QList<SongRecord> songs = seedSongs(3);
    QList<QUuid> opened;
    showLibrary({.onOpenSong = [&](const SongListingRow& song) { opened.append(song.id); }});
    ASSERT_FALSE(navigation.selectedSongID());
    // Guards the empty selection: a card must not take "no song selected" for a match with its
    // own.
    for (const SongRecord& song : songs) EXPECT_FALSE(row(song.id)->isSelected()) << "nothing selected, no card is";

    SongLibraryRow* second = row(songs[1].id);
    QTest::mouseClick(second, Qt::LeftButton, {}, second->cardRect().center());
    EXPECT_EQ(navigation.selectedSongID(), songs[1].id);
    EXPECT_EQ(library->focusedSongID(), songs[1].id);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_TRUE(second->isSelected());
    EXPECT_TRUE(opened.isEmpty());

    SongLibraryRow* third = row(songs[2].id);
    // The card was not selected before, so the double click has to move the selection as well as
    // open the song, and open it just once.
    QTest::mouseDClick(third, Qt::LeftButton, {}, third->cardRect().center());
    EXPECT_EQ(navigation.selectedSongID(), songs[2].id);
    EXPECT_FALSE(second->isSelected());
    EXPECT_EQ(opened, QList<QUuid>{songs[2].id});

    // The keyboard: up moves the focus and the selection, Return opens.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    // The key went to whatever widget had the focus, so this also shows that the double click left
    // the focus on the list: up from row 2 gives row 1.
    EXPECT_EQ(navigation.selectedSongID(), songs[1].id);
    EXPECT_TRUE(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Return);
    // The order counts: first the song opened with the mouse, then the one opened from the
    // keyboard.
    EXPECT_EQ(opened, (QList<QUuid>{songs[2].id, songs[1].id}));
    EXPECT_TRUE(waitForIdle(fixture.loadedAppModel()));
}

TEST_F(SongListTest, TabReachesTheSelectedCardEvenWhenItIsScrolledAway)
{
    const QList<SongRecord> songs = seedSongs(30);
    showLibrary();
    navigation.setSelectedSongID(songs[20].id);
    // Row 20 is now far out of view, where a card would normally be given to another song. The
    // selected one must keep its card, or Tab would have nothing to reach.
    list()->verticalScrollBar()->setValue(0);
    SongLibraryRow* selected = row(songs[20].id);
    ASSERT_NE(selected, nullptr) << "the keyboard's place keeps its card";
    EXPECT_EQ(selected->focusPolicy(), Qt::StrongFocus);

    // The field is put inside the view so that Tab starts in the same window as the cards.
    // setParent() hides a widget, hence the show() after it.
    library->searchField()->setParent(library.get());
    library->searchField()->show();
    library->searchField()->setFocus();
    // The loop ends as soon as the card has the focus; 100 only keeps a broken tab order from
    // looping forever. The focus widget is asked for anew each time, since every Tab may move it.
    for (int presses = 0; presses < 100 && !selected->hasFocus(); ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(selected->hasFocus());
    // The whole card must be inside the viewport; a card cut off at the edge fails.
    EXPECT_TRUE(list()->viewport()->rect().contains(selected->geometry())) << "the card was not scrolled into view";
    saveScreenshot(library.get(), QStringLiteral("keyboard-focus"));
    EXPECT_TRUE(waitForIdle(fixture.loadedAppModel()));
}

TEST_F(SongListTest, TheScrollAnchorCentresItsCardIsWrittenBackAndSurvivesANewView)
{
    const QList<SongRecord> songs = seedSongs(30);
    showLibrary();
    // Half a card's height is allowed either way, so the middle of the view has to fall within the
    // card. A song without a card counts as not centred.
    const auto centred = [&](const QUuid& songID) {
        SongLibraryRow* card = row(songID);
        return card && std::abs(card->geometry().center().y() - viewMiddle().y()) <= card->height() / 2;
    };

    // Setting the anchor must scroll the list at once, as nothing is waited for before the check.
    navigation.setLibraryScrollAnchor(songs[15].id);
    EXPECT_TRUE(centred(songs[15].id));

    // The person scrolls: the card now in the middle becomes the anchor.
    QScrollBar* bar = list()->verticalScrollBar();
    // The difference of two neighbouring row tops is the height of one row step, so this scrolls
    // by five rows and brings row 15 + 5 = 20 to the middle.
    bar->setValue(bar->value() + 5 * list()->rowTop(1) - 5 * list()->rowTop(0));
    ASSERT_TRUE(navigation.libraryScrollAnchor());
    EXPECT_EQ(navigation.libraryScrollAnchor(), songs[20].id);
    EXPECT_TRUE(centred(songs[20].id));

    // A new window over the same stored navigation comes back to it once the library is listed.
    library.reset();
    // The first view is gone by now, so the anchor can only come from what the navigation wrote to
    // `store`.
    AppNavigationModel restored{store};
    ASSERT_EQ(restored.libraryScrollAnchor(), songs[20].id);
    LibraryView again(fixture.loadedAppModel(), restored, LibraryActions{});
    again.resize(1000, 640);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    // The view can centre a card only when it has its rows, so the position is checked after the
    // listing is done.
    ASSERT_TRUE(waitForIdle(fixture.loadedAppModel()));
    SongLibraryRow* card = again.songRow(songs[20].id);
    ASSERT_NE(card, nullptr);
    EXPECT_LE(std::abs(card->geometry().center().y() - again.songList()->viewport()->rect().center().y()),
              card->height() / 2);
    // Opening must not write the anchor over: before the rows arrive there is no card in the
    // middle to take it from.
    EXPECT_EQ(restored.libraryScrollAnchor(), songs[20].id);
}

TEST_F(SongListTest, TheMenuOffersWhatTheSongsProjectAllows)
{
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord draft = StudioTestFixture::makeSong(QStringLiteral("Draft"));
    // This song goes into the repository without a package of its own, so its menu offers to save
    // one in place of the entries that work on files.
    TestAccess::repository(model)->saveSong(draft, false).waitForFinished();
    const SongRecord pinned = seedSong(QStringLiteral("Pinned"));
    TestAccess::repository(model)->setProjectPinned(pinned.id, true).waitForFinished();
    const SongRecord missing = seedSong(QStringLiteral("Missing"), {}, SongStatus::archived);
    // The path is read first, then the folder is deleted behind the application's back. The
    // catalogue keeps its entry, and that is what makes the song missing and not merely a draft.
    const QString missingPackage = packageOf(missing.id);
    ASSERT_TRUE(QDir(missingPackage).removeRecursively());
    refresh();
    showLibrary();

    struct Row {
        const SongRecord* song;
        QStringList entries;
    };
    // The missing song is archived as well, so it shows two differences at once: "Restore" in
    // place of "Archive", and a further group for finding, saving or dropping the lost project.
    const Row rows[] = {
        {&draft, {"Open", "Open in New Window", "Save as .vtr Project\u2026", "-", "Archive", "Move to Trash\u2026"}},
        {&pinned,
         {"Open", "Open in New Window", "Show in File Manager", "Duplicate Project\u2026", "Unpin", "-", "Archive",
          "Move to Trash\u2026"}},
        {&missing,
         {"Open", "Open in New Window", "Show in File Manager", "Duplicate Project\u2026", "Pin", "-", "Restore", "-",
          "Locate Project\u2026", "Save as .vtr Project\u2026", "Remove Missing Reference", "Move to Trash\u2026"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.song->title.toStdString());
        // The records were taken before the pin was set and the folder removed, so the menu has to
        // get both states from the model, not from the row it is given.
        std::unique_ptr<QMenu> menu(library->songMenu(SongListingRow::of(*row.song), library.get()));
        EXPECT_EQ(menuTexts(menu.get()), row.entries);
    }
}

TEST_F(SongListTest, EachMenuEntryReachesTheModel)
{
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord song = seedSong(QStringLiteral("Harbour"));
    const SongRecord missing = seedSong(QStringLiteral("Missing"));
    // Kept for the checks below, which compare it with the revealed path and look for it on disk.
    const QString package = packageOf(song.id);
    ASSERT_TRUE(QDir(packageOf(missing.id)).removeRecursively());
    refresh();
    QList<QUuid> opened;
    // Two separate lists, so an entry that calls the wrong one of the two actions is caught.
    QList<QUuid> openedApart;
    showLibrary({.onOpenSong = [&](const SongListingRow& record) { opened.append(record.id); },
                 .onOpenSongInNewWindow = [&](const SongListingRow& record) { openedApart.append(record.id); }});
    // Reads the song from the repository itself, so the checks do not depend on the list having
    // been brought up to date.
    const auto stored = [&](const QUuid& songID) { return TestAccess::repository(model)->song(songID).result(); };

    trigger(song, QStringLiteral("Open"));
    trigger(song, QStringLiteral("Open in New Window"));
    EXPECT_EQ(opened, QList<QUuid>{song.id});
    EXPECT_EQ(openedApart, QList<QUuid>{song.id});

    // Pin, then pin again from the same stale menu: the entry reads the pin when it runs, so it unpins.
    std::unique_ptr<QMenu> stale(library->songMenu(SongListingRow::of(song), library.get()));
    trigger(song, QStringLiteral("Pin"));
    ASSERT_TRUE(waitForIdle(model));
    EXPECT_TRUE(model.pinnedSongIDs().contains(song.id));
    // The stale menu still reads "Pin", though the song is pinned by now; running the entry takes
    // the pin off.
    for (QAction* action : stale->actions())
        if (action->text() == u"Pin") action->trigger();
    ASSERT_TRUE(waitForIdle(model));
    EXPECT_FALSE(model.pinnedSongIDs().contains(song.id));

    // The stored record is read again for each step because the menu chooses "Archive" or
    // "Restore" by the record's status. The old `song` would never offer "Restore".
    trigger(*stored(song.id), QStringLiteral("Archive"));
    ASSERT_TRUE(waitForIdle(model));
    ASSERT_EQ(stored(song.id)->status, SongStatus::archived);
    trigger(*stored(song.id), QStringLiteral("Restore"));
    ASSERT_TRUE(waitForIdle(model));
    // A restored song comes back as writing.
    EXPECT_EQ(stored(song.id)->status, SongStatus::writing);

    trigger(song, QStringLiteral("Show in File Manager"));
    ASSERT_TRUE(waitForIdle(model));
    // The fixture's file manager records the paths it is asked to show, which must be this one
    // package and nothing else.
    EXPECT_EQ(fixture.fileManager->revealed, QStringList{package});

    trigger(song, QStringLiteral("Move to Trash\u2026"));
    // The entry only sets the pending question; the deletion waits for an answer, so the package
    // must still exist after the question is withdrawn.
    ASSERT_TRUE(library->pendingDelete());
    EXPECT_EQ(library->pendingDelete()->id, song.id);
    library->setPendingDelete(std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(package)) << "the menu only asks";

    trigger(missing, QStringLiteral("Remove Missing Reference"));
    ASSERT_TRUE(waitForIdle(model));
    // Both records have to go: the location of the package and the song itself.
    EXPECT_TRUE(packageOf(missing.id).isEmpty());
    EXPECT_FALSE(stored(missing.id)) << "the song is still in the catalogue";
    EXPECT_FALSE(model.errorMessage());
}

TEST_F(SongListTest, CancellingAnyPanelCallsNothing)
{
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord draft = StudioTestFixture::makeSong(QStringLiteral("Draft"));
    TestAccess::repository(model)->saveSong(draft, false).waitForFinished();
    const SongRecord song = seedSong(QStringLiteral("Harbour"));
    refresh();
    int opened = 0;
    showLibrary({.onOpenSongID = [&](QUuid) { ++opened; }});
    // No answer is scripted, so each request ends as if the person had cancelled it.
    ScriptedFilePanel panel;
    const QList<SongListingRow> before = model.songs();

    library->saveLegacyProject(SongListingRow::of(draft));
    library->duplicateProject(SongListingRow::of(song));
    library->locateProject(SongListingRow::of(song));
    // Three requests show that each call did ask; otherwise a call that does nothing at all would
    // pass too.
    EXPECT_EQ(panel.panelCount(), 3);
    // Checked before any waiting, because a call that was started by mistake could be finished and
    // leave no trace by the time the wait is over.
    EXPECT_TRUE(model.isIdle()) << "a model call started";
    ASSERT_TRUE(waitForIdle(model));
    EXPECT_EQ(model.songs(), before);
    EXPECT_FALSE(model.projectFileSongIDs().contains(draft.id));
    EXPECT_EQ(opened, 0);
}

TEST_F(SongListTest, SaveAsAndDuplicateOpenTheSongTheyGive)
{
    StudioAppModel& model = fixture.loadedAppModel();
    // The slash and the colon cannot stay in the proposed file name; each becomes a "-", which
    // gives "Verse-Chorus- Live".
    const SongRecord draft = StudioTestFixture::makeSong(QStringLiteral("Verse/Chorus: Live"));
    TestAccess::repository(model)->saveSong(draft, false).waitForFinished();
    // The length is chosen to hit the limit: 98 letters and " Copy" make 103 bytes, and cutting to
    // 100 leaves the letters and " C". The extension comes on top of that.
    const SongRecord song = seedSong(QString(98, u'a'));
    refresh();
    QList<QUuid> opened;
    showLibrary({.onOpenSongID = [&](QUuid songID) { opened.append(songID); }});
    ScriptedFilePanel panel;

    const QString saved = fixture.home.filePath(QStringLiteral("Saved.vtr"));
    // The answer has to be set before the call that asks for it.
    panel.saveTo(saved);
    library->saveLegacyProject(SongListingRow::of(draft));
    ASSERT_EQ(panel.saveRequests.size(), 1);
    EXPECT_EQ(panel.saveRequests[0].proposedName, u"Verse-Chorus- Live.vtr");
    // The save runs in the background and reports through onOpenSongID, so the test waits for that
    // call before it reads the id.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0], draft.id) << "the same song, now in its package";
    // The catalogue must now point to the chosen path, for a song that had no package before.
    EXPECT_EQ(packageOf(draft.id), saved);

    panel.saveTo(fixture.home.filePath(QStringLiteral("Copy.vtr")));
    library->duplicateProject(SongListingRow::of(song));
    ASSERT_EQ(panel.saveRequests.size(), 2);
    EXPECT_EQ(panel.saveRequests[1].proposedName, QString(98, u'a') + QStringLiteral(" C.vtr"))
        << "\" Copy\" is added before the name is cut to the one file-name rule's 100 bytes";
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return opened.size() == 2; }));
    EXPECT_NE(opened[1], song.id) << "the copy opens, not its original";
    ASSERT_TRUE(waitForIdle(model));
    bool listed = false;
    // The copy's id is known only from the callback, so it is looked up among the listed songs to
    // show that the model took it in.
    for (const SongListingRow& listedSong : model.songs()) listed = listed || listedSong.id == opened[1];
    EXPECT_TRUE(listed);
    EXPECT_FALSE(model.errorMessage());
}

TEST_F(SongListTest, LocatingAnotherSongsPackageLeavesTheSongMissing)
{
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord missing = seedSong(QStringLiteral("Missing"));
    const SongRecord other = seedSong(QStringLiteral("Other"));
    ASSERT_TRUE(QDir(packageOf(missing.id)).removeRecursively());
    refresh();
    // Without this the test could pass for a song that was never missing.
    ASSERT_TRUE(model.unavailableProjectSongIDs().contains(missing.id));
    showLibrary();
    ScriptedFilePanel panel;
    // The answer is a real project, only of another song, so the refusal has to come from
    // comparing the songs and not from an unreadable folder.
    panel.choose({packageOf(other.id)});

    library->locateProject(SongListingRow::of(missing));
    ASSERT_EQ(panel.openRequests.size(), 1);
    const OpenPanelRequest& request = panel.openRequests[0];
    EXPECT_EQ(request.title, u"Locate Missing");
    EXPECT_EQ(request.acceptLabel, u"Use This Project");
    EXPECT_FALSE(request.allowsMultiple);
    // A project is a directory on disk, so the panel must ask for directories, and the filter
    // tells projects from plain folders.
    EXPECT_EQ(request.kind, OpenPanelRequest::Kind::directories);
    // The filter has to be there before the next line can call it.
    ASSERT_TRUE(request.accepts);
    EXPECT_FALSE(request.accepts(fixture.home.filePath(QStringLiteral("plain-folder"))));
    ASSERT_TRUE(waitForIdle(model));
    EXPECT_EQ(model.errorMessage(), u"The selected project does not match the missing Song.");
    // The refusal must leave the song as it was, so that it can still be located later.
    EXPECT_TRUE(model.unavailableProjectSongIDs().contains(missing.id));
}

TEST_F(SongListTest, ShowsSelectedAndHoveredCards)
{
    // The texts are chosen to strain the layout: more tags than a card shows, one of them long,
    // and further down a title wider than its column.
    seedSong(QStringLiteral("Harbour Lights"), {"coast", "love", "a long tag that keeps going", "road", "sea"},
             SongStatus::review);
    const SongRecord selected = seedSong(QStringLiteral("Northbound"), {"road"}, SongStatus::complete);
    const SongRecord hovered = seedSong(
        QStringLiteral("A very long song title that goes on and on past the column and further still, and on"),
        {"love", "night", "drive"});
    seedSong(QStringLiteral("Idea"), {}, SongStatus::idea);
    navigation.selectLibrary(LibraryRoute::allSongs());
    refresh();
    showLibrary({}, QSize(1100, 640));
    navigation.setSelectedSongID(selected.id);
    // The enter event is sent by hand, so the hover does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QApplication::sendEvent(row(hovered.id), &enter);
    EXPECT_TRUE(row(hovered.id)->isHovered());
    saveScreenshot(library.get(), QStringLiteral("cards"));
    // The same cards at a smaller width, with selection and hover kept, show how the long texts
    // give way.
    library->resize(760, 640);
    saveScreenshot(library.get(), QStringLiteral("narrow"));
}

}  // namespace
}  // namespace zoduze::testing
