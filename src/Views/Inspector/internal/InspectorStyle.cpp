#include "Views/Inspector/internal/InspectorStyle.h"

#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Common/StudioLabels.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>

namespace zoduze::InspectorStyle {

QFont systemFont(int pixelSize, int weight)
{
    return StudioTypography::text(pixelSize, weight);
}

const QColor& secondary()
{
    return StudioPalette::manuscriptMuted();
}

QColor tertiary()
{
    return StudioPalette::withAlpha(StudioPalette::manuscriptMuted(), 0.8);
}

namespace {

// Wraps at word boundaries, and inside a word only where the word alone is wider than the line. Its
// smallest width is a few letters, so it never holds its column open wider than it was given.
class LyricLabel final : public QLabel {
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override
    {
        return {fontMetrics().averageCharWidth() * 4 + 2 * margin(), fontMetrics().lineSpacing()};
    }
    QSize sizeHint() const override
    {
        const int width = std::min(fontMetrics().horizontalAdvance(text()) + 1, 320);
        return {width, heightForWidth(width)};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // A layout pass asks several times for the same width: the text is laid out once per text and width.
        const int room = std::max(1, width - 2 * margin());
        if (room != m_measuredRoom || text() != m_measuredText) {
            m_measuredText = text();
            m_measuredRoom = room;
            m_measuredLines = int(layoutLines(room).size());
        }
        return std::max(1, m_measuredLines) * fontMetrics().lineSpacing() + 2 * margin();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange) m_measuredRoom = -1;
        QLabel::changeEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        painter.setClipRect(contentsRect());
        const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        QTextLayout layout(text(), font(), this);
        layout.setTextOption(wrapping(room.width()));
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room.width());
            line.setPosition(QPointF(0, y));
            y += fontMetrics().lineSpacing();
        }
        layout.endLayout();
        layout.draw(&painter, room.topLeft());
    }

private:
    QTextOption wrapping(int) const
    {
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        return option;
    }
    QList<int> layoutLines(int width) const
    {
        QTextLayout layout(text(), font());
        layout.setTextOption(wrapping(width));
        layout.beginLayout();
        QList<int> starts;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            starts.append(line.textStart());
        }
        layout.endLayout();
        return starts;
    }

    mutable QString m_measuredText;
    mutable int m_measuredRoom = -1;
    mutable int m_measuredLines = 0;
};

}  // namespace

QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    QLabel* label = makeText(text, font, colour, parent);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

QLabel* lyricLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new LyricLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setTextColour(label, colour);
    return label;
}

void paintPanel(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(StudioShapes::continuousRoundedRect(bounds, radius), fill);
    painter.setPen(QPen(StudioPalette::hairline(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(StudioShapes::continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
    painter.restore();
}

SymbolView::SymbolView(const QString& symbol, int size, const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_colour(colour)
{
    setFixedSize(size, size);
}

void SymbolView::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol) return;
    m_symbol = symbol;
    update();
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    StudioSymbols::icon(m_symbol, m_colour).paint(&painter, rect());
}

}  // namespace zoduze::InspectorStyle
