#include "DesignSystem/StudioAppearance.h"
#include "Domain/Coding/Text.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Views/Review/ReviewStudioView.h"
#include "common/DarkAppearance.h"
#include "common/FakeCloudServices.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

class ReviewCloudVariantsTest : public testing::DarkAppearanceTest {
protected:
};

// What the review page offers by (configured, signed in to the cloud, versions), with a workspace over an
// application model on the fake cloud, whose first load asks the fake services and nothing outside.
TEST_F(ReviewCloudVariantsTest, CreatePanelAndBannerFollowTheCloudState)
{
    struct Row {
        const char* name;
        bool configured;
        bool cloudSession;
        bool versions;
        bool banner;
        bool signIn;   // on the banner and in the create panel
        bool prepare;  // the local review pack, on the banner and in the create panel
        bool goToVersions;
        bool form;
    };
    const Row rows[] = {
        {"not configured, no versions", false, false, false, true, false, false, false, false},
        {"not configured, versions", false, false, true, true, false, true, false, false},
        {"configured, local session", true, false, false, true, true, false, false, false},
        {"available, no versions", true, true, false, false, false, false, true, false},
        {"available, versions", true, true, true, false, false, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StudioTestFixture fixture;
        fixture.adjustEnvironment = [&](StudioAppModel::Environment& environment) {
            if (row.configured) environment.cloudConfiguration = fakeCloudConfiguration();
            if (row.cloudSession)
                environment.session = StudioSession{Text::newUuid(), QStringLiteral("ada@example.com"),
                                                    QStringLiteral("Ada"), false};
        };
        const SongRecord song = fixture.addSong(QStringLiteral("Night Bus"));
        const std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
        ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        ASSERT_EQ(workspace->isCloudConfigured(), row.configured);
        ASSERT_EQ(workspace->isCloudAvailable(), row.configured && row.cloudSession);
        EXPECT_EQ(fixture.cloud->servicesMade > 0, workspace->isCloudAvailable())
            << "a signed-in workspace asks the fixture's cloud on its first load, and only then";
        if (row.versions) fixture.run(workspace->createVersion(QStringLiteral("Demo"), std::nullopt, {}));

        ReviewStudioView page(*workspace);
        page.resize(1100, 1100);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        const auto has = [&](const char* name) {
            QWidget* found = page.findChild<QWidget*>(QString::fromLatin1(name));
            return found && found->isVisibleTo(&page);
        };
        EXPECT_EQ(has("review-cloud-banner"), row.banner);
        EXPECT_EQ(has("review-banner-sign-in"), row.signIn);
        EXPECT_EQ(has("review-create-sign-in"), row.signIn);
        EXPECT_EQ(has("review-banner-prepare-pack"), row.prepare);
        EXPECT_EQ(has("review-create-prepare-pack"), row.prepare);
        EXPECT_EQ(has("review-go-to-versions"), row.goToVersions);
        EXPECT_EQ(has("review-version-picker"), row.form);
        EXPECT_EQ(has("review-create-link"), row.form);

        if (row.signIn) {
            CloudAccountRequests requests(&page);
            control<QPushButton>(&page, QStringLiteral("review-banner-sign-in"))->click();
            control<QPushButton>(&page, QStringLiteral("review-create-sign-in"))->click();
            EXPECT_EQ(requests.count, 2);
        }
        if (row.goToVersions) {
            control<QPushButton>(&page, QStringLiteral("review-go-to-versions"))->click();
            EXPECT_EQ(workspace->mode(), WorkspaceMode::versions);
        }
        if (row.form) {
            auto* picker = control<QComboBox>(&page, QStringLiteral("review-version-picker"));
            EXPECT_EQ(picker->currentText(), QStringLiteral("Demo"));
            EXPECT_TRUE(control<QPushButton>(&page, QStringLiteral("review-create-link"))->isEnabled());
            saveScreenshot(&page, QStringLiteral("available"));
        }
    }
}

// "Create Expiring Link" waits while its link is made, as the other page buttons wait for their work, so a second
// press makes no second link; it is offered again once the link is there.
TEST_F(ReviewCloudVariantsTest, CreatingALinkDisablesItsButtonUntilTheLinkIsMade)
{
    StudioTestFixture fixture;
    fixture.adjustEnvironment = [&](StudioAppModel::Environment& environment) {
        environment.cloudConfiguration = fakeCloudConfiguration();
        environment.session = StudioSession{Text::newUuid(), QStringLiteral("ada@example.com"), QStringLiteral("Ada"),
                                            false};
    };
    const SongRecord song = fixture.addSong(QStringLiteral("Night Bus"));
    const std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
    fixture.run(workspace->createVersion(QStringLiteral("Demo"), std::nullopt, {}));
    ReviewStudioView page(*workspace);
    page.resize(1100, 1100);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    auto* create = control<QPushButton>(&page, QStringLiteral("review-create-link"));
    ASSERT_TRUE(create->isEnabled());
    QTest::mouseClick(create, Qt::LeftButton);
    // The fake service may make the link before the click returns (one free core runs it at once): then there
    // is nothing to wait for, and the button is checked as offered again below.
    if (workspace->reviewLinks().isEmpty()) {
        EXPECT_FALSE(create->isEnabled()) << "the link is being made";
    }
    saveScreenshot(&page, QStringLiteral("creating-link"));
    ASSERT_TRUE(fixture.waitFor([&] {
        QPushButton* now = page.findChild<QPushButton*>(QStringLiteral("review-create-link"));
        return !workspace->reviewLinks().isEmpty() && now && now->isVisibleTo(&page) && now->isEnabled();
    }));
    EXPECT_EQ(workspace->reviewLinks().size(), 1);
}

}  // namespace
}  // namespace zoduze::testing
