/*
 * Drives the settings view inside a real window and checks what it displays for different profile
 * and account states, and what its buttons open or request. Each test owns a StudioTestFixture
 * with the app model, and makeSettings() adjusts that model's environment, loads it and puts a
 * view over it in the shared window member. From then on tests change the model or click buttons,
 * and read the result back by looking widgets up by object name. The replacement member links a
 * test to the running model, so a session can begin while the view is open.
 */
#include "DesignSystem/StudioAppearance.h"
#include "Domain/Coding/Text.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Shell/ShellPresentationTest.h"
#include "Shell/StudioSettingsView.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Views/Accounts/AuthenticationView.h"
#include "Views/Accounts/LocalProfileEditorSheet.h"
#include "common/DarkAppearance.h"
#include "common/Screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// Given to the model only for configured cases; otherwise the environment keeps the configuration
// it came with.
const StudioCloudConfiguration cloudConfiguration{
    QUrl(QStringLiteral("https://backend.example.com")), QStringLiteral("publishable"),
    QUrl(QStringLiteral("zoduze-studio://auth/callback")), QUrl(QStringLiteral("https://review.example.com/review"))};
// The display name differs from the profile name "Ada Lovelace", so the account row and the local
// profile row can't be mistaken for each other in a check. The id is new in each run, so no
// expectation may depend on it.
const StudioSession cloudSession{Text::newUuid(), QStringLiteral("ada@example.com"), QStringLiteral("Ada Cloud"),
                                 false};

class StudioSettingsViewTest : public testing::DarkAppearanceTest {
protected:
    void TearDown() override
    {
        // The window goes while the base class's setup is still in place, so none of this test's
        // widgets outlive it.
        window.reset();
        DarkAppearanceTest::TearDown();
    }

    // The settings window as the program opens it, over a model with the given cloud state.
    StudioSettingsView& makeSettings(StudioTestFixture& fixture, bool configured, bool signedIn)
    {
        // Must be set before loadedAppModel() below, so that the changes are in place when the
        // model is loaded. The two flags are captured by value, while replacement is reached
        // through this.
        fixture.adjustEnvironment = [=, this](StudioAppModel::Environment& environment) {
            if (configured) environment.cloudConfiguration = cloudConfiguration;
            if (signedIn) environment.session = cloudSession;
            // The model's environment and the test share this one object, which is how a later
            // replace() reaches a model that is already loaded.
            environment.sessionReplacement = replacement;
        };
        fixture.loadedAppModel();
        window = std::make_unique<QWidget>();
        // The no-scrolling check and the expected screenshot size both rest on these numbers;
        // change them together.
        window->setFixedSize(620, 560);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The window owns the view as its parent, so the returned reference is valid only until
        // window is reset.
        auto* settings = new StudioSettingsView(fixture.appModel(), window.get());
        layout->addWidget(settings);
        window->show();
        return *settings;
    }

    // Searches the whole tree below the window and returns null if no widget has both the name and
    // the type T.
    template <typename T = QLabel>
    T* find(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    // True if neither the widget nor an ancestor below the window is hidden. An absent widget
    // counts as not shown, so a false result doesn't prove that it exists.
    bool shows(const char* name) const
    {
        auto* widget = find<QWidget>(name);
        return widget && widget->isVisibleTo(window.get());
    }
    // The label must exist, since the result of find() is used without a null check.
    QString text(const char* name) const { return find(name)->text(); }
    // The open sheet of that name, or null.
    template <typename T>
    T* sheet(const char* name) const
    {
        // Looks through all matches, because a closed dialog of the same name may still be a child
        // of the window.
        for (T* dialog : window->findChildren<T*>(QString::fromLatin1(name)))
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }

    std::shared_ptr<StudioSessionReplacement> replacement = std::make_shared<StudioSessionReplacement>();
    std::unique_ptr<QWidget> window;
};

// Runs four profiles against three account states, twelve combinations, each with a new fixture
// and window.
TEST_F(StudioSettingsViewTest, ShowsTheProfileAndTheAccountStateForEveryCombination)
{
    struct Profile {
        const char* name;
        std::optional<LocalWriterProfileV1> profile;
        QString role;
        // Empty means that the location label must be hidden, not merely blank.
        std::optional<QString> location;
    };
    LocalWriterProfileV1 composer = StudioTestFixture::makeProfile(QStringLiteral("Ada Lovelace"), std::nullopt,
                                                                   WriterPrimaryRole::composer);
    // The variants are copies that differ from composer in one field, so a changed role or
    // location line can be traced to that field.
    LocalWriterProfileV1 withCompany = composer;
    withCompany.companyOrPublisher = QStringLiteral("Harbour Songs");
    LocalWriterProfileV1 withLocation = composer;
    withLocation.location = QStringLiteral("Lisbon");
    const Profile profiles[] = {
        {"no profile", std::nullopt, QStringLiteral("No deliberate local profile yet"), std::nullopt},
        {"composer", composer, QStringLiteral("Composer"), std::nullopt},
        {"with a company", withCompany, QStringLiteral("Composer · Harbour Songs"), std::nullopt},
        {"with a location", withLocation, QStringLiteral("Composer"), QStringLiteral("Lisbon")},
    };
    struct Account {
        const char* name;
        bool configured, signedIn;
    };
    const Account accounts[] = {
        {"local, not configured", false, false},
        {"local, configured", true, false},
        {"cloud session", true, true},
    };
    for (const Profile& p : profiles) {
        for (const Account& a : accounts) {
            // Names the failing combination in the output, for example "composer, local,
            // configured".
            SCOPED_TRACE(std::string(p.name) + ", " + a.name);
            window.reset();
            StudioTestFixture fixture;
            makeSettings(fixture, a.configured, a.signedIn);
            StudioAppModel& model = fixture.appModel();
            // Saved after the view was built, so the checks below also prove that an open view
            // follows a profile change.
            if (p.profile) {
                ASSERT_TRUE(StudioTestFixture::run(model.saveLocalProfile(*p.profile, std::nullopt)));
            }

            EXPECT_EQ(text("settings-title"), u"Zazadu Vodoro");
            EXPECT_EQ(text("settings-profile-name"), model.localWriterDisplayName());
            // The literal fallback name is expected only with neither a profile nor a session;
            // other cases are compared with the model's own answer.
            if (!p.profile && !a.signedIn) {
                EXPECT_EQ(model.localWriterDisplayName(), u"Local Writer");
            }
            EXPECT_EQ(text("settings-profile-role"), p.role);
            EXPECT_EQ(shows("settings-profile-location"), p.location.has_value());
            if (p.location) {
                EXPECT_EQ(text("settings-profile-location"), *p.location);
            }
            EXPECT_EQ(find<QPushButton>("settings-profile-button")->text(),
                      p.profile ? u"Edit Profile…" : u"Set Up Profile…");

            EXPECT_EQ(shows("settings-local-rows"), !a.signedIn);
            EXPECT_EQ(shows("settings-cloud-rows"), a.signedIn);
            if (a.signedIn) {
                EXPECT_EQ(text("settings-cloud-account"), u"Ada Cloud");
                EXPECT_EQ(text("settings-email"), u"ada@example.com");
                EXPECT_EQ(text("settings-cloud-status"), u"Connected");
            } else {
                EXPECT_EQ(text("settings-mode"), u"Local only");
            }
            // Depends on the configuration alone, so the signed-in case expects the same text as
            // the configured local one.
            EXPECT_EQ(text("settings-cloud-eyebrow"), a.configured ? u"PRIVATE ALPHA" : u"COMING SOON");
            EXPECT_EQ(shows("settings-sign-out"), a.signedIn);
            // Across the three account states this is false, true, false: signing in needs a
            // configuration and no current session.
            EXPECT_EQ(shows("settings-sign-in"), a.configured && !a.signedIn);
            EXPECT_TRUE(shows("settings-beta-feedback"));
        }
    }
}

TEST_F(StudioSettingsViewTest, TheProgramsNormalStateShowsOnlyTheLocalMode)
{
    StudioTestFixture fixture;
    makeSettings(fixture, false, false);
    EXPECT_EQ(text("settings-cloud-text"),
              u"Cloud sync is coming soon. This beta stays local, and your work remains available without an account.");
    EXPECT_EQ(text("settings-local-note"), u"Create, edit, save, open, and export projects without an account.");
    EXPECT_EQ(text("settings-build"), u"Zazadu Vodoro MVP");
    // The normal state fits the window: once the layout has settled, nothing scrolls.
    auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("settings-scroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scroll->verticalScrollBar()->isVisible(); }));
    const QString path = saveScreenshot(window.get(), QStringLiteral("settings"));
    // The image is measured in device pixels: at a ratio of 2 it must be 1240 by 1120. A file that
    // can't be loaded gives an empty size and fails here too.
    EXPECT_EQ(QImage(path).size(), QSize(620, 560) * window->devicePixelRatioF());
}

// The primary window answers the request with its sheet (the application's windows test that).
TEST_F(StudioSettingsViewTest, BetaFeedbackAsksForTheSheetAndOpensNothingHere)
{
    StudioTestFixture fixture;
    StudioSettingsView& settings = makeSettings(fixture, false, false);
    // Must exist before the click, as a spy records only later emissions.
    QSignalSpy requests(&settings, &StudioSettingsView::betaFeedbackRequested);
    QTest::mouseClick(find<QPushButton>("settings-beta-feedback"), Qt::LeftButton);
    EXPECT_EQ(requests.count(), 1);
    for (QDialog* dialog : window->findChildren<QDialog*>()) EXPECT_FALSE(dialog->isVisible());
}

TEST_F(StudioSettingsViewTest, ASignInSheetClosesWhenACloudSessionBeginsAndSignOutShowsTheLocalState)
{
    StudioTestFixture fixture;
    StudioSettingsView& settings = makeSettings(fixture, true, false);
    QTest::mouseClick(find<QPushButton>("settings-sign-in"), Qt::LeftButton);
    EXPECT_TRUE(settings.isSigningIn());
    ASSERT_NE(sheet<AuthenticationView>("authentication-sheet"), nullptr);

    // Plays the part of a completed sign-in. No wait follows, so the view has to close its sheet
    // and switch rows within this call.
    replacement->replace(cloudSession);
    EXPECT_FALSE(settings.isSigningIn());
    EXPECT_EQ(sheet<AuthenticationView>("authentication-sheet"), nullptr);
    EXPECT_TRUE(shows("settings-cloud-rows"));
    EXPECT_TRUE(shows("settings-sign-out"));

    // Signing out ends with a library refresh, after which the model is idle again.
    QSignalSpy refreshed(&fixture.appModel(), &StudioAppModel::idle);
    // The spy is already listening, so a quick refresh isn't missed. The wait needs both
    // conditions: isIdle() alone could be true before the work starts, and a recorded signal alone
    // doesn't show that the model is idle now.
    QTest::mouseClick(find<QPushButton>("settings-sign-out"), Qt::LeftButton);
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return !refreshed.isEmpty() && fixture.appModel().isIdle(); }));
    EXPECT_TRUE(shows("settings-local-rows"));
    EXPECT_FALSE(shows("settings-cloud-rows"));
    EXPECT_FALSE(shows("settings-sign-out"));
    // Signing out leaves the configuration in place, so the sign-in button returns.
    EXPECT_TRUE(shows("settings-sign-in"));
    EXPECT_EQ(text("settings-mode"), u"Local only");
}

TEST_F(StudioSettingsViewTest, TheProfileButtonOpensTheEditorWithTheProfileAsItIsThen)
{
    StudioTestFixture fixture;
    StudioSettingsView& settings = makeSettings(fixture, false, false);
    StudioAppModel& model = fixture.appModel();
    const LocalWriterProfileV1 profile = StudioTestFixture::makeProfile(QStringLiteral("Ada"), std::nullopt);
    // Saving after the view is built means that an editor filled from the earlier state would fail
    // the comparison below.
    ASSERT_TRUE(StudioTestFixture::run(model.saveLocalProfile(profile, std::nullopt)));

    QTest::mouseClick(find<QPushButton>("settings-profile-button"), Qt::LeftButton);
    EXPECT_TRUE(settings.isEditingProfile());
    auto* editor = sheet<LocalProfileEditorSheet>("profile-editor-sheet");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->profile(), model.localProfile());
    EXPECT_EQ(editor->localUserID(), model.localWriterID());
    // Closes the sheet without accepting it; the view must report the end of editing at once, with
    // no event loop in between.
    editor->reject();
    EXPECT_FALSE(settings.isEditingProfile());
}

}  // namespace
}  // namespace zoduze::testing
