#pragma once

#include <QFont>
#include <QPainter>
#include <QString>

class QPushButton;
class QRectF;
class QWidget;

// The small controls of the line tools and the decision context.
namespace zoduze::InspectorControls {

// A small button with an outlined rounded edge, its label in ivory at the caption size.
QPushButton* borderedButton(const QString& title, QWidget* parent);
// A borderless button whose label reads like a link in bright bronze, at the caption size.
QPushButton* linkButton(const QString& title, QWidget* parent);
// A faint bronze card: `fillAlpha` of bronze inside a continuous rounded rectangle, outlined with
// `strokeAlpha` of bronze when that is above zero.
void paintBronzeCard(QPainter& painter, const QRectF& bounds, qreal radius, qreal fillAlpha, qreal strokeAlpha = 0);

}  // namespace zoduze::InspectorControls
