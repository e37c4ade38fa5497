/*
 * Builds the row that steps between lyric lines and pins one, and the card that measures the
 * focused line against the pinned one. The pin itself lives in the WritingInspectorView: clicks
 * here only write it there, and the button text and the card follow when refresh() is next called.
 * The row remembers the focused line's ID from its last refresh(), because a click on the pin acts
 * on that line. Both widgets hold the inspector by reference, so it must outlive them.
 */
#include "Views/Inspector/LineComparisonView.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Inspector/WritingInspectorView.h"
#include "Views/Inspector/internal/InspectorControls.h"
#include "Views/Inspector/internal/InspectorStyle.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace zoduze {

namespace {

constexpr int pinnedLyricLineLimit = 2;
// The previous and next buttons, their arrows and the pin's symbols.
constexpr QSize arrowButtonSize(30, 24);
// The pinned line's lyric, and the differences under it.
constexpr int pinnedLyricSize = 14;
constexpr int comparisonDifferenceSize = 9;

// Gives the Alt combination in the platform's own notation, such as "Alt+Up" on Windows. It only
// makes text for a tooltip and registers no shortcut, so the key handling elsewhere has to agree
// with it.
QString shortcutKeyText(Qt::Key key)
{
    return QKeySequence(Qt::ALT | key).toString(QKeySequence::NativeText);
}

// The button has an icon and no text, so the accessible name is what a screen reader can announce.
// The fixed size keeps both arrows equal whatever their symbols measure.
QPushButton* arrowButton(const QString& symbol, const QString& name, const QString& tip, QWidget* parent)
{
    QPushButton* button = InspectorControls::borderedButton(QString(), parent);
    button->setIcon(StudioSymbols::icon(symbol, StudioPalette::manuscriptIvory()));
    button->setIconSize(QSize(StudioSymbolSize::small, StudioSymbolSize::small));
    button->setAccessibleName(name);
    button->setToolTip(tip);
    button->setFixedSize(arrowButtonSize);
    return button;
}

}  // namespace

// QString::number() already writes the minus sign, so only values above zero need a prefix; zero
// stays bare.
QString signedDifference(long long value)
{
    return value > 0 ? QStringLiteral("+") + QString::number(value) : QString::number(value);
}

// Goes from the line ID to the line's analysis, from there to its section ID, and then to the
// section's analysis. Each step may come back empty, and the first that does ends the search with
// the fallback, so callers always get some text to show.
QString pinnedSectionLabel(SongWorkspaceModel& model, const std::optional<QUuid>& pinnedLineID)
{
    const QString fallback = QStringLiteral("Line");
    if (!pinnedLineID) return fallback;
    const std::optional<SongLineAnalysis> pinned = model.lineWritingAidAnalysis(*pinnedLineID);
    if (!pinned) return fallback;
    const std::optional<SectionWritingAidAnalysis> section = model.writingAidAnalysis(pinned->sectionID);
    return section ? section->sectionLabel : fallback;
}

LineNavigationView::LineNavigationView(WritingInspectorView& inspector, QWidget* parent)
    : QWidget(parent)
    , m_inspector(inspector)
    , m_previous(arrowButton(QStringLiteral("chevron.up"), QStringLiteral("Previous line"),
                             QStringLiteral("Previous lyric line (%1)").arg(shortcutKeyText(Qt::Key_Up)), this))
    , m_next(arrowButton(QStringLiteral("chevron.down"), QStringLiteral("Next line"),
                         QStringLiteral("Next lyric line (%1)").arg(shortcutKeyText(Qt::Key_Down)), this))
    , m_pin(InspectorControls::borderedButton(QString(), this))
{
    setObjectName(QStringLiteral("line-navigation"));
    m_previous->setObjectName(QStringLiteral("previous-line"));
    m_next->setObjectName(QStringLiteral("next-line"));
    m_pin->setObjectName(QStringLiteral("pin-line"));
    m_pin->setIconSize(QSize(StudioSymbolSize::small, StudioSymbolSize::small));
    m_pin->setToolTip(QStringLiteral("Keep this line visible while comparing another line"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::row);
    layout->addWidget(m_previous, 0, Qt::AlignVCenter);
    layout->addWidget(m_next, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(m_pin, 0, Qt::AlignVCenter);

    // The offsets are relative to the focused line: -1 is the line above and 1 the line below. The
    // session is fetched at each click instead of being stored here.
    connect(m_previous, &QPushButton::clicked, this, [this] { m_inspector.editingSession().focusRelative(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { m_inspector.editingSession().focusRelative(1); });
    connect(m_pin, &QPushButton::clicked, this, [this] {
        // Compares two optionals, so an inspector without a pin never equals a focused line that
        // has an ID. Pinning while another line is pinned replaces that pin; clicking on the
        // pinned line itself clears it.
        const bool pinned = m_inspector.pinnedLineID() == m_focusedLineID;
        m_inspector.setPinnedLineID(pinned ? std::nullopt : m_focusedLineID);
    });
}

void LineNavigationView::refresh(const SongLineAnalysis& focused)
{
    // Must be stored before the comparison below and even when the button's look stays the same,
    // since the click handler reads it later.
    m_focusedLineID = focused.lineID;
    const LyricEditingSession& session = m_inspector.editingSession();
    // Each arrow is enabled by the same offset that its click passes to focusRelative(), so the
    // two places have to change together.
    m_previous->setEnabled(session.canFocusRelative(-1));
    m_next->setEnabled(session.canFocusRelative(1));
    const bool pinned = m_inspector.pinnedLineID() == m_focusedLineID;
    // Each keystroke refreshes the guide: the button is drawn again only when the pin changes.
    if (m_shownPinned == pinned) return;
    // Starts out empty, and an empty optional equals neither true nor false, so the first refresh
    // always gets past the check and gives the button its text and icon.
    m_shownPinned = pinned;
    m_pin->setText(pinned ? QStringLiteral("Unpin comparison line") : QStringLiteral("Pin for comparison"));
    m_pin->setIcon(StudioSymbols::icon(pinned ? QStringLiteral("pin.slash") : QStringLiteral("pin"),
                                       StudioPalette::manuscriptIvory()));
    // The row keeps room for the whole title, which changes with the pin.
    m_pin->setMinimumWidth(m_pin->sizeHint().width());
}

// Creates the labels empty; refresh() fills them. The card neither shows nor hides itself: its
// owner does that, depending on whether there is a pinned line.
LineComparisonCard::LineComparisonCard(WritingInspectorView& inspector, QWidget* parent)
    : QWidget(parent)
    , m_inspector(inspector)
{
    setObjectName(QStringLiteral("line-comparison"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(StudioInsets::field, StudioInsets::field, StudioInsets::field, StudioInsets::field);
    layout->setSpacing(StudioSpacing::row);

    auto* header = new QHBoxLayout;
    header->setSpacing(StudioSpacing::symbolText);
    header->addWidget(
        makeSymbol(QStringLiteral("pin.fill"), StudioSymbolSize::small, StudioPalette::patinaBronzeBright(), this), 0,
        Qt::AlignVCenter);
    m_header = makeText(QString(), StudioTypography::caption(QFont::Medium), StudioPalette::manuscriptIvory(), this,
                        QStringLiteral("comparison-header"));
    header->addWidget(m_header, 1, Qt::AlignVCenter);
    QPushButton* clear = InspectorControls::linkButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("comparison-clear"));
    clear->setAccessibleName(QStringLiteral("Clear comparison line"));
    header->addWidget(clear, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    m_lyric = InspectorStyle::lyricLabel(QString(), StudioTypography::manuscript(pinnedLyricSize, QFont::Normal),
                                         StudioPalette::manuscriptMuted(), this);
    m_lyric->setObjectName(QStringLiteral("comparison-lyric"));
    // Room for two lines in the label's own font plus 2 pixels: a line spacing of 20 gives 42. A
    // longer lyric is cut off there, so it can't push the tools below it down.
    m_lyric->setMaximumHeight(pinnedLyricLineLimit * m_lyric->fontMetrics().lineSpacing() + 2);
    layout->addWidget(m_lyric);

    auto* differences = new QHBoxLayout;
    differences->setSpacing(StudioSpacing::field);
    const QFont digits = StudioTypography::mono(comparisonDifferenceSize, QFont::Medium);
    m_syllables = makeLine(QString(), digits, InspectorStyle::secondary(), this,
                           QStringLiteral("comparison-syllables"));
    m_words = makeLine(QString(), digits, InspectorStyle::secondary(), this, QStringLiteral("comparison-words"));
    differences->addWidget(m_syllables);
    differences->addWidget(m_words);
    differences->addStretch(1);
    layout->addLayout(differences);

    // Only the inspector's pin is cleared here; the card stays as it is until its owner reacts.
    connect(clear, &QPushButton::clicked, this, [this] { m_inspector.setPinnedLineID(std::nullopt); });
}

// Expects two different lines: the same line passed twice would only show zero differences. The
// caller decides that, as nothing here checks it.
void LineComparisonCard::refresh(const SongLineAnalysis& focused, const SongLineAnalysis& pinned)
{
    m_header->setText(QStringLiteral("Compared with %1 · line %2")
                          .arg(pinnedSectionLabel(m_inspector.model(), pinned.lineID))
                          .arg(pinned.lineNumber));
    m_lyric->setText(pinned.text.isEmpty() ? QStringLiteral("Empty lyric line") : pinned.text);
    // Focused minus pinned, so a positive number means that the focused line is longer. With 8
    // syllables against 10 the result is -2.
    const long long syllables = focused.syllables - pinned.syllables;
    const long long words = focused.wordCount - pinned.wordCount;
    // The sign is already written by signedDifference(), so countedWord() gets the magnitude. That
    // way -1 and 1 lead to the same choice between singular and plural.
    m_syllables->setText(signedDifference(syllables) + u' '
                         + countedWord(std::abs(syllables), QStringLiteral("syllable"), QStringLiteral("syllables")));
    m_words->setText(signedDifference(words) + u' '
                     + countedWord(std::abs(words), QStringLiteral("word"), QStringLiteral("words")));
}

// Paints only the background; the labels are child widgets and are drawn on top of it afterwards.
void LineComparisonCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    InspectorControls::paintBronzeCard(painter, QRectF(rect()), StudioRadius::card, 0.07, 0.25);
}

}  // namespace zoduze
