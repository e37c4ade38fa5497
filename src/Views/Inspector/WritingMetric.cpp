/*
 * Measures and paints a two-row metric by hand, with no child labels. The label is fixed at
 * construction; setValue changes the rest and keeps the accessible name, the size and the picture
 * in step. sizeHint and paintEvent work out the same rows from the same two fonts, so a change to
 * a font, a gap or the pencil in one has to be made in the other.
 */
#include "Views/Inspector/WritingMetric.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"

#include <QPainter>

#include <algorithm>

namespace zoduze {

namespace {

constexpr int metricRowSpacing = StudioSpacing::caption;
constexpr int metricPencilSize = 10;
// The label, drawn as an eyebrow, and the value under it.
constexpr qreal metricLabelLetterSpacing = 1.4;
constexpr int metricValueSize = 16;

}  // namespace

WritingMetric::WritingMetric(const QString& label, const QString& value, bool isManual, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
    , m_value(value)
    , m_isManual(isManual)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(accessibleLabel(m_label, m_value, m_isManual));
}

void WritingMetric::setValue(const QString& value, bool isManual)
{
    if (value == m_value && isManual == m_isManual) return;
    // sizeHint reads the current value and the manual flag, so the old size has to be taken before
    // both are overwritten.
    const QSize before = sizeHint();
    m_value = value;
    m_isManual = isManual;
    setAccessibleName(accessibleLabel(m_label, m_value, m_isManual));
    // Most values fit under the label's width: the metric is drawn again without a new layout around it.
    if (sizeHint() != before) updateGeometry();
    // Needed even when the size changed: updateGeometry only tells the layout and does not by
    // itself repaint the new value.
    update();
}

QString WritingMetric::accessibleLabel(const QString& label, const QString& value, bool isManual)
{
    // A run of spaces yields empty words, which the loop passes over and the join turns back into
    // the same spaces. "RHYME scheme" becomes "Rhyme Scheme".
    QStringList words = label.split(u' ');
    for (QString& word : words) {
        if (!word.isEmpty()) word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    QString result = words.join(u' ') + QStringLiteral(", ") + value;
    if (isManual) result += QStringLiteral(", manually adjusted");
    return result;
}

QFont WritingMetric::labelFont() const
{
    QFont font = StudioTypography::tag();
    font.setLetterSpacing(QFont::AbsoluteSpacing, metricLabelLetterSpacing);
    return font;
}

QFont WritingMetric::valueFont() const
{
    return StudioTypography::mono(metricValueSize, QFont::DemiBold);
}

QSize WritingMetric::sizeHint() const
{
    const QFontMetrics label(labelFont());
    const QFontMetrics value(valueFont());
    const int valueWidth = value.horizontalAdvance(m_value) + (m_isManual ? metricRowSpacing + metricPencilSize : 0);
    // Measured in upper case because paintEvent draws it so; the width as given could be too
    // narrow for the capitals.
    const int width = std::max(label.horizontalAdvance(m_label.toUpper()), valueWidth);
    return {width, label.height() + metricRowSpacing + std::max(value.height(), metricPencilSize)};
}

QSize WritingMetric::minimumSizeHint() const
{
    // Nothing here elides or wraps, so any smaller size would cut off the text or the pencil.
    return sizeHint();
}

void WritingMetric::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetrics label(labelFont());
    const QFontMetrics value(valueFont());
    painter.setFont(labelFont());
    painter.setPen(StudioPalette::patinaBronze());
    // drawText takes the baseline at a point, so the ascent moves the top of the text to the
    // widget's top edge.
    painter.drawText(QPoint(0, label.ascent()), m_label.toUpper());

    const int rowTop = label.height() + metricRowSpacing;
    const int rowHeight = std::max(value.height(), metricPencilSize);
    painter.setFont(valueFont());
    painter.setPen(StudioPalette::manuscriptIvory());
    // The lower of the value and the pencil is centred in the row: beside a value 20 px high, the
    // 10 px pencil starts 5 px down.
    const int valueTop = rowTop + (rowHeight - value.height()) / 2;
    painter.drawText(QPoint(0, valueTop + value.ascent()), m_value);
    if (m_isManual) {
        const QRect pencil(value.horizontalAdvance(m_value) + metricRowSpacing,
                           rowTop + (rowHeight - metricPencilSize) / 2, metricPencilSize, metricPencilSize);
        StudioSymbols::icon(QStringLiteral("pencil"), StudioPalette::manuscriptIvory()).paint(&painter, pencil);
    }
}

}  // namespace zoduze
