#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace zoduze {

namespace internal {

// Whether a model operation did what was asked, read from what it gave back: `true`, a value, or a list that
// is not empty. A failed operation gives false, none or an empty list, its reason already shown by the model.
inline bool operationSucceeded(bool result)
{
    return result;
}
template <typename T>
bool operationSucceeded(const std::optional<T>& result)
{
    return result.has_value();
}
template <typename T>
requires requires(const T& result)
{
    result.isEmpty();
}
bool operationSucceeded(const T& result)
{
    return !result.isEmpty();
}

template <typename T>
struct IsOptional : std::false_type {
};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {
};
template <typename T>
struct IsFunction : std::false_type {
};
template <typename Signature>
struct IsFunction<std::function<Signature>> : std::true_type {
};

// Hands `onSuccess` what the operation gave (an optional's value), or nothing when it takes nothing.
template <typename OnSuccess, typename... Result>
void callOnSuccess(const OnSuccess& onSuccess, Result&&... result)
{
    if constexpr (!std::is_null_pointer_v<OnSuccess>) {
        if constexpr (IsFunction<OnSuccess>::value) {
            if (!onSuccess) return;
        }
        if constexpr (std::is_invocable_v<const OnSuccess&>) onSuccess();
        else if constexpr ((IsOptional<std::remove_cvref_t<Result>>::value && ...))
            (onSuccess(*std::forward<Result>(result)), ...);
        else (onSuccess(std::forward<Result>(result)), ...);
    }
}

// Whether a view may say what follows a success of an operation giving `Result`: only one that reports it. A task
// without a result ends the same way whether it did what was asked or not.
template <typename Result, typename OnSuccess>
concept ReportsSuccessTo = !std::is_void_v<Result> || std::is_null_pointer_v<OnSuccess>;

}  // namespace internal

// How a view runs a model operation. The model shows a failure itself, so a view only says what follows a
// success; on a failure it keeps what the writer typed and stays open.
//
// `busy(true)` is called at once and `busy(false)` when the operation ends; `onSuccess` only when the operation
// reports that it did what was asked: a `bool` by `true`, an optional by holding a value (which `onSuccess` may
// take) and a list by not being empty (likewise). A task without a result reports nothing, so it takes no
// `onSuccess` (the call does not compile) and never calls `onFailure`. `onFailure` is called on any other
// outcome, for a view that shows the failure beside its own fields. None of them is called once `view` is
// gone; the operation itself runs to its end either way. Without callbacks this starts an operation whose
// outcome only the model shows.
//
// On success the view acts first (a sheet closes), then it is told the work ended, so a sheet that closed is
// not enabled again for a moment; the view may be gone by then.
template <typename Result, typename OnSuccess = std::nullptr_t>
requires internal::ReportsSuccessTo<Result, OnSuccess>
void runViewOperation(QObject* view, QCoro::Task<Result> operation, OnSuccess onSuccess = nullptr,
                      std::function<void(bool)> busy = {}, std::function<void()> onFailure = {})
{
    if (busy) busy(true);
    QCoro::connect(std::move(operation), view,
                   [guard = QPointer<QObject>(view), onSuccess = std::move(onSuccess), busy = std::move(busy),
                    onFailure = std::move(onFailure)](auto&&... result) {
                       if ((internal::operationSucceeded(result) && ...)) {
                           internal::callOnSuccess(onSuccess, std::forward<decltype(result)>(result)...);
                       } else if (onFailure) {
                           onFailure();
                       }
                       if (guard && busy) busy(false);
                   });
}

}  // namespace zoduze
