/*
 * Runs a callback at a widget's first Show event, by way of an event filter object that the widget
 * owns as its child.
 */
#pragma once

#include <QEvent>
#include <QObject>

#include <functional>

namespace zoduze::internal {

// Calls `shown` once, when `widget` is first shown, then goes away.
class FirstShowWatcher final : public QObject {
public:
    FirstShowWatcher(QObject* widget, std::function<void()> shown)
        : QObject(widget)
        , m_shown(std::move(shown))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            watched->removeEventFilter(this);
            // Deferred, because this object is still running its own filter and calls m_shown
            // next.
            deleteLater();
            m_shown();
        }
        return false;
    }

private:
    std::function<void()> m_shown;
};

}  // namespace zoduze::internal
