#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace zoduze {

// The private thread of one actor: every job runs on the same worker thread, one at a time, in the order
// it was handed in. `run` returns a future that carries the job's result or, unchanged, the exception it
// threw: callers catch the typed error itself, never a wrapper around it.
//
// Destroying the executor runs every job already queued, then joins the worker.
class SerialExecutor {
public:
    // `label` names the worker thread (as far as the system allows) so it can be told apart in a debugger.
    explicit SerialExecutor(const QString& label = {});
    ~SerialExecutor();

    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    template <typename F>
    auto run(F&& job) -> QFuture<std::invoke_result_t<std::decay_t<F>&>>
    {
        using R = std::invoke_result_t<std::decay_t<F>&>;
        auto promise = std::make_shared<QPromise<R>>();
        auto future = promise->future();
        promise->start();
        // Shared so the queued wrapper stays copyable even when the job captures move-only state.
        auto shared = std::make_shared<std::decay_t<F>>(std::forward<F>(job));
        post([promise, shared] {
            try {
                if constexpr (std::is_void_v<R>) {
                    (*shared)();
                } else {
                    promise->addResult((*shared)());
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // True when called from this executor's worker thread.
    bool isCurrentThread() const;

private:
    void post(std::function<void()> job);
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace zoduze
