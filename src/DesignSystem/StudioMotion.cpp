/*
 * Animates one property of a QObject at a time. The target owns its animations as direct children,
 * so a new call finds the earlier one by marker and property name, with no other record kept.
 */
#include "DesignSystem/StudioMotion.h"

#include "DesignSystem/StudioAccessibility.h"

#include <QPointF>
#include <QPropertyAnimation>

namespace zoduze::StudioMotion {

namespace {
// Marks the animations made here, so that only a rail animation is stopped by the next one.
constexpr char railMarker[] = "zoduzeRailAnimation";
}  // namespace

QEasingCurve railEasing()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QPropertyAnimation* animateRail(QObject* target, const QByteArray& property, const QVariant& end)
{
    for (auto* running : target->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly)) {
        if (running->property(railMarker).toBool() && running->propertyName() == property) {
            // The property stays at its mid-way value. Deleting here removes the child now, where
            // DeleteWhenStopped would wait for the event loop.
            running->stop();
            delete running;
        }
    }
    if (StudioAccessibility::reduceMotion()) {
        target->setProperty(property.constData(), end);
        return nullptr;
    }
    auto* animation = new QPropertyAnimation(target, property, target);
    animation->setProperty(railMarker, true);
    animation->setDuration(railDurationMs);
    animation->setEasingCurve(railEasing());
    // No start value is set, so the movement begins at the property's current value.
    animation->setEndValue(end);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

}  // namespace zoduze::StudioMotion
