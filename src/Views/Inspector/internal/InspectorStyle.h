#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

class QLabel;
class QPainter;

namespace zoduze::InspectorStyle {

// The text sizes of the inspector, in pixels: explanations, small print, the smallest marks, symbols that
// head a card.
constexpr int calloutSize = 12;
constexpr int captionSize = 11;
constexpr int caption2Size = 10;
constexpr int title3Size = 15;

// The application's own face at `pixelSize`.
QFont systemFont(int pixelSize, int weight = QFont::Normal);
// Text one step quieter than the default ink, and one step quieter again; both keep 4.5:1 on every dark fill.
const QColor& secondary();
QColor tertiary();

// A plain-text label that wraps onto as many lines as it needs, in `font` and `colour`.
QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent);
// The same for the writer's own words: a word wider than the rail breaks where the rail ends instead of
// widening the whole inspector past it.
QLabel* lyricLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent);
void setTextColour(QWidget* widget, const QColor& colour);

// A continuous rounded rectangle filled with `fill`, edged by a 1-px hairline inside its edge.
void paintPanel(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& fill);

// A symbol drawn in one colour, sharp at every scale; square, `size` pixels wide.
class SymbolView final : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& symbol, int size, const QColor& colour, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QColor m_colour;
};

}  // namespace zoduze::InspectorStyle
