/*
 * Checks that the system's factory turns a configuration into the Supabase-backed services, and
 * that the error for an unconfigured build carries its sentence. The factory test makes the
 * account service first, because the remote API is built over that account, while the other
 * services take the configuration itself. Nothing here calls a service; just the concrete types
 * and the account's configuration are looked at.
 */
#include "Sync/StudioCloudServices.h"

#include "Sync/StudioCloudError.h"
#include "Sync/SupabaseStudioAuthService.h"
#include "Sync/SupabaseStudioCollaborationService.h"
#include "Sync/SupabaseStudioInvalidationService.h"
#include "Sync/SupabaseStudioRemoteAPI.h"
#include "Sync/SupabaseStudioReviewService.h"

#include <gtest/gtest.h>

namespace zoduze {
namespace {

const QString notConfiguredSentence = QStringLiteral(
    "Zazadu Vodoro cloud services have not been configured for this build.");

TEST(StudioCloudError, NotConfiguredSaysSo)
{
    const auto error = StudioCloudError::notConfigured();
    EXPECT_EQ(error.kind(), StudioCloudError::Kind::notConfigured);
    EXPECT_EQ(error.message(), notConfiguredSentence);
    // The standard exception text must be the same sentence in UTF-8, for handlers that know
    // nothing of the typed error.
    EXPECT_EQ(QString::fromUtf8(error.what()), notConfiguredSentence);
}

// The system's factory makes every service for a configuration, the remote API over the account it is given.
TEST(StudioCloudServiceFactory, TheSystemsFactoryMakesEveryService)
{
    const auto factory = makeSystemCloudServiceFactory();
    const StudioCloudConfiguration configuration{
        QUrl(QStringLiteral("https://cloud.example")), QStringLiteral("key"), {}, {}};
    const auto account = factory->makeAuthService(configuration);
    const auto* supabase = dynamic_cast<SupabaseStudioAuthService*>(account.get());
    // The cast gives null for any other type, and the next line reads through the pointer, so the
    // test has to stop here.
    ASSERT_NE(supabase, nullptr);
    EXPECT_EQ(supabase->configuration(), configuration);
    EXPECT_NE(dynamic_cast<SupabaseStudioRemoteAPI*>(factory->makeRemoteAPI(*account).get()), nullptr);
    EXPECT_NE(dynamic_cast<SupabaseStudioReviewService*>(factory->makeReviewService(configuration).get()), nullptr);
    EXPECT_NE(dynamic_cast<SupabaseStudioCollaborationService*>(factory->makeCollaborationService(configuration).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<SupabaseStudioInvalidationService*>(factory->makeInvalidationService(configuration).get()),
              nullptr);
}

}  // namespace
}  // namespace zoduze
