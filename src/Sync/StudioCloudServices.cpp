/*
 * Builds the Supabase-backed cloud services behind the factory interface. One class serves both
 * entry points: given an environment, it passes that one to each service it makes; given none, it
 * asks for the system environment anew each time. The auth, review, collaboration and invalidation
 * services need only a configuration, whereas the remote API is built from an auth service that
 * must exist first.
 */
#include "Sync/StudioCloudServices.h"

#include "Sync/StudioCloudError.h"
#include "Sync/SupabaseStudioAuthService.h"
#include "Sync/SupabaseStudioCollaborationService.h"
#include "Sync/SupabaseStudioInvalidationService.h"
#include "Sync/SupabaseStudioRemoteAPI.h"
#include "Sync/SupabaseStudioReviewService.h"

namespace zoduze {

namespace {

class SystemCloudServiceFactory final : public StudioCloudServiceFactory {
public:
    explicit SystemCloudServiceFactory(std::function<bool(const QUrl&)> openURL,
                                       std::shared_ptr<const BackendEnvironment> environment = nullptr)
        : m_openURL(std::move(openURL))
        , m_environment(std::move(environment))
    {
    }

    std::shared_ptr<StudioAuthService> makeAuthService(const StudioCloudConfiguration& configuration) override
    {
        return std::make_shared<SupabaseStudioAuthService>(configuration, environment());
    }
    // A client of the account's configuration and keychain shares the account's session.
    std::shared_ptr<StudioRemoteAPI> makeRemoteAPI(StudioAuthService& account) override
    {
        // The configuration accessor belongs to the Supabase class, not to the interface. An
        // account of another kind, such as a test's own, gives null here and ends in the throw, so
        // the pointer can be used below without a further check.
        auto* supabase = dynamic_cast<SupabaseStudioAuthService*>(&account);
        if (!supabase) refuse();
        return std::make_shared<SupabaseStudioRemoteAPI>(
            std::make_shared<BackendClient>(supabase->configuration(), environment()));
    }
    std::shared_ptr<StudioReviewService> makeReviewService(const StudioCloudConfiguration& configuration) override
    {
        return std::make_shared<SupabaseStudioReviewService>(configuration, environment());
    }
    std::shared_ptr<StudioCollaborationService>
    makeCollaborationService(const StudioCloudConfiguration& configuration) override
    {
        return std::make_shared<SupabaseStudioCollaborationService>(configuration, environment());
    }
    std::shared_ptr<StudioInvalidationService>
    makeInvalidationService(const StudioCloudConfiguration& configuration) override
    {
        return std::make_shared<SupabaseStudioInvalidationService>(configuration, environment());
    }

private:
    [[noreturn]] static void refuse() { throw StudioCloudError::notConfigured(); }
    // The desktop's keychain is reached only when a service is made.
    BackendEnvironment environment() const
    {
        // A null `m_environment` means the system's surroundings. Either way the caller gets a
        // value of its own.
        return m_environment ? *m_environment : BackendEnvironment::system(m_openURL);
    }

    std::function<bool(const QUrl&)> m_openURL;
    std::shared_ptr<const BackendEnvironment> m_environment;
};

}  // namespace

std::shared_ptr<StudioCloudServiceFactory> makeSystemCloudServiceFactory(std::function<bool(const QUrl&)> openURL)
{
    return std::make_shared<SystemCloudServiceFactory>(std::move(openURL));
}

std::shared_ptr<StudioCloudServiceFactory> makeCloudServiceFactory(BackendEnvironment environment)
{
    // Copied before the environment is moved whole into the shared pointer below, so `openURL`
    // also stays in place there. With an environment set, `environment()` does not read the
    // factory's separate copy.
    auto openURL = environment.openURL;
    return std::make_shared<SystemCloudServiceFactory>(
        std::move(openURL), std::make_shared<const BackendEnvironment>(std::move(environment)));
}

}  // namespace zoduze
