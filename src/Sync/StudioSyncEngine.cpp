#include "Sync/StudioSyncEngine.h"

#include <utility>

namespace zoduze {

StudioSyncEngine::StudioSyncEngine(std::shared_ptr<StudioRepository> repository,
                                   std::shared_ptr<StudioRemoteAPI> remote, QString audioRootPath)
    : m_repository(std::move(repository))
    , m_remote(std::move(remote))
    , m_audioRootPath(std::move(audioRootPath))
{
}

QFuture<SyncReport> StudioSyncEngine::synchronize()
{
    return m_executor.run([this] { return runPass(); });
}

// The outbox push and the paged pull are not part of this build yet: a pass moves nothing and reports so.
SyncReport StudioSyncEngine::runPass()
{
    return {};
}

}  // namespace zoduze
