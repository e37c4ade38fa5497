#pragma once

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <utility>

namespace zoduze::internal {

// A future that finishes when `task` ends, carrying its exception. The application model awaits another
// model's operation through it with `awaitWhileAlive`, so that the operation may end after the application
// model is gone without resuming into it. Pass a named task: g++ 12 destroys a temporary argument of a
// coroutine call inside a co_await twice.
inline QFuture<void> completionOf(QCoro::Task<> task)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // Runs on by itself once started: the task it returns may be dropped.
    [](QCoro::Task<> running, std::shared_ptr<QPromise<void>> done) -> QCoro::Task<> {
        try {
            co_await running;
        } catch (...) {
            done->setException(std::current_exception());
        }
        done->finish();
    }(std::move(task), promise);
    return future;
}

// The same for a task with a result, which the future then carries.
template <typename T>
QFuture<T> completionOf(QCoro::Task<T> task)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    [](QCoro::Task<T> running, std::shared_ptr<QPromise<T>> done) -> QCoro::Task<> {
        try {
            T result = co_await running;
            done->addResult(std::move(result));
        } catch (...) {
            done->setException(std::current_exception());
        }
        done->finish();
    }(std::move(task), promise);
    return future;
}

}  // namespace zoduze::internal
