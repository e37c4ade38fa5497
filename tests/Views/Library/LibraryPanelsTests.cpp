/*
 * Checks the panels that the library shows in place of a song list: the writing-room guide, the
 * cloud placeholder and the empty state. The tests pass callbacks to showLibrary() that note their
 * calls, press the buttons and compare what was noted. The object name of songsContent() tells
 * which panel is up, and it is asserted before the panel's buttons are used.
 */
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Views/Library/CloudLibraryPrerequisite.h"
#include "Views/Library/FirstWritingRoomGuide.h"

#include "DesignSystem/StudioPanel.h"
#include "LibraryTesting.h"
#include "common/Screenshot.h"

#include <QLabel>
#include <QPushButton>

namespace zoduze::testing {
namespace {

using LibraryPanelsTest = LibraryTest;

TEST_F(LibraryPanelsTest, EachGuideButtonCallsOnlyItsOwnAction)
{
    QStringList calls;
    // Makes one callback per name. The inner lambda copies the name, since the parameter is gone
    // by the time a button is pressed, and refers to the one shared list, so a call from the wrong
    // button shows up there too.
    const auto record = [&](const char* name) { return [&calls, name] { calls.append(QString::fromLatin1(name)); }; };
    LibraryView& view = showLibrary({.onCreateSong = record("create"),
                                     .onQuickCapture = record("capture"),
                                     .onOpenProject = record("open"),
                                     .onCreateDemoSong = record("demo")});
    // No song is seeded and no route is chosen, and in that state the library shows the guide.
    ASSERT_EQ(view.songsContent()->objectName(), QStringLiteral("first-writing-room-guide-host"));
    auto* guide = control<FirstWritingRoomGuide>(&view, QStringLiteral("first-writing-room-guide"));
    EXPECT_EQ(guide->findChild<StudioPanel*>()->accessibleName(), QStringLiteral("Start in Zazadu Vodoro"));
    saveScreenshot(&view, QStringLiteral("guide"));

    const struct {
        const char* button;
        const char* text;
        const char* call;
    } buttons[] = {
        {"guide-new-song", "New Song", "create"},
        {"guide-quick-capture", "Quick Capture", "capture"},
        {"guide-open-project", "Open Project\u2026", "open"},
        {"guide-create-demo", "Create Demo Project\u2026", "demo"},
    };
    for (const auto& row : buttons) {
        SCOPED_TRACE(row.button);
        auto* button = control<QPushButton>(guide, QString::fromLatin1(row.button));
        EXPECT_EQ(button->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(button->accessibleName(), button->text());
        // Masked, so that a wider policy such as StrongFocus, which contains TabFocus, passes as
        // well.
        EXPECT_EQ(button->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        // Cleared before each press, so the list must hold exactly one call afterwards. A button
        // that also ran another action would leave two entries.
        calls.clear();
        button->click();
        EXPECT_EQ(calls, QStringList{QString::fromLatin1(row.call)});
    }
}

TEST_F(LibraryPanelsTest, ThePlaceholderOffersTheSignInOnlyWithACloudConfiguration)
{
    // The placeholder is built on its own here, without a library view and with an empty callback.
    // Both cases share the title; without a configuration the detail starts with the notice and
    // there is no button to press.
    for (const bool configured : {false, true}) {
        SCOPED_TRACE(configured ? "configured" : "not configured");
        CloudLibraryPrerequisite placeholder(LibraryRoute::shared(), configured, {});
        auto* title = control<QLabel>(&placeholder, QStringLiteral("cloud-library-prerequisite-title"));
        EXPECT_EQ(title->text(), QStringLiteral("Shared With Me needs Zirara Rudez"));
        auto* detail = control<QLabel>(&placeholder, QStringLiteral("cloud-library-prerequisite-detail"));
        EXPECT_EQ(detail->text().startsWith(u"Zirara Rudez and cloud sync are coming soon."), !configured);
        EXPECT_EQ(placeholder.findChildren<QPushButton*>().size(), configured ? 1 : 0);
    }

    // Installed before the view is shown and before this test first asks for the model, so the
    // model's environment already has the cloud configuration when the route is chosen.
    fixture.adjustEnvironment = [](StudioAppModel::Environment& environment) {
        environment.cloudConfiguration = StudioCloudConfiguration{
            QUrl(QStringLiteral("https://backend.example.com")), QStringLiteral("publishable"),
            QUrl(QStringLiteral("zoduze-studio://auth/callback")), QUrl(QStringLiteral("https://review.example.com"))};
    };
    int requests = 0;
    LibraryView& view = showLibrary({.onRequestCloudAccount = [&] { ++requests; }});
    navigation.selectLibrary(LibraryRoute::reviews());
    ASSERT_TRUE(waitForIdle(fixture.loadedAppModel()));
    ASSERT_EQ(view.songsContent()->objectName(), QStringLiteral("cloud-library-prerequisite-host"));
    EXPECT_EQ(control<QLabel>(&view, QStringLiteral("cloud-library-prerequisite-title"))->text(),
              QStringLiteral("Reviews needs Zirara Rudez"));
    auto* signIn = control<QPushButton>(&view, QStringLiteral("cloud-sign-in"));
    EXPECT_EQ(signIn->text(), QStringLiteral("Sign In for Cloud\u2026"));
    saveScreenshot(&view, QStringLiteral("placeholder"));
    // Pressed twice to show that the button stays usable after a request and that each press makes
    // a new one.
    signIn->click();
    signIn->click();
    EXPECT_EQ(requests, 2);
}

TEST_F(LibraryPanelsTest, TheEmptyStateOffersANewSong)
{
    int created = 0;
    LibraryView& view = showLibrary({.onCreateSong = [&] { ++created; }});
    // The route decides the panel here: with no songs, the route the library starts on shows the
    // guide, while All Songs shows the empty state with its own button for a new song.
    navigation.selectLibrary(LibraryRoute::allSongs());
    ASSERT_TRUE(waitForIdle(fixture.loadedAppModel()));
    ASSERT_EQ(view.songsContent()->objectName(), QStringLiteral("library-empty-state"));
    saveScreenshot(&view, QStringLiteral("empty"));
    control<QPushButton>(&view, QStringLiteral("library-empty-new-song"))->click();
    EXPECT_EQ(created, 1);
}

}  // namespace
}  // namespace zoduze::testing
