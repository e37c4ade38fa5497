/*
 * Shows interrupted recordings in a dialog and runs one recovery action at a time. The list takes
 * the ids of the model's pending recordings as keys and fills its rows by index, so one row widget
 * can show different recordings in turn. A click hands the row's own copy of its recording to
 * `run`, which starts the model's action and holds the recording's id in `m_workingID` while it
 * works. While that id is set, the rows on hand are disabled and newly made ones start disabled. A
 * change of the pending recordings gives the list new keys; a change of songs or ideas only
 * refills the rows.
 */
#include "Views/Capture/RecordingRecoverySheet.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Capture/internal/CaptureWidgets.h"
#include "Views/Common/RecyclingList.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace zoduze {

using namespace internal::CaptureWidgets;

namespace {

// Both sizes also decide the narrow layout, since the constructor compares them with the room on
// the screen.
constexpr int recoverySheetWidth = 680;
constexpr int recoverySheetHeight = 500;
// A row's panel, with room around it for the focus ring the row draws inside its own edge, and the gap
// between two panels.
constexpr int recoveryRingRoom = int(StudioFocusRing::width) + 1;
// The row's margins take the ring room off again, so the panel keeps 92: with a ring room of 4,
// for example, the row would be 100 high.
constexpr int recoveryRowHeight = 92 + 2 * recoveryRingRoom;
// Neighbouring panels already have two ring rooms between them, one from each row. Taking those
// off the gap leaves the panels `StudioSpacing::field` apart.
constexpr int recoveryRowGap = StudioSpacing::field - 2 * recoveryRingRoom;

}  // namespace

namespace RecordingRecoveryText {

QString sourceText(const std::optional<RecordingContext>& context)
{
    if (!context) return QStringLiteral("Earlier recording with no recoverable source link");
    // A context of any kind but `song` is worded as an idea here and in `recoverTitle`, so a new
    // kind needs its own case in both.
    return context->kind == RecordingContext::Kind::song ? QStringLiteral("Interrupted Song take")
                                                         : QStringLiteral("Interrupted Idea recording");
}

QString recoverTitle(const std::optional<RecordingContext>& context)
{
    if (!context) return {};
    return context->kind == RecordingContext::Kind::song ? QStringLiteral("Recover to Song")
                                                         : QStringLiteral("Recover to Idea");
}

QString dateText(const QDateTime& createdAt)
{
    const QLocale locale;
    const QDateTime local = createdAt.toLocalTime();
    // Hours and minutes only, with the day-half marker where the locale uses one.
    const bool twelveHours =
        locale.timeFormat(QLocale::ShortFormat).contains(QStringLiteral("ap"), Qt::CaseInsensitive);
    // The date carries no year. 14:05 on 5 March reads "5 Mar, 2:05 PM" in an English locale with
    // a day-half marker, and "5 Mar, 14:05" in one without.
    return locale.toString(local.date(), QStringLiteral("d MMM")) + QStringLiteral(", ")
        + locale.toString(local.time(), twelveHours ? QStringLiteral("h:mm AP") : QStringLiteral("HH:mm"));
}

}  // namespace RecordingRecoveryText

namespace {

// One leftover recording: its panel of texts and actions. A row shows whichever recording scrolls under it.
class RecoveryRow final : public QWidget {
public:
    using Act = std::function<void(const PendingRecording& recording, bool recover)>;

    // A `narrow` row puts its buttons under its texts.
    RecoveryRow(Act act, bool narrow, QWidget* parent)
        : QWidget(parent)
        , m_act(std::move(act))
        , m_panel(new StudioPanel(StudioInsets::panel, this))
    {
        auto* frame = new QVBoxLayout(this);
        // The ring is attached to the row and not to the panel, so these margins are what keeps
        // the panel from covering it.
        frame->setContentsMargins(recoveryRingRoom, recoveryRingRoom, recoveryRingRoom, recoveryRingRoom);
        frame->addWidget(m_panel);
        StudioFocusRing::attach(this, StudioRadius::panel);
        m_panel->setObjectName(QStringLiteral("recording-recovery-row"));
        m_row = new QHBoxLayout;
        m_row->setSpacing(StudioSpacing::group);
        // In a wide row `top` and `m_row` are the same layout, so symbol, texts and buttons share
        // one line. A narrow row gets a separate `top` for symbol and texts, added first so that
        // `m_row` with the buttons falls below it.
        auto* top = m_row;
        if (narrow) {
            top = new QHBoxLayout;
            top->setSpacing(StudioSpacing::group);
            m_panel->contentLayout()->setSpacing(StudioSpacing::group);
            m_panel->contentLayout()->addLayout(top);
            // Pushes the buttons to the trailing edge, as no texts take up the room beside them
            // here.
            m_row->addStretch(1);
        }
        m_panel->contentLayout()->addLayout(m_row);
        top->addWidget(makeSymbol(QStringLiteral("waveform.badge.exclamationmark"), StudioSymbolSize::large,
                                  StudioPalette::signalAmber(), m_panel));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(StudioSpacing::caption);
        m_name = new ElidedLabel(QString(), StudioTypography::headline(), StudioPalette::manuscriptIvory(), m_panel);
        m_name->setObjectName(QStringLiteral("recording-recovery-name"));
        texts->addWidget(m_name);
        m_source = makeLine(QString(), StudioTypography::caption(), StudioPalette::manuscriptMuted(), m_panel,
                            QStringLiteral("recording-recovery-source"));
        texts->addWidget(m_source);
        m_date = makeLine(QString(), StudioTypography::figure(), StudioPalette::manuscriptMuted(), m_panel);
        texts->addWidget(m_date);
        // The texts take the spare width. The name label asks for no width of its own, so a long
        // file name is elided rather than pushing the buttons out.
        top->addLayout(texts, 1);
        m_save = secondaryButton(QStringLiteral("Save as New Idea"), QStringLiteral("recording-recovery-save-idea"),
                                 m_panel);
        // Reads `m_recording` at the click, not when the button is made, so a reused row acts on
        // the recording it shows now.
        connect(m_save, &QPushButton::clicked, this, [this] { m_act(m_recording, false); });
        m_row->addWidget(m_save, 0, Qt::AlignVCenter);
    }

    // Runs again whenever the row is reused or its source may have changed, so it has to reset
    // whatever depends on the recording, the accessible texts and the Recover button included.
    void setRecording(const PendingRecording& recording, bool sourceIsAvailable)
    {
        m_recording = recording;
        m_panel->setAccessibleName(recording.audioFileName);
        setAccessibleName(recording.audioFileName);
        const QString source = RecordingRecoveryText::sourceText(recording.context);
        setAccessibleDescription(source);
        m_name->setFullText(recording.audioFileName);
        m_source->setText(source);
        m_date->setText(RecordingRecoveryText::dateText(recording.createdAt));
        // A row without a way back has no Recover button at all, rather than one hidden.
        if (sourceIsAvailable && !m_recover) {
            m_recover = primaryButton(QString(), QStringLiteral("recording-recovery-recover"), m_panel);
            connect(m_recover, &QPushButton::clicked, this, [this] { m_act(m_recording, true); });
            // Inserting at Save's index puts Recover just before it in both layouts. In a wide row
            // Save moves from index 2 to 3, after symbol and texts; in a narrow one from 1 to 2,
            // after the stretch.
            m_row->insertWidget(m_row->indexOf(m_save), m_recover, 0, Qt::AlignVCenter);
            // Before Save among the panel's children too, as a reader meets them.
            m_recover->stackUnder(m_save);
            // A row can be filled while an action runs, so the new button copies Save's state
            // instead of starting enabled.
            m_recover->setEnabled(m_save->isEnabled());
        } else if (!sourceIsAvailable && m_recover) {
            // Deleting at once also takes the button out of the layout and clears the `QPointer`,
            // so the check below sees null.
            delete m_recover;
        }
        // Set on each fill, because a reused row may pass from a song's take to an idea's
        // recording and keep the same button.
        if (m_recover) m_recover->setText(RecordingRecoveryText::recoverTitle(recording.context));
    }

    void setActionsEnabled(bool enabled)
    {
        m_save->setEnabled(enabled);
        if (m_recover) m_recover->setEnabled(enabled);
    }

private:
    Act m_act;
    PendingRecording m_recording;
    StudioPanel* m_panel;
    QHBoxLayout* m_row = nullptr;
    ElidedLabel* m_name = nullptr;
    QLabel* m_source = nullptr;
    QLabel* m_date = nullptr;
    // Null while the shown recording has no available source; test it before use.
    QPointer<QPushButton> m_recover;
    QPushButton* m_save = nullptr;
};

}  // namespace

RecordingRecoverySheet::RecordingRecoverySheet(StudioAppModel& appModel, QWidget* parent)
    : StudioSheet(QStringLiteral("Recover recordings"), QStringLiteral("recording-recovery-sheet"), parent)
    , m_appModel(appModel)
{
    setWindowModality(Qt::WindowModal);
    setFixedSize(recoverySheetWidth, recoverySheetHeight);
    // On a screen narrower than the sheet each row's buttons stand under its texts, and the note wraps.
    const bool narrow = hasLessRoomThan(QSize(recoverySheetWidth, recoverySheetHeight));

    const Frame frame = makeFrame(
        {.title = QStringLiteral("Recover recordings"),
         .subtitle = QStringLiteral("Zoduze kept these original files after recording stopped unexpectedly.")});
    QPushButton* later = secondaryButton(QStringLiteral("Later"), QStringLiteral("recording-recovery-later"), this);
    // The qualified call goes straight to QDialog's own `reject`, past any override in the sheet's
    // classes.
    connect(later, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    frame.header->addWidget(later, 0, Qt::AlignTop);
    QVBoxLayout* column = frame.column;

    // The first function makes a row and the second fills it for an index. They use `m_list` only
    // indirectly, through `run` and `refreshButtons`, but the bindings at the end of the
    // constructor call it directly and so must come after it.
    m_list = new RecyclingList(
        [this, narrow](QWidget* parent) {
            auto* row = new RecoveryRow(
                [this](const PendingRecording& recording, bool recover) { run(recording, recover); }, narrow, parent);
            // `refreshButtons` reaches only rows that exist, so a row made during an action takes
            // its state here.
            row->setActionsEnabled(!m_workingID);
            return row;
        },
        [this](QWidget* row, int index) {
            const PendingRecording& recording = m_appModel.pendingRecordings().at(index);
            // The cast holds because the function above makes nothing but `RecoveryRow`s. The
            // index counts in the model's order, which `refreshRows` keeps in the keys.
            static_cast<RecoveryRow*>(row)->setRecording(recording,
                                                         m_appModel.pendingRecordingSourceIsAvailable(recording));
        },
        this);
    m_list->setObjectName(QStringLiteral("recording-recovery-list"));
    m_list->setAccessibleName(QStringLiteral("Interrupted recordings"));
    // A narrow row is taller by one button and the spacing above it, matching the second line its
    // panel gets.
    m_list->setRowMetrics(recoveryRowHeight + (narrow ? StudioControlHeight::regular + StudioSpacing::group : 0),
                          recoveryRowGap);
    column->addWidget(m_list, 1);

    const QString note = QStringLiteral("A recording is removed from Incoming only after its destination package "
                                        "commits.");
    column->addWidget(narrow ? makeSymbolWithText(QStringLiteral("checkmark.shield"), note, StudioTypography::callout(),
                                                  StudioPalette::signalMoss(), this)
                             : makeSymbolWithLine(QStringLiteral("checkmark.shield"), note, StudioTypography::callout(),
                                                  StudioPalette::signalMoss(), this));

    // Availability follows the songs with a project file and the ideas: the rows in view are bound again.
    bind(&m_appModel, {&StudioAppModel::projectFileSongIDsChanged, &StudioAppModel::ideasChanged}, this,
         [this] { m_list->rebind(); });
    bind(&m_appModel, &StudioAppModel::pendingRecordingsChanged, this, [this] { refreshRows(); });
}

void RecordingRecoverySheet::refreshRows()
{
    QList<QUuid> keys;
    for (const PendingRecording& recording : m_appModel.pendingRecordings()) keys.append(recording.id);
    // The keys must stay in the order of `pendingRecordings()`, as rows are filled by index from
    // that same list.
    m_list->setKeys(std::move(keys));
}

void RecordingRecoverySheet::refreshButtons()
{
    for (QWidget* row : m_list->rowWidgets()) static_cast<RecoveryRow*>(row)->setActionsEnabled(!m_workingID);
}

void RecordingRecoverySheet::run(const PendingRecording& recording, bool recover)
{
    // Stands before the model calls below, which are made as soon as the arguments are evaluated;
    // a second click during an action therefore starts nothing.
    if (m_workingID) return;
    runViewOperation(
        this,
        recover ? m_appModel.recoverPendingRecording(recording) : m_appModel.savePendingRecordingAsIdea(recording),
        [this] {
            if (m_appModel.pendingRecordings().isEmpty()) QDialog::accept();
        },
        [this, id = recording.id](bool working) {
            // The id is copied into the capture because `recording` refers to the row's own
            // member, which changes when the row is filled with another recording.
            m_workingID = working ? std::optional(id) : std::nullopt;
            refreshButtons();
        });
}

}  // namespace zoduze
