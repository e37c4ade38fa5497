#pragma once

#include "Foundation/SerialExecutor.h"
#include "Sync/BackendClient.h"
#include "Sync/StudioCloudServices.h"

#include <QPromise>

#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <stop_token>
#include <thread>

namespace zoduze {

// Tells an open song that the service changed it: a watch listens on the song's realtime channel for
// every change of the song's row and of its review feedback, and runs the callback once per change. The
// notice carries nothing; the caller decides what to look at again.
//
// An actor over its own client: it subscribes and leaves on its executor. Between those, a watch only
// waits, on a thread of its own, so the actor stays free and a cancellation ends the wait at once.
class SupabaseStudioInvalidationService final : public StudioInvalidationService {
public:
    // `keepAlive` is how long a watch sleeps between checks that it is still wanted.
    SupabaseStudioInvalidationService(const StudioCloudConfiguration& configuration,
                                      const BackendEnvironment& environment,
                                      std::chrono::milliseconds keepAlive = std::chrono::seconds(30));
    // Ends every watch that still runs, as a cancellation would.
    ~SupabaseStudioInvalidationService() override;

    BackendClient& client() { return m_client; }

    // Listens until `cancellation` is requested, then leaves the channel and finishes normally. Fails, with
    // no callback ever made, when the subscription fails. Each change starts one run of `onInvalidation`
    // on the calling thread's event loop; runs are not merged, and those already started are not stopped
    // by the end of the watch.
    QFuture<void> watch(QUuid songID, std::function<QFuture<void>()> onInvalidation, std::stop_token cancellation);
    // The same, ended by cancelling the returned future (noticed through the calling thread's event loop).
    QFuture<void> watch(QUuid songID, std::function<QFuture<void>()> onInvalidation) override;

private:
    struct Watch {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void run(QUuid songID, std::function<QFuture<void>()> onInvalidation, std::stop_token cancellation,
             std::stop_token ending, std::shared_ptr<QPromise<void>> promise, QObject* delivery);

    BackendClient m_client;
    const std::chrono::milliseconds m_keepAlive;
    SerialExecutor m_executor{QStringLiteral("invalidation")};
    std::mutex m_mutex;
    std::list<Watch> m_watches;  // destroyed first: each is ended and joined while the actor still works
};

}  // namespace zoduze
