#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

namespace zoduze {

// How a view runs a model operation it waits on. `busy(true)` is called at once and `busy(false)` when the
// operation ends; `onSuccess` only when it reported that it did what was asked. Neither is called once
// `view` is gone. The model shows a failure itself, so on one the view only keeps what the writer typed and
// stays open.
void runViewOperation(QObject* view, QCoro::Task<bool> operation, std::function<void()> onSuccess,
                      std::function<void(bool)> busy = {});

}  // namespace zoduze
