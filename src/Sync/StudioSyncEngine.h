#pragma once

#include "Domain/Contracts/StudioRemoteAPI.h"
#include "Domain/Contracts/StudioRepository.h"
#include "Domain/Contracts/SyncExchange.h"
#include "Foundation/SerialExecutor.h"

#include <QFuture>
#include <QString>

#include <memory>

namespace zoduze {

// Keeps the catalogue and the cloud in step: an actor of its own over the catalogue, the remote API and the
// folder that holds the takes' audio.
class StudioSyncEngine final {
public:
    StudioSyncEngine(std::shared_ptr<StudioRepository> repository, std::shared_ptr<StudioRemoteAPI> remote,
                     QString audioRootPath);

    // One sync pass. Never fails: what went wrong is counted in the report.
    QFuture<SyncReport> synchronize();

    const QString& audioRootPath() const { return m_audioRootPath; }

private:
    SyncReport runPass();

    std::shared_ptr<StudioRepository> m_repository;
    std::shared_ptr<StudioRemoteAPI> m_remote;
    QString m_audioRootPath;
    SerialExecutor m_executor;
};

}  // namespace zoduze
