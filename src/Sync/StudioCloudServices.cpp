#include "Sync/StudioCloudServices.h"

#include "Sync/StudioCloudError.h"

namespace zoduze {

namespace {

class UnconfiguredCloudServiceFactory final : public StudioCloudServiceFactory {
public:
    std::shared_ptr<StudioAuthService> makeAuthService(const StudioCloudConfiguration&) override { refuse(); }
    std::shared_ptr<StudioRemoteAPI> makeRemoteAPI(StudioAuthService&) override { refuse(); }
    std::shared_ptr<StudioReviewService> makeReviewService(const StudioCloudConfiguration&) override { refuse(); }
    std::shared_ptr<StudioCollaborationService> makeCollaborationService(const StudioCloudConfiguration&) override
    {
        refuse();
    }
    std::shared_ptr<StudioInvalidationService> makeInvalidationService(const StudioCloudConfiguration&) override
    {
        refuse();
    }

private:
    [[noreturn]] static void refuse() { throw StudioCloudError::notConfigured(); }
};

}  // namespace

std::shared_ptr<StudioCloudServiceFactory> makeSystemCloudServiceFactory()
{
    return std::make_shared<UnconfiguredCloudServiceFactory>();
}

}  // namespace zoduze
