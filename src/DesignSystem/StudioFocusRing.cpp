/*
 * Paints the two-line ring, either directly for code that draws its own control or through an
 * event filter for controls that draw themselves.
 */
#include "DesignSystem/StudioFocusRing.h"

#include "DesignSystem/StudioPalette.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <QPainterPath>
#include <algorithm>

namespace zoduze::StudioFocusRing {

namespace {

// Lets the control paint, then draws the ring over it.
class RingPainter final : public QObject {
public:
    // The control is the filter's parent, so the filter goes when the control does.
    RingPainter(QWidget* control, qreal radius)
        : QObject(control)
        , m_radius(radius)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* control = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) control->update();
        if (event->type() != QEvent::Paint || !control->hasFocus()) return false;
        // The filter steps aside while the paint event is sent again; otherwise the event would
        // come straight back here and recurse without end. Returning true afterwards keeps the
        // control from painting a second time over the ring.
        control->removeEventFilter(this);
        QCoreApplication::sendEvent(control, event);
        control->installEventFilter(this);
        QPainter painter(control);
        const qreal inset = width + 1.5;
        paint(painter, QRectF(control->rect()).adjusted(inset, inset, -inset, -inset), std::max(0.0, m_radius - inset));
        return true;
    }

private:
    qreal m_radius;
};

}  // namespace

const QColor& outer()
{
    return StudioPalette::manuscriptIvory();
}

const QColor& inner()
{
    return StudioPalette::scoreBlack();
}

void paint(QPainter& painter, const QRectF& control, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QPen ring(outer(), width);
    painter.setPen(ring);
    // With a 2 px pen the outset is 2, so the ivory covers 1 to 3 px outside the control and the
    // black line fills the first pixel.
    const qreal outset = width / 2 + 1;
    painter.drawRoundedRect(control.adjusted(-outset, -outset, outset, outset), radius + outset, radius + outset);
    painter.setPen(QPen(inner(), 1));
    painter.drawRoundedRect(control.adjusted(-0.5, -0.5, 0.5, 0.5), radius + 0.5, radius + 0.5);
    painter.restore();
}

void attach(QWidget* control, qreal radius)
{
    control->installEventFilter(new RingPainter(control, radius));
}

}  // namespace zoduze::StudioFocusRing
