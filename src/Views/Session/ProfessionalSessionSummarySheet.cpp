/*
 * Builds a modal sheet that shows what a writing session changed, lets the writer tick takes to
 * carry forward and pick a handoff, and then ends the session through the model. The constructor
 * lays out header, scrolling panels and footer first and binds to the model's signals last,
 * because the bound handlers use widgets that the make functions create. Ticks and the handoff
 * choice are held in the sheet and passed to the model on each refresh to get a new summary. A
 * summary may be absent, in which case the counts show zero and no take is marked. Ending closes
 * the sheet through the operation's callback.
 */
#include "Views/Session/ProfessionalSessionSummarySheet.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/Hairline.h"
#include "Views/Common/PickerNames.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Workspace/internal/MonospacedDigits.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace zoduze {

namespace {

// The sheet's fixed size, its title's size, the metric figures' size and the symbols' sizes.
constexpr QSize summarySheetSize{680, 650};
constexpr int summaryTitleSize = 26;
constexpr int summaryCountSize = 20;

// A take's name beside its check box: it wraps, and a click on it toggles the box.
class BoxLabel final : public QLabel {
public:
    // The box is borrowed, not created here, so it has to exist before the label does and stay
    // alive as long as clicks can reach the label.
    BoxLabel(const QString& content, QCheckBox* box, QWidget* parent)
        : QLabel(content, parent)
        , m_box(box)
    {
        setWordWrap(true);
        setBuddy(box);
    }

    // A name that fits asks for its one line; only a name longer than the row wraps.
    QSize sizeHint() const override
    {
        // The width is the text's advance plus both side margins and one spare pixel. With an
        // advance of 120 and no margins the hint is 121 wide, and the height is then asked for
        // that same width, so the two values agree.
        const int oneLine = fontMetrics().horizontalAdvance(text()) + contentsMargins().left()
            + contentsMargins().right() + 1;
        return {oneLine, heightForWidth(oneLine)};
    }

protected:
    // The release counts only for the left button and only inside the label, so dragging off
    // before letting go cancels the click. A disabled box is left alone. Using toggle() makes the
    // box emit toggled just as a direct click would, so the sheet's handler runs for both.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_box->isEnabled())
            m_box->toggle();
    }

private:
    QCheckBox* m_box;
};

// Joins name and role with a middle dot when a role is set: "Writer A" with role "Lyrics" gives
// "Writer A · Lyrics", and without a role just "Writer A". Both the creation and the update of a
// contributor row use it, which keeps their text the same.
QString contributorLine(const Contributor& contributor)
{
    QString line = contributor.displayName;
    if (contributor.role) line += QStringLiteral(" · ") + *contributor.role;
    return line;
}

}  // namespace

namespace internal {

// A take to carry forward: its box, its name, "THIS SESSION" where the session recorded it, and its intent.
class SummaryTakeRow final : public QWidget {
public:
    // Members are initialised in their declaration order, and the label takes m_box as an
    // argument, so m_box has to stay declared ahead of m_name. The texts that depend on the take
    // are set again by setTake at the end, the same path a later update takes.
    SummaryTakeRow(const SongTake& take, QWidget* parent)
        : QWidget(parent)
        , m_box(new QCheckBox(this))
        , m_name(new BoxLabel(take.label, m_box, this))
        , m_mark(makeEyebrow(QStringLiteral("THIS SESSION"), this))
        , m_intent(makeLine({}, StudioTypography::caption(), StudioPalette::manuscriptMuted(), this,
                            QStringLiteral("session-summary-take-intent")))
    {
        m_box->setObjectName(QStringLiteral("session-summary-take"));
        StudioFocusRing::attach(m_box, StudioRadius::bare);
        // The label wraps, so that a long take name keeps to the sheet's width; clicking it ticks the box.
        m_name->setObjectName(QStringLiteral("session-summary-take-label"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
        row->setSpacing(StudioSpacing::row);
        row->addWidget(m_box, 0, Qt::AlignTop);
        row->addWidget(m_name, 0, Qt::AlignTop);
        row->addWidget(m_mark, 0, Qt::AlignTop);
        // The stretch takes up the free width, which keeps the mark next to the name and pushes
        // the intent to the right edge.
        row->addStretch(1);
        row->addWidget(m_intent, 0, Qt::AlignTop);
        setTake(take);
    }

    // Gives the sheet the box itself, which it needs to set the initial tick, listen for toggles
    // and chain the tab order.
    QCheckBox* box() const { return m_box; }
    void setMarked(bool marked) { m_mark->setVisible(marked); }

    // Brings an existing row up to date with its take. It touches neither the tick nor the mark:
    // the tick belongs to the user's selection, and the mark comes from the session summary
    // through setMarked.
    void setTake(const SongTake& take)
    {
        // The check box has no text of its own, so without this a screen reader would have no take
        // name to announce for it.
        m_box->setAccessibleName(take.label);
        m_name->setText(take.label);
        m_intent->setText(take.intent ? displayName(*take.intent) : QStringLiteral("Unclassified"));
        // The mark and the intent sit on the middle of the name's first line.
        const int line = m_name->fontMetrics().height();
        // Half the difference in font height becomes the top margin. A name line of 20 beside a
        // caption line of 14 gives (20 - 14) / 2 = 3; a caption taller than the name would give a
        // negative value, which is held at 0.
        for (QLabel* beside : {m_mark, m_intent})
            beside->setContentsMargins(StudioInsets::none, std::max(0, (line - beside->fontMetrics().height()) / 2),
                                       StudioInsets::none, StudioInsets::none);
    }

private:
    // Must remain before m_name, whose construction reads it.
    QCheckBox* m_box;
    QLabel* m_name;
    QLabel* m_mark;
    QLabel* m_intent;
};

}  // namespace internal

// The model is kept by reference and used by the handlers bound below, so it has to outlive the
// sheet. The selection starts from the takes the model already holds as selected, which is how the
// boxes get their first ticks.
ProfessionalSessionSummarySheet::ProfessionalSessionSummarySheet(SongWorkspaceModel& model, QWidget* parent)
    : StudioSheet(QStringLiteral("Session Summary"), QStringLiteral("session-summary-sheet"), parent)
    , m_model(model)
    , m_selectedTakeIDs(model.selectedSessionTakeIDs())
{
    setWindowModality(Qt::WindowModal);
    setFixedSize(summarySheetSize);
    // On a screen narrower than the sheet the title wraps and the footer's note stands over its button.
    const bool narrow = hasLessRoomThan(summarySheetSize);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    root->setSpacing(StudioSpacing::none);
    root->addLayout(makeHeader(narrow));
    root->addWidget(makeHairline(this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("session-summary-scroll"));
    // The body follows the viewport's width, so with the horizontal bar switched off long names
    // and notes wrap instead of running out of sight.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is shown at all times keeps the viewport's width constant, so text does not wrap
    // anew when rows are added or removed.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes to the controls inside, and the area scrolls to the one that takes the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(true);
    body->setPalette(palette());
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(StudioInsets::sheet, StudioInsets::sheet, StudioInsets::sheet, StudioInsets::sheet);
    content->setSpacing(StudioSpacing::block);
    content->addWidget(makeChangesPanel(body));
    content->addWidget(makeTakesPanel(body));
    content->addWidget(makeContributorsPanel(body));
    content->addLayout(makeHandoffRow(body));
    content->addStretch(1);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
    root->addWidget(makeHairline(this));
    root->addLayout(makeFooter(narrow));

    // The list binding stands ahead of the refreshTakes binding on the same signal because
    // refreshTakes reads the list's rows for the empty note and the tab order. With the two
    // swapped it could work on the rows from before the change.
    bindList(&m_model, &SongWorkspaceModel::takesChanged, this, m_takeList, [this] { return m_model.takes(); });
    bind(&m_model, &SongWorkspaceModel::takesChanged, this, [this] { refreshTakes(); });
    bindList(&m_model, &SongWorkspaceModel::contributorsChanged, this, m_contributorList,
             [this] { return m_model.contributors(); });
    bind(&m_model, &SongWorkspaceModel::contributorsChanged, this,
         [this] { m_noContributors->setVisible(m_model.contributors().isEmpty()); });
    bind(&m_model, {&SongWorkspaceModel::songChanged, &SongWorkspaceModel::versionsChanged}, this,
         [this] { refresh(); });
    // Whether the session may be ended depends on the recorder, so a recording that starts or
    // stops while the sheet is open has to update the end button.
    bind(&m_model, &SongWorkspaceModel::recordingChanged, this, [this] { refresh(); });
}

// Also sets m_keepWriting, which refreshTakes uses as the start of the tab chain, so this has to
// run before the takes are bound.
QHBoxLayout* ProfessionalSessionSummarySheet::makeHeader(bool narrow)
{
    auto* header = new QHBoxLayout;
    header->setContentsMargins(StudioInsets::sheet, StudioInsets::sheet, StudioInsets::sheet, StudioInsets::sheet);
    header->addLayout(makeHeading({.eyebrow = QStringLiteral("SESSION SUMMARY"),
                                   .title = QStringLiteral("Preserve this writing session"),
                                   .subtitle = QStringLiteral(
                                       "A factual record of changes and selections. Nothing is scored or generated."),
                                   .titleFont = StudioTypography::manuscript(summaryTitleSize, QFont::Medium),
                                   .titleWraps = narrow},
                                  this),
                      1);
    m_keepWriting = new QPushButton(QStringLiteral("Keep Writing"), this);
    auto* keepWriting = m_keepWriting;
    keepWriting->setObjectName(QStringLiteral("session-summary-keep-writing"));
    keepWriting->setAccessibleName(keepWriting->text());
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter pressed on
    // another control could then click one. Turning this off here and on the end button keeps
    // Enter from closing the sheet or ending the session by accident.
    keepWriting->setAutoDefault(false);
    StudioSecondaryButtonStyle::apply(keepWriting);
    connect(keepWriting, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(keepWriting, 0, Qt::AlignTop);
    return header;
}

QWidget* ProfessionalSessionSummarySheet::makeChangesPanel(QWidget* body)
{
    auto* changes = new StudioPanel(StudioInsets::panel, body);
    changes->contentLayout()->setSpacing(StudioSpacing::controls);
    changes->contentLayout()->addWidget(makeEyebrow(QStringLiteral("WHAT CHANGED"), changes));
    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(StudioSpacing::controls);
    // The order is tied to refresh, which fills m_counts by index: position 0 is changed, 1 added,
    // 2 removed and 3 decisions. A metric added or moved here needs the same change in the counts
    // array there.
    const struct {
        const char* symbol;
        const char* title;
    } metricRows[] = {{"pencil.line", "Changed"},
                      {"plus.rectangle", "Added"},
                      {"minus.rectangle", "Removed"},
                      {"text.bubble", "Decisions"}};
    for (const auto& row : metricRows) {
        auto* metric = new QVBoxLayout;
        metric->setSpacing(StudioSpacing::caption);
        metric->addWidget(makeSymbol(QString::fromLatin1(row.symbol), StudioSymbolSize::medium,
                                     StudioPalette::patinaBronzeBright(), changes));
        auto* count = new QLabel(changes);
        // The object name is built from the lower-case title, so "Changed" becomes
        // "session-summary-count-changed". Rewording a title therefore also renames the label for
        // whatever looks it up.
        count->setObjectName(QStringLiteral("session-summary-count-") + QString::fromLatin1(row.title).toLower());
        // Digits of equal width keep a figure from shifting sideways as its value changes.
        count->setFont(internal::withMonospacedDigits(StudioTypography::text(summaryCountSize, QFont::DemiBold)));
        m_counts.append(count);
        metric->addWidget(count);
        metric->addWidget(makeLine(QString::fromLatin1(row.title), StudioTypography::caption(),
                                   StudioPalette::manuscriptMuted(), changes));
        metrics->addLayout(metric, 1);
    }
    changes->contentLayout()->addLayout(metrics);
    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(StudioSpacing::symbolText);
    m_versionIcon = makeSymbol(QStringLiteral("point.3.connected.trianglepath.dotted"), StudioSymbolSize::regular,
                               StudioPalette::patinaBronzeBright(), changes);
    m_version = makeText(QString(), StudioTypography::body(), StudioPalette::manuscriptMuted(), changes,
                         QStringLiteral("session-summary-version"));
    versionRow->addWidget(m_versionIcon);
    versionRow->addWidget(m_version, 1);
    changes->contentLayout()->addLayout(versionRow);
    return changes;
}

// The empty note and the take rows share one layout. The note is added first and takes index 0, so
// the list is placed from index 1 on and the note can be shown or hidden without moving the rows'
// start.
QWidget* ProfessionalSessionSummarySheet::makeTakesPanel(QWidget* body)
{
    auto* takes = new StudioPanel(StudioInsets::panel, body);
    takes->contentLayout()->setSpacing(StudioSpacing::controls);
    takes->contentLayout()->addWidget(makeEyebrow(QStringLiteral("TAKES TO CARRY FORWARD"), takes));
    auto* takeRows = new QVBoxLayout;
    takeRows->setSpacing(StudioSpacing::controls);
    m_noTakes = makeText(QStringLiteral("No original takes were recorded during this session."),
                         StudioTypography::body(), StudioPalette::manuscriptMuted(), takes);
    takeRows->addWidget(m_noTakes);
    takes->contentLayout()->addLayout(takeRows);
    // The three functions give a take's key, build a row for a new key and update the row of a
    // known one. As the key is the id, renaming a take changes its row's text while its box and
    // tick stay as they are.
    m_takeList.place(takeRows, 1,
                     KeyedList<SongTake, internal::SummaryTakeRow, QUuid>::Rows{
                         [](const SongTake& take) { return take.id; },
                         [this, takes](const SongTake& take) {
                             auto* row = new internal::SummaryTakeRow(take, takes);
                             // The tick is set before the handler is connected. The other way
                             // round, building a row for a selected take would emit toggled and
                             // run refresh while the list is still being filled.
                             row->box()->setChecked(m_selectedTakeIDs.contains(take.id));
                             // The handler keeps a copy of the id, since the take is only a
                             // reference passed to this call and the handler runs much later.
                             const QUuid id = take.id;
                             connect(row->box(), &QCheckBox::toggled, this, [this, id](bool on) {
                                 if (on) m_selectedTakeIDs.insert(id);
                                 else m_selectedTakeIDs.remove(id);
                                 // The selection is an input to the session summary, so each
                                 // toggle asks the model for a new one.
                                 refresh();
                             });
                             return row;
                         },
                         [](internal::SummaryTakeRow& row, const SongTake& take) { row.setTake(take); }});

    return takes;
}

QWidget* ProfessionalSessionSummarySheet::makeContributorsPanel(QWidget* body)
{
    auto* contributors = new StudioPanel(StudioInsets::panel, body);
    contributors->contentLayout()->setSpacing(StudioSpacing::row);
    contributors->contentLayout()->addWidget(makeEyebrow(QStringLiteral("CONTRIBUTORS"), contributors));
    auto* contributorRows = new QVBoxLayout;
    contributorRows->setSpacing(StudioSpacing::row);
    m_noContributors = makeText(
        QStringLiteral("No contributors are recorded yet. Credits remains the factual source of truth."),
        StudioTypography::body(), StudioPalette::manuscriptMuted(), contributors);
    contributorRows->addWidget(m_noContributors);
    contributors->contentLayout()->addLayout(contributorRows);
    m_contributorList.place(contributorRows, 1,
                            KeyedList<Contributor, QWidget, QUuid>::Rows{
                                [](const Contributor& contributor) { return contributor.id; },
                                [contributors](const Contributor& contributor) {
                                    auto* row = new QWidget(contributors);
                                    auto* line = new QHBoxLayout(row);
                                    line->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none,
                                                             StudioInsets::none);
                                    line->setSpacing(StudioSpacing::symbolText);
                                    line->addWidget(makeSymbol(QStringLiteral("person"), StudioSymbolSize::regular,
                                                               StudioPalette::manuscriptMuted(), row),
                                                    0, Qt::AlignTop);
                                    auto* label = new QLabel(row);
                                    label->setObjectName(QStringLiteral("session-summary-contributor"));
                                    label->setWordWrap(true);
                                    line->addWidget(label, 1);
                                    label->setText(contributorLine(contributor));
                                    return row;
                                },
                                [](QWidget& row, const Contributor& contributor) {
                                    // The row is a plain widget, so its text label is found by
                                    // object name. The result is used without a check, which means
                                    // this name and the one set when the row is built have to stay
                                    // identical.
                                    row.findChild<QLabel*>(QStringLiteral("session-summary-contributor"))
                                        ->setText(contributorLine(contributor));
                                }});

    return contributors;
}

// Creates m_handoff, the last stop in the tab chain that refreshTakes sets up.
QHBoxLayout* ProfessionalSessionSummarySheet::makeHandoffRow(QWidget* body)
{
    auto* handoffRow = new QHBoxLayout;
    handoffRow->setSpacing(StudioSpacing::controls);
    auto* handoffLabel = new QLabel(QStringLiteral("Intended handoff"), body);
    m_handoff = new QComboBox(body);
    m_handoff->setObjectName(QStringLiteral("session-summary-handoff"));
    namePicker(*m_handoff, QStringLiteral("Intended handoff"));
    m_handoff->setToolTip(QStringLiteral("This records intent only; it does not export or send anything"));
    handoffLabel->setBuddy(m_handoff);
    // Each item carries its intent as an int, and the handler casts that value back. The choice
    // thus depends neither on the item's position nor on its displayed text, and the list can be
    // reordered without changing what is recorded.
    for (SessionHandoffIntent intent : {SessionHandoffIntent::undecided, SessionHandoffIntent::sessionLyricSheet,
                                        SessionHandoffIntent::localReviewPack, SessionHandoffIntent::producerPack,
                                        SessionHandoffIntent::archiveRecord})
        m_handoff->addItem(displayName(intent), int(intent));
    // Connected only after the items are in. Adding the first item to an empty combo box moves the
    // current index from -1 to 0 and emits this signal, and refresh would then run before
    // makeFooter has created m_end.
    connect(m_handoff, &QComboBox::currentIndexChanged, this, [this] {
        m_intendedHandoff = SessionHandoffIntent(m_handoff->currentData().toInt());
        refresh();
    });
    StudioFocusRing::attach(m_handoff, StudioRadius::chip);
    handoffRow->addWidget(handoffLabel);
    handoffRow->addWidget(m_handoff);
    handoffRow->addStretch(1);
    return handoffRow;
}

QBoxLayout* ProfessionalSessionSummarySheet::makeFooter(bool narrow)
{
    auto* footer = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    footer->setContentsMargins(StudioInsets::popover, StudioInsets::popover, StudioInsets::popover,
                               StudioInsets::popover);
    footer->setSpacing(narrow ? StudioSpacing::controls : StudioSpacing::symbolText);
    auto* note = new QHBoxLayout;
    note->setSpacing(StudioSpacing::symbolText);
    note->addWidget(
        makeSymbol(QStringLiteral("internaldrive"), StudioSymbolSize::small, StudioPalette::manuscriptMuted(), this));
    note->addWidget(makeLine(QStringLiteral("The session stays inside the local .vtr project."),
                             StudioTypography::caption(), StudioPalette::manuscriptMuted(), this));
    note->addStretch(1);
    footer->addLayout(note, 1);
    // In button text "&&" draws a single ampersand, while a lone one would mark a shortcut key.
    // The accessible name is not drawn that way, so it is set separately with a single "&".
    m_end = new QPushButton(QStringLiteral("End && Preserve Session"), this);
    m_end->setObjectName(QStringLiteral("session-summary-end"));
    m_end->setAccessibleName(QStringLiteral("End & Preserve Session"));
    m_end->setAutoDefault(false);
    StudioPrimaryButtonStyle::apply(m_end);
    StudioPrimaryButtonStyle::setTint(m_end, StudioPalette::patinaBronze());
    connect(m_end, &QPushButton::clicked, this, &ProfessionalSessionSummarySheet::endSession);
    footer->addWidget(m_end, 0, Qt::AlignRight);
    return footer;
}

// Defaulted here, where SummaryTakeRow is a complete type, as its definition is local to this
// source.
ProfessionalSessionSummarySheet::~ProfessionalSessionSummarySheet() = default;

// Runs after the take rows have changed. New rows are not yet in the tab order and have no mark
// decided, so it rebuilds the chain and ends with refresh, which sets the marks.
void ProfessionalSessionSummarySheet::refreshTakes()
{
    m_noTakes->setVisible(m_takeList.isEmpty());
    // Tab goes from "Keep Writing" through the takes in their order to the hand-off picker.
    QWidget* previous = m_keepWriting;
    // Each box is linked behind the one before it. Two takes give Keep Writing, first box, second
    // box, picker; with no takes the loop does nothing and Keep Writing leads straight to the
    // picker.
    for (internal::SummaryTakeRow* row : m_takeList.rows()) {
        QWidget::setTabOrder(previous, row->box());
        previous = row->box();
    }
    QWidget::setTabOrder(previous, m_handoff);
    refresh();
}

// Recomputes what depends on the summary from the current ticks and handoff, and keeps no earlier
// result. It needs the widgets of all the panels and the footer, so it must not run until the
// constructor has built them.
void ProfessionalSessionSummarySheet::refresh()
{
    const std::optional<SongwritingSessionSummary> summary = m_model.sessionSummary(m_selectedTakeIDs,
                                                                                    m_intendedHandoff);
    // Same order as metricRows in makeChangesPanel, and it needs at least as many entries as there
    // are labels in m_counts, because the loop below indexes it by label.
    const qsizetype counts[] = {
        summary ? summary->changedSectionIDs.size() : 0, summary ? summary->addedSectionIDs.size() : 0,
        summary ? summary->removedSectionIDs.size() : 0, summary ? summary->decisionNoteIDs.size() : 0};
    for (qsizetype i = 0; i < m_counts.size(); ++i) m_counts[i]->setText(QString::number(counts[i]));

    // The summary holds only an id, so the name is looked up among the model's versions. The name
    // stays unset when there is no summary, no current version or no version with that id, and all
    // three cases show the same muted sentence without the icon.
    std::optional<QString> versionName;
    if (summary && summary->currentVersionID)
        for (const SongVersion& version : m_model.versions())
            if (version.id == *summary->currentVersionID) versionName = version.name;
    m_versionIcon->setVisible(versionName.has_value());
    m_version->setText(versionName ? QStringLiteral("Current named version: ") + *versionName
                                   : QStringLiteral("No named version was created during this session."));
    setTextColour(m_version, versionName ? palette().color(QPalette::WindowText) : StudioPalette::manuscriptMuted());

    // A take without a row is skipped. Marks are set both ways, so a row loses its mark again when
    // the summary is gone or no longer lists the take as recorded.
    for (const SongTake& take : m_model.takes())
        if (internal::SummaryTakeRow* row = m_takeList.row(take.id))
            row->setMarked(summary && summary->recordedTakeIDs.contains(take.id));

    // Ending needs a stopped recorder and an editable song.
    m_end->setEnabled(!m_model.isRecording() && m_model.canEdit());
}

// The ticks are stored in the model before the session is ended with the same set. The sheet is
// accepted from the callback handed to runViewOperation, not directly after the call.
void ProfessionalSessionSummarySheet::endSession()
{
    m_model.setSelectedSessionTakeIDs(m_selectedTakeIDs);
    runViewOperation(
        this, m_model.endProfessionalSession(m_selectedTakeIDs, m_intendedHandoff), [this] { accept(); },
        [this](bool busy) {
            // The button is switched off while the operation is busy so that a second click cannot
            // start another. Afterwards refresh decides its state instead of a plain enable, since
            // recording or editability may have changed in the meantime.
            if (busy) m_end->setEnabled(false);
            else refresh();
        });
}

// QDialog answers Escape by rejecting the dialog. During a recording the key is accepted and
// dropped here, so it neither dismisses the sheet nor travels on to a parent; other keys keep
// their usual handling.
void ProfessionalSessionSummarySheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_model.isRecording()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Covers closing by the window's own controls, which does not pass through keyPressEvent. Ignoring
// the event leaves the sheet open until the recording has stopped.
void ProfessionalSessionSummarySheet::closeEvent(QCloseEvent* event)
{
    if (m_model.isRecording()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace zoduze
