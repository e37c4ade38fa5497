#include "Sync/StudioCloudServices.h"

#include "Sync/StudioCloudError.h"
#include "Sync/SupabaseStudioAuthService.h"
#include "Sync/SupabaseStudioInvalidationService.h"
#include "Sync/SupabaseStudioReviewService.h"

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

// The system's factory makes the account, review and invalidation services for a configuration and refuses
// the services this build has no client for yet.
TEST(StudioCloudServiceFactory, TheSystemsFactoryMakesTheServicesItHasAndRefusesTheRest)
{
    const auto factory = makeSystemCloudServiceFactory();
    const StudioCloudConfiguration configuration{
        QUrl(QStringLiteral("https://cloud.example")), QStringLiteral("key"), {}, {}};
    const auto account = factory->makeAuthService(configuration);
    const auto* supabase = dynamic_cast<SupabaseStudioAuthService*>(account.get());
    ASSERT_NE(supabase, nullptr);
    EXPECT_EQ(supabase->configuration(), configuration);
    EXPECT_NE(dynamic_cast<SupabaseStudioReviewService*>(factory->makeReviewService(configuration).get()), nullptr);
    EXPECT_NE(dynamic_cast<SupabaseStudioInvalidationService*>(factory->makeInvalidationService(configuration).get()),
              nullptr);

    struct Row {
        const char* service;
        std::function<void()> make;
    };
    const Row rows[] = {
        {"collaboration", [&] { factory->makeCollaborationService(configuration); }},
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
