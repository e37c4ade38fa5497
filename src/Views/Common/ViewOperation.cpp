#include "Views/Common/ViewOperation.h"

#include <QPointer>

namespace zoduze {

void runViewOperation(QObject* view, QCoro::Task<bool> operation, std::function<void()> onSuccess,
                      std::function<void(bool)> busy)
{
    if (busy) busy(true);
    // The callback runs only while `view` lives.
    // On success the view acts first (a sheet closes), then it is told the work ended, so a sheet that closed
    // is not enabled again for a moment; the view may be gone by then.
    QCoro::connect(
        std::move(operation), view,
        [guard = QPointer<QObject>(view), onSuccess = std::move(onSuccess), busy = std::move(busy)](bool succeeded) {
            if (succeeded && onSuccess) onSuccess();
            if (guard && busy) busy(false);
        });
}

}  // namespace zoduze
