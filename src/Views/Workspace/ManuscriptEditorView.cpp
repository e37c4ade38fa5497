#include "Views/Workspace/ManuscriptEditorView.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/SongTitle.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/AccessibleChildren.h"
#include "Views/Common/StackWhenNarrow.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptSectionButton.h"
#include "Views/Workspace/ManuscriptSectionView.h"
#include "Views/Workspace/ManuscriptTransposeButton.h"
#include "Views/Workspace/PreservedDirectiveView.h"
#include "Views/Workspace/internal/ManuscriptTitleField.h"
#include "Views/Workspace/internal/WindowStatus.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSet>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace zoduze {
namespace {

constexpr double slowestTempo = 1;
constexpr double fastestTempo = 400;
constexpr long long highestCapo = 24;
constexpr int fieldInset = 4;
constexpr int metadataSpacing = 24;
// The page's header band keeps wide margins of its own, as a printed sheet does.
constexpr int pageHeaderSideInset = 52;
constexpr int pageHeaderEndInset = 26;
constexpr int titleFocusRadius = 4;
// The metadata fields: figures a little larger than the running text, each over its own rule.
constexpr int metadataFieldSize = 13;
constexpr int metadataFieldWidth = 70;
constexpr int metadataFocusRadius = 2;
QColor scoreBlackAt(qreal alpha)
{
    QColor colour = StudioPalette::scoreBlack();
    colour.setAlphaF(float(alpha));
    return colour;
}

// The page's text is score black; the faintest text on it (captions, disabled fields) keeps 0.6 of it, which
// reads at 4.9:1 on ivory. The placeholders' thin dashes keep more, so that their drawn pixels still read at 4.5:1.
QPalette pagePalette(QPalette palette)
{
    const QColor ink = StudioPalette::scoreBlack();
    const QColor faint = scoreBlackAt(0.6);
    const QColor placeholder = scoreBlackAt(0.85);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, StudioPalette::manuscriptIvory());
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::WindowText, ink);
        palette.setColor(group, QPalette::Text, ink);
        palette.setColor(group, QPalette::ButtonText, ink);
        palette.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, StudioPalette::manuscriptIvory());
    palette.setColor(QPalette::Disabled, QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, faint);
    palette.setColor(QPalette::Disabled, QPalette::Text, faint);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, faint);
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, faint);
    return palette;
}

// A plain area filled with one colour: the header's wash, the divider, a field's rule.
class FilledStrip final : public QWidget {
public:
    FilledStrip(QColor colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(std::move(colour))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

QFrame* makeRule(const QColor& colour, QWidget* parent)
{
    auto* rule = new QFrame(parent);
    rule->setFixedHeight(StudioControlHeight::rule);
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, colour);
    rule->setPalette(palette);
    return rule;
}

void setIfChanged(QLineEdit* field, const QString& text)
{
    if (field->text() != text) field->setText(text);
}

}  // namespace

ManuscriptEditorView::ManuscriptEditorView(SongWorkspaceModel& model, LyricEditingSession& editingSession,
                                           QWidget* parent)
    : QScrollArea(parent)
    , m_model(model)
    , m_editingSession(editingSession)
{
    setObjectName(QStringLiteral("manuscript-editor"));
    setAccessibleName(QStringLiteral("Manuscript"));
    // The page is no stop of its own: Tab goes through its fields and lines, and the page follows the focus.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const QPalette palette = pagePalette(this->palette());
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);

    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("manuscript-page"));
    m_page->setPalette(palette);
    m_page->setAutoFillBackground(true);
    // The page only grows or shrinks at its foot as a line takes a row or a section is made: what stays where it
    // was is not drawn again.
    m_page->setAttribute(Qt::WA_StaticContents);
    auto* pageLayout = new QVBoxLayout(m_page);
    pageLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    pageLayout->setSpacing(StudioSpacing::none);

    pageLayout->addWidget(makeHeader());
    pageLayout->addWidget(makeRule(scoreBlackAt(0.14), m_page));
    pageLayout->addLayout(makeBlockColumn());
    pageLayout->addStretch(1);
    setWidget(m_page);

    connect(m_title, &QLineEdit::textEdited, this, &ManuscriptEditorView::editTitle);
    connect(m_key, &QLineEdit::textEdited, this, &ManuscriptEditorView::editKey);
    connect(m_capo, &QLineEdit::textEdited, this, &ManuscriptEditorView::editCapo);
    connect(m_tempo, &QLineEdit::textEdited, this, &ManuscriptEditorView::editTempo);
    connect(m_time, &QLineEdit::textEdited, this, &ManuscriptEditorView::editTime);
    for (QLineEdit* field : {m_title, m_key, m_capo, m_tempo, m_time}) field->installEventFilter(this);
    connect(m_transposeDown, &QAbstractButton::clicked, this, [this] { transpose(-1); });
    connect(m_transposeUp, &QAbstractButton::clicked, this, [this] { transpose(1); });

    bind(&m_model, &SongWorkspaceModel::songChanged, this, [this] { songChanged(); });
    m_page->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ManuscriptEditorView::realiseVisibleSections);
    // Long enough after a step for its frame to have been drawn first.
    m_readAhead.setSingleShot(true);
    m_readAhead.setInterval(20);
    connect(&m_readAhead, &QTimer::timeout, this, &ManuscriptEditorView::readAhead);
    m_editingSession.setLineRealiser([page = QPointer<ManuscriptEditorView>(this)](const QUuid& lineID) {
        if (page) page->realiseLine(lineID);
    });
    connect(&m_editingSession, &LyricEditingSession::keyWanted, this, &ManuscriptEditorView::offerKey);
    // Only a later change of the selection scrolls: the one found on first display stays where it is.
    bindEvent(&m_model, &SongWorkspaceModel::activeSectionIDChanged, this, [this] { scrollToActiveSection(); });
}

// The header band: the title over the four fields, and the transpose buttons beside them or, on a narrow page,
// under them.
QWidget* ManuscriptEditorView::makeHeader()
{
    auto* header = new FilledStrip(QColor::fromRgbF(1, 1, 1, 0.2F), m_page);
    header->setObjectName(QStringLiteral("manuscript-header"));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(pageHeaderSideInset, pageHeaderEndInset, pageHeaderSideInset, pageHeaderEndInset);
    headerLayout->setSpacing(StudioSpacing::section);

    m_title = new ManuscriptTitleField(header);
    m_title->setObjectName(QStringLiteral("manuscript-title"));
    m_title->setFrame(false);
    m_title->setPlaceholderText(QStringLiteral("Song title"));
    m_title->setAccessibleName(QStringLiteral("Song title"));
    m_title->setFont(StudioTypography::largeTitle());
    m_title->setAlignment(Qt::AlignCenter);
    StudioFocusRing::attach(m_title, titleFocusRadius);
    headerLayout->addWidget(m_title);

    // The four fields, and the transpose buttons beside them or, on a narrow page, under them.
    auto* metadataLine = new QBoxLayout(QBoxLayout::LeftToRight);
    metadataLine->setSpacing(metadataSpacing);
    auto* metadataRow = new QHBoxLayout;
    metadataRow->setSpacing(metadataSpacing);
    m_key = makeMetadataField(QStringLiteral("KEY"), QStringLiteral("manuscript-key"), metadataRow);
    m_key->setAccessibleName(QStringLiteral("Key"));
    m_capo = makeMetadataField(QStringLiteral("CAPO"), QStringLiteral("manuscript-capo"), metadataRow);
    m_capo->setAccessibleName(QStringLiteral("Capo"));
    m_tempo = makeMetadataField(QStringLiteral("TEMPO"), QStringLiteral("manuscript-tempo"), metadataRow);
    m_tempo->setAccessibleName(QStringLiteral("Tempo"));
    m_time = makeMetadataField(QStringLiteral("TIME"), QStringLiteral("manuscript-time"), metadataRow);
    m_time->setAccessibleName(QStringLiteral("Time signature"));
    metadataRow->addStretch(1);

    makeTransposeGroup(header);
    metadataLine->addLayout(metadataRow, 1);
    metadataLine->addWidget(m_transposeGroup, 0, Qt::AlignLeft | Qt::AlignVCenter);
    headerLayout->addLayout(metadataLine);
    const QMargins headerMargins = headerLayout->contentsMargins();
    stackWhenNarrow(*metadataLine, *this,
                    headerMargins.left() + headerMargins.right() + metadataRow->sizeHint().width() + metadataSpacing
                        + m_transposeGroup->sizeHint().width());
    return header;
}

void ManuscriptEditorView::makeTransposeGroup(QWidget* header)
{
    m_transposeGroup = new QWidget(header);
    m_transposeGroup->setObjectName(QStringLiteral("manuscript-transpose"));
    auto* transposeLayout = new QVBoxLayout(m_transposeGroup);
    transposeLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    transposeLayout->setSpacing(StudioSpacing::caption);
    QLabel* transposeLabel = makeEyebrow(QStringLiteral("TRANSPOSE"), m_transposeGroup);
    // Bronze is too faint on ivory; the eyebrow keeps its type and takes the page's caption ink, for a viewer too.
    QPalette captionInk = transposeLabel->palette();
    captionInk.setColor(QPalette::WindowText, scoreBlackAt(0.6));
    transposeLabel->setPalette(captionInk);
    transposeLayout->addWidget(transposeLabel);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(StudioSpacing::symbolText);
    m_transposeDown = new ManuscriptTransposeButton(QStringLiteral("\u22121"), QStringLiteral("arrow.down"),
                                                    QStringLiteral("Transpose down one semitone"), m_transposeGroup);
    m_transposeDown->setObjectName(QStringLiteral("manuscript-transpose-down"));
    m_transposeUp = new ManuscriptTransposeButton(QStringLiteral("+1"), QStringLiteral("arrow.up"),
                                                  QStringLiteral("Transpose up one semitone"), m_transposeGroup);
    m_transposeUp->setObjectName(QStringLiteral("manuscript-transpose-up"));
    buttons->addWidget(m_transposeDown);
    buttons->addWidget(m_transposeUp);
    transposeLayout->addLayout(buttons);
}

// The block column, centred and never wider than its maximum.
QHBoxLayout* ManuscriptEditorView::makeBlockColumn()
{
    auto* columnRow = new QHBoxLayout;
    columnRow->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    columnRow->addStretch(0);
    m_blockColumn = new QWidget(m_page);
    m_blockColumn->setObjectName(QStringLiteral("manuscript-blocks"));
    m_blockColumn->setMaximumWidth(blockColumnMaximumWidth);
    m_blockColumn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Filled with the page's ivory, the column is drawn in place of the page behind it, and as it grows only its
    // new foot is.
    m_blockColumn->setAutoFillBackground(true);
    m_blockColumn->setAttribute(Qt::WA_StaticContents);
    m_blockLayout = new QVBoxLayout(m_blockColumn);
    m_blockLayout->setContentsMargins(blockColumnSideInset, blockColumnEndInset, blockColumnSideInset,
                                      blockColumnEndInset);
    m_blockLayout->setSpacing(manuscriptBlockGap);
    // Room the column has for a moment beyond its blocks (a line lost a row and the page has not yet followed)
    // stays empty under them rather than spread over every section, which would each move and be drawn again.
    m_blockLayout->addStretch(1);
    columnRow->addWidget(m_blockColumn, 1);
    columnRow->addStretch(0);
    return columnRow;
}

QLineEdit* ManuscriptEditorView::makeMetadataField(const QString& caption, const QString& objectName, QLayout* row)
{
    auto* group = new QWidget(m_page);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::caption);
    QFont captionFont = StudioTypography::tag();
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    QLabel* label = makeLine(caption, captionFont, scoreBlackAt(0.6), group);
    label->setIndent(fieldInset);
    layout->addWidget(label);

    auto* field = new QLineEdit(group);
    field->setObjectName(objectName);
    field->setFrame(false);
    field->setPlaceholderText(QStringLiteral("\u2014"));
    field->setFont(StudioTypography::mono(metadataFieldSize, QFont::Normal));
    field->setFixedWidth(metadataFieldWidth);
    // Room inside for the focus ring; the caption is indented to match.
    field->setTextMargins(fieldInset, 0, fieldInset, 4);
    StudioFocusRing::attach(field, metadataFocusRadius);
    label->setBuddy(field);
    auto* fieldLayout = new QVBoxLayout;
    fieldLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    fieldLayout->setSpacing(StudioSpacing::none);
    fieldLayout->addWidget(field);
    auto* rule = makeRule(scoreBlackAt(0.16), group);
    rule->setFixedWidth(metadataFieldWidth);
    fieldLayout->addWidget(rule);
    layout->addLayout(fieldLayout);
    row->addWidget(group);
    return field;
}

bool ManuscriptEditorView::eventFilter(QObject* watched, QEvent* event)
{
    // Each change of the key, capo, tempo and time is in the song window's history, which takes Undo and Redo
    // from these fields; the title keeps its own.
    if (event->type() == QEvent::ShortcutOverride && watched != m_page && watched != m_title) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) && m_editingSession.history()) {
            event->ignore();
            return true;
        }
    }
    // Editing ends: the field shows what was stored.
    if (event->type() == QEvent::FocusOut && watched != m_page) refreshHeader();
    const bool result = QScrollArea::eventFilter(watched, event);
    // The page grew or shrank: other sections may have come into view.
    if (watched == m_page && event->type() == QEvent::Resize) realiseVisibleSections();
    // The turns that make sections ahead wait for the frame that shows a step, however long it took to draw.
    if (watched == m_page && event->type() == QEvent::Paint && m_readAhead.isActive()) m_readAhead.start();
    return result;
}

void ManuscriptEditorView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plainOrControl = modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier;
    if (plainOrControl && (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
        verticalScrollBar()->triggerAction(event->key() == Qt::Key_Home ? QAbstractSlider::SliderToMinimum
                                                                        : QAbstractSlider::SliderToMaximum);
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

void ManuscriptEditorView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    realiseVisibleSections();
}

void ManuscriptEditorView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // Shown again as it was hidden (back from another mode), the page holds what it showed: laying the window
    // out now for that would only do it twice, before the rest of the window has changed for the mode.
    if (!std::exchange(m_changedWhileHidden, false)) {
        if (m_model.song()) m_readAhead.start();
        return;
    }
    realiseVisibleSections();
}

void ManuscriptEditorView::songChanged()
{
    const std::optional<SongRecord>& song = m_model.song();
    HeaderSource source{song ? std::optional(song->title) : std::nullopt,
                        song ? song->document.properties : SongProperties(), m_model.canEdit()};
    // A field being edited keeps its text until it loses the keyboard, which shows the stored value then.
    if (source != m_headerShown) {
        m_headerShown = std::move(source);
        refreshHeader();
    }
    // A save's new revision leaves every block as it is.
    if (m_shownBlocks.isShown(m_model.song())) return;
    m_shownBlocks.shows(m_model.song());
    refreshBlocks();
}

void ManuscriptEditorView::refreshHeader()
{
    const std::optional<SongRecord>& song = m_model.song();
    const bool canEdit = m_model.canEdit();
    for (QLineEdit* field : {m_title, m_key, m_capo, m_tempo, m_time}) field->setEnabled(canEdit);
    m_transposeGroup->setEnabled(canEdit);

    const auto show = [](QLineEdit* field, const QString& text) {
        if (!field->hasFocus()) setIfChanged(field, text);
    };
    if (!song) {
        for (QLineEdit* field : {m_title, m_key, m_capo, m_tempo, m_time}) show(field, QString());
        return;
    }
    const SongProperties& properties = song->document.properties;
    // The field shows what the toolbar shows, so an override the stored title holds does not turn its letters
    // round here; an edit then stores the title as shown. A title with nothing visible leaves the placeholder.
    show(m_title, SongTitle::plain(song->title));
    show(m_key, properties.key.value_or(QString()));
    show(m_capo, properties.capo ? QString::number(*properties.capo) : QString());
    show(m_tempo,
         properties.tempoBPM ? SongDocumentLogic::roundedTempo(*properties.tempoBPM).value_or(QString()) : QString());
    show(m_time, properties.timeSignature.value_or(QString()));
}

void ManuscriptEditorView::refreshBlocks()
{
    if (!isVisible()) m_changedWhileHidden = true;
    const std::optional<SongRecord>& song = m_model.song();
    const QList<SongBlock> blocks = song ? song->document.blocks : QList<SongBlock>();
    // Where the keyboard is in the page, to keep it with its line or section, found again by identity wherever
    // the change puts it.
    const HeldKeyboard held = heldKeyboard();
    QSet<QUuid> present;
    for (const SongBlock& block : blocks) present.insert(block.id());
    bool orderChanged = false;
    // The blocks in reading order as they stood, and what assistive technology read of them.
    const QList<QAccessibleInterface*> heardBefore = AccessibleChildren::of(m_blockColumn);
    QList<QWidget*> shownBefore;
    for (int at = 0; at < m_blockLayout->count(); ++at)
        if (QWidget* view = m_blockLayout->itemAt(at)->widget()) shownBefore.append(view);
    QList<QWidget*> gone;
    for (auto it = m_blockViews.begin(); it != m_blockViews.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        if (QWidget* view = it.value()) {
            gone.append(view);
            m_blockLayout->removeWidget(view);
        }
        it = m_blockViews.erase(it);
        orderChanged = true;
    }
    // Read once for every section: each keystroke passes here.
    const QStringList chords = song ? ManuscriptSectionView::diatonicChordSymbols(song->document) : QStringList();
    const bool canEdit = m_model.canEdit();
    int index = 0;
    for (const SongBlock& block : blocks) {
        QPointer<QWidget>& view = m_blockViews[block.id()];
        if (const SongSection* section = block.section()) {
            if (auto* shown = qobject_cast<ManuscriptSectionView*>(view.data())) {
                shown->setSection(*section, chords, canEdit);
            } else {
                if (view) {
                    gone.append(view.data());
                    m_blockLayout->removeWidget(view);
                }
                // Made once it comes into view or something asks for it.
                view = new ManuscriptSectionView(m_model, *section, m_editingSession, m_blockColumn,
                                                 ManuscriptSectionView::Making::deferred);
                orderChanged = true;
            }
        } else if (const RawChordProBlock* raw = block.raw()) {
            if (auto* shown = qobject_cast<PreservedDirectiveView*>(view.data())) {
                shown->setRaw(*raw);
            } else {
                if (view) {
                    gone.append(view.data());
                    m_blockLayout->removeWidget(view);
                }
                view = new PreservedDirectiveView(*raw, m_blockColumn);
                orderChanged = true;
            }
        }
        // The blocks stand first in the column: a view already at its place needs no search for it.
        const QLayoutItem* placed = m_blockLayout->itemAt(index);
        if (!placed || placed->widget() != view) {
            m_blockLayout->removeWidget(view);
            m_blockLayout->insertWidget(index, view);
            orderChanged = true;
        }
        ++index;
    }
    // A block that goes hands the keyboard it holds to the block that takes its place before it goes.
    for (QWidget* view : std::as_const(gone))
        if (held.widget && (held.widget == view || view->isAncestorOf(held.widget)))
            handKeyboardOn(held, view, shownBefore);
    // Out of the column at once, so that neither a reader nor Tab finds it; deleted later, as a section's own menu
    // may have asked for its removal.
    for (QWidget* view : std::as_const(gone)) AccessibleChildren::putAside(view);
    if (orderChanged) showBlockOrder(blocks, heardBefore);
    // Made with its section now in its place and shown, a line given the keyboard holds it.
    keepKeyboard(held);
}

void ManuscriptEditorView::showBlockOrder(const QList<SongBlock>& blocks,
                                          const QList<QAccessibleInterface*>& heardBefore)
{
    // Assistive technology reads the blocks in the order of their widgets, which a new block would end.
    for (const SongBlock& block : blocks) {
        QWidget* view = m_blockViews.value(block.id());
        // Shown once in its place and in the order read, so that a reader is told of it where it stands.
        view->raise();
        view->show();
    }
    AccessibleChildren::tellChanged(m_blockColumn, heardBefore, AccessibleChildren::of(m_blockColumn));
    realiseVisibleSections();
    // Tab follows the blocks as they are shown, after the header's controls.
    QWidget* previous = m_transposeUp;
    for (const SongBlock& block : blocks) {
        QWidget* view = m_blockViews.value(block.id());
        if (auto* section = qobject_cast<ManuscriptSectionView*>(view)) {
            previous = section->chainTabOrder(previous);
        } else if (auto* directives = qobject_cast<PreservedDirectiveView*>(view)) {
            QWidget::setTabOrder(previous, directives->disclosure());
            QWidget::setTabOrder(directives->disclosure(), directives->content());
            previous = directives->content();
        }
    }
}

ManuscriptEditorView::HeldKeyboard ManuscriptEditorView::heldKeyboard() const
{
    HeldKeyboard held;
    // While a menu holds the keyboard, the widget the window gives it back to.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != window()) focused = window()->focusWidget();
    if (!focused || !m_page->isAncestorOf(focused)) return held;
    held.widget = focused;
    for (QWidget* up = focused; up && up != m_page; up = up->parentWidget()) {
        if (auto* line = qobject_cast<LyricLineTextView*>(up); line && !held.lineID) {
            held.lineID = line->configuration().lineID;
            if (line->hasEditor() && line->textView() == focused) {
                const QTextCursor caret = line->textView()->textCursor();
                held.selection = LyricTextSelection{caret.selectionStart(),
                                                    caret.selectionEnd() - caret.selectionStart()};
            }
        }
        if (auto* section = qobject_cast<ManuscriptSectionView*>(up)) {
            held.sectionID = section->section().id;
            if (section->isRealised()) {
                if (focused == section->labelField()) held.control = HeldKeyboard::Control::label;
                else if (focused == section->menuButton()) held.control = HeldKeyboard::Control::menu;
                else if (focused == section->addLineButton()) held.control = HeldKeyboard::Control::addLine;
            }
            break;
        }
    }
    return held;
}

void ManuscriptEditorView::handKeyboardOn(const HeldKeyboard& held, QWidget* going, const QList<QWidget*>& shownBefore)
{
    if (QWidget* focused = held.widget) focused->clearFocus();
    // A line that stays in the song, moved to another section, takes it back once that section shows it.
    if (held.lineID && m_model.song()) {
        for (const SongSection& section : m_model.song()->document.sections())
            for (const SongLine& line : section.lines)
                if (line.id == *held.lineID) return;
    }
    // Else the section that takes the place of the one that went, else the one before it.
    const qsizetype at = shownBefore.indexOf(going);
    const auto staying = [&](qsizetype index) -> ManuscriptSectionView* {
        auto* section = qobject_cast<ManuscriptSectionView*>(shownBefore.at(index));
        return section && m_blockViews.value(section->section().id) == section ? section : nullptr;
    };
    ManuscriptSectionView* heir = nullptr;
    bool after = true;
    for (qsizetype index = at + 1; index < shownBefore.size() && !heir; ++index) heir = staying(index);
    for (qsizetype index = at - 1; index >= 0 && !heir; --index) {
        heir = staying(index);
        after = false;
    }
    if (!heir) return;
    // The same control there, or the line nearest the one that went: its first line, else its last.
    switch (held.control) {
    case HeldKeyboard::Control::label: heir->labelField()->setFocus(Qt::OtherFocusReason); return;
    case HeldKeyboard::Control::menu: heir->menuButton()->setFocus(Qt::OtherFocusReason); return;
    case HeldKeyboard::Control::addLine: heir->addLineButton()->setFocus(Qt::OtherFocusReason); return;
    case HeldKeyboard::Control::other: break;
    }
    const QList<SongLine>& lines = heir->section().lines;
    if (lines.isEmpty()) {
        heir->labelField()->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QUuid lineID = after ? lines.constFirst().id : lines.constLast().id;
    if (LyricLineTextView* line = heir->lineView(lineID))
        line->takeKeyboard(LyricTextSelection{after ? 0 : std::numeric_limits<int>::max(), 0});
}

void ManuscriptEditorView::keepKeyboard(const HeldKeyboard& held)
{
    if (!held.lineID || (held.widget && held.widget->isVisible() && m_page->isAncestorOf(held.widget))) return;
    // The line took the keyboard elsewhere, or its row went with it: it takes it back where it is now, with its
    // caret and selection, whichever section holds it.
    const QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != window()) focused = window()->focusWidget();
    for (const QWidget* up = focused; up && up != m_page; up = up->parentWidget())
        if (auto* line = qobject_cast<const LyricLineTextView*>(up))
            if (line->configuration().lineID == *held.lineID) return;
    if (!m_model.song()) return;
    for (const SongSection& section : m_model.song()->document.sections())
        for (const SongLine& line : section.lines)
            if (line.id == *held.lineID) {
                m_editingSession.focus(*held.lineID, held.selection);
                return;
            }
}

LyricLineTextView* ManuscriptEditorView::lineView(const QUuid& sectionID, const QUuid& lineID) const
{
    const auto* section = qobject_cast<const ManuscriptSectionView*>(blockView(sectionID));
    return section ? section->lineView(lineID) : nullptr;
}

void ManuscriptEditorView::editTitle(const QString& text)
{
    m_model.updateSongTitle(text);
    // An edit the model refuses changes no song: the fields that are not being edited still show the stored one.
    refreshHeader();
}

void ManuscriptEditorView::editKey(const QString& text)
{
    if (!m_model.song()) return;
    ZoduzeSongDocumentV1 document = m_model.song()->document;
    const QString key = text.trimmed();
    document.properties.key = key.isEmpty() ? std::nullopt : std::optional<QString>(key);
    m_model.updateDocument(document);
    refreshHeader();
}

void ManuscriptEditorView::editCapo(const QString& text)
{
    if (!m_model.song()) return;
    ZoduzeSongDocumentV1 document = m_model.song()->document;
    const std::optional<long long> capo = Text::strictInteger(text);
    document.properties.capo = capo ? std::optional<long long>(std::clamp(*capo, 0LL, highestCapo)) : std::nullopt;
    m_model.updateDocument(document);
    refreshHeader();
}

void ManuscriptEditorView::editTempo(const QString& text)
{
    if (!m_model.song()) return;
    ZoduzeSongDocumentV1 document = m_model.song()->document;
    // The reader would skip leading white space; the field takes the whole text or nothing.
    const std::optional<double> tempo = text.isEmpty() || text.front().isSpace() ? std::nullopt
                                                                                 : Text::cLocaleDouble(text);
    if (!tempo) {
        document.properties.tempoBPM = std::nullopt;
    } else if (std::isnan(*tempo)) {
        document.properties.tempoBPM = slowestTempo;
    } else {
        document.properties.tempoBPM = std::clamp(*tempo, slowestTempo, fastestTempo);
    }
    m_model.updateDocument(document);
    refreshHeader();
}

void ManuscriptEditorView::editTime(const QString& text)
{
    if (!m_model.song()) return;
    ZoduzeSongDocumentV1 document = m_model.song()->document;
    document.properties.timeSignature = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    m_model.updateDocument(document);
    refreshHeader();
}

void ManuscriptEditorView::offerKey(int degree)
{
    if (!m_model.song()) return;
    const std::optional<QString>& key = m_model.song()->document.properties.key;
    const QString shortcut = QStringLiteral("Alt+%1").arg(degree);
    const QString why = key && !key->trimmed().isEmpty()
        ? QStringLiteral("“%1” is not a key whose chords can be read, so %2 has no chord to insert.")
              .arg(*key, shortcut)
        : QStringLiteral("This song has no key yet, so %1 has no chord to insert.").arg(shortcut);
    WindowStatus::show(*this, why, QStringLiteral("Set &Key"), [page = QPointer<ManuscriptEditorView>(this)] {
        if (!page || !page->m_key->isEnabled()) return;
        page->m_key->setFocus(Qt::ShortcutFocusReason);
        page->m_key->selectAll();
    });
}

void ManuscriptEditorView::transpose(long long semitones)
{
    if (!m_model.song()) return;
    m_editingSession.nameNextEdit(QStringLiteral("Transpose"));
    m_model.updateDocument(SongDocumentLogic::transpose(m_model.song()->document, semitones));
}

}  // namespace zoduze
