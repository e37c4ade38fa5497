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
// folder that holds the takes' audio. A pass pushes up to 100 due outbox items one after another, then
// pulls the changed songs page by page and stores the newer ones. Nothing it stores is queued again.
class StudioSyncEngine final {
public:
    StudioSyncEngine(std::shared_ptr<StudioRepository> repository, std::shared_ptr<StudioRemoteAPI> remote,
                     QString audioRootPath);

    // One sync pass. Never fails: what went wrong is counted in the report, and a failed item is due again
    // after a back-off. A pass asked for while one runs starts when that one has ended, so no two passes
    // push the same item at once.
    QFuture<SyncReport> synchronize();

    const QString& audioRootPath() const { return m_audioRootPath; }

private:
    SyncReport runPass();
    void push(const OutboxItem& item);
    // A queued song save; a refusal for a competing change is merged three ways, and the clean result is
    // pushed once more while an unsettled one is kept as a conflict draft.
    void synchronizeSong(const OutboxItem& item);
    void synchronizeTake(const OutboxItem& item);
    void reschedule(const OutboxItem& item);
    // Adds what it stored to `downloaded`; throws when a page or a store fails.
    void pull(SyncReport& report);

    std::shared_ptr<StudioRepository> m_repository;
    std::shared_ptr<StudioRemoteAPI> m_remote;
    QString m_audioRootPath;
    SerialExecutor m_executor{QStringLiteral("sync")};
};

}  // namespace zoduze
