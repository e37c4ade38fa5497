/*
 * Builds and runs the sheet in which a musical idea is written, tagged, given chords and a tempo,
 * and then saved or converted to a song. m_idea is the record being edited, m_baseline the state
 * that counts as saved; fillForm writes a record into the widgets, and currentIdea reads the
 * widgets back over a copy of m_idea. Each edit of a text field leads to refresh, which derives
 * button states, labels and lists from these records and the form. Closing by button, Escape or
 * window goes through a comparison with the baseline and asks before work is dropped. The widgets
 * must be built before the form is filled, because fillForm and refresh use them directly.
 */
#include "Views/Capture/QuickCaptureView.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "DesignSystem/StudioWindowFit.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Foundation/StudioError.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/StudioContentTypes.h"
#include "Views/Capture/QuickCaptureText.h"
#include "Views/Capture/internal/CaptureWidgets.h"
#include "Views/Common/FilePanel.h"
#include "Views/Common/Hairline.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/TypedText.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace zoduze {

using namespace internal::CaptureWidgets;

namespace {

// These two lengths serve twice: as the sheet's minimum size, fitted to the screen, and in
// buildFieldRow as the room below which the field groups are stacked. Changing them moves both
// limits together.
constexpr int captureMinimumWidth = 760;
constexpr int captureMinimumHeight = 620;
constexpr int captureWidth = 860;
constexpr int captureHeight = 720;
// The idea is written at the manuscript's lyric size.
constexpr int ideaTextSize = 22;
// Six lines of writing in the idea's text size.
constexpr int ideaTextHeight = 220;
constexpr int titleTextMarginSide = 6;
constexpr int titleTextMarginTop = 4;
constexpr int tempoFieldWidth = 76;
// The gap between a field group's eyebrow, its control and its help.
constexpr int fieldGroupGap = 7;

// The sheet of paper the idea's text is written on, with the focus ring around it while the editor inside
// has the keyboard focus.
class PaperFrame final : public QWidget {
public:
    // The ring stands a little off the paper: drawn against its edge, ivory on ivory, it would read as paper.
    static constexpr int ringGap = 3;
    // The space kept free on each side between the widget's edge and the paper, 3 + 5 = 8 pixels,
    // so that the ring drawn outside the paper is not clipped by the widget. Whoever lays out
    // content in the frame must add it to the margins, and a fixed height must include it twice:
    // 220 for the paper becomes 236 for the widget.
    static constexpr int ringRoom = ringGap + 5;
    static constexpr qreal radius = StudioRadius::card;

    explicit PaperFrame(QWidget* parent)
        : QWidget(parent)
    {
    }
    // The keyboard focus goes to the editor, not to this frame, so the frame learns of it through
    // an event filter. The pointer is kept without ownership and is read in each paint, so the
    // editor has to live as long as the frame; here it is the frame's child.
    void watch(QWidget* editor)
    {
        m_editor = editor;
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The update only schedules a repaint, and paintEvent then asks the editor for its focus
        // itself. The event is not consumed, so the editor still handles its own focus change.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF paper = QRectF(rect()).adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom);
        painter.fillPath(StudioShapes::continuousRoundedRect(paper, radius), paperColor());
        // The ring's radius grows by the same 3 pixels as its rectangle, which keeps its corners
        // parallel to those of the paper.
        if (m_editor && m_editor->hasFocus())
            StudioFocusRing::paint(painter, paper.adjusted(-ringGap, -ringGap, ringGap, ringGap), radius + ringGap);
    }

public:
    // Ivory at 0.96 over the sheet's black, as one opaque colour.
    static QColor paperColor()
    {
        // Each channel is blended by itself and rounded to the nearest whole number: 200 over 10
        // gives 192 + 0.4 = 192.4, so 192. The result is opaque because the same colour is also
        // the editor's base; a translucent one would be blended a second time where the editor
        // lies on the paper and would show as a patch.
        const QColor ivory = StudioPalette::manuscriptIvory();
        const QColor black = StudioPalette::scoreBlack();
        const auto mix = [](int a, int b) { return int(std::lround(a * 0.96 + b * 0.04)); };
        return QColor(mix(ivory.red(), black.red()), mix(ivory.green(), black.green()),
                      mix(ivory.blue(), black.blue()));
    }

private:
    QWidget* m_editor = nullptr;
};

// A group of the field row: its eyebrow, its control(s) and a one-line help text.
QVBoxLayout* fieldGroup(const QString& title, QLabel* help, QWidget* parent)
{
    // The layout is returned with only the eyebrow at index 0 and the help at index 1. The caller
    // inserts its control at index 1, which pushes the help down to 2, and must then add the group
    // to a parent layout, which takes ownership of it.
    auto* layout = new QVBoxLayout;
    layout->setSpacing(fieldGroupGap);
    layout->addWidget(makeEyebrow(title, parent));
    help->setTextFormat(Qt::PlainText);
    help->setFont(StudioTypography::caption());
    setTextColour(help, StudioPalette::manuscriptMuted());
    // The content goes between the eyebrow and the help.
    layout->addWidget(help);
    return layout;
}

QLineEdit* fieldEdit(const QString& objectName, const QString& placeholder, const QString& accessibleName,
                     QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(accessibleName);
    edit->setMinimumHeight(StudioControlHeight::compact);
    return edit;
}

// The recovery buttons from `firstIndex` of `layout` on, each at the left edge.
internal::KeyedRowPlacement leftAlignedPlacement(QVBoxLayout* layout, int firstIndex)
{
    // Puts the rows into the given order with as few moves as the pass allows, leaving the items
    // before firstIndex alone. With firstIndex 2 and A, B, C at 2, 3, 4, the order C, A, B moves C
    // to 2; A and B have then slid to 3 and 4 and are skipped. A row not yet in the layout has
    // index -1, never matches its place, and is inserted. The pass must run from the front, since
    // each place relies on the ones before it being settled.
    return {layout, [layout, firstIndex](const QList<QWidget*>& rows) {
                for (int index = 0; index < rows.size(); ++index) {
                    QWidget* row = rows.at(index);
                    if (layout->indexOf(row) == firstIndex + index) continue;
                    layout->removeWidget(row);
                    layout->insertWidget(firstIndex + index, row, 0, Qt::AlignLeft);
                }
            }};
}

}  // namespace

QuickCaptureView::QuickCaptureView(StudioAppModel& appModel, std::optional<IdeaRecordV1> idea, OnConvert onConvert,
                                   std::function<void()> onShowIdeas, QWidget* parent)
    : StudioSheet(QStringLiteral("Quick Capture"), QStringLiteral("quick-capture-sheet"), parent)
    , m_appModel(appModel)
    , m_request(std::move(idea))
    , m_onConvert(std::move(onConvert))
    , m_onShowIdeas(std::move(onShowIdeas))
{
    // Blocks input to the parent window while the sheet is open, but not to unrelated windows of
    // the program.
    setWindowModality(Qt::WindowModal);
    // No larger than the screen leaves it: on a small screen the form scrolls between the header and the
    // footer, which stay in view.
    setMinimumSize(StudioWindowFit::fittedToScreen(QSize(captureMinimumWidth, captureMinimumHeight), *this));
    resize(captureWidth, captureHeight);

    // Gives tap times in seconds since the sheet was built. The timer is steady where the platform
    // has a monotonic clock, so a change of the system time does not distort the tempo, and the
    // shared pointer keeps it alive as long as the stored function.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_tapClock = [clock] { return double(clock->nsecsElapsed()) / 1e9; };

    // Both records start equal, so the form is compared with what was opened. m_idea also carries
    // what the form has no field for, such as the id, through to currentIdea.
    m_idea = m_request ? *m_request : freshRecord();
    m_baseline = m_idea;

    m_pages = new QStackedWidget(this);
    m_editor = new QWidget(m_pages);
    m_editor->setObjectName(QStringLiteral("quick-capture-editor"));
    m_pages->addWidget(m_editor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->addWidget(m_pages);
    buildEditor(m_editor);
    // Needs the widgets from buildEditor. A kept draft is looked for only when no idea was
    // requested, and after the form has been filled from the fresh record, so a requested idea is
    // shown as it was passed in.
    fillForm(m_idea);
    if (!m_request) takeKeptDraft();
    // An idea is written first: the sheet opens with the caret in its text.
    m_text->setFocus(Qt::OtherFocusReason);

    bind(&m_appModel, &StudioAppModel::recordingChanged, this, [this] { refreshStrip(); });
    bindList(&m_appModel, &StudioAppModel::recoverableRecordingsChanged, this, m_recoveryButtons,
             [this] { return offeredRecordings(); });
    // The box's visibility is read from the button list, so this binding is made after the one
    // that fills that list from the same signal.
    bind(&m_appModel, &StudioAppModel::recoverableRecordingsChanged, this,
         [this] { m_recovery->setVisible(!m_recoveryButtons.isEmpty()); });
}

QuickCaptureView::~QuickCaptureView() = default;

IdeaRecordV1 QuickCaptureView::freshRecord()
{
    // Each call makes a record with a new id, which is also what a recording is matched against in
    // isThisIdeaRecording. The title is absent rather than an empty string, a difference that
    // holdsWork has to allow for.
    const QDateTime created = QDateTime::currentDateTimeUtc();
    const QDateTime modified = QDateTime::currentDateTimeUtc();
    return IdeaRecordV1::make(zoduzeIdeaSchemaVersion, Text::newUuid(), created, modified, std::nullopt, QString(), {},
                              {}, std::nullopt, {}, IdeaSource::quickCapture);
}

void QuickCaptureView::buildEditor(QWidget* page)
{
    // The three parts are created from top to bottom, and since Qt's default tab order follows
    // creation, Tab moves through the sheet in the same order. The edit fields come from
    // buildForm, so the connections below have to wait until it has run.
    QWidget* header = buildHeader(page);
    QScrollArea* form = buildForm(page);
    QWidget* footer = buildFooter(page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::none);
    layout->addWidget(header);
    layout->addWidget(makeHairline(page));
    layout->addWidget(form, 1);
    layout->addWidget(makeHairline(page));
    layout->addWidget(footer);

    // textChanged is emitted for changes made by code as well as for typing. Filling the form
    // therefore runs refresh several times with some fields new and others still old; the last
    // refresh in fillForm settles the state.
    for (QLineEdit* edit : {m_title, m_chords, m_tags, m_bpm})
        connect(edit, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
}

QWidget* QuickCaptureView::buildHeader(QWidget* page)
{
    auto* header = new QWidget(page);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(StudioInsets::sheet, StudioInsets::popover, StudioInsets::sheet,
                                  StudioInsets::popover);
    headerRow->setSpacing(StudioSpacing::group);
    headerRow->addWidget(makeSymbol(QStringLiteral("waveform.badge.plus"), StudioSymbolSize::heading,
                                    StudioPalette::patinaBronze(), header),
                         0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(StudioSpacing::stack);
    m_heading = makeLine(QString(), StudioTypography::title2(), StudioPalette::manuscriptIvory(), header,
                         QStringLiteral("quick-capture-heading"));
    titles->addWidget(m_heading);
    titles->addWidget(makeLine(QStringLiteral("Preserve it first. Decide what it is later."),
                               StudioTypography::caption(), StudioPalette::manuscriptMuted(), header));
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    auto* close = secondaryButton(QStringLiteral("Close"), QStringLiteral("quick-capture-close"), header);
    // The tooltip only names the key in the platform's notation; the key itself is handled in
    // keyPressEvent.
    close->setToolTip(
        QStringLiteral("Close (%1)").arg(QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText)));
    connect(close, &QPushButton::clicked, this, [this] { requestClose(); });
    headerRow->addWidget(close, 0, Qt::AlignVCenter);
    return header;
}

QScrollArea* QuickCaptureView::buildForm(QWidget* page)
{
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("quick-capture-form"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the scroll area itself out of the Tab order, so Tab goes from one field to the next
    // without stopping on the container.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* form = new QWidget(scroll);
    form->setObjectName(QStringLiteral("quick-capture-form-content"));
    QPalette formPalette = form->palette();
    formPalette.setColor(QPalette::Window, StudioPalette::scoreBlack());
    form->setPalette(formPalette);
    form->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(StudioInsets::wideSheet, StudioInsets::wideSheet, StudioInsets::wideSheet,
                               StudioInsets::wideSheet);
    column->setSpacing(StudioSpacing::section);
    scroll->setWidget(form);

    // Some builders return their widget or layout, while others only store it in a member. For the
    // latter the build call must come before the line that adds the member, or a null pointer
    // would be added.
    column->addWidget(buildCaptureStrip());
    buildReviewNotice(form);
    column->addWidget(m_reviewNotice);
    buildTitleField(form);
    column->addWidget(m_title);
    column->addLayout(buildWritingField(form));
    buildAudioList(form);
    column->addWidget(m_audioList);
    column->addWidget(buildFieldRow());
    buildRecoveryBox(form);
    column->addWidget(m_recovery);
    column->addStretch(0);
    return scroll;
}

void QuickCaptureView::buildReviewNotice(QWidget* form)
{
    // The notice is built for each sheet, but refresh shows it only while m_idea has import
    // provenance that still requires confirmation.
    auto* notice = new FilledBox(StudioPalette::withAlpha(StudioPalette::signalAmber(), 0.08), StudioRadius::control,
                                 form);
    notice->setObjectName(QStringLiteral("archive-metadata-review"));
    auto* noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(StudioInsets::field, StudioInsets::field, StudioInsets::field, StudioInsets::field);
    noticeRow->setSpacing(StudioSpacing::row);
    noticeRow->addWidget(
        makeSymbol(QStringLiteral("checklist"), StudioSymbolSize::medium, StudioPalette::signalAmber(), notice), 0,
        Qt::AlignTop);
    noticeRow->addWidget(
        makeText(QStringLiteral("Review the inferred title, date, tags, and writing below. Saving confirms these "
                                "editable details; the imported original remains unchanged."),
                 StudioTypography::callout(), StudioPalette::signalAmber(), notice),
        1);
    m_reviewNotice = notice;
}

void QuickCaptureView::buildTitleField(QWidget* form)
{
    m_title = new QLineEdit(form);
    m_title->setObjectName(QStringLiteral("quick-capture-title"));
    // Without a frame and with the form's black as its base, the field looks like a heading on the
    // sheet; the focus ring attached below is what marks it when it is active.
    m_title->setFrame(false);
    m_title->setPlaceholderText(QStringLiteral("Optional title"));
    m_title->setAccessibleName(QStringLiteral("Idea title, optional"));
    m_title->setFont(StudioTypography::title());
    {
        QPalette titlePalette = m_title->palette();
        titlePalette.setColor(QPalette::Base, StudioPalette::scoreBlack());
        titlePalette.setColor(QPalette::Text, StudioPalette::manuscriptIvory());
        titlePalette.setColor(QPalette::PlaceholderText, StudioPalette::manuscriptMuted());
        m_title->setPalette(titlePalette);
    }
    m_title->setTextMargins(titleTextMarginSide, titleTextMarginTop, titleTextMarginSide, titleTextMarginTop);
    StudioFocusRing::attach(m_title, StudioRadius::chip);
}

QVBoxLayout* QuickCaptureView::buildWritingField(QWidget* form)
{
    QLabel* textEyebrow = makeEyebrow(QStringLiteral("IDEA TEXT"), form, QStringLiteral("quick-capture-text-label"));
    auto* writing = new QVBoxLayout;
    writing->setSpacing(StudioSpacing::none);
    writing->addWidget(textEyebrow);

    auto* paper = new PaperFrame(form);
    auto* paperLayout = new QVBoxLayout(paper);
    // The layout's margins start at the widget's edge, not at the paper, so the room for the ring
    // is added to the inset of the text on all four sides.
    paperLayout->setContentsMargins(
        PaperFrame::ringRoom + StudioInsets::card, PaperFrame::ringRoom + StudioInsets::card,
        PaperFrame::ringRoom + StudioInsets::card, PaperFrame::ringRoom + StudioInsets::card);
    m_text = new QPlainTextEdit(paper);
    m_text->setObjectName(QStringLiteral("quick-capture-text"));
    m_text->setAccessibleName(QStringLiteral("Idea text"));
    m_text->setFont(StudioTypography::manuscript(ideaTextSize, QFont::Normal));
    m_text->setFrameShape(QFrame::NoFrame);
    // Tab leaves the editor instead of writing a tab character, so the keyboard can get from the
    // text to the fields below.
    m_text->setTabChangesFocus(true);
    {
        QPalette textPalette = m_text->palette();
        // The editor paints its own background, so it must use the very colour of the paper around
        // it; otherwise its rectangle would stand out.
        textPalette.setColor(QPalette::Base, PaperFrame::paperColor());
        textPalette.setColor(QPalette::Text, StudioPalette::scoreBlack());
        textPalette.setColor(QPalette::Highlight, StudioPalette::patinaBronzeBright());
        textPalette.setColor(QPalette::HighlightedText, StudioPalette::scoreBlack());
        m_text->setPalette(textPalette);
    }
    paperLayout->addWidget(m_text);
    paper->watch(m_text);
    // Ties the label to the editor, which lets assistive technology name the editor by it. It can
    // only be set once m_text exists.
    textEyebrow->setBuddy(m_text);
    // Six lines of writing before the editor scrolls; the form below stays in reach.
    paper->setFixedHeight(ideaTextHeight + 2 * PaperFrame::ringRoom);
    writing->addWidget(paper);

    return writing;
}

void QuickCaptureView::buildAudioList(QWidget* form)
{
    m_audioList = new QWidget(form);
    m_audioList->setObjectName(QStringLiteral("quick-capture-audio"));
    auto* audioRows = new QVBoxLayout(m_audioList);
    audioRows->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    audioRows->setSpacing(StudioSpacing::controls);
    audioRows->addWidget(makeEyebrow(QStringLiteral("AUDIO"), m_audioList));
    // Rows start at index 1, below the eyebrow at 0. They are keyed by the asset's id, so the
    // identity of a row does not depend on its position or on the asset's other details.
    m_audioRows.place(audioRows, 1,
                      KeyedList<IdeaAudioAsset, QWidget, QUuid>::Rows{
                          [](const IdeaAudioAsset& asset) { return asset.id; },
                          [this](const IdeaAudioAsset& asset) { return makeAudioRow(asset); },
                          {}});
}

void QuickCaptureView::buildRecoveryBox(QWidget* form)
{
    m_recovery = new FilledBox(StudioPalette::tapeBrown(), StudioRadius::control, form);
    m_recovery->setObjectName(QStringLiteral("quick-capture-recovery"));
    auto* recoveryRows = new QVBoxLayout(m_recovery);
    recoveryRows->setContentsMargins(StudioInsets::card, StudioInsets::card, StudioInsets::card, StudioInsets::card);
    recoveryRows->setSpacing(StudioSpacing::controls);
    QFont recoveryTitleFont = StudioTypography::callout();
    recoveryTitleFont.setWeight(QFont::DemiBold);
    recoveryRows->addWidget(makeSymbolWithLine(QStringLiteral("lifepreserver"),
                                               QStringLiteral("Interrupted recordings found"), recoveryTitleFont,
                                               StudioPalette::manuscriptIvory(), m_recovery),
                            0, Qt::AlignLeft);
    recoveryRows->addWidget(makeText(
        QStringLiteral("Zoduze kept these local recording files. Recover one into this Idea or leave it for later."),
        StudioTypography::caption(), StudioPalette::manuscriptMuted(), m_recovery));
    // The title and the explanation take indexes 0 and 1, so the buttons start at 2. Anything
    // added above them must raise this number, as the placement puts the first button exactly
    // there. The path of a recording is its own key.
    m_recoveryButtons.place(
        leftAlignedPlacement(recoveryRows, 2),
        KeyedList<QString, QPushButton, QString>::Rows{[](const QString& path) { return path; },
                                                       [this](const QString& path) { return makeRecoveryButton(path); },
                                                       {}});
}

QWidget* QuickCaptureView::buildFooter(QWidget* page)
{
    auto* footer = new QWidget(page);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(StudioInsets::sheet, StudioInsets::panel, StudioInsets::sheet, StudioInsets::panel);
    // This label and the Convert button exclude each other: refresh shows the label once m_idea
    // has a converted song and the button only while it has none.
    m_converted = makeSymbolWithLine(QStringLiteral("checkmark.circle"), QStringLiteral("Converted to a Song"),
                                     StudioTypography::caption(), StudioPalette::signalMoss(), footer,
                                     QStringLiteral("quick-capture-converted"));
    footerRow->addWidget(m_converted);
    footerRow->addStretch(1);
    m_convert = secondaryButton(QStringLiteral("Convert to Song\u2026"), QStringLiteral("quick-capture-convert"),
                                footer);
    // Both footer buttons go through save; the argument tells it whether a conversion to a song
    // was asked for as well.
    connect(m_convert, &QPushButton::clicked, this, [this] { save(true); });
    footerRow->addWidget(m_convert);
    m_save = primaryButton(QStringLiteral("Save to Ideas"), QStringLiteral("quick-capture-save"), footer);
    // Makes this the sheet's default button, though a plain Return is handled in keyPressEvent
    // before QDialog would press it.
    m_save->setDefault(true);
    m_save->setToolTip(
        QStringLiteral("Save to Ideas (%1)").arg(QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText)));
    connect(m_save, &QPushButton::clicked, this, [this] { save(false); });
    footerRow->addWidget(m_save);
    return footer;
}

QWidget* QuickCaptureView::buildFieldRow()
{
    // The direction of the row is chosen once, while the form is built. Resizing the sheet later
    // does not switch between side by side and stacked.
    auto* fields = new QWidget(m_editor);
    // On a screen narrower than the sheet the groups stand one above another.
    auto* row = new QBoxLayout(hasLessRoomThan(QSize(captureMinimumWidth, captureMinimumHeight))
                                   ? QBoxLayout::TopToBottom
                                   : QBoxLayout::LeftToRight,
                               fields);
    row->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    row->setSpacing(StudioSpacing::card);

    m_chords = fieldEdit(QStringLiteral("quick-capture-chords"), QStringLiteral("G  Em  C  D"),
                         QStringLiteral("Chord sequence"), fields);
    QVBoxLayout* chords = fieldGroup(QStringLiteral("CHORDS"),
                                     new QLabel(QStringLiteral("Optional progression, separated by spaces"), fields),
                                     fields);
    // Index 1 lies between the eyebrow and the help that fieldGroup has already added; the tag and
    // tempo groups are completed in the same way.
    chords->insertWidget(1, m_chords);

    m_tags = fieldEdit(QStringLiteral("quick-capture-tags"), QStringLiteral("hook, acoustic"),
                       QStringLiteral("Idea tags"), fields);
    QVBoxLayout* tags = fieldGroup(QStringLiteral("TAGS"), new QLabel(QStringLiteral("Comma separated"), fields),
                                   fields);
    tags->insertWidget(1, m_tags);

    m_bpm = fieldEdit(QStringLiteral("quick-capture-bpm"), QStringLiteral("BPM"),
                      QStringLiteral("Idea tempo in beats per minute"), fields);
    m_bpm->setFixedWidth(tempoFieldWidth);
    m_tap = secondaryButton(QStringLiteral("Tap"), QStringLiteral("quick-capture-tap"), fields);
    m_tap->setAccessibleName(QStringLiteral("Tap tempo"));
    connect(m_tap, &QPushButton::clicked, this, [this] { registerTempoTap(); });
    auto* reset = secondaryButton(QString(), QStringLiteral("quick-capture-tap-reset"), fields);
    reset->setIcon(StudioSymbols::icon(QStringLiteral("arrow.counterclockwise"), StudioPalette::manuscriptIvory()));
    reset->setIconSize(QSize(StudioSymbolSize::regular, StudioSymbolSize::regular));
    reset->setToolTip(QStringLiteral("Reset tap tempo"));
    reset->setAccessibleName(QStringLiteral("Reset tap tempo"));
    // Forgets the taps but leaves the number in the BPM field, so a tempo already found or typed
    // survives the reset. No field text changes here, so refresh has to be called for the help
    // text to follow.
    connect(reset, &QPushButton::clicked, this, [this] {
        m_tapTempo.reset();
        refresh();
    });
    auto* tempoRow = new QHBoxLayout;
    tempoRow->setSpacing(StudioSpacing::row);
    tempoRow->addWidget(m_bpm);
    tempoRow->addWidget(m_tap);
    tempoRow->addWidget(reset);
    tempoRow->addStretch(1);
    m_tapHelp = new QLabel(fields);
    m_tapHelp->setObjectName(QStringLiteral("quick-capture-tap-help"));
    QVBoxLayout* tempo = fieldGroup(QStringLiteral("TEMPO"), m_tapHelp, fields);
    tempo->insertLayout(1, tempoRow);

    for (QVBoxLayout* group : {chords, tags, tempo}) {
        // The stretch below each group takes up spare height, so the eyebrows stay level when one
        // group is taller than another. Side by side, the equal factors share the width evenly
        // among the three.
        group->addStretch(1);
        row->addLayout(group, 1);
    }
    return fields;
}

void QuickCaptureView::fillForm(const IdeaRecordV1& record)
{
    // An absent title and an empty one look the same in the field. In the constructor and in
    // startAnotherCapture, m_idea is set before this call, because the refreshes started by these
    // lines read m_idea for the known chords, the provenance and the conversion state.
    m_title->setText(record.title.value_or(QString()));
    m_text->setPlainText(record.text);
    m_chords->setText(QuickCaptureText::chordsText(record.chordSequence));
    m_tags->setText(QStringList(record.tags).join(QStringLiteral(", ")));
    m_bpm->setText(QuickCaptureText::tempoText(record.bpm));
    // The audio assets have no edit field and so send no signal of their own; the refresh that
    // follows is what brings the new list into view.
    m_audioAssets = record.audioAssets;
    refresh();
}

IdeaRecordV1 QuickCaptureView::currentIdea() const
{
    // Starting from a copy of m_idea keeps the id, the dates, the source and the converted song,
    // and only the values the form can edit are replaced. Nothing is written back, so this can be
    // called on each keystroke.
    IdeaRecordV1 record = m_idea;
    // The title is always present in the result, as an empty string when nothing was typed.
    record.title = m_title->text();
    record.text = m_text->toPlainText();
    record.audioAssets = m_audioAssets;
    // The tokens of m_idea are passed along so that unchanged chords keep their id and beats. With
    // G and Em stored and "G C" typed, G stays the stored token at the first position and C
    // becomes a new one.
    record.chordSequence = QuickCaptureText::parseChords(m_chords->text(), m_idea.chordSequence);
    record.tags = QuickCaptureText::tags(m_tags->text());
    // Text that does not read as a number gives no tempo: "92,5" becomes 92.5, while "120 bpm"
    // leaves the record without one.
    record.bpm = QuickCaptureText::tempo(m_bpm->text());
    // What the form returns counts as confirmed by the user. Only the copy is changed, so m_idea
    // keeps its flag and the review notice stays visible during editing.
    if (record.importProvenance) record.importProvenance->metadataRequiresConfirmation = false;
    return record;
}

bool QuickCaptureView::hasUnsavedWork() const
{
    return QuickCaptureText::hasUnsavedWork(currentIdea(), m_baseline);
}

bool QuickCaptureView::isThisIdeaRecording() const
{
    // The app model has one recording state for the whole program, so the context id is needed to
    // tell a recording for this idea from one made elsewhere.
    return m_appModel.isRecording() && m_appModel.recordingContextID() == m_idea.id;
}

bool QuickCaptureView::holdsWork() const
{
    // A running recording counts as work even when the form is unchanged. Away from the editor
    // page, the form's contents do not count.
    if (isThisIdeaRecording()) return true;
    if (m_pages->currentWidget() != m_editor) return false;
    IdeaRecordV1 current = currentIdea();
    // An untouched title field reads as an empty string where the baseline may have no title at
    // all. Dropping the empty title makes the two equal, so opening a blank sheet is not taken for
    // work. If the baseline does have a title, clearing it remains a real change.
    if (current.title && current.title->isEmpty() && !m_baseline.title) current.title.reset();
    return QuickCaptureText::hasUnsavedWork(current, m_baseline);
}

void QuickCaptureView::refresh()
{
    // m_save is the last created of the widgets set below, so once it exists the others do too. A
    // call during construction, before that point, does nothing.
    if (!m_save) return;
    // The heading and the visibility of Convert follow the baseline, not the form, so they do not
    // change while a new idea is being typed.
    m_heading->setText(m_baseline.isEmpty() ? QStringLiteral("Quick Capture") : QStringLiteral("Idea"));
    const bool empty = currentIdea().isEmpty();
    m_save->setText(m_isSaving ? QStringLiteral("Saving\u2026") : QStringLiteral("Save to Ideas"));
    // Both actions are blocked during a save and for an empty idea. keyPressEvent relies on this
    // state to decide whether Return may save.
    m_save->setEnabled(!m_isSaving && !empty);
    m_convert->setVisible(!m_baseline.isEmpty() && !m_idea.convertedSongID);
    m_convert->setEnabled(!m_isSaving && !empty);
    m_converted->setVisible(m_idea.convertedSongID.has_value());
    m_reviewNotice->setVisible(m_idea.importProvenance && m_idea.importProvenance->metadataRequiresConfirmation);
    const TapTempoReading reading = m_tapTempo.reading();
    m_tapHelp->setText(QuickCaptureText::tapTempoHelp(reading));
    m_tap->setAccessibleDescription(countOf(reading.tapCount, QStringLiteral("tap"), QStringLiteral("taps")));
    refreshStrip();
    refreshAudioList();
    refreshRecovery();
}

void QuickCaptureView::keyPressEvent(QKeyEvent* event)
{
    const bool editing = m_pages->currentWidget() == m_editor;
    if (event->key() == Qt::Key_Escape) {
        // On the editor page Escape takes the same path as the Close button and may ask first; on
        // another page it closes at once.
        if (editing) {
            requestClose();
        } else {
            QDialog::reject();
        }
        event->accept();
        return;
    }
    // Enter on the number pad carries the keypad modifier, which is removed so that it acts like
    // the main Return key. With Shift, Control or another modifier held, the event goes on to
    // QDialog. In the idea text Return never gets this far, because the editor consumes it as a
    // new line.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !modifiers) {
        if (editing) {
            // With Save disabled nothing happens, but the event is still accepted below, so
            // QDialog does not look for another button to press.
            if (m_save->isEnabled()) m_save->click();
        } else if (m_confirmation) {
            // On the saved panel Return presses the focused button, else "Develop into Song".
            auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            // A focused button counts only if it lies inside the saved panel; focus elsewhere
            // falls back to the develop button, found by its object name. Renaming that object
            // would leave Return without effect in this case.
            if (!focused || !m_confirmation->isAncestorOf(focused))
                focused = m_confirmation->findChild<QPushButton*>(QStringLiteral("quick-capture-develop"));
            if (focused && focused->isEnabled()) focused->click();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void QuickCaptureView::closeEvent(QCloseEvent* event)
{
    // The program is ending and the draft holds what the form does: there is nothing to ask.
    const bool kept = m_draftKept && !isThisIdeaRecording();
    // Covers the ways of closing that bypass requestClose, such as the window's own close button.
    // A kept draft permits closing without a question, but not while this idea is being recorded.
    // Ignoring the event leaves the sheet open; the answer arrives later, and discarding then
    // closes it through discardAndDismiss.
    if (!kept && m_pages->currentWidget() == m_editor && (hasUnsavedWork() || isThisIdeaRecording())) {
        event->ignore();
        askToDiscard();
        return;
    }
    QDialog::closeEvent(event);
}

void QuickCaptureView::requestClose()
{
    if (hasUnsavedWork() || isThisIdeaRecording()) {
        askToDiscard();
        return;
    }
    // The qualified call runs QDialog's own reject directly and not an override, so the question
    // above is not passed through again.
    QDialog::reject();
}

void QuickCaptureView::askToDiscard()
{
    // Repeated Escape presses or close attempts leave the open question in place instead of
    // stacking a second one on it.
    if (m_discardDialog && m_discardDialog->isVisible()) return;
    auto* dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("quick-capture-discard"));
    const QString title = m_appModel.isRecording() ? QStringLiteral("A voice sketch is still recording")
                                                   : QStringLiteral("Discard unsaved changes?");
    dialog->setWindowTitle(title);
    dialog->setText(title);
    dialog->setTextFormat(Qt::PlainText);
    dialog->setInformativeText(
        QStringLiteral("Saved Ideas are never affected. Only this unsaved capture will be discarded."));
    dialog->setIcon(QMessageBox::Warning);
    QPushButton* discard = dialog->addButton(QStringLiteral("Discard Capture"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("quick-capture-discard-confirm"));
    QPushButton* keep = dialog->addButton(QStringLiteral("Keep Working"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("quick-capture-discard-keep"));
    // Return and Escape both choose to keep working, so discarding needs a deliberate choice of
    // the other button.
    dialog->setDefaultButton(keep);
    dialog->setEscapeButton(keep);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The message box deletes itself after closing, so the member is cleared here before the
    // pointer can go stale. The clicked button is compared while the box still exists.
    connect(dialog, &QMessageBox::finished, this, [this, dialog, discard] {
        m_discardDialog = nullptr;
        if (dialog->clickedButton() == discard) discardAndDismiss();
    });
    m_discardDialog = dialog;
    // Opens the box without waiting for the answer, so callers return at once and must not assume
    // that anything has been discarded.
    dialog->open();
}

void QuickCaptureView::discardAndDismiss()
{
    // Only a recording that belongs to this idea is dropped; one running for another context goes
    // on. This comes before the sheet closes, so no recording is left running for an idea that has
    // been given up.
    if (isThisIdeaRecording()) m_appModel.discardRecording();
    // Each file has its own try block, so one failed deletion neither stops the others nor keeps
    // the sheet from closing. The constant view avoids detaching a shared Qt container just to
    // read it.
    for (const QString& path : std::as_const(m_stagedSources)) {
        try {
            StudioAppModel::removeStagedRecording(path);
        } catch (...) {
            // A file that cannot be deleted stays in "Incoming", where recovery offers it again.
        }
    }
    m_stagedSources.clear();
    QDialog::reject();
}

void QuickCaptureView::startAnotherCapture()
{
    // A new record means a new id, so the capture that follows is separate from the one just
    // finished. m_idea is replaced first because fillForm's refresh reads it, and the baseline is
    // set equal to it so that the blank form has nothing to compare against but itself.
    m_idea = freshRecord();
    m_baseline = m_idea;
    // Only the list is emptied; unlike in discardAndDismiss, no file is deleted.
    m_stagedSources.clear();
    m_tapTempo.reset();
    m_savedIdea.reset();
    fillForm(m_idea);
    // The editor page is brought to the front before its text gets the focus, so the caret lands
    // in a visible field.
    m_pages->setCurrentWidget(m_editor);
    m_text->setFocus();
}

void QuickCaptureView::registerTempoTap()
{
    // A reading without a tempo, as after too few taps, leaves the typed number alone. A tempo
    // replaces it, rounded to one decimal: 119.96 is shown as "120.0". The refresh is needed even
    // then, because an unchanged text sends no signal while the tap count in the help has still
    // moved on.
    const TapTempoReading reading = m_tapTempo.tap(m_tapClock());
    if (reading.bpm) m_bpm->setText(QuickCaptureText::tempoText(reading.bpm));
    refresh();
}

}  // namespace zoduze
