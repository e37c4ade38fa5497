#include "Views/Inspector/internal/InspectorStyle.h"

#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Common/StudioLabels.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <array>
#include <memory>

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

    static constexpr int preferredWidth = 320;

    QSize minimumSizeHint() const override
    {
        return {fontMetrics().averageCharWidth() * 4 + 2 * margin(), fontMetrics().lineSpacing()};
    }
    // It asks for a rail's width whatever its words, so new words never change what it asks for.
    QSize sizeHint() const override { return {preferredWidth, heightForWidth(preferredWidth)}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int lines = int(laidOut(std::max(1, width - 2 * margin())).lineCount());
        return std::max(1, lines) * fontMetrics().lineSpacing() + 2 * margin();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange) m_measured = {};
        QLabel::changeEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        painter.setClipRect(contentsRect());
        const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        laidOut(std::max(1, room.width())).draw(&painter, room.topLeft());
    }

private:
    QTextOption wrapping(int) const
    {
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        return option;
    }
    // The text laid out in `room`. A layout pass asks several times for the same width, new words are measured at
    // the preferred width and at the width the label has, and then drawn at the latter: the text is shaped and
    // laid out once per text and each of those widths.
    const QTextLayout& laidOut(int room) const
    {
        if (text() != m_measuredText) {
            m_measuredText = text();
            m_measured = {};
        }
        for (const Measured& measured : m_measured)
            if (measured.room == room && measured.layout) return *measured.layout;
        if (const QTextLayout* oneLine = fittingOneLine(room)) return *oneLine;
        auto layout = std::make_unique<QTextLayout>(text(), font(), const_cast<LyricLabel*>(this));
        // The glyphs shaped for the measure are the ones drawn: kept, they are not shaped again for each paint.
        layout->setCacheEnabled(true);
        layout->setTextOption(wrapping(room));
        layout->beginLayout();
        qreal y = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(room);
            line.setPosition(QPointF(0, y));
            y += fontMetrics().lineSpacing();
        }
        layout->endLayout();
        Measured& slot = m_measured[m_nextMeasured];
        m_nextMeasured = (m_nextMeasured + 1) % int(m_measured.size());
        slot = {room, std::move(layout)};
        return *slot.layout;
    }

    // A lyric that took one line at another width and fits `room` with room to spare for any glyph's overhang
    // takes that same line there, drawn at the left as it is: it need not be shaped and laid out again.
    const QTextLayout* fittingOneLine(int room) const
    {
        const qreal overhang = std::max(0, -fontMetrics().minRightBearing()) + 1;
        for (const Measured& measured : m_measured) {
            if (!measured.layout || measured.layout->lineCount() != 1) continue;
            if (measured.layout->lineAt(0).naturalTextWidth() + overhang <= room) return measured.layout.get();
        }
        return nullptr;
    }

    struct Measured {
        int room = -1;
        std::unique_ptr<QTextLayout> layout;
    };
    mutable QString m_measuredText;
    mutable std::array<Measured, 2> m_measured;
    mutable int m_nextMeasured = 0;
};

}  // namespace

QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    QLabel* label = makeText(text, font, colour, parent);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

void fillWithCardColour(QWidget* widget)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Window, StudioPalette::tapeBrown());
    widget->setPalette(palette);
    widget->setBackgroundRole(QPalette::Window);
    widget->setAutoFillBackground(true);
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

LabelRoom::LabelRoom(QLabel* label)
    : QWidget(label->parentWidget())
    , m_label(label)
{
    setSizePolicy(label->sizePolicy());
    setMaximumSize(label->maximumSize());
    label->setParent(this);
    m_laidOut = measure();
}

QSize LabelRoom::sizeHint() const
{
    return m_label->sizeHint();
}

QSize LabelRoom::minimumSizeHint() const
{
    return m_label->minimumSizeHint();
}

bool LabelRoom::hasHeightForWidth() const
{
    return m_label->hasHeightForWidth();
}

int LabelRoom::heightForWidth(int width) const
{
    return m_label->heightForWidth(width);
}

LabelRoom::Measures LabelRoom::measure() const
{
    return {m_label->sizeHint(), m_label->minimumSizeHint(),
            m_label->hasHeightForWidth() ? m_label->heightForWidth(width()) : -1};
}

void LabelRoom::relayoutIfMoved()
{
    const Measures now = measure();
    const int room = width();
    // A label that fills its width keeps it while its preferred and smallest widths, before and after, fit in
    // it: the layout then gives it at least what it prefers and reads no smallest width.
    const bool fits = now.hint.width() <= room && m_laidOut.hint.width() <= room && now.minimum.width() <= room
        && m_laidOut.minimum.width() <= room;
    const bool widthKept = fits
        || (now.hint.width() == m_laidOut.hint.width() && now.minimum.width() == m_laidOut.minimum.width());
    // A height that follows the width is read at the width alone; any other from the hints.
    const bool heightKept = now.height >= 0
        ? now.height == m_laidOut.height
        : now.hint.height() == m_laidOut.hint.height() && now.minimum.height() == m_laidOut.minimum.height();
    if (widthKept && heightKept) {
        m_outdated = true;
        return;
    }
    m_laidOut = now;
    m_outdated = false;
    updateGeometry();
}

bool LabelRoom::event(QEvent* event)
{
    // The label, which has no layout of its own to tell, asks its parent for a new layout.
    if (event->type() == QEvent::LayoutRequest) {
        relayoutIfMoved();
        return true;
    }
    return QWidget::event(event);
}

void LabelRoom::resizeEvent(QResizeEvent* event)
{
    m_label->setGeometry(rect());
    const bool renew = m_outdated && event->oldSize().width() != width();
    m_laidOut = measure();
    m_outdated = false;
    if (renew) updateGeometry();
}

void LabelRoom::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Words given while hidden asked for nothing.
    relayoutIfMoved();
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

}  // namespace zoduze::InspectorStyle
