#pragma once

// Counting what the window system is asked to draw: every paint event a widget receives and the area of the
// region it repaints, while the counter lives.

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QStringList>
#include <QWidget>

namespace zoduze::testing {

class PaintCounter final : public QObject {
public:
    struct Painted {
        QPointer<QWidget> widget;
        int events = 0;
        qint64 pixels = 0;  // in device-independent pixels, as the paint event's region gives them
    };

    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    void reset()
    {
        m_painted.clear();
        m_events = 0;
        m_pixels = 0;
    }
    int events() const { return m_events; }
    qint64 pixels() const { return m_pixels; }
    const QHash<const QWidget*, Painted>& painted() const { return m_painted; }

    // Each painted widget as "Class#objectName" (the class alone when it has no name), once, sorted.
    QStringList names() const
    {
        QStringList names;
        for (const Painted& each : m_painted) {
            if (!each.widget) continue;
            const QString name = nameOf(*each.widget);
            if (!names.contains(name)) names.append(name);
        }
        names.sort();
        return names;
    }

    static QString nameOf(const QWidget& widget)
    {
        const QString type = QString::fromLatin1(widget.metaObject()->className());
        return widget.objectName().isEmpty() ? type : type + u'#' + widget.objectName();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            qint64 area = 0;
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                area += qint64(rect.width()) * rect.height();
            Painted& entry = m_painted[widget];
            entry.widget = widget;
            ++entry.events;
            entry.pixels += area;
            ++m_events;
            m_pixels += area;
        }
        return false;
    }

private:
    QHash<const QWidget*, Painted> m_painted;
    int m_events = 0;
    qint64 m_pixels = 0;
};

}  // namespace zoduze::testing
