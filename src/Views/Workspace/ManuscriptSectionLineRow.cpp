#include "Views/Workspace/ManuscriptSectionLineRow.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/ManuscriptSectionButton.h"
#include "Views/Workspace/internal/ManuscriptInk.h"
#include "Views/Workspace/internal/ManuscriptMeasures.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace zoduze {
namespace {

constexpr int markSize = 8;
// The writing aids and the buttons stand level with the lyric's first line; the number with its baseline.
constexpr int lineAidsTop = 10;
constexpr int lineNumberTop = 12;
// The aids sit close together, under each other and side by side.
constexpr int lineAidGap = 3;
// The smallest tags of the page: the aids' badges.
constexpr int lineAidTextSize = 8;

void setInk(QWidget* widget, const QColor& ink)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, ink);
    widget->setPalette(palette);
}

void setTextIfChanged(QLabel* label, const QString& text)
{
    if (label->text() != text) label->setText(text);
}

void setNameIfChanged(QWidget* widget, const QString& name)
{
    if (widget->accessibleName() != name) widget->setAccessibleName(name);
}

// The small pencil that marks a line whose syllables or rhyme were set by hand.
class ManualMark final : public QWidget {
public:
    explicit ManualMark(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(markSize, markSize);
        setAccessibleName(QStringLiteral("Manual values"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).drawPixmap(
            0, 0, StudioSymbols::pixmap(QStringLiteral("pencil"), size(), manuscriptInk(0.7), devicePixelRatioF()));
    }
};

// The page's hairlines and inks for the line's text: the row keeps the order of emphasis number, writing aids,
// rhyme. Their type is small and thin, so its drawn pixels never reach the full ink: the inks are chosen so that
// what is drawn still reads at 4.5:1 or more on the ivory.
constexpr qreal numberInk = 0.8;
constexpr qreal badgeInk = 0.82;
constexpr qreal rhymeInk = 0.88;
// The delete symbol's thin strokes read at 3:1 or more.
constexpr qreal deleteInk = 0.72;
constexpr qreal hairlineInk = 0.09;

}  // namespace

ManuscriptSectionLineRow::ManuscriptSectionLineRow(LyricEditingSession& session, const Content& content,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_session(&session)
{
    setObjectName(QStringLiteral("manuscript-line"));
    // Filled with the page's ivory under its hairline: the row is drawn in place of the section behind it, and a
    // row under a line that takes another row moves as a copy of what it showed.
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    // The hairline runs along the bottom edge, under the row's content.
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioControlHeight::rule);
    layout->setSpacing(ManuscriptMeasures::linePartGap);
    layout->setAlignment(Qt::AlignTop);

    layout->addWidget(makeNumber(), 0, Qt::AlignTop);
    m_editor = new LyricLineTextView(session, content.configuration, content.line.inlineChordText(), this);
    m_editor->setObjectName(QStringLiteral("manuscript-line-editor"));
    layout->addWidget(m_editor, 1, Qt::AlignTop);
    layout->addWidget(makeAids(), 0, Qt::AlignTop);
    makeButtons(*layout);

    connect(m_editor, &LyricLineTextView::textEdited, this, &ManuscriptSectionLineRow::editorTextEdited);
    connect(m_editor, &LyricLineTextView::focused, this, &ManuscriptSectionLineRow::focused);
    connect(m_delete, &QAbstractButton::clicked, this, &ManuscriptSectionLineRow::deleteRequested);
    connect(m_editor, &LyricLineTextView::lineBreakRequested, this, &ManuscriptSectionLineRow::lineBreakRequested);
    // The line's own menu joins the editor's once the editor is made.
    connect(m_editor, &LyricLineTextView::editorRealised, this, [this](ZoduzeLyricTextView* editor) {
        editor->installEventFilter(this);
        editor->viewport()->installEventFilter(this);
    });

    m_content.line = SongLine();
    setContent(content);
}

QLabel* ManuscriptSectionLineRow::makeNumber()
{
    m_number = new QLabel(this);
    m_number->setObjectName(QStringLiteral("manuscript-line-number"));
    m_number->setFont(StudioTypography::smallFigure());
    m_number->setFixedWidth(ManuscriptMeasures::lineNumberWidth);
    m_number->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_number->setContentsMargins(StudioInsets::none, lineNumberTop, StudioInsets::none, StudioInsets::none);
    setInk(m_number, manuscriptInk(numberInk));
    return m_number;
}

QWidget* ManuscriptSectionLineRow::makeAids()
{
    auto* aids = new QWidget(this);
    aids->setFixedWidth(ManuscriptMeasures::lineAidsWidth);
    aids->setAutoFillBackground(true);
    auto* aidLayout = new QVBoxLayout(aids);
    aidLayout->setContentsMargins(StudioInsets::none, lineAidsTop, StudioInsets::none, StudioInsets::none);
    aidLayout->setSpacing(lineAidGap);
    const QFont aidFont = StudioTypography::mono(lineAidTextSize, QFont::Medium);
    m_badge = new QLabel(aids);
    m_badge->setObjectName(QStringLiteral("manuscript-line-syllables"));
    m_badge->setFont(aidFont);
    m_badge->setAlignment(Qt::AlignRight | Qt::AlignTop);
    setInk(m_badge, manuscriptInk(badgeInk));
    // Filled with the page's ivory, as the row has nothing else behind it: a word typed or taken back changes the
    // count, which is drawn again alone, without the row, the section and the page behind it.
    m_badge->setAutoFillBackground(true);
    aidLayout->addWidget(m_badge);
    auto* rhymeRow = new QHBoxLayout;
    rhymeRow->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    rhymeRow->setSpacing(lineAidGap);
    rhymeRow->addStretch(1);
    m_pencil = new ManualMark(aids);
    m_pencil->setObjectName(QStringLiteral("manuscript-line-manual"));
    rhymeRow->addWidget(m_pencil, 0, Qt::AlignVCenter);
    m_rhyme = new QLabel(aids);
    m_rhyme->setObjectName(QStringLiteral("manuscript-line-rhyme"));
    m_rhyme->setFont(aidFont);
    m_rhyme->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setInk(m_rhyme, manuscriptInk(rhymeInk));
    m_rhyme->setAutoFillBackground(true);
    rhymeRow->addWidget(m_rhyme);
    aidLayout->addLayout(rhymeRow);
    aidLayout->addStretch(1);
    return aids;
}

void ManuscriptSectionLineRow::makeButtons(QHBoxLayout& layout)
{
    // The buttons' symbols sit 10 below the row's top, as the writing aids do.
    constexpr int buttonTop = lineAidsTop - ManuscriptSectionButton::inset;
    m_delete = new ManuscriptSectionButton(QStringLiteral("minus.circle"), deleteInk, this);
    m_delete->setObjectName(QStringLiteral("manuscript-line-delete"));
    // Hidden it keeps its place, so the rows' columns line up whether a line may be deleted or not.
    QSizePolicy retained = m_delete->sizePolicy();
    retained.setRetainSizeWhenHidden(true);
    m_delete->setSizePolicy(retained);
    auto* deleteColumn = new QVBoxLayout;
    deleteColumn->setContentsMargins(StudioInsets::none, buttonTop, StudioInsets::none, StudioInsets::none);
    deleteColumn->addWidget(m_delete);
    deleteColumn->addStretch(1);
    layout.addLayout(deleteColumn);

    m_alternates = new ManuscriptSectionButton(QStringLiteral("square.stack.3d.up"), 0.5, this);
    m_alternates->setObjectName(QStringLiteral("manuscript-line-alternates"));
    m_alternates->setToolTip(QStringLiteral("Choose a preserved alternate line"));
    auto* alternatesColumn = new QVBoxLayout;
    alternatesColumn->setContentsMargins(StudioInsets::none, buttonTop, StudioInsets::none, StudioInsets::none);
    alternatesColumn->addWidget(m_alternates);
    alternatesColumn->addStretch(1);
    layout.addLayout(alternatesColumn);
}

void ManuscriptSectionLineRow::setContent(const Content& content)
{
    const bool linesDiffer = !(m_content.line == content.line);
    const LyricLineTextView::Configuration& shown = m_editor->configuration();
    const LyricLineTextView::Configuration& wanted = content.configuration;
    const bool configurationDiffers = shown.songID != wanted.songID || shown.sectionID != wanted.sectionID
        || shown.lineNumber != wanted.lineNumber || shown.isEditable != wanted.isEditable
        || shown.scaleChords != wanted.scaleChords || shown.sectionLabel != wanted.sectionLabel;
    // A key typed into another line of the section leaves this row as it is: nothing of it is worded again.
    if (!linesDiffer && !configurationDiffers && !m_writing && m_content.canDelete == content.canDelete
        && m_content.canEdit == content.canEdit && m_content.analysis == content.analysis)
        return;
    if (configurationDiffers) m_editor->setConfiguration(wanted);
    m_content = content;

    const QString stored = content.line.inlineChordText();
    if (m_writing) {
        m_accepted = stored;
    } else if (linesDiffer && m_accepted != stored) {
        // A change from elsewhere: the editor shows it, and the row's own last edit is history.
        m_editor->setText(stored);
        m_accepted.reset();
    }

    const long long number = content.configuration.lineNumber;
    setTextIfChanged(m_number, QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')));

    setTextIfChanged(m_badge, syllableBadge(content.analysis));
    const bool counted = content.analysis && content.analysis->supportsEnglishAids;
    setNameIfChanged(m_badge,
                     counted
                         ? countOf(content.analysis->syllables, QStringLiteral("syllable"), QStringLiteral("syllables"))
                         : QStringLiteral("Syllables not counted"));
    const std::optional<QString> rhyme = content.analysis ? content.analysis->rhymeLabel : std::nullopt;
    setTextIfChanged(m_rhyme, rhyme.value_or(QStringLiteral("\u2014")));
    setNameIfChanged(m_rhyme, rhyme ? QStringLiteral("Rhyme %1").arg(*rhyme) : QStringLiteral("No rhyme"));
    m_pencil->setVisible(content.analysis
                         && (content.analysis->usesManualSyllables || content.analysis->usesManualRhyme));

    m_delete->setVisible(content.canDelete);
    m_delete->setEnabled(content.canDelete);
    const QString deleteName = QStringLiteral("Delete lyric line %1").arg(number);
    if (m_delete->accessibleName() != deleteName) {
        m_delete->setAccessibleName(deleteName);
        m_delete->setToolTip(deleteName);
    }

    const QList<SongLineAlternative> alternatives = content.line.alternatives.value_or(QList<SongLineAlternative>());
    if (alternatives != m_shownAlternatives) {
        m_shownAlternatives = alternatives;
        // Made for the first alternate: most lines never have one.
        if (!m_alternatesMenu) {
            m_alternatesMenu = new QMenu(m_alternates);
            m_alternatesMenu->setObjectName(QStringLiteral("manuscript-line-alternates-menu"));
            m_alternates->setMenu(m_alternatesMenu);
        }
        // Later: the entry chosen may be the one whose answer is being shown.
        for (QAction* action : m_alternatesMenu->actions()) {
            m_alternatesMenu->removeAction(action);
            action->deleteLater();
        }
        fillAlternatives(m_alternatesMenu);
        const qsizetype count = alternatives.size();
        m_alternates->setText(countOf(count, QStringLiteral("alternate"), QStringLiteral("alternates")));
        m_alternates->setAccessibleName(
            countOf(count, QStringLiteral("preserved alternate line"), QStringLiteral("preserved alternate lines")));
    }
    m_alternates->setVisible(!alternatives.isEmpty());
    m_alternates->setEnabled(content.canEdit);
}

QString ManuscriptSectionLineRow::syllableBadge(const std::optional<SongLineAnalysis>& analysis)
{
    return analysis && analysis->supportsEnglishAids ? QStringLiteral("%1 SYL").arg(analysis->syllables)
                                                     : QStringLiteral("\u2014 SYL");
}

void ManuscriptSectionLineRow::editorTextEdited(const QString& text)
{
    // The song's answer to this very edit arrives while it is being written; the editor keeps what was typed.
    m_writing = true;
    const QPointer<ManuscriptSectionLineRow> self(this);
    emit textEdited(text);
    if (self) m_writing = false;
}

void ManuscriptSectionLineRow::fillAlternatives(QMenu* menu)
{
    for (const SongLineAlternative& alternative : std::as_const(m_shownAlternatives)) {
        QAction* action = menu->addAction(actionText(alternative.inlineChordText));
        const QUuid alternativeID = alternative.id;
        connect(action, &QAction::triggered, this, [this, alternativeID] { emit alternativeChosen(alternativeID); });
    }
}

QMenu* ManuscriptSectionLineRow::makeContextMenu()
{
    // The menu acts on this line: its editor takes the keyboard, so the editing items and the caret's chord are
    // this line's.
    ZoduzeLyricTextView* editor = m_editor->textView();
    if (!editor->hasFocus()) editor->setFocus(Qt::PopupFocusReason);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("manuscript-line-context-menu"));
    // The song's Undo and Redo and the editing items are the Edit menu's own actions: the same history, titles
    // and keys. The editor keeps no history of its own to offer.
    CommandRegistry& commands = CommandRegistry::of(*this);
    connect(menu, &QMenu::aboutToShow, &commands, &CommandRegistry::refreshShowing);
    commands.refreshShowing();
    for (const QString& id : {CommandID::undo, CommandID::redo, QString(), CommandID::cut, CommandID::copy,
                              CommandID::paste, CommandID::selectAll}) {
        if (id.isEmpty()) menu->addSeparator();
        else menu->addAction(commands.action(id));
    }

    // The chords that apply where the caret stands.
    const bool canEdit = m_content.canEdit && m_content.configuration.isEditable;
    const QStringList& chords = m_content.configuration.scaleChords;
    const std::optional<LyricEditingContext> caret = m_session && m_session->context()
            && m_session->context()->lineID == m_content.line.id
        ? m_session->context()
        : std::nullopt;
    if (canEdit && (!chords.isEmpty() || (caret && caret->selectedChordToken))) menu->addSeparator();
    if (canEdit && !chords.isEmpty()) {
        QMenu* insert = menu->addMenu(QStringLiteral("Insert Chord"));
        insert->setObjectName(QStringLiteral("manuscript-line-insert-chord"));
        for (const QString& chord : chords) {
            QAction* action = insert->addAction(actionText(chord));
            connect(action, &QAction::triggered, this, [this, chord] {
                if (m_session) m_session->insertOrReplaceChord(chord);
            });
        }
    }
    if (canEdit && caret && caret->selectedChordToken) {
        QAction* remove = menu->addAction(
            QStringLiteral("Remove Chord %1").arg(actionText(caret->selectedChordToken->symbol)));
        remove->setObjectName(QStringLiteral("manuscript-line-remove-chord"));
        connect(remove, &QAction::triggered, this, [this] {
            if (m_session) m_session->removeSelectedChord();
        });
    }

    // The line's own commands. Offered whatever the editing right: the song ignores what it may not take.
    menu->addSeparator();
    QAction* preserve = menu->addAction(QStringLiteral("Preserve Current Line as Alternate"));
    preserve->setObjectName(QStringLiteral("manuscript-line-preserve"));
    preserve->setEnabled(!m_content.line.inlineChordText().trimmed().isEmpty());
    connect(preserve, &QAction::triggered, this, &ManuscriptSectionLineRow::preserveRequested);
    if (!m_shownAlternatives.isEmpty()) {
        QMenu* use = menu->addMenu(QStringLiteral("Use Alternate"));
        use->setObjectName(QStringLiteral("manuscript-line-use-alternate"));
        fillAlternatives(use);
    }
    if (m_content.canDelete) {
        QAction* remove = menu->addAction(QStringLiteral("Delete Line"));
        remove->setObjectName(QStringLiteral("manuscript-line-delete"));
        connect(remove, &QAction::triggered, this, &ManuscriptSectionLineRow::deleteRequested);
    }
    return menu;
}

QWidget* ManuscriptSectionLineRow::chainTabOrder(QWidget* previous)
{
    for (QWidget* next :
         {m_editor->focusStop(), static_cast<QWidget*>(m_delete), static_cast<QWidget*>(m_alternates)}) {
        if (previous) QWidget::setTabOrder(previous, next);
        previous = next;
    }
    return previous;
}

QWidget* ManuscriptSectionLineRow::lastTabStop() const
{
    return m_alternates;
}

bool ManuscriptSectionLineRow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ContextMenu) return QWidget::eventFilter(watched, event);
    auto* request = static_cast<QContextMenuEvent*>(event);
    QMenu* menu = makeContextMenu();
    const QPointer<QMenu> guard(menu);
    menu->exec(request->globalPos());
    delete guard.data();
    return true;
}

void ManuscriptSectionLineRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), manuscriptInk(hairlineInk));
}

}  // namespace zoduze
