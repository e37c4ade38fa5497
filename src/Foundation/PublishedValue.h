#pragma once

#include <QObject>

#include <utility>

namespace zoduze {

// Stores `value` in `member`, a published value of `owner`, and emits `changed` only when the value differs
// from the one held: a view bound to it redraws once for each real change, and a list view keeps its rows
// when the same list comes again. True when the value changed.
template <typename Owner, typename T, typename U>
bool publishValue(Owner* owner, T& member, U&& value, void (Owner::*changed)())
{
    if (member == value) return false;
    member = std::forward<U>(value);
    emit(owner->*changed)();
    return true;
}

}  // namespace zoduze
