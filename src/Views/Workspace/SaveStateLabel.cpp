#include "Views/Workspace/SaveStateLabel.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Workspace/internal/MonospacedDigits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>

namespace zoduze {

namespace {

// A little room either side, so that the words never touch the toolbar's buttons.
constexpr int saveStateSideInset = 4;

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

}  // namespace

SaveStateLabel::SaveStateLabel(const LocalSaveState& state, QWidget* parent)
    : QWidget(parent)
    , m_symbol(new QLabel(this))
    , m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("save-state-label"));
    // Filled with the colour drawn behind it: its words change with every save, and a filled label is drawn
    // again alone, without the toolbar and the window behind it.
    setAutoFillBackground(true);
    m_symbol->setObjectName(QStringLiteral("save-state-symbol"));
    m_text->setObjectName(QStringLiteral("save-state-text"));
    m_text->setTextFormat(Qt::PlainText);
    // A revision keeps its width as it counts up.
    m_text->setFont(internal::withMonospacedDigits(StudioTypography::caption()));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(saveStateSideInset, StudioInsets::none, saveStateSideInset, StudioInsets::none);
    layout->setSpacing(StudioSpacing::caption);
    layout->addWidget(m_symbol);
    layout->addWidget(m_text);
    // Room for the widest words, so that a change of state redraws the label and lays out nothing around it.
    m_symbol->setFixedSize(StudioSymbolSize::small, StudioSymbolSize::small);
    QSize room;
    for (const LocalSaveState& widest :
         {LocalSaveState::failed(QString()), LocalSaveState::unsaved(), LocalSaveState::saving(), state}) {
        m_text->setText(presentationOf(widest).text);
        room = room.expandedTo(m_text->sizeHint());
    }
    m_text->setFixedSize(room);
    setState(state);
}

void SaveStateLabel::setState(const LocalSaveState& state)
{
    // Each edit passes here with the state unchanged: the label and the toolbar around it stay as they are.
    if (m_presented && state == m_state) return;
    m_presented = true;
    m_state = state;
    const Presentation presentation = presentationOf(state);
    m_symbol->setPixmap(symbolOf(state.kind, presentation.symbol, presentation.color));
    m_text->setText(presentation.text);
    // Inside a toolbar the label sits on the button background and draws in the button-text role: both roles
    // take the state's colour, so the words differ by state wherever the label is placed.
    QPalette palette = m_text->palette();
    if (palette.color(QPalette::WindowText) != presentation.color
        || palette.color(QPalette::ButtonText) != presentation.color) {
        palette.setColor(QPalette::WindowText, presentation.color);
        palette.setColor(QPalette::ButtonText, presentation.color);
        m_text->setPalette(palette);
    }
    setToolTip(presentation.toolTip);
    // The words are read as what they stand for ("r12" as a saved revision); the help, or why a save failed,
    // is their description.
    m_text->setAccessibleName(presentation.spoken);
    m_text->setAccessibleDescription(presentation.toolTip);
    // Only a revision longer than every word it was given room for widens the label; whatever holds it makes
    // room at once. The other words had their room from the start.
    if (state.kind != LocalSaveState::Kind::saved || presentation.text.size() <= m_fittingRevisionLength) return;
    const int wanted = m_text->sizeHint().width();
    if (wanted > m_text->minimumWidth()) {
        m_text->setFixedWidth(wanted);
        if (QLayout* words = layout()) words->activate();
        updateGeometry();
    }
    m_fittingRevisionLength = presentation.text.size();
}

QPixmap SaveStateLabel::symbolOf(LocalSaveState::Kind kind, const QString& name, const QColor& color)
{
    const qreal ratio = devicePixelRatioF();
    if (ratio != m_symbolsRatio) {
        m_symbols.clear();
        m_symbolsRatio = ratio;
    }
    auto found = m_symbols.constFind(int(kind));
    if (found == m_symbols.cend())
        found = m_symbols.insert(
            int(kind),
            StudioSymbols::pixmap(name, QSize(StudioSymbolSize::small, StudioSymbolSize::small), color, ratio));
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

QString SaveStateLabel::text() const
{
    return m_text->text();
}

}  // namespace zoduze
