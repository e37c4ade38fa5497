#include "Views/Capture/RecordingRecoverySheet.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Capture/internal/CaptureWidgets.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zoduze {

using namespace internal::CaptureWidgets;

namespace {

constexpr int recoverySheetWidth = 680;
constexpr int recoverySheetHeight = 500;
constexpr int recoveryRowGap = StudioSpacing::field;
constexpr int recoveryRowHeight = 92 + recoveryRowGap;
// Rows kept beyond each end of the visible range, so that a small scroll finds them made.
constexpr int recoveryRowMargin = 8;

}  // namespace

namespace RecordingRecoveryText {

QString sourceText(const std::optional<RecordingContext>& context)
{
    if (!context) return QStringLiteral("Earlier recording with no recoverable source link");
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
    return locale.toString(local.date(), QStringLiteral("d MMM")) + QStringLiteral(", ")
        + locale.toString(local.time(), twelveHours ? QStringLiteral("h:mm AP") : QStringLiteral("HH:mm"));
}

}  // namespace RecordingRecoveryText

RecordingRecoverySheet::RecordingRecoverySheet(StudioAppModel& appModel, QWidget* parent)
    : StudioSheet(QStringLiteral("Recover recordings"), QStringLiteral("recording-recovery-sheet"), parent)
    , m_appModel(appModel)
{
    setWindowModality(Qt::WindowModal);
    setFixedSize(recoverySheetWidth, recoverySheetHeight);
    // The list's ground is the sheet's.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, StudioPalette::scoreBlack());
    setPalette(palette);

    const Frame frame = makeFrame(
        {.title = QStringLiteral("Recover recordings"),
         .subtitle = QStringLiteral("Zoduze kept these original files after recording stopped unexpectedly.")});
    QPushButton* later = secondaryButton(QStringLiteral("Later"), QStringLiteral("recording-recovery-later"), this);
    connect(later, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    frame.header->addWidget(later, 0, Qt::AlignTop);
    QVBoxLayout* column = frame.column;

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("recording-recovery-list"));
    m_list->setAccessibleName(QStringLiteral("Interrupted recordings"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->viewport()->setAutoFillBackground(false);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { materialiseVisibleRows(); });
    column->addWidget(m_list, 1);

    column->addWidget(makeSymbolWithLine(QStringLiteral("checkmark.shield"),
                                         QStringLiteral("A recording is removed from Incoming only after its "
                                                        "destination package commits."),
                                         StudioTypography::callout(), StudioPalette::signalMoss(), this));

    // Availability follows the songs with a project file and the ideas; rows in view are made again.
    bind(&m_appModel, {&StudioAppModel::projectFileSongIDsChanged, &StudioAppModel::ideasChanged}, this, [this] {
        for (QListWidgetItem* item : std::exchange(m_made, {})) m_list->removeItemWidget(item);
        materialiseVisibleRows();
    });
    bind(&m_appModel, &StudioAppModel::pendingRecordingsChanged, this, [this] { refreshRows(); });
}

void RecordingRecoverySheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    materialiseVisibleRows();
}

void RecordingRecoverySheet::refreshRows()
{
    const QList<PendingRecording>& recordings = m_appModel.pendingRecordings();
    QHash<QUuid, PendingRecording> byID;
    for (const PendingRecording& recording : recordings) byID.insert(recording.id, recording);
    // Gone rows go first; the rest are put in the model's order, each kept row with its widget.
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (byID.contains(it.key())) {
            ++it;
            continue;
        }
        m_made.remove(it.value());
        delete m_list->takeItem(m_list->row(it.value()));
        it = m_items.erase(it);
    }
    for (int index = 0; index < recordings.size(); ++index) {
        const QUuid id = recordings[index].id;
        QListWidgetItem* item = m_items.value(id);
        if (item && m_list->item(index) == item) continue;
        if (item) {
            // Moving a row drops its widget; it is made again when in view.
            m_made.remove(item);
            m_list->takeItem(m_list->row(item));
        } else {
            item = new QListWidgetItem;
            item->setSizeHint(QSize(0, recoveryRowHeight));
            item->setData(Qt::UserRole, id);
            item->setFlags(Qt::ItemIsEnabled);
            m_items.insert(id, item);
        }
        m_list->insertItem(index, item);
    }
    m_recordings = byID;
    materialiseVisibleRows();
}

void RecordingRecoverySheet::materialiseVisibleRows()
{
    if (m_list->count() == 0) return;
    const QRect view = m_list->viewport()->rect();
    const QModelIndex top = m_list->indexAt(view.topLeft() + QPoint(1, 1));
    const QModelIndex bottom = m_list->indexAt(QPoint(1, view.bottom() - 1));
    const int first = std::max(0, (top.isValid() ? top.row() : 0) - recoveryRowMargin);
    const int last = std::min(m_list->count() - 1,
                              (bottom.isValid() ? bottom.row() : first + view.height() / recoveryRowHeight + 1)
                                  + recoveryRowMargin);
    for (QListWidgetItem* item : QSet<QListWidgetItem*>(m_made)) {
        const int index = m_list->row(item);
        if (index >= first && index <= last) continue;
        m_list->removeItemWidget(item);
        m_made.remove(item);
    }
    for (int index = first; index <= last; ++index) {
        QListWidgetItem* item = m_list->item(index);
        if (m_made.contains(item)) continue;
        m_list->setItemWidget(item, makeRow(m_recordings.value(item->data(Qt::UserRole).toUuid())));
        m_made.insert(item);
    }
    refreshButtons();
}

QWidget* RecordingRecoverySheet::makeRow(const PendingRecording& recording)
{
    // The panel, with the gap to the next row below it.
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, recoveryRowGap);
    auto* panel = new StudioPanel(StudioInsets::panel, holder);
    holderLayout->addWidget(panel);
    panel->setObjectName(QStringLiteral("recording-recovery-row"));
    panel->setAccessibleName(recording.audioFileName);
    auto* row = new QHBoxLayout;
    row->setSpacing(StudioSpacing::group);
    panel->contentLayout()->addLayout(row);
    row->addWidget(makeSymbol(QStringLiteral("waveform.badge.exclamationmark"), StudioSymbolSize::large,
                              StudioPalette::signalAmber(), panel));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(StudioSpacing::caption);
    auto* name = new ElidedLabel(recording.audioFileName, StudioTypography::headline(),
                                 StudioPalette::manuscriptIvory(), panel);
    name->setObjectName(QStringLiteral("recording-recovery-name"));
    texts->addWidget(name);
    texts->addWidget(makeLine(RecordingRecoveryText::sourceText(recording.context), StudioTypography::caption(),
                              StudioPalette::manuscriptMuted(), panel, QStringLiteral("recording-recovery-source")));
    texts->addWidget(makeLine(RecordingRecoveryText::dateText(recording.createdAt), StudioTypography::figure(),
                              StudioPalette::manuscriptMuted(), panel));
    row->addLayout(texts, 1);
    if (m_appModel.pendingRecordingSourceIsAvailable(recording)) {
        QPushButton* recover = primaryButton(RecordingRecoveryText::recoverTitle(recording.context),
                                             QStringLiteral("recording-recovery-recover"), panel);
        connect(recover, &QPushButton::clicked, this, [this, recording] { run(recording, true); });
        row->addWidget(recover, 0, Qt::AlignVCenter);
    }
    QPushButton* save = secondaryButton(QStringLiteral("Save as New Idea"),
                                        QStringLiteral("recording-recovery-save-idea"), panel);
    connect(save, &QPushButton::clicked, this, [this, recording] { run(recording, false); });
    row->addWidget(save, 0, Qt::AlignVCenter);
    return holder;
}

void RecordingRecoverySheet::refreshButtons()
{
    for (QListWidgetItem* item : std::as_const(m_made)) {
        if (QWidget* row = m_list->itemWidget(item))
            for (QPushButton* button : row->findChildren<QPushButton*>()) button->setEnabled(!m_workingID);
    }
}

void RecordingRecoverySheet::run(const PendingRecording& recording, bool recover)
{
    if (m_workingID) return;
    runViewOperation(
        this,
        recover ? m_appModel.recoverPendingRecording(recording) : m_appModel.savePendingRecordingAsIdea(recording),
        [this] {
            if (m_appModel.pendingRecordings().isEmpty()) QDialog::accept();
        },
        [this, id = recording.id](bool working) {
            m_workingID = working ? std::optional(id) : std::nullopt;
            refreshButtons();
        });
}

}  // namespace zoduze
