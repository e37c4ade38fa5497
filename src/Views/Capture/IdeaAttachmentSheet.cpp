#include "Views/Capture/IdeaAttachmentSheet.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Song/SongTitle.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Capture/internal/CaptureWidgets.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zoduze {

using namespace internal::CaptureWidgets;

namespace {

constexpr int attachmentSheetWidth = 620;
constexpr int attachmentSheetHeight = 460;
constexpr int songListMinimumHeight = 240;
// The gap between two songs of the list.
constexpr int songGap = StudioSpacing::stack;

}  // namespace

namespace IdeaAttachmentText {

QList<SongListingRow> eligibleSongs(const QList<SongListingRow>& songs, const QSet<QUuid>& projectFileSongIDs,
                                    const IdeaRecordV1& idea)
{
    const QList<QUuid> attached = idea.attachedSongIDs.value_or(QList<QUuid>());
    QList<SongListingRow> eligible;
    for (const SongListingRow& song : songs)
        if (projectFileSongIDs.contains(song.id) && !attached.contains(song.id)) eligible.append(song);
    return eligible;
}

QString rowCaption(const SongListingRow& song)
{
    QStringList parts{displayName(song.status)};
    if (const std::optional<QString>& key = song.musicalKey) parts.append(*key);
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString footer(qsizetype recordingCount)
{
    return countOf(recordingCount, QStringLiteral("original recording"), QStringLiteral("original recordings"))
        + QStringLiteral(" \u00B7 source Idea retained");
}

}  // namespace IdeaAttachmentText

IdeaAttachmentSheet::IdeaAttachmentSheet(StudioAppModel& appModel, IdeaRecordV1 idea, OnAttached onAttached,
                                         QWidget* parent)
    : StudioSheet(QStringLiteral("Attach Idea"), QStringLiteral("idea-attachment-sheet"), parent)
    , m_appModel(appModel)
    , m_idea(std::move(idea))
    , m_onAttached(std::move(onAttached))
{
    setWindowModality(Qt::WindowModal);
    setMinimumSize(attachmentSheetWidth, attachmentSheetHeight);
    resize(attachmentSheetWidth, attachmentSheetHeight);

    QVBoxLayout* column =
        makeFrame(
            {.eyebrow = QStringLiteral("ATTACH IDEA"),
             .title = QStringLiteral("Keep the capture connected"),
             .subtitle = QStringLiteral("\u201C%1\u201D remains an unchanged Idea. Its writing is added as a labelled "
                                        "Song section and each selected original becomes a byte-preserved Take.")
                             .arg(m_idea.displayTitle()),
             .subtitleFont = StudioTypography::callout(),
             .spacing = StudioSpacing::symbolText,
             .subtitleName = QStringLiteral("idea-attachment-explanation")},
            StudioInsets::sheet)
            .column;

    m_chooser = new QStackedWidget(this);
    m_songs = new QListWidget(m_chooser);
    m_songs->setObjectName(QStringLiteral("idea-attachment-songs"));
    m_songs->setAccessibleName(QStringLiteral("Songs"));
    m_songs->setSelectionMode(QAbstractItemView::SingleSelection);
    m_songs->setMinimumHeight(songListMinimumHeight);
    m_songs->setSpacing(songGap);
    // A quiet selection, so that the row's texts keep their contrast on it.
    QPalette listPalette = m_songs->palette();
    listPalette.setColor(QPalette::Base, StudioPalette::tapeBrown());
    listPalette.setColor(QPalette::Highlight, StudioPalette::withAlpha(StudioPalette::patinaBronze(), 0.28));
    m_songs->setPalette(listPalette);
    connect(m_songs, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = m_songs->selectedItems();
        // A song that leaves the list keeps its selection; only the writer's choice changes it.
        if (!selected.isEmpty()) m_selectedSongID = selected.first()->data(Qt::UserRole).toUuid();
        refresh();
    });
    m_chooser->addWidget(m_songs);
    auto* placeholder = new ContentUnavailableView(
        QStringLiteral("music.note"), QStringLiteral("No eligible local Songs"),
        QStringLiteral("Create or save a .vtr Song first, or this Idea may already be attached to every local Song."),
        m_chooser);
    placeholder->setObjectName(QStringLiteral("idea-attachment-placeholder"));
    m_chooser->addWidget(placeholder);
    column->addWidget(m_chooser, 1);

    auto* footer = new QHBoxLayout;
    footer->addWidget(makeLine(IdeaAttachmentText::footer(m_idea.audioAssets.size()), StudioTypography::caption(),
                               StudioPalette::manuscriptMuted(), this, QStringLiteral("idea-attachment-footer")));
    footer->addStretch(1);
    m_cancel = secondaryButton(QStringLiteral("Cancel"), QStringLiteral("idea-attachment-cancel"), this);
    connect(m_cancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    footer->addWidget(m_cancel);
    m_attach = primaryButton(QStringLiteral("Attach to Song"), QStringLiteral("idea-attachment-attach"), this);
    connect(m_attach, &QPushButton::clicked, this, &IdeaAttachmentSheet::attach);
    footer->addWidget(m_attach);
    column->addLayout(footer);

    bind(&m_appModel,
         {&StudioAppModel::songsChanged, &StudioAppModel::songsExtended, &StudioAppModel::projectFileSongIDsChanged},
         this, [this] { refreshSongs(); });
}

void IdeaAttachmentSheet::refreshSongs()
{
    const QList<SongListingRow> eligible = IdeaAttachmentText::eligibleSongs(m_appModel.songs(),
                                                                             m_appModel.projectFileSongIDs(), m_idea);
    // Rows are kept by song, so the selection and the focus stay where they are.
    QHash<QUuid, QListWidgetItem*> rows;
    for (int index = 0; index < m_songs->count(); ++index)
        rows.insert(m_songs->item(index)->data(Qt::UserRole).toUuid(), m_songs->item(index));
    const QSignalBlocker blocker(m_songs);
    for (int index = 0; index < eligible.size(); ++index) {
        const SongListingRow& song = eligible[index];
        QListWidgetItem* item = rows.take(song.id);
        if (item) delete m_songs->itemWidget(item);
        if (!item) {
            item = new QListWidgetItem;
            item->setData(Qt::UserRole, song.id);
        } else {
            m_songs->takeItem(m_songs->row(item));
        }
        const QString title = SongTitle::shown(song.title);
        item->setData(Qt::AccessibleTextRole, QStringLiteral("Attach to ") + title);
        m_songs->insertItem(index, item);
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("idea-attachment-row"));
        auto* texts = new QVBoxLayout(row);
        texts->setContentsMargins(StudioInsets::row, StudioInsets::compact, StudioInsets::row, StudioInsets::compact);
        texts->setSpacing(StudioSpacing::stack);
        texts->addWidget(makeLine(title, StudioTypography::headline(), StudioPalette::manuscriptIvory(), row));
        texts->addWidget(makeLine(IdeaAttachmentText::rowCaption(song), StudioTypography::caption(),
                                  StudioPalette::manuscriptMuted(), row));
        item->setSizeHint(row->sizeHint());
        m_songs->setItemWidget(item, row);
        item->setSelected(m_selectedSongID == song.id);
    }
    for (QListWidgetItem* gone : std::as_const(rows)) delete gone;
    m_chooser->setCurrentIndex(eligible.isEmpty() ? 1 : 0);
    refresh();
}

void IdeaAttachmentSheet::refresh()
{
    m_cancel->setEnabled(!m_isAttaching);
    m_attach->setText(m_isAttaching ? QStringLiteral("Attaching\u2026") : QStringLiteral("Attach to Song"));
    m_attach->setEnabled(m_selectedSongID.has_value() && !m_isAttaching);
}

void IdeaAttachmentSheet::keyPressEvent(QKeyEvent* event)
{
    if (m_isAttaching && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void IdeaAttachmentSheet::closeEvent(QCloseEvent* event)
{
    if (m_isAttaching) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void IdeaAttachmentSheet::attach()
{
    if (!m_selectedSongID || m_isAttaching) return;
    const QList<SongListingRow> eligible = IdeaAttachmentText::eligibleSongs(m_appModel.songs(),
                                                                             m_appModel.projectFileSongIDs(), m_idea);
    const auto chosen = std::find_if(eligible.begin(), eligible.end(),
                                     [&](const SongListingRow& song) { return song.id == *m_selectedSongID; });
    if (chosen == eligible.end()) return;
    const SongListingRow song = *chosen;
    runViewOperation(
        this, m_appModel.attachIdea(m_idea, song),
        [this, songID = song.id] {
            // Closing asks the sheet whether it is still attaching.
            m_isAttaching = false;
            QPointer<IdeaAttachmentSheet> self(this);
            const OnAttached onAttached = m_onAttached;
            if (onAttached) onAttached(songID);
            if (self) QDialog::accept();
        },
        [this](bool attaching) {
            m_isAttaching = attaching;
            refresh();
        });
}

}  // namespace zoduze
