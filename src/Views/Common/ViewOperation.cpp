#include "Views/Common/ViewOperation.h"

namespace zoduze {

void runViewOperation(QObject* view, QCoro::Task<bool> operation, std::function<void()> onSuccess,
                      std::function<void(bool)> busy)
{
    if (busy) busy(true);
    // The callback runs only while `view` lives.
    QCoro::connect(std::move(operation), view,
                   [onSuccess = std::move(onSuccess), busy = std::move(busy)](bool succeeded) {
                       if (busy) busy(false);
                       if (succeeded && onSuccess) onSuccess();
                   });
}

}  // namespace zoduze
