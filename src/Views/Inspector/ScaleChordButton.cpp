#include "Views/Inspector/ScaleChordButton.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Inspector/internal/InspectorStyle.h"

#include <QKeySequence>
#include <QPainter>

#include <algorithm>

namespace zoduze {

namespace {

constexpr int padding = 9;
constexpr int lineSpacing = 3;
constexpr int hintSpacing = 8;
constexpr qreal radius = StudioRadius::control;
// Room for the focus ring around the drawn button.
constexpr int ringRoom = int(StudioFocusRing::width) + 1;

// The capo hint under the chord, and the chord.
constexpr int hintSize = 7;
constexpr int chordSize = 13;

}  // namespace

QString displayAccessibilityLabel(const DiatonicChord& chord)
{
    return QStringLiteral("scale degree %1, %2, chord %3")
        .arg(chord.degree)
        .arg(chord.romanNumeral, chord.chord.displaySymbol());
}

ScaleChordButton::ScaleChordButton(DiatonicChord degree, long long capo, AccidentalPreference preference,
                                   bool isEnabled, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_degree(std::move(degree))
    , m_capo(capo)
    , m_preference(preference)
{
    setObjectName(QStringLiteral("scale-chord-%1").arg(m_degree.degree));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setEnabled(isEnabled);
    setText(chordText());
    setAccessibleName(QStringLiteral("Insert ") + displayAccessibilityLabel(m_degree));
    setToolTip(QStringLiteral("Insert %1 at the lyric caret").arg(chordText()));
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QString ScaleChordButton::keyHint() const
{
    // The key the lyric line editor takes for this degree.
    return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(Qt::Key_0 + m_degree.degree)))
        .toString(QKeySequence::NativeText);
}

QString ScaleChordButton::chordText() const
{
    return m_degree.chord.displaySymbol();
}

std::optional<QString> ScaleChordButton::shapeText() const
{
    if (m_capo < 1) return std::nullopt;
    return QStringLiteral("shape ") + CapoChordLogic::shape(m_degree.chord, m_capo, m_preference).displaySymbol();
}

QSize ScaleChordButton::sizeHint() const
{
    const QFontMetrics numeral(StudioTypography::smallTag());
    const QFontMetrics hint(StudioTypography::mono(hintSize, QFont::Normal));
    const QFontMetrics chord(StudioTypography::mono(chordSize, QFont::DemiBold));
    int width = numeral.horizontalAdvance(m_degree.romanNumeral) + hintSpacing + hint.horizontalAdvance(keyHint());
    width = std::max(width, chord.horizontalAdvance(chordText()));
    int height = std::max(numeral.height(), hint.height()) + lineSpacing + chord.height();
    if (const std::optional<QString> shape = shapeText()) {
        width = std::max(width, hint.horizontalAdvance(*shape));
        height += lineSpacing + hint.height();
    }
    return {width + 2 * (padding + ringRoom), height + 2 * (padding + ringRoom)};
}

QSize ScaleChordButton::minimumSizeHint() const
{
    return sizeHint();
}

void ScaleChordButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF button = QRectF(rect()).adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom);
    QColor fill = StudioPalette::withAlpha(Qt::white, isDown() ? 0.08 : underMouse() && isEnabled() ? 0.055 : 0.035);
    InspectorStyle::paintPanel(painter, button, radius, fill);

    const QRect content = button.toRect().adjusted(padding, padding, -padding, -padding);
    const QFontMetrics numeral(StudioTypography::smallTag());
    const QFontMetrics hint(StudioTypography::mono(hintSize, QFont::Normal));
    const QFontMetrics chord(StudioTypography::mono(chordSize, QFont::DemiBold));
    const int rowHeight = std::max(numeral.height(), hint.height());
    int top = content.top();
    painter.setFont(StudioTypography::smallTag());
    painter.setPen(StudioPalette::patinaBronze());
    painter.drawText(QRect(content.left(), top, content.width(), rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     m_degree.romanNumeral);
    painter.setFont(StudioTypography::mono(hintSize, QFont::Normal));
    painter.setPen(InspectorStyle::tertiary());
    painter.drawText(QRect(content.left(), top, content.width(), rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                     keyHint());
    top += rowHeight + lineSpacing;
    painter.setFont(StudioTypography::mono(chordSize, QFont::DemiBold));
    painter.setPen(StudioPalette::manuscriptIvory());
    painter.drawText(QRect(content.left(), top, content.width(), chord.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     chordText());
    top += chord.height() + lineSpacing;
    if (const std::optional<QString> shape = shapeText()) {
        painter.setFont(StudioTypography::mono(hintSize, QFont::Normal));
        painter.setPen(InspectorStyle::secondary());
        painter.drawText(QRect(content.left(), top, content.width(), hint.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         *shape);
    }
    if (hasFocus()) StudioFocusRing::paint(painter, button, radius);
}

}  // namespace zoduze
