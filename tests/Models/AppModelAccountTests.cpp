/*
 * Checks what the account and profile calls of StudioAppModel publish and what they leave alone.
 * Each test takes a loaded model from the fixture, drives the returned tasks with the fixture's
 * run, or checks that they are ready at once, and then compares the published values. Where a call
 * must stay quiet, signal counters are attached after loading, so the load's own changes are not
 * counted. Tests that need a cloud session plant one through a StudioSessionReplacement, which is
 * hooked into the environment before the model is asked for.
 */
#include "Models/AppModel/StudioAppModel.h"

#include "Domain/Coding/Text.h"
#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Persistence/LocalStudioRepository.h"
#include "Persistence/LocalWriterProfileStore.h"
#include "Sync/StudioSyncEngine.h"
#include "common/StudioTestFixture.h"

#include <QDateTime>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace zoduze {
namespace {

using testing::StudioTestFixture;

// How often each published value the account entry points may touch was assigned.
struct Assignments {
    int session = 0;
    int isLoading = 0;
    int errorMessage = 0;
    int isSyncing = 0;
    int songs = 0;

    // The connections capture this counter's address, so it must stay in place and be alive
    // whenever the model signals. Counting signals also catches a value that changes and changes
    // back, which comparing the final value would miss.
    explicit Assignments(StudioAppModel& model)
    {
        QObject::connect(&model, &StudioAppModel::sessionChanged, [this] { ++session; });
        QObject::connect(&model, &StudioAppModel::isLoadingChanged, [this] { ++isLoading; });
        QObject::connect(&model, &StudioAppModel::errorMessageChanged, [this] { ++errorMessage; });
        QObject::connect(&model, &StudioAppModel::isSyncingChanged, [this] { ++isSyncing; });
        QObject::connect(&model, &StudioAppModel::songsChanged, [this] { ++songs; });
    }
};

// Each call draws a new user id, so two sessions with the same name still differ: keep the
// returned one to compare against. The closing false marks it as not local, where the local
// sessions expected below have true.
StudioSession cloudSession(const QString& displayName)
{
    return StudioSession{Text::newUuid(), QStringLiteral("writer@example.com"), displayName, false};
}

TEST(AppModelAccount, EachSignInEntryPointOnlySetsItsSentence)
{
    struct Row {
        const char* name;
        std::function<QCoro::Task<bool>(StudioAppModel&)> call;
        QString sentence;
    };
    const Row rows[] = {
        {"sign-up",
         [](StudioAppModel& model) {
             return model.signUp(QStringLiteral("writer@example.com"), QStringLiteral("secret12"));
         },
         QStringLiteral("Cloud account creation is coming soon. Local projects do not require an account.")},
        {"sign-in",
         [](StudioAppModel& model) {
             return model.signIn(QStringLiteral("writer@example.com"), QStringLiteral("secret12"));
         },
         QStringLiteral("This Zazadu Vodoro build has no approved cloud configuration.")},
        {"Google", [](StudioAppModel& model) { return model.signInWithGoogle(); },
         QStringLiteral("Cloud sign-in is coming soon. Local projects do not require an account.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fixture for each row keeps one row's sentence from reaching the next, so the single
        // errorMessage signal expected below belongs to this row's call.
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        const auto session = model.session();
        const Assignments assigned(model);

        EXPECT_FALSE(StudioTestFixture::run(row.call(model)));

        EXPECT_EQ(model.errorMessage(), row.sentence);
        EXPECT_EQ(assigned.errorMessage, 1);
        EXPECT_EQ(model.session(), session);
        EXPECT_EQ(assigned.session, 0);
        EXPECT_FALSE(model.isLoading());
        // With the check above, this rules out a flag that was raised and lowered again during the
        // call.
        EXPECT_EQ(assigned.isLoading, 0);
        EXPECT_EQ(TestAccess::syncEngine(model), nullptr);
        EXPECT_EQ(assigned.songs, 0);
    }
}

TEST(AppModelAccount, ACallbackOrASyncWithoutAServiceDoesNothing)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const auto session = model.session();
    const Assignments assigned(model);

    // A code in the query, a token in the fragment, a foreign address and an empty one must all be
    // ignored alike.
    for (const char* url : {"zoduze-studio://auth/callback?code=abc", "zoduze-studio://auth/callback#access_token=x",
                            "https://example.com/", ""}) {
        SCOPED_TRACE(url);
        auto callback = model.consumeAuthCallback(QUrl(QString::fromUtf8(url)));
        // The task is ready without having been run by the fixture, which shows that the call
        // finished without waiting for anything.
        EXPECT_TRUE(callback.isReady());
    }
    // Without an engine the pass ends before it starts.
    auto pass = model.synchronize();
    EXPECT_TRUE(pass.isReady());

    EXPECT_EQ(model.session(), session);
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_FALSE(model.isSyncing());
    EXPECT_EQ(assigned.isSyncing, 0);
    // Counters only go up from zero, so a sum of zero means that each of them is zero.
    EXPECT_EQ(assigned.session + assigned.isLoading + assigned.errorMessage + assigned.songs, 0);
}

TEST(AppModelAccount, SigningOutStartsALocalSessionNamedAsTheWriterIsNow)
{
    struct Row {
        const char* name;
        std::optional<LocalWriterProfileV1> profile;
        // The session the sign-out replaces.
        StudioSession session;
        QString expectedName;
    };
    const Row rows[] = {
        {"a cloud session, no profile", std::nullopt, cloudSession(QStringLiteral("Ada Cloud")),
         QStringLiteral("Ada Cloud")},
        {"a cloud session and a profile", StudioTestFixture::makeProfile(QStringLiteral("Grace"), std::nullopt),
         cloudSession(QStringLiteral("Ada Cloud")), QStringLiteral("Grace")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StudioTestFixture fixture;
        auto replacement = std::make_shared<StudioSessionReplacement>();
        fixture.adjustEnvironment = [&](StudioAppModel::Environment& environment) {
            environment.sessionReplacement = replacement;
        };
        StudioAppModel& model = fixture.loadedAppModel();
        // Read before the replacement below, because from then on the session carries the cloud
        // user's id. Signing out has to bring this local id back.
        const QUuid localWriter = model.session()->userID;
        // The profile is saved while the session is still the local one; the cloud session takes
        // its place only afterwards.
        if (row.profile) {
            ASSERT_TRUE(StudioTestFixture::run(model.saveLocalProfile(*row.profile, std::nullopt)));
        }
        replacement->replace(row.session);
        // A song catalogued meanwhile shows that the library is read again.
        TestAccess::repository(model)
            ->saveSong(StudioTestFixture::makeSong(QStringLiteral("Harbour")), false)
            .waitForFinished();

        StudioTestFixture::run(model.signOut());

        ASSERT_TRUE(model.session());
        // The local writer's id returns with an empty address and the local flag set. The name
        // comes from the profile if there is one, so the second row gives Grace; without one the
        // cloud name carries over, so the first gives Ada Cloud.
        EXPECT_EQ(*model.session(), (StudioSession{localWriter, QString(), row.expectedName, true}));
        EXPECT_EQ(TestAccess::syncEngine(model), nullptr);
        EXPECT_EQ(model.songs().size(), 1);
        EXPECT_EQ(model.errorMessage(), std::nullopt);
    }
}

TEST(AppModelProfile, SavingAProfileCreditsItAndNamesTheLocalSession)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const QUuid localWriter = model.session()->userID;
    ASSERT_TRUE(model.shouldPresentProfileOnboarding());
    EXPECT_EQ(model.localWriterRole(), QStringLiteral("Writer / composer"));
    // With no profile saved yet, the writer's id is the session's user id. The loop below expects
    // it to become the profile's own id.
    EXPECT_EQ(model.localWriterID(), localWriter);

    struct Row {
        const char* name;
        LocalWriterProfileV1 profile;
        QString creditName;
        QString role;
    };
    LocalWriterProfileV1 ada = StudioTestFixture::makeProfile(QStringLiteral(" Ada "), QStringLiteral("A. Lovelace"));
    // The copy keeps ada's id, so the second row saves the same profile again and ada.id is the
    // right expectation for both rows.
    LocalWriterProfileV1 cleared = ada;
    // Blanks rather than no value: they must count as no credit name, so that the credit falls
    // back from "A. Lovelace" to the trimmed display name "Ada".
    cleared.creditName = QStringLiteral("   ");
    cleared.primaryRole = WriterPrimaryRole::other;
    const Row rows[] = {
        {"a credit name", ada, QStringLiteral("A. Lovelace"), QStringLiteral("Writer / composer")},
        {"the credit name cleared, role other", cleared, QStringLiteral("Ada"), QStringLiteral("Contributor")},
    };
    // Both rows use the one model, in order: the second has to clear the credit name and role that
    // the first one stored.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray avatar("\x89PNG\r\n\x1a\n", 8);
        ASSERT_TRUE(StudioTestFixture::run(model.saveLocalProfile(row.profile, avatar)));

        // What the model publishes is what the store kept: trimmed, with a blank credit name gone.
        ASSERT_TRUE(model.localProfile());
        EXPECT_EQ(model.localProfile()->displayName, QStringLiteral("Ada"));
        EXPECT_EQ(model.localProfileAvatarData(), avatar);
        EXPECT_EQ(model.localWriterCreditName(), row.creditName);
        EXPECT_EQ(model.localWriterRole(), row.role);
        EXPECT_FALSE(model.shouldPresentProfileOnboarding());
        EXPECT_EQ(UserDefaults().boolean(StudioAppModel::profileOnboardingSeenKey), true);
        // The profile has an id of its own; the local session keeps the stored writer identifier.
        EXPECT_EQ(model.localWriterID(), ada.id);
        EXPECT_EQ(*model.session(), (StudioSession{localWriter, QString(), QStringLiteral("Ada"), true}));
    }
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

TEST(AppModelProfile, ACloudSessionKeepsItsNameWhenAProfileIsSaved)
{
    StudioTestFixture fixture;
    auto replacement = std::make_shared<StudioSessionReplacement>();
    fixture.adjustEnvironment = [&](StudioAppModel::Environment& environment) {
        environment.sessionReplacement = replacement;
    };
    StudioAppModel& model = fixture.loadedAppModel();
    const StudioSession cloud = cloudSession(QStringLiteral("Ada Cloud"));
    // This comes before the save, so that the profile is saved while a cloud session is current. A
    // local session would have been renamed to Grace, as the test above shows.
    replacement->replace(cloud);

    ASSERT_TRUE(StudioTestFixture::run(
        model.saveLocalProfile(StudioTestFixture::makeProfile(QStringLiteral("Grace"), std::nullopt), {})));
    EXPECT_EQ(model.session(), cloud);
    // The two names part here: the writer's display name follows the profile, while the session
    // keeps Ada Cloud.
    EXPECT_EQ(model.localWriterDisplayName(), QStringLiteral("Grace"));
}

TEST(AppModelProfile, ARefusedProfileChangesNothing)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const auto session = model.session();
    ASSERT_TRUE(model.shouldPresentProfileOnboarding());

    // One byte over the limit, the smallest avatar that must be refused; the profile itself is an
    // ordinary one.
    const QByteArray avatar(LocalWriterProfileStore::maximumAvatarBytes + 1, 'a');
    // Pins the limit itself: 8 × 1024 × 1024 is 8388608, plus one. If the constant changes, the
    // test stops here instead of going on to expect a sentence that says 8 MB.
    ASSERT_EQ(avatar.size(), 8388609);
    EXPECT_FALSE(StudioTestFixture::run(
        model.saveLocalProfile(StudioTestFixture::makeProfile(QStringLiteral("Ada"), std::nullopt), avatar)));

    EXPECT_EQ(model.errorMessage(), QStringLiteral("Choose an avatar smaller than 8 MB."));
    EXPECT_TRUE(model.shouldPresentProfileOnboarding());
    // No value, rather than false: a refused save must not write the key at all.
    EXPECT_EQ(UserDefaults().boolean(StudioAppModel::profileOnboardingSeenKey), std::nullopt);
    // The profile is refused along with its avatar, so neither half may be published alone.
    EXPECT_EQ(model.localProfile(), std::nullopt);
    EXPECT_EQ(model.localProfileAvatarData(), std::nullopt);
    EXPECT_EQ(model.session(), session);
    // The credit name used while there is no profile.
    EXPECT_EQ(model.localWriterCreditName(), QStringLiteral("Local Writer"));
}

}  // namespace
}  // namespace zoduze
