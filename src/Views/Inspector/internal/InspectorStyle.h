#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

class QLabel;
class QPainter;

namespace zoduze::InspectorStyle {

// The inspector's footnotes and dates, a step under the caption.
constexpr int footnoteSize = 10;
// The size of the rail's explanations under a heading.
constexpr int calloutSize = 12;

// The interface face at `pixelSize`.
QFont systemFont(int pixelSize, int weight = QFont::Normal);

// Text one step quieter than the default ink, and one step quieter again; both keep 4.5:1 on every dark fill.
const QColor& secondary();
QColor tertiary();

// Text that wraps, in `font` and `colour`, from the top leading corner of its room.
QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent);
// A plain-text label for the writer's own words that wraps onto as many lines as it needs, in `font` and
// `colour`: a word wider than the rail breaks where the rail ends instead of widening the whole inspector past it.
QLabel* lyricLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent);

// A continuous rounded rectangle filled with `fill`, edged by a 1-px hairline inside its edge.
void paintPanel(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& fill);

// A symbol drawn in one colour, sharp at every scale; square, `size` pixels wide. It takes the mouse, so a
// tooltip shows over it.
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
