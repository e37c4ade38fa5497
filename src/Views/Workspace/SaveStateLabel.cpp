#include "Views/Workspace/SaveStateLabel.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Workspace/internal/MonospacedDigits.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPainter>
#include <QStaticText>
#include <QStyle>
#include <QStyleOption>
#include <QTextOption>
#include <QToolBar>

namespace zoduze {

namespace {

// A little room either side, so that the words never touch the toolbar's buttons.
constexpr int saveStateSideInset = 4;
// One frame at sixty frames a second.
constexpr int savingDrawnAfterMs = 16;

struct Presentation {
    QString text;
    QString symbol;
    QColor color;
    QString toolTip;
    QString spoken;  // what assistive technology reads: the words, said in full
};

Presentation presentationOf(const LocalSaveState& state)
{
    const QString localFirst = QStringLiteral("Local edits are saved before cloud sync.");
    switch (state.kind) {
    case LocalSaveState::Kind::saved:
        return {u'r' + QString::number(state.revision), QStringLiteral("checkmark"), StudioPalette::signalMoss(),
                localFirst, QStringLiteral("Saved, revision %1").arg(state.revision)};
    case LocalSaveState::Kind::failed:
        return {QStringLiteral("Save failed"), QStringLiteral("exclamationmark.triangle"), StudioPalette::signalRed(),
                state.message, QStringLiteral("Save failed")};
    case LocalSaveState::Kind::unsaved:
        return {QStringLiteral("Edited"), QStringLiteral("circle.fill"), StudioPalette::signalAmber(), localFirst,
                QStringLiteral("Edited, not saved yet")};
    case LocalSaveState::Kind::saving:
        return {QStringLiteral("Saving"), QStringLiteral("arrow.triangle.2.circlepath"), StudioPalette::signalAmber(),
                localFirst, QStringLiteral("Saving")};
    }
    return {};
}

// The words' placement within their room, as a plain label places them.
constexpr int saveStateWordsFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs | Qt::TextForceLeftToRight;

// The label is read as static text, as a label of words is: one object, named by the state in words.
QAccessibleInterface* saveStateAccessible(const QString&, QObject* object)
{
    if (auto* label = qobject_cast<SaveStateLabel*>(object))
        return new QAccessibleWidget(label, QAccessible::StaticText);
    return nullptr;
}

}  // namespace

SaveStateLabel::SaveStateLabel(const LocalSaveState& state, QWidget* parent)
    : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(saveStateAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("save-state-label"));
    // One widget draws the symbol and the words, filled with the colour drawn behind it: its words change with
    // every save, and a filled widget is drawn again alone, without the toolbar and the window behind it.
    setAutoFillBackground(true);
    // A revision keeps its width as it counts up.
    setFont(internal::withMonospacedDigits(StudioTypography::caption()));
    // Room for the widest words, so that a change of state redraws the label and lays out nothing around it.
    QStringList words;
    for (const LocalSaveState& widest :
         {LocalSaveState::failed(QString()), LocalSaveState::unsaved(), LocalSaveState::saving(), state})
        words.append(presentationOf(widest).text);
    m_wordsRoom = wordsRoom(words);
    m_savingDrawn.setSingleShot(true);
    m_savingDrawn.setInterval(savingDrawnAfterMs);
    connect(&m_savingDrawn, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    setState(state);
}

QSize SaveStateLabel::wordsRoom(const QStringList& texts) const
{
    // Measured as a label of these words measures itself, so that they take the room they always took.
    QLabel label;
    label.setTextFormat(Qt::PlainText);
    label.setFont(font());
    QSize room;
    for (const QString& text : texts) {
        label.setText(text);
        room = room.expandedTo(label.sizeHint());
    }
    return room;
}

QSize SaveStateLabel::sizeHint() const
{
    return {saveStateSideInset + StudioSymbolSize::small + StudioSpacing::caption + m_wordsRoom.width()
                + saveStateSideInset,
            std::max<int>(StudioSymbolSize::small, m_wordsRoom.height())};
}

QSize SaveStateLabel::minimumSizeHint() const
{
    return sizeHint();
}

void SaveStateLabel::setState(const LocalSaveState& state)
{
    // Each edit passes here with the state unchanged: the label and the toolbar around it stay as they are.
    if (m_presented && state == m_state) return;
    m_presented = true;
    m_state = state;
    const Presentation presentation = presentationOf(state);
    m_symbolName = presentation.symbol;
    m_text = presentation.text;
    // Inside a toolbar the label sits on the button background and draws in the button-text role: both roles
    // take the state's colour, so the words differ by state wherever the label is placed.
    QPalette palette = this->palette();
    if (palette.color(QPalette::WindowText) != presentation.color
        || palette.color(QPalette::ButtonText) != presentation.color) {
        palette.setColor(QPalette::WindowText, presentation.color);
        palette.setColor(QPalette::ButtonText, presentation.color);
        setPalette(palette);
    }
    setToolTip(presentation.toolTip);
    // The words are read as what they stand for ("r12" as a saved revision); the help, or why a save failed,
    // is their description.
    setAccessibleName(presentation.spoken);
    setAccessibleDescription(presentation.toolTip);
    // Every key's save passes through "Saving" for a few milliseconds: the state is told at once, and drawn only
    // if it lasts, as a frame of its own costs more than the label it draws.
    if (state.kind == LocalSaveState::Kind::saving && isVisible()) {
        m_savingDrawn.start();
    } else {
        m_savingDrawn.stop();
        update();
    }
    // Only a revision longer than every word it was given room for widens the label; whatever holds it makes
    // room at once. The other words had their room from the start.
    if (state.kind != LocalSaveState::Kind::saved || presentation.text.size() <= m_fittingRevisionLength) return;
    const QSize wanted = wordsRoom({presentation.text});
    if (wanted.width() > m_wordsRoom.width()) {
        m_wordsRoom.setWidth(wanted.width());
        setMinimumWidth(sizeHint().width());
        updateGeometry();
    }
    m_fittingRevisionLength = presentation.text.size();
}

void SaveStateLabel::paintEvent(QPaintEvent*)
{
    // The symbol and then the words, each centred in the label's height, the words in their room.
    QPainter painter(this);
    const int symbolSize = StudioSymbolSize::small;
    const QRect symbol(saveStateSideInset, (height() - symbolSize) / 2, symbolSize, symbolSize);
    QPixmap pixmap = symbolOf(m_state.kind, devicePixelRatioF());
    // A disabled label (storage blocked) fades its symbol as the style fades any picture.
    if (!isEnabled()) {
        QStyleOption option;
        option.initFrom(this);
        pixmap = style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
    }
    style()->drawItemPixmap(&painter, symbol, Qt::AlignLeft | Qt::AlignVCenter, pixmap);
    const QRect words(symbol.right() + 1 + StudioSpacing::caption, (height() - m_wordsRoom.height()) / 2,
                      m_wordsRoom.width(), m_wordsRoom.height());
    // A revision is new with each save, and is laid out as a label lays out its words. "Edited" and "Saving" pass
    // with every key: they are laid out once and drawn where a label places them, at the left of their room and
    // centred in its height.
    if (m_state.kind == LocalSaveState::Kind::saved) {
        style()->drawItemText(&painter, words, saveStateWordsFlags, palette(), isEnabled(), m_text, foregroundRole());
        return;
    }
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    painter.drawStaticText(QPointF(words.left(), words.top() + (words.height() - QFontMetricsF(font()).height()) / 2),
                           laidOutWords());
}

const QStaticText& SaveStateLabel::laidOutWords()
{
    auto found = m_laidOutWords.constFind(m_text);
    if (found != m_laidOutWords.cend()) return *found;
    QStaticText words(m_text);
    words.setTextFormat(Qt::PlainText);
    QTextOption leftToRight;
    leftToRight.setTextDirection(Qt::LeftToRight);
    words.setTextOption(leftToRight);
    words.prepare(QTransform(), font());
    return *m_laidOutWords.insert(m_text, std::move(words));
}

void SaveStateLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) m_laidOutWords.clear();
    QWidget::changeEvent(event);
}

QPixmap SaveStateLabel::symbolOf(LocalSaveState::Kind kind, qreal ratio)
{
    if (ratio != m_symbolsRatio) {
        m_symbols.clear();
        m_symbolsRatio = ratio;
    }
    auto found = m_symbols.constFind(int(kind));
    if (found == m_symbols.cend())
        found = m_symbols.insert(int(kind),
                                 StudioSymbols::pixmap(m_symbolName,
                                                       QSize(StudioSymbolSize::small, StudioSymbolSize::small),
                                                       presentationOf(m_state).color, ratio));
    return *found;
}

void SaveStateLabel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // What is drawn behind the label: the nearest holder that fills its background, else the window's own.
    for (const QWidget* behind = parentWidget(); behind; behind = behind->parentWidget()) {
        if (!behind->autoFillBackground() && !behind->isWindow()) continue;
        // A toolbar that fills itself is then drawn over by the style, in shades its palette does not hold: a
        // flat fill would stand out as a box, so the label stays clear and is drawn with the toolbar.
        if (qobject_cast<const QToolBar*>(behind) && !behind->isWindow()) {
            setAutoFillBackground(false);
            return;
        }
        const QColor backdrop = behind->palette().color(behind->backgroundRole());
        // A toolbar gives the widgets it holds the button role: the fill takes whichever role the label has.
        if (palette().color(backgroundRole()) != backdrop) {
            QPalette filled = palette();
            filled.setColor(backgroundRole(), backdrop);
            setPalette(filled);
        }
        return;
    }
}

}  // namespace zoduze
