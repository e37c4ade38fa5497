#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QLabel;
class QPainter;
class QWidget;

namespace zoduze::internal {

// The interface font of the profile views at a pixel size and weight.
QFont profileFont(int pixelSize, int weight = QFont::Normal);
void setProfileTextColour(QWidget* widget, const QColor& colour);
// A wrapping label in the given font and colour.
QLabel* profileLabel(const QString& text, int pixelSize, int weight, const QColor& colour, QWidget* parent);
// A symbol followed by a text, as one label row.
QWidget* symbolLabel(const QString& symbol, const QString& text, int pixelSize, int weight, const QColor& colour,
                     QWidget* parent);
// A rounded card: `fill` inside, a one-pixel `stroke` along the edge.
void paintCard(QPainter& painter, const QRect& rect, qreal radius, const QColor& fill, const QColor& stroke);

}  // namespace zoduze::internal

namespace zoduze {
class LocalProfileDraft;
}

namespace zoduze::internal {

// The draft's error message beside a warning symbol in red; hidden while there is none.
QWidget* profileErrorLabel(LocalProfileDraft& draft, QWidget* parent);
// An eyebrow, a manuscript title and a muted text, stacked with `spacing`.
QWidget* profileHeader(const QString& eyebrow, const QString& title, int titleSize, const QString& text, int textSize,
                       int spacing, QWidget* parent);
// What a failed save shows when the model names no reason.
inline const QString profileSaveFailedMessage = QStringLiteral("The local profile could not be saved.");

}  // namespace zoduze::internal
