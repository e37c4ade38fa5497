#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

namespace zoduze::internal {

// A rounded card: `fill` inside, a one-pixel `stroke` along the edge.
void paintCard(QPainter& painter, const QRect& rect, qreal radius, const QColor& fill, const QColor& stroke);

}  // namespace zoduze::internal

namespace zoduze {
class LocalProfileDraft;
}  // namespace zoduze

namespace zoduze::internal {

// The draft's error message beside a warning symbol in red; hidden while there is none.
QWidget* profileErrorLabel(LocalProfileDraft& draft, QWidget* parent);

}  // namespace zoduze::internal
