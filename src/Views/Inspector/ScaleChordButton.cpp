/*
 * Draws and measures a button with two or three lines of text for one chord and runs a given
 * action when it is clicked. The chord, capo and accidental preference are constant members, so a
 * change to one of them needs a new button. keyHint(), chordText() and shapeText() supply the
 * strings to both sizeHint() and paintEvent(), which repeat the same fonts and spacings and must
 * be changed together, or text will be cut off.
 */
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

constexpr int scaleChordPadding = 9;
constexpr int scaleChordLineSpacing = 3;
constexpr int scaleChordHintSpacing = 8;
constexpr qreal scaleChordRadius = StudioRadius::control;
// Room for the focus ring around the drawn button.
constexpr int scaleChordRingRoom = int(StudioFocusRing::width) + 1;

// The chord; the capo hint under it is set in the smallest tag face.
constexpr int scaleChordTextSize = 13;

}  // namespace

// The last two texts go into one arg() call, which fills both places in a single pass, so neither
// text is searched for place markers.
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
    // Reads m_degree because the parameter has already been moved from.
    setObjectName(QStringLiteral("scale-chord-%1").arg(m_degree.degree));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button when the mouse enters or leaves; the hover fill in paintEvent()
    // relies on that.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setEnabled(isEnabled);
    // paintEvent() draws its own lines, so this text is only there for whoever asks the button for
    // its text().
    setText(chordText());
    setAccessibleName(QStringLiteral("Insert ") + displayAccessibilityLabel(m_degree));
    setToolTip(QStringLiteral("Insert %1 at the lyric caret").arg(chordText()));
    // Calling an empty std::function throws, so a button without an action simply isn't connected.
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

// Adds the degree to the key code of 0: degree 2 gives the key 2, shown as "Alt+2" on Windows. The
// sum names a digit key only for degrees 0 to 9.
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

// An empty result means there is no third line; sizeHint(), paintEvent() and lineCount() all go by
// it.
std::optional<QString> ScaleChordButton::shapeText() const
{
    if (m_capo < 1) return std::nullopt;
    return QStringLiteral("shape ") + CapoChordLogic::shape(m_degree.chord, m_capo, m_preference).displaySymbol();
}

// Takes the widest line and the sum of the heights. With a numeral 10 wide and a hint 30 wide, the
// first row needs 10 + 8 + 30 = 48. With tags 12 high and a chord 16 high, two lines need 12 + 3 +
// 16 = 31, and a shape line adds 3 + 12 for 46. Padding and ring room are then added on both
// sides.
QSize ScaleChordButton::sizeHint() const
{
    const QFontMetrics numeral(StudioTypography::smallTag());
    const QFontMetrics hint(StudioTypography::smallTag(QFont::Normal));
    const QFontMetrics chord(StudioTypography::mono(scaleChordTextSize, QFont::DemiBold));
    int width = numeral.horizontalAdvance(m_degree.romanNumeral) + scaleChordHintSpacing
        + hint.horizontalAdvance(keyHint());
    width = std::max(width, chord.horizontalAdvance(chordText()));
    int height = std::max(numeral.height(), hint.height()) + scaleChordLineSpacing + chord.height();
    if (const std::optional<QString> shape = shapeText()) {
        width = std::max(width, hint.horizontalAdvance(*shape));
        height += scaleChordLineSpacing + hint.height();
    }
    return {width + 2 * (scaleChordPadding + scaleChordRingRoom),
            height + 2 * (scaleChordPadding + scaleChordRingRoom)};
}

// Keeps a layout from squeezing the button below its text, which is painted without eliding.
QSize ScaleChordButton::minimumSizeHint() const
{
    return sizeHint();
}

void ScaleChordButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Painting is clipped to the widget, so the button is drawn smaller to leave room for the ring
    // around it.
    const QRectF button = QRectF(rect()).adjusted(scaleChordRingRoom, scaleChordRingRoom, -scaleChordRingRoom,
                                                  -scaleChordRingRoom);
    // Pressed comes before hovered, and hovering counts only while the button is enabled.
    QColor fill = StudioPalette::withAlpha(Qt::white, isDown() ? 0.08 : underMouse() && isEnabled() ? 0.055 : 0.035);
    InspectorStyle::paintPanel(painter, button, scaleChordRadius, fill);

    const QRect content = button.toRect().adjusted(scaleChordPadding, scaleChordPadding, -scaleChordPadding,
                                                   -scaleChordPadding);
    const QFontMetrics numeral(StudioTypography::smallTag());
    const QFontMetrics hint(StudioTypography::smallTag(QFont::Normal));
    const QFontMetrics chord(StudioTypography::mono(scaleChordTextSize, QFont::DemiBold));
    const int rowHeight = std::max(numeral.height(), hint.height());
    int top = content.top();
    painter.setFont(StudioTypography::smallTag());
    painter.setPen(StudioPalette::patinaBronze());
    // Numeral and key hint share this rectangle from opposite ends; the hint spacing in sizeHint()
    // keeps them apart.
    painter.drawText(QRect(content.left(), top, content.width(), rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     m_degree.romanNumeral);
    painter.setFont(StudioTypography::smallTag(QFont::Normal));
    painter.setPen(InspectorStyle::tertiary());
    painter.drawText(QRect(content.left(), top, content.width(), rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                     keyHint());
    // Moves down exactly as sizeHint() adds up: in its example the chord starts at 15 and the
    // shape at 34, ending at 46.
    top += rowHeight + scaleChordLineSpacing;
    painter.setFont(StudioTypography::mono(scaleChordTextSize, QFont::DemiBold));
    painter.setPen(StudioPalette::manuscriptIvory());
    painter.drawText(QRect(content.left(), top, content.width(), chord.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     chordText());
    top += chord.height() + scaleChordLineSpacing;
    if (const std::optional<QString> shape = shapeText()) {
        painter.setFont(StudioTypography::smallTag(QFont::Normal));
        painter.setPen(InspectorStyle::secondary());
        painter.drawText(QRect(content.left(), top, content.width(), hint.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         *shape);
    }
    // Painted last, so that the panel's fill can't cover it.
    if (hasFocus()) StudioFocusRing::paint(painter, button, scaleChordRadius);
}

}  // namespace zoduze
