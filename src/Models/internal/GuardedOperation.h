#pragma once

#include <qcoro/qcorotask.h>

#include <type_traits>
#include <utility>

namespace zoduze::internal {

template <typename Task>
struct GuardedResult;
// A body with a result gives it, or on failure a value-initialised one: none, false, an empty list.
template <typename T>
struct GuardedResult<QCoro::Task<T>> {
    using type = T;
};
// A body without a result gives whether it ran to its end.
template <>
struct GuardedResult<QCoro::Task<void>> {
    using type = bool;
};

// The one way a model operation meets failure: awaits the task that `body` (a callable returning a
// QCoro::Task) gives and passes on its result. Whatever the body throws, of any type, ends it there: `report`
// is called inside the handler, where `currentErrorText()` reads the failure, and the operation carries on
// with the value described above, so nothing reaches the caller or the event loop. What the operation does
// only after a success follows the await of the guarded task.
//
// The body is kept in this coroutine's frame until its task ends, so a capturing lambda coroutine may be
// passed; one that captures by reference lives only while the awaiting operation does, which holds when the
// task is awaited at once. Await it from a named local: g++ 12 destroys a temporary argument of a coroutine
// call inside a co_await twice.
template <typename Body, typename Report>
auto guarded(Body body, Report report) -> QCoro::Task<typename GuardedResult<std::invoke_result_t<Body&>>::type>
{
    using Result = typename GuardedResult<std::invoke_result_t<Body&>>::type;
    constexpr bool hasValue = !std::is_same_v<std::invoke_result_t<Body&>, QCoro::Task<void>>;
    try {
        auto task = body();
        if constexpr (hasValue) {
            co_return co_await task;
        } else {
            co_await task;
            co_return true;
        }
    } catch (...) {
        report();
    }
    co_return Result{};
}

}  // namespace zoduze::internal
