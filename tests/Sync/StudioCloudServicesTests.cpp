#include "Sync/StudioCloudServices.h"

#include "Sync/StudioCloudError.h"
#include "Sync/SupabaseStudioAuthService.h"
#include "Sync/SupabaseStudioCollaborationService.h"
#include "Sync/SupabaseStudioRemoteAPI.h"

#include <gtest/gtest.h>

#include <functional>

namespace zoduze {
namespace {

const QString notConfiguredSentence = QStringLiteral(
    "Zazadu Vodoro cloud services have not been configured for this build.");

TEST(StudioCloudError, NotConfiguredSaysSo)
{
    const auto error = StudioCloudError::notConfigured();
    EXPECT_EQ(error.kind(), StudioCloudError::Kind::notConfigured);
    EXPECT_EQ(error.message(), notConfiguredSentence);
    EXPECT_EQ(QString::fromUtf8(error.what()), notConfiguredSentence);
}

// The system's factory makes the account service for a configuration, the remote API over that account and
// the collaboration service, and refuses the services this build has no client for yet.
TEST(StudioCloudServiceFactory, TheSystemsFactoryMakesTheAccountServiceAndRefusesTheRest)
{
    const auto factory = makeSystemCloudServiceFactory();
    const StudioCloudConfiguration configuration{
        QUrl(QStringLiteral("https://cloud.example")), QStringLiteral("key"), {}, {}};
    const auto account = factory->makeAuthService(configuration);
    const auto* supabase = dynamic_cast<SupabaseStudioAuthService*>(account.get());
    ASSERT_NE(supabase, nullptr);
    EXPECT_EQ(supabase->configuration(), configuration);
    EXPECT_NE(dynamic_cast<SupabaseStudioRemoteAPI*>(factory->makeRemoteAPI(*account).get()), nullptr);
    EXPECT_NE(dynamic_cast<SupabaseStudioCollaborationService*>(factory->makeCollaborationService(configuration).get()),
              nullptr);

    struct Row {
        const char* service;
        std::function<void()> make;
    };
    const Row rows[] = {
        {"review", [&] { factory->makeReviewService(configuration); }},
        {"invalidation", [&] { factory->makeInvalidationService(configuration); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.service);
        try {
            row.make();
            ADD_FAILURE() << "made a service";
        } catch (const StudioCloudError& error) {
            EXPECT_EQ(error.message(), notConfiguredSentence);
        }
    }
}

}  // namespace
}  // namespace zoduze
