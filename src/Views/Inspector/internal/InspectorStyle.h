#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

class QLabel;
class QPainter;

namespace zoduze::InspectorStyle {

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

// Fills `widget` with the colour of the card it lies on, so that a change of what it shows redraws it alone,
// without the card and the inspector behind it.
void fillWithCardColour(QWidget* widget);

// The room a label takes in a layout: the label lies inside it, sized to it, and the room stands in the layout
// with the label's measures. New words ask for a new layout only when they change what the layout reads from
// them: the label's height at its width, its smallest size, or a preferred width past the width it has. A key
// that keeps a lyric's line count so only redraws the lyric, and the rail around it keeps its layout. Made for
// a label that fills the width its layout gives it; show and hide the room, not the label.
class LabelRoom final : public QWidget {
public:
    // Takes `label` in from its parent, which becomes the room's, with its size policy and largest size.
    explicit LabelRoom(QLabel* label);

    QLabel* label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Measures {
        QSize hint;
        QSize minimum;
        int height = -1;  // at the room's width, for a label whose height follows its width

        friend bool operator==(const Measures&, const Measures&) = default;
    };
    Measures measure() const;
    // A new layout when the label's measures moved from those the layout last read; otherwise what the layout
    // remembers of the label for other widths may be old, and the next change of width renews it.
    void relayoutIfMoved();

    QLabel* m_label;
    Measures m_laidOut;
    bool m_outdated = false;
};

// A continuous rounded rectangle filled with `fill`, edged by a 1-px hairline inside its edge.
void paintPanel(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& fill);

}  // namespace zoduze::InspectorStyle
