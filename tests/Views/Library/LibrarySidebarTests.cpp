/*
 * Checks the library sidebar: its route and tag rows, how a row is drawn in each state, the New
 * Song button and the account footer. Clicks and keys go to the widgets, and the outcome is read
 * from the navigation model or from counting callbacks. Tags arrive either from seeded songs
 * through a refresh or straight through setTags(). The seven route rows come first, so the tag
 * rows start at index 7 of rows().
 */
#include "Views/Library/LibrarySidebar.h"

#include "DesignSystem/StudioPalette.h"
#include "LibraryTesting.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Views/Accounts/LocalProfileAvatarView.h"
#include "Views/Library/LibrarySidebarRow.h"
#include "common/Screenshot.h"
#include "common/ViewTesting.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPushButton>

namespace zoduze::testing {
namespace {

using LibrarySidebarTest = LibraryTest;

// Keeps the order of the rows, so one comparison covers their number, order and text.
QStringList titles(const QList<LibrarySidebarRow*>& rows)
{
    QStringList result;
    for (const LibrarySidebarRow* row : rows) result.append(row->title());
    return result;
}

TEST_F(LibrarySidebarTest, ChoosingARowSelectsItsRouteAndATagNamedLikeARouteHighlightsOnlyItself)
{
    // The tag has the same text as a route's title, so two rows read "Recent". Only the object
    // names, with "sidebar-route-" or "sidebar-tag-" in front, tell them apart.
    seedSong(QStringLiteral("Anchor"), {QStringLiteral("Recent")});
    refresh();
    // Tall enough that every row shows without scrolling.
    LibraryView& view = showLibrary({}, QSize(1000, 860));
    LibrarySidebar* sidebar = view.sidebar();
    EXPECT_EQ(
        titles(sidebar->rows()),
        (QStringList{"Recent", "Ideas", "Pinned", "All Songs", "Shared With Me", "Reviews", "Archive", "Recent"}));
    auto* recent = control<LibrarySidebarRow>(sidebar, QStringLiteral("sidebar-route-recent"));
    auto* allSongs = control<LibrarySidebarRow>(sidebar, QStringLiteral("sidebar-route-allSongs"));
    auto* tag = control<LibrarySidebarRow>(sidebar, QStringLiteral("sidebar-tag-Recent"));
    EXPECT_EQ(tag->systemImage(), u"tag");
    EXPECT_TRUE(recent->isSelected());

    QTest::mouseClick(allSongs, Qt::LeftButton);
    EXPECT_EQ(navigation.activeLibraryRoute(), LibraryRoute::allSongs());
    EXPECT_TRUE(allSongs->isSelected());
    EXPECT_FALSE(recent->isSelected());

    // With the tag chosen, the route row of the same title must stay unselected, so the highlight
    // has to follow the route and not the title.
    QTest::mouseClick(tag, Qt::LeftButton);
    EXPECT_EQ(navigation.activeLibraryRoute(), LibraryRoute::tag(QStringLiteral("Recent")));
    EXPECT_TRUE(tag->isSelected());
    EXPECT_FALSE(recent->isSelected());
    EXPECT_FALSE(allSongs->isSelected());
    // Assistive tools read the selection from the Value text, which is empty for a row that is not
    // selected.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(tag);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), u"Recent");
    EXPECT_EQ(accessible->text(QAccessible::Value), u"Selected");
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(recent)->text(QAccessible::Value).isEmpty());

    // The keyboard: a row takes the focus and Return chooses it; choosing the chosen route again is allowed.
    const int savesBefore = store->saves;
    recent->setFocus(Qt::TabFocusReason);
    QTest::keyClick(recent, Qt::Key_Return);
    EXPECT_EQ(navigation.activeLibraryRoute(), LibraryRoute::recent());
    QTest::keyClick(recent, Qt::Key_Space);
    EXPECT_EQ(navigation.activeLibraryRoute(), LibraryRoute::recent());
    EXPECT_EQ(store->saves, savesBefore + 2) << "each choice reaches the navigation model";
    saveScreenshot(sidebar, QStringLiteral("recent-focused"));
    EXPECT_TRUE(waitForIdle(fixture.loadedAppModel()));
}

TEST_F(LibrarySidebarTest, WithoutTagsThereIsNoTagsSection)
{
    seedSong(QStringLiteral("Anchor"));
    refresh();
    LibraryView& view = showLibrary();
    // The section is hidden and not absent, since it can be looked up before there is a tag. The
    // first tagged song then shows it and adds the eighth row.
    EXPECT_FALSE(control(view.sidebar(), QStringLiteral("sidebar-tags"))->isVisible());
    EXPECT_EQ(view.sidebar()->rows().size(), 7);

    seedSong(QStringLiteral("Beacon"), {QStringLiteral("road")});
    refresh();
    EXPECT_TRUE(control(view.sidebar(), QStringLiteral("sidebar-tags"))->isVisible());
    EXPECT_EQ(view.sidebar()->rows().size(), 8);
}

TEST_F(LibrarySidebarTest, ATagRowKeepsItsFocusWhileOtherTagsChangeAndHandsItOnWhenItsTagGoes)
{
    LibraryView& view = showLibrary({}, QSize(1000, 860));
    LibrarySidebar* sidebar = view.sidebar();
    // The tags are set directly, without songs or a refresh, so that only the handling of the rows
    // and their focus is under test.
    sidebar->setTags({QStringLiteral("night"), QStringLiteral("road"), QStringLiteral("sea")});
    auto* road = control<LibrarySidebarRow>(sidebar, QStringLiteral("sidebar-tag-road"));
    road->setFocus(Qt::TabFocusReason);
    // The focus may arrive only once the window is active, so the test waits for it instead of
    // reading it at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return road->hasFocus(); }));

    // A tag comes before it and another goes: the focused row stays the same widget, with the focus.
    sidebar->setTags({QStringLiteral("dawn"), QStringLiteral("road"), QStringLiteral("sea")});
    // Compares the widgets themselves. Rows built anew on each change would carry the right titles
    // but lose the focus.
    EXPECT_EQ(control<LibrarySidebarRow>(sidebar, QStringLiteral("sidebar-tag-road")), road);
    EXPECT_TRUE(road->hasFocus());
    EXPECT_EQ(titles(sidebar->rows()).mid(7), (QStringList{"dawn", "road", "sea"}));

    // Its own tag goes: the row now in its place takes the focus, so Return chooses that row's tag.
    sidebar->setTags({QStringLiteral("dawn"), QStringLiteral("sea")});
    EXPECT_EQ(titles(sidebar->rows()).mid(7), (QStringList{"dawn", "sea"}));
    EXPECT_TRUE(control<LibrarySidebarRow>(sidebar, QStringLiteral("sidebar-tag-sea"))->hasFocus());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(navigation.activeLibraryRoute(), LibraryRoute::tag(QStringLiteral("sea")));
}

TEST_F(LibrarySidebarTest, EachRowStateHasItsFillAndOutline)
{
    const QColor bronze = StudioPalette::patinaBronze();
    // Gives the base colour at the wanted opacity. The cast narrows the value to the float that
    // setAlphaF() takes.
    const auto bronzeAt = [&](qreal alpha) {
        QColor color = bronze;
        color.setAlphaF(float(alpha));
        return color;
    };
    const auto whiteAt = [](qreal alpha) {
        QColor color = Qt::white;
        color.setAlphaF(float(alpha));
        return color;
    };
    // One combination of states with the look expected for it: fill, outline and outline width.
    struct Row {
        const char* state;
        bool selected, focused, hovered, increased;
        LibrarySidebarRow::Look look;
    };
    // Selection wins: focus and hover change nothing in the look of a selected row. Focus without
    // selection takes the pale fill of a hovered row but the bronze outline at full width.
    // Increased contrast strengthens the fills, from 0.14 to 0.22 and from 0.05 to 0.09, and the
    // bronze outline from 0.42 to 0.85; the hairline of a hovered row stays the same, and a row in
    // no state stays transparent.
    const Row rows[] = {
        {"selected", true, false, false, false, {bronzeAt(0.14), bronzeAt(0.42), 1}},
        {"selected, increased", true, false, false, true, {bronzeAt(0.22), bronzeAt(0.85), 1}},
        {"selected, focused and hovered", true, true, true, false, {bronzeAt(0.14), bronzeAt(0.42), 1}},
        {"focused", false, true, false, false, {whiteAt(0.05), bronzeAt(0.42), 1}},
        {"focused and hovered, increased", false, true, true, true, {whiteAt(0.09), bronzeAt(0.85), 1}},
        {"hovered", false, false, true, false, {whiteAt(0.05), StudioPalette::hairlineStrong(), 0.5}},
        {"hovered, increased", false, false, true, true, {whiteAt(0.09), StudioPalette::hairlineStrong(), 0.5}},
        {"none", false, false, false, false, {Qt::transparent, Qt::transparent, 0.5}},
        {"none, increased", false, false, false, true, {Qt::transparent, Qt::transparent, 0.5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        const LibrarySidebarRow::Look look = LibrarySidebarRow::look(row.selected, row.focused, row.hovered,
                                                                     row.increased);
        // Compared as 8-bit channels, so small differences in how a colour keeps its opacity do
        // not count.
        EXPECT_EQ(look.fill.rgba(), row.look.fill.rgba());
        EXPECT_EQ(look.outline.rgba(), row.look.outline.rgba());
        EXPECT_EQ(look.outlineWidth, row.look.outlineWidth);
    }

    // A shown row draws the look of its state, and the focus can be seen on every row, the selected one too.
    LibraryView& view = showLibrary({}, QSize(900, 700));
    auto* pinned = control<LibrarySidebarRow>(view.sidebar(), QStringLiteral("sidebar-route-pinned"));
    auto* recent = control<LibrarySidebarRow>(view.sidebar(), QStringLiteral("sidebar-route-recent"));
    // One row that is not selected and one that is. The look of a selected row is the same with
    // and without focus, so for the second row the picture can differ only through something drawn
    // besides the look.
    for (LibrarySidebarRow* row : {pinned, recent}) {
        SCOPED_TRACE(row->title().toStdString());
        const QImage before = row->grab().toImage();
        row->setFocus(Qt::TabFocusReason);
        // The two last arguments assume that the pointer is not over the row and that increased
        // contrast is off, which is why the contrast is switched on only after this loop.
        EXPECT_EQ(row->currentLook(), LibrarySidebarRow::look(row->isSelected(), true, false, false));
        EXPECT_NE(row->grab().toImage(), before) << "no sign of focus";
    }
    StudioAccessibility::setIncreaseContrast(true);
    view.sidebar()->update();
    saveScreenshot(view.sidebar(), QStringLiteral("increased-contrast"));
}

TEST_F(LibrarySidebarTest, NewSongAndTheAccountFooterRunTheirActions)
{
    int created = 0;
    int settingsOpened = 0;
    LibraryView& view = showLibrary(LibraryActions{.onCreateSong = [&] { ++created; }});
    // The settings action is set on the view itself, not passed with the library actions as New
    // Song is.
    view.setShowSettings([&] { ++settingsOpened; });

    auto* newSong = control<QPushButton>(view.sidebar(), QStringLiteral("sidebar-new-song"));
    EXPECT_EQ(newSong->accessibleName(), u"New Song");
    EXPECT_EQ(newSong->toolTip(), u"Create a new Song (Ctrl+N)");
    QTest::mouseClick(newSong, Qt::LeftButton);
    EXPECT_EQ(created, 1);

    auto* footer = control<QAbstractButton>(view.sidebar(), QStringLiteral("account-footer"));
    EXPECT_EQ(footer->accessibleName(), u"Local Writer, local workspace, no account required, open profile settings");
    EXPECT_EQ(footer->toolTip(), u"Open local profile settings");
    EXPECT_EQ(control<QLabel>(footer, QStringLiteral("account-footer-workspace"))->text(), u"LOCAL WORKSPACE");
    EXPECT_EQ(control<QLabel>(footer, QStringLiteral("account-footer-status"))->property("symbol").toString(),
              u"internaldrive");
    EXPECT_EQ(control<LocalProfileAvatarView>(footer, QStringLiteral("profile-avatar"))->displayName(),
              u"Local Writer");
    // One click and one Return make two openings. The count of created songs is read again to show
    // that the footer did not run the New Song action.
    QTest::mouseClick(footer, Qt::LeftButton);
    footer->setFocus(Qt::TabFocusReason);
    QTest::keyClick(footer, Qt::Key_Return);
    EXPECT_EQ(settingsOpened, 2);
    EXPECT_EQ(created, 1);
}

TEST_F(LibrarySidebarTest, TheFooterTurnsToTheCloudWithACloudSession)
{
    // The test keeps a share of this object and hands the other to the model's environment, so it
    // can change the session while the view is already shown.
    auto replacement = std::make_shared<StudioSessionReplacement>();
    fixture.adjustEnvironment = [&](StudioAppModel::Environment& environment) {
        environment.sessionReplacement = replacement;
    };
    LibraryView& view = showLibrary();
    replacement->replace(
        StudioSession{QUuid::createUuid(), QStringLiteral("ana@example.com"), QStringLiteral("Ana Lima"), false});
    auto* footer = control<QAbstractButton>(view.sidebar(), QStringLiteral("account-footer"));
    // The change reaches the footer some time after replace() returns, so its name is polled. The
    // labels are read only once it says that the account is connected.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return footer->accessibleName().contains(u"connected"); }));
    // The name is taken from the model, so the test fixes the wording around it and not which name
    // is shown.
    const QString name = fixture.loadedAppModel().localWriterDisplayName();
    EXPECT_EQ(footer->accessibleName(), name + QStringLiteral(", Zirara rudez connected, open profile settings"));
    EXPECT_EQ(control<QLabel>(footer, QStringLiteral("account-footer-workspace"))->text(), u"CLOUD WORKSPACE");
    EXPECT_EQ(control<QLabel>(footer, QStringLiteral("account-footer-status"))->property("symbol").toString(),
              u"checkmark.circle.fill");
    EXPECT_TRUE(waitForIdle(fixture.loadedAppModel()));
}

}  // namespace
}  // namespace zoduze::testing
