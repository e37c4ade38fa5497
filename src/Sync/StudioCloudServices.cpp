#include "Sync/StudioCloudServices.h"

#include "Sync/StudioCloudError.h"
#include "Sync/SupabaseStudioAuthService.h"
#include "Sync/SupabaseStudioCollaborationService.h"
#include "Sync/SupabaseStudioRemoteAPI.h"

namespace zoduze {

namespace {

class SystemCloudServiceFactory final : public StudioCloudServiceFactory {
public:
    explicit SystemCloudServiceFactory(std::function<bool(const QUrl&)> openURL)
        : m_openURL(std::move(openURL))
    {
    }

    std::shared_ptr<StudioAuthService> makeAuthService(const StudioCloudConfiguration& configuration) override
    {
        return std::make_shared<SupabaseStudioAuthService>(configuration, BackendEnvironment::system(m_openURL));
    }
    // A client of the account's configuration and keychain shares the account's session.
    std::shared_ptr<StudioRemoteAPI> makeRemoteAPI(StudioAuthService& account) override
    {
        auto* supabase = dynamic_cast<SupabaseStudioAuthService*>(&account);
        if (!supabase) refuse();
        return std::make_shared<SupabaseStudioRemoteAPI>(
            std::make_shared<BackendClient>(supabase->configuration(), BackendEnvironment::system(m_openURL)));
    }
    std::shared_ptr<StudioReviewService> makeReviewService(const StudioCloudConfiguration&) override { refuse(); }
    std::shared_ptr<StudioCollaborationService>
    makeCollaborationService(const StudioCloudConfiguration& configuration) override
    {
        return std::make_shared<SupabaseStudioCollaborationService>(configuration,
                                                                    BackendEnvironment::system(m_openURL));
    }
    std::shared_ptr<StudioInvalidationService> makeInvalidationService(const StudioCloudConfiguration&) override
    {
        refuse();
    }

private:
    [[noreturn]] static void refuse() { throw StudioCloudError::notConfigured(); }

    std::function<bool(const QUrl&)> m_openURL;
};

}  // namespace

std::shared_ptr<StudioCloudServiceFactory> makeSystemCloudServiceFactory(std::function<bool(const QUrl&)> openURL)
{
    return std::make_shared<SystemCloudServiceFactory>(std::move(openURL));
}

}  // namespace zoduze
