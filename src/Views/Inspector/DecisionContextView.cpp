/*
 * Builds two inspector panels: one shows a song's latest decision note above a field for the next,
 * the other sums up its last ended songwriting session. Text typed in the field is handed to the
 * inspector at once, and saving, enabling the button and keeping a draft read it from there, not
 * from the field. Saving goes through the workspace model, and the field is cleared after the
 * model's note count has grown. Neither view connects itself to the model: refresh() reads the
 * song again and has to be called when it changes.
 */
#include "Views/Inspector/DecisionContextView.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Inspector/InspectorTitle.h"
#include "Views/Inspector/WritingInspectorView.h"
#include "Views/Inspector/internal/InspectorControls.h"
#include "Views/Inspector/internal/InspectorStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace zoduze {

namespace {

// Bounds of the note field's height in text lines: it starts at two lines, grows with the text up
// to four, and scrolls beyond that.
constexpr int decisionNoteMinimumLines = 2;
constexpr int decisionNoteMaximumLines = 4;

// The latest note's faint bronze card.
class NoteCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        InspectorControls::paintBronzeCard(painter, QRectF(rect()), StudioRadius::control, 0.07);
    }
};

// A symbol before a caption on one line, in one colour; the caption, filled in later, is named `textName`.
QWidget* symbolCaption(const QString& symbol, const QString& textName, const QColor& colour, QWidget* parent)
{
    // The row is built with an empty text label named "text"; giving that label its own name lets
    // a view find it again with findChild and fill it on refresh.
    QWidget* row = makeSymbolWithText(symbol, QString(), StudioTypography::caption(), colour, parent);
    auto* text = row->findChild<QLabel*>(QStringLiteral("text"));
    text->setObjectName(textName);
    text->setWordWrap(false);
    return row;
}

}  // namespace

QString decisionDateText(const QDateTime& moment, const QLocale& locale)
{
    // The locale's short date tells whether the day or the month comes first; its short time gives the hour
    // (with its day-period marker where it uses one) and the minutes.
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    // Case matters in this search: in a Qt format a capital M is the month, while a small m stands
    // for minutes. An absent letter gives -1.
    const qsizetype day = date.indexOf(QLatin1Char('d'));
    const qsizetype month = date.indexOf(QLatin1Char('M'));
    // With "M/d/yy" the month is at 0 and the day at 2, so the result is "MMM d"; with
    // "dd/MM/yyyy" the day is at 0 and the month at 3, so it is "d MMM". A format lacking either
    // letter also falls back to "d MMM".
    const QString dayMonth = month >= 0 && day >= 0 && month < day ? QStringLiteral("MMM d") : QStringLiteral("d MMM");
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // Drops the seconds together with the separator before them, so "HH:mm:ss" becomes "HH:mm". A
    // format without seconds is left as it is.
    time.remove(QRegularExpression(QStringLiteral("[:.]ss")));
    return locale.toString(moment.toLocalTime(), dayMonth + QStringLiteral(", ") + time);
}

DecisionContextView::DecisionContextView(WritingInspectorView& inspector, QWidget* parent)
    : QWidget(parent)
    , m_inspector(inspector)
{
    setObjectName(QStringLiteral("decision-context"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::controls);
    layout->addWidget(new InspectorTitle(
        QStringLiteral("DECISION CONTEXT"),
        QStringLiteral("Leave one factual cue for the next writing session. It stays local with this project."), this));

    m_latest = new NoteCard(this);
    m_latest->setObjectName(QStringLiteral("latest-note"));
    auto* card = new QVBoxLayout(m_latest);
    card->setContentsMargins(StudioInsets::row, StudioInsets::row, StudioInsets::row, StudioInsets::row);
    card->setSpacing(StudioSpacing::caption);
    m_latestBody = makeText(QString(), StudioTypography::callout(), StudioPalette::manuscriptIvory(), m_latest,
                            QStringLiteral("latest-note-body"));
    m_latestDate = makeText(QString(), StudioTypography::caption(), InspectorStyle::secondary(), m_latest,
                            QStringLiteral("latest-note-date"));
    card->addWidget(m_latestBody);
    card->addWidget(m_latestDate);
    layout->addWidget(m_latest);

    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("decision-note-field"));
    m_note->setPlaceholderText(QStringLiteral("What should you remember next?"));
    m_note->setAccessibleName(QStringLiteral("Decision note"));
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the field.
    m_note->setTabChangesFocus(true);
    m_note->setFont(StudioTypography::callout());
    m_note->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The inspector outlives a single field's contents as the holder of the note, so the field
    // starts from what it holds. The change signal is not connected yet, so filling the field here
    // writes nothing back.
    m_note->setPlainText(m_inspector.decisionNote());
    // A note the last window kept unsaved comes back, unless this window already holds one of its own.
    if (const std::optional<Json::Value> draft = TypedText::takeDraft(draftKey(m_inspector.model().songID()));
        draft && draft->isString() && Text::isBlank(m_inspector.decisionNote())) {
        m_note->setPlainText(draft->asString());
        // Set by hand because the textChanged handler that normally passes the text on is
        // connected further down.
        m_inspector.setDecisionNote(draft->asString());
    }
    StudioFocusRing::attach(m_note, StudioRadius::bare);
    layout->addWidget(m_note);

    m_save = InspectorControls::borderedButton(QStringLiteral("Save Decision Note"), this);
    m_save->setObjectName(QStringLiteral("save-decision-note"));
    layout->addWidget(m_save, 0, Qt::AlignLeading);

    // The order counts: the inspector must have the new text before refresh(), which decides from
    // the inspector's note whether the save button is enabled.
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        m_inspector.setDecisionNote(m_note->toPlainText());
        fitNoteField();
        refresh();
    });
    connect(m_save, &QPushButton::clicked, this, &DecisionContextView::saveNote);
    // The texts set above raised no handler, so the height and the button's state are brought up
    // to date once here.
    fitNoteField();
    refresh();
}

void DecisionContextView::refresh()
{
    const SongWorkspaceModel& model = m_inspector.model();
    const std::optional<SongDecisionNote> latest = model.song() ? model.song()->latestDecisionNote() : std::nullopt;
    // Without a note the whole card is hidden, and its labels keep whatever they last showed.
    m_latest->setVisible(latest.has_value());
    if (latest) {
        m_latestBody->setText(latest->body);
        m_latestDate->setText(decisionDateText(latest->createdAt));
    }
    m_note->setEnabled(model.canEdit());
    // Saving needs both an editable song and a note that is not blank; the field itself stays
    // usable while empty.
    m_save->setEnabled(model.canEdit() && !Text::isBlank(m_inspector.decisionNote()));
}

void DecisionContextView::saveNote()
{
    // The method is public and can be called without a click, so the button's state from the last
    // refresh() serves as the precondition for saving.
    if (!m_save->isEnabled()) return;
    SongWorkspaceModel& model = m_inspector.model();
    // Asks the model afresh at every call, and counts a missing song or a missing note list as 0,
    // so a song's first note shows as a step from 0 to 1.
    const auto noteCount = [&model] {
        return model.song() && model.song()->decisionNotes ? model.song()->decisionNotes->size() : 0;
    };
    const qsizetype before = noteCount();
    model.addDecisionNote(m_inspector.decisionNote(), model.activeSectionID(), model.focusedLineID());
    // A refused note (the song is full, or there is no song) stays in the field to be kept elsewhere.
    if (noteCount() <= before) return;
    // Clearing fires the textChanged handler, which empties the inspector's note, shrinks the
    // field and refreshes: the new note appears in the card and the save button is disabled.
    m_note->clear();
    // A draft kept by a quit that did not go through is this note: it is not offered again.
    TypedText::takeDraft(draftKey(model.songID()));
}

QString DecisionContextView::draftKey(const QUuid& songID)
{
    // The song's ID is part of the key, so drafts of different songs are kept apart.
    return QStringLiteral("com.zoduze.studio.decision-note-draft-v1.") + Text::uuidText(songID);
}

void DecisionContextView::keepTypedText()
{
    // Adding the note is the writer's decision: it waits in a draft instead.
    const QString note = m_inspector.decisionNote();
    // A blank note writes no draft, so nothing is stored for a song whose field was left empty.
    if (!Text::isBlank(note)) TypedText::keepDraft(draftKey(m_inspector.model().songID()), Json::Value(note));
}

void DecisionContextView::fitNoteField()
{
    // The layout of a QPlainTextEdit's document gives its height in lines, not pixels, with
    // wrapped lines counted. One line is raised to 2, three stay 3, and seven are cut to 4.
    const int lines = std::clamp(int(m_note->document()->size().height()), decisionNoteMinimumLines,
                                 decisionNoteMaximumLines);
    const QMargins margins = m_note->contentsMargins();
    const int documentMargin = int(2 * m_note->document()->documentMargin());
    // With a line spacing of 16, a document margin of 4 and widget margins of 1 at top and bottom,
    // three lines give 48 + 8 + 2 = 58 pixels.
    m_note->setFixedHeight(lines * m_note->fontMetrics().lineSpacing() + documentMargin + margins.top()
                           + margins.bottom());
}

LatestSessionView::LatestSessionView(SongWorkspaceModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("latest-session"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    auto* panel = new StudioPanel(StudioInsets::field, this);
    outer->addWidget(panel);
    QVBoxLayout* layout = panel->contentLayout();
    layout->setSpacing(StudioSpacing::row);
    layout->addWidget(new InspectorTitle(QStringLiteral("LATEST SESSION"),
                                         QStringLiteral("A factual record preserved with this local project."), panel));

    const QColor& ivory = StudioPalette::manuscriptIvory();
    auto* counts = new QHBoxLayout;
    counts->setSpacing(StudioSpacing::controls);
    QWidget* sections = symbolCaption(QStringLiteral("rectangle.stack"), QStringLiteral("latest-session-sections"),
                                      ivory, panel);
    QWidget* takes = symbolCaption(QStringLiteral("waveform"), QStringLiteral("latest-session-takes"), ivory, panel);
    m_sections = sections->findChild<QLabel*>(QStringLiteral("latest-session-sections"));
    m_takes = takes->findChild<QLabel*>(QStringLiteral("latest-session-takes"));
    counts->addWidget(sections, 0, Qt::AlignVCenter);
    counts->addWidget(takes, 0, Qt::AlignVCenter);
    counts->addStretch(1);
    layout->addLayout(counts);

    m_date = makeText(QString(), StudioTypography::caption(), InspectorStyle::secondary(), panel,
                      QStringLiteral("latest-session-date"));
    layout->addWidget(m_date);

    m_handoff = symbolCaption(QStringLiteral("shippingbox"), QStringLiteral("latest-session-handoff-text"),
                              StudioPalette::patinaBronzeBright(), panel);
    // The row and its label carry different names because the row is shown or hidden as a whole
    // while the label alone gets the text.
    m_handoff->setObjectName(QStringLiteral("latest-session-handoff"));
    m_handoffText = m_handoff->findChild<QLabel*>(QStringLiteral("latest-session-handoff-text"));
    layout->addWidget(m_handoff, 0, Qt::AlignLeading);
    refresh();
}

// Looks at the last session in the list and at no earlier one: while that one is still running the
// result is empty, even if an older session ended with a summary.
std::optional<SongwritingSession> LatestSessionView::endedSession(const std::optional<SongRecord>& song)
{
    if (!song || !song->songwritingSessions || song->songwritingSessions->isEmpty()) return std::nullopt;
    const SongwritingSession& latest = song->songwritingSessions->last();
    if (!latest.endedAt || !latest.summary) return std::nullopt;
    return latest;
}

void LatestSessionView::refresh()
{
    const std::optional<SongwritingSession> session = endedSession(m_model.song());
    // With no ended session the labels are left untouched. Past this point the summary is known to
    // be present, so it can be dereferenced.
    if (!session) return;
    const SongwritingSessionSummary& summary = *session->summary;
    // Changed, added and removed sections are summed into one figure: 2 changed, 1 added and 1
    // removed read as 4 sections.
    const qsizetype sections = summary.changedSectionIDs.size() + summary.addedSectionIDs.size()
        + summary.removedSectionIDs.size();
    m_sections->setText(countOf(sections, QStringLiteral("section"), QStringLiteral("sections")));
    m_takes->setText(countOf(summary.recordedTakeIDs.size(), QStringLiteral("take"), QStringLiteral("takes")));
    m_date->setText(decisionDateText(session->endedAt.value_or(session->startedAt)));
    // An undecided handoff hides the row with its symbol and empties its text.
    const bool decided = summary.intendedHandoff != SessionHandoffIntent::undecided;
    m_handoff->setVisible(decided);
    m_handoffText->setText(decided ? displayName(summary.intendedHandoff) : QString());
}

}  // namespace zoduze
