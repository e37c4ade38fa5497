#pragma once

#include <QFuture>
#include <QPromise>

#include <exception>
#include <type_traits>
#include <utility>

namespace zoduze::testing {

// Runs `work` at once and hands back its outcome as a finished future: the value, or the exception it
// threw (or `failure`, when one is given, without running `work`), so fakes behave like awaited actors.
template <typename Work>
auto finishedFuture(Work&& work, std::exception_ptr failure = nullptr) -> QFuture<std::invoke_result_t<Work>>
{
    using Result = std::invoke_result_t<Work>;
    QPromise<Result> promise;
    QFuture<Result> future = promise.future();
    promise.start();
    if (failure) {
        promise.setException(failure);
    } else {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
            } else {
                promise.addResult(work());
            }
        } catch (...) {
            promise.setException(std::current_exception());
        }
    }
    promise.finish();
    return future;
}

}  // namespace zoduze::testing
