/*
 * Checks the header of the library view and the refinement popover that opens from its button. The
 * header tests change the model or the navigation and read the labels and the button. The popover
 * tests work the boxes and text fields with keys and clicks and read the model's query. Ticks
 * reach that query at once, while typed text waits for Return or Apply. A changed query schedules
 * a refresh, so several tests end by waiting until the model is idle.
 */
#include "Views/Library/LibraryHeader.h"

#include "LibraryTesting.h"
#include "Views/Library/LibraryRefinementPopover.h"
#include "common/Screenshot.h"
#include "common/ViewTesting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace zoduze::testing {
namespace {

using LibraryHeaderTest = LibraryTest;

// The labels are looked up once and read again after each change, so the header has to update
// these same widgets. Only a count of one is singular; zero takes the plural. For a tag route the
// title is the tag itself.
TEST_F(LibraryHeaderTest, CountsTheListedProjectsAndTitlesTheRoute)
{
    LibraryView& view = showLibrary();
    auto* count = control<QLabel>(view.header(), QStringLiteral("library-count"));
    auto* title = control<QLabel>(view.header(), QStringLiteral("library-title"));
    EXPECT_EQ(count->text(), u"0 projects \u00B7 local files you own");
    EXPECT_EQ(title->text(), u"Recent");
    fixture.addSong(QStringLiteral("Anchor"));
    EXPECT_EQ(count->text(), u"1 project \u00B7 local files you own");
    fixture.addSong(QStringLiteral("Beacon"));
    EXPECT_EQ(count->text(), u"2 projects \u00B7 local files you own");
    // The title is read before the wait below, so it must follow the route at once and not only
    // when the model has settled.
    navigation.selectLibrary(LibraryRoute::tag(QStringLiteral("night drive")));
    EXPECT_EQ(title->text(), u"night drive");
    EXPECT_TRUE(waitForIdle(fixture.loadedAppModel()));
}

TEST_F(LibraryHeaderTest, TheRefineButtonShowsWhetherRefinementsAreActive)
{
    StudioAppModel& model = fixture.loadedAppModel();
    LibraryView& view = showLibrary();
    auto* refine = control<QToolButton>(view.header(), QStringLiteral("library-refine"));
    EXPECT_EQ(refine->toolTip(), u"Filter by writing context, status, key, take purpose, or collaborator");
    // Checks the accessible name together with the symbol, so the active state has to be told in
    // words as well as by the icon.
    const auto shows = [&](const char16_t* label, const char* symbol) {
        EXPECT_EQ(refine->accessibleName(), QString::fromUtf16(label));
        EXPECT_EQ(refine->property("symbol").toString(), QString::fromLatin1(symbol));
    };
    shows(u"Refine Library", "line.3.horizontal.decrease.circle");
    // Search text is no refinement.
    navigation.setSearch(QStringLiteral("harbour"));
    shows(u"Refine Library", "line.3.horizontal.decrease.circle");
    // The query is copied, changed in one field and set as a whole, so the rest of it stays as the
    // model had it. Setting the field back to its neutral value must also turn the button back,
    // which shows that the state follows the query and is not latched.
    SongLibraryQuery query = model.query();
    query.resurfacing = SongLibraryResurfacing::notOpenedRecently;
    model.setQuery(query);
    shows(u"Refine Library, active", "line.3.horizontal.decrease.circle.fill");
    query.resurfacing = SongLibraryResurfacing::all;
    model.setQuery(query);
    shows(u"Refine Library", "line.3.horizontal.decrease.circle");
    EXPECT_TRUE(waitForIdle(model));
}

TEST_F(LibraryHeaderTest, KeysAreSplitAtCommasAndTrimmed)
{
    // The first text splits into four parts: the ends are trimmed, the blank part is dropped, and
    // "Am" and "am" both stay because case counts. Repeats are kept, as "C,C" shows, and a line
    // break at the end is trimmed like a space.
    const std::pair<const char*, QStringList> rows[] = {
        {" C, Am, , am ", {"C", "Am", "am"}}, {",, ,", {}}, {"", {}}, {"C,C", {"C", "C"}}, {"F#m\n", {"F#m"}},
    };
    for (const auto& [text, keys] : rows) {
        EXPECT_EQ(LibraryRefinementPopover::keysFromText(QString::fromLatin1(text)), keys) << text;
    }
}

// Opens the popover the way a user does, through the refine button, and gives the tests one way to
// reach the model and to tick a box by its object name.
class LibraryRefinementPopoverTest : public LibraryTest {
protected:
    LibraryRefinementPopover& openPopover()
    {
        LibraryView& view = showLibrary();
        header = view.header();
        QTest::mouseClick(header->refineButton(), Qt::LeftButton);
        EXPECT_TRUE(header->showsLibraryFilters());
        LibraryRefinementPopover* popover = header->popover();
        EXPECT_NE(popover, nullptr);
        // The tests send keys and clicks to the popover next, so its window has to be on screen
        // first.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popover));
        return *popover;
    }

    StudioAppModel& model() { return fixture.loadedAppModel(); }

    // Ticks or unticks the box as the keyboard does: its focus, then Space.
    void toggle(LibraryRefinementPopover& popover, const char* name)
    {
        auto* box = control<QCheckBox>(&popover, QString::fromLatin1(name));
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Space);
    }

    // Null until openPopover() has run.
    LibraryHeader* header = nullptr;
};

TEST_F(LibraryRefinementPopoverTest, TicksApplyAtOnceInCaseOrder)
{
    LibraryRefinementPopover& popover = openPopover();
    EXPECT_EQ(popover.width(), 390);
    // Review is ticked before idea, yet the query lists idea first: its order does not follow the
    // order of the ticks. The take intents below show the same with reference and keeper.
    toggle(popover, "refine-status-review");
    toggle(popover, "refine-status-idea");
    EXPECT_EQ(model().query().statuses, (QList<SongStatus>{SongStatus::idea, SongStatus::review}));
    // Read before anything waits, while the refresh is still due; after a wait the model would be
    // idle again.
    EXPECT_FALSE(model().isIdle()) << "each change schedules the refresh";
    toggle(popover, "refine-intent-reference");
    toggle(popover, "refine-intent-keeper");
    EXPECT_EQ(model().query().takeIntents, (QList<TakeIntent>{TakeIntent::keeper, TakeIntent::reference}));
    // The box was ticked above, so this second toggle unticks it and takes only that status out of
    // the query.
    toggle(popover, "refine-status-idea");
    EXPECT_EQ(model().query().statuses, QList<SongStatus>{SongStatus::review});

    auto* context = control<QComboBox>(&popover, QStringLiteral("refine-context"));
    EXPECT_EQ(context->itemText(1), u"Developed in the last 30 days");
    // Setting the index from code does not make a QComboBox emit activated(), which it keeps for a
    // choice by the user. The test emits it itself to stand for that choice.
    context->setCurrentIndex(1);
    emit context->activated(1);
    EXPECT_EQ(model().query().resurfacing, SongLibraryResurfacing::recentlyDeveloped);
    EXPECT_EQ(header->refineButton()->accessibleName(), u"Refine Library, active");
    saveScreenshot(&popover, QStringLiteral("open"));
    EXPECT_TRUE(waitForIdle(model()));
}

TEST_F(LibraryRefinementPopoverTest, TextsApplyByReturnOrApplyAndClearKeepsTheRoutesQuery)
{
    // Route, search and sort are set to known values first, so that Clear has something it must
    // keep.
    navigation.selectLibrary(LibraryRoute::allSongs());
    navigation.setSearch(QStringLiteral("harbour"));
    navigation.setSort(SongLibrarySort::name);
    LibraryRefinementPopover& popover = openPopover();
    auto* keys = control<QLineEdit>(&popover, QStringLiteral("refine-keys"));
    auto* collaborator = control<QLineEdit>(&popover, QStringLiteral("refine-collaborator"));
    EXPECT_EQ(keys->placeholderText(), u"Keys, comma-separated (for example C, Am)");

    QTest::keyClicks(keys, QStringLiteral(" C, Am, , am "));
    EXPECT_TRUE(model().query().musicalKeys.isEmpty()) << "typing alone applies nothing";
    QTest::keyClick(keys, Qt::Key_Return);
    EXPECT_EQ(model().query().musicalKeys, (QStringList{"C", "Am", "am"}));

    // setText() replaces the keys but applies nothing yet. Apply then takes both fields together:
    // ",, ," holds no key and so removes the three set above, and the spaces are trimmed to an
    // empty collaborator.
    keys->setText(QStringLiteral(",, ,"));
    QTest::keyClicks(collaborator, QStringLiteral("   "));
    QTest::mouseClick(control<QPushButton>(&popover, QStringLiteral("refine-apply")), Qt::LeftButton);
    EXPECT_TRUE(model().query().musicalKeys.isEmpty());
    EXPECT_EQ(model().query().collaborator, u"");
    EXPECT_FALSE(model().query().hasRefinements()) << "a collaborator of spaces is no refinement";

    collaborator->setText(QStringLiteral(" Ana "));
    QTest::keyClick(collaborator, Qt::Key_Return);
    EXPECT_EQ(model().query().collaborator, u"Ana");
    toggle(popover, "refine-status-writing");
    ASSERT_TRUE(model().query().hasRefinements());

    QTest::mouseClick(control<QPushButton>(&popover, QStringLiteral("refine-clear")), Qt::LeftButton);
    // Only what the route, the search field and the sort gave is filled in; the rest keeps its
    // defaults. Comparing the whole query catches a refinement that Clear leaves behind. The
    // popover's own fields have to be emptied too, or a later Apply would bring the old text back.
    SongLibraryQuery expected;
    expected.filter = SongLibraryFilter::all();
    expected.search = QStringLiteral("harbour");
    expected.sort = SongLibrarySort::name;
    EXPECT_EQ(model().query(), expected);
    EXPECT_TRUE(keys->text().isEmpty());
    EXPECT_TRUE(collaborator->text().isEmpty());
    EXPECT_FALSE(control<QCheckBox>(&popover, QStringLiteral("refine-status-writing"))->isChecked());
    EXPECT_TRUE(waitForIdle(model()));
}

TEST_F(LibraryRefinementPopoverTest, TextNeverAppliedIsLostWhenThePopoverCloses)
{
    // Set before the popover opens, so the keys field has to be filled from the query, with the
    // list joined by a comma and a space.
    SongLibraryQuery query = model().query();
    query.musicalKeys = {QStringLiteral("C"), QStringLiteral("Am")};
    model().setQuery(query);
    LibraryRefinementPopover& popover = openPopover();
    EXPECT_EQ(control<QLineEdit>(&popover, QStringLiteral("refine-keys"))->text(), u"C, Am");
    auto* collaborator = control<QLineEdit>(&popover, QStringLiteral("refine-collaborator"));
    // No Return follows, so this text is only in the field. The local query never gets it, which
    // lets the comparison after Escape show that closing applied nothing.
    QTest::keyClicks(collaborator, QStringLiteral("Ana"));

    // A change from elsewhere shows in the boxes and leaves the typing alone.
    query.statuses = {SongStatus::complete};
    model().setQuery(query);
    EXPECT_TRUE(control<QCheckBox>(&popover, QStringLiteral("refine-status-complete"))->isChecked());
    EXPECT_EQ(collaborator->text(), u"Ana");

    QTest::keyClick(collaborator, Qt::Key_Escape);
    EXPECT_FALSE(header->showsLibraryFilters());
    EXPECT_EQ(model().query(), query);

    QTest::mouseClick(header->refineButton(), Qt::LeftButton);
    ASSERT_TRUE(header->showsLibraryFilters());
    // The popover is asked for again, because the reference from before it closed need not be the
    // one that is open now. Its fields come from the query, which never held the typed name.
    EXPECT_TRUE(control<QLineEdit>(header->popover(), QStringLiteral("refine-collaborator"))->text().isEmpty());
    // Refine again closes it.
    QTest::mouseClick(header->refineButton(), Qt::LeftButton);
    EXPECT_FALSE(header->showsLibraryFilters());
}

}  // namespace
}  // namespace zoduze::testing
