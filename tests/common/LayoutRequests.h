#pragma once

#include <QEvent>
#include <QObject>

namespace zoduze::testing {

// Counts the layout requests the widgets it is installed on receive: each is a layout pass of that widget.
class LayoutRequests final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest) ++count;
        return QObject::eventFilter(target, event);
    }
};

}  // namespace zoduze::testing
