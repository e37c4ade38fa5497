/*
 * Shows the songs an idea can still be attached to, keeps one choice and has the application model
 * carry out the attachment. Changes to the model's songs or project files lead to `refreshSongs`,
 * which rebuilds the list; a click or an arrow key leads to `choose`, which stores the song's id
 * and rebinds the rows. `attach` looks that id up among the model's current songs before it
 * starts. While the operation runs, `m_isAttaching` holds back the buttons, Escape and the closing
 * of the window.
 */
#include "Views/Capture/IdeaAttachmentSheet.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Song/SongTitle.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Capture/internal/CaptureWidgets.h"
#include "Views/Common/RecyclingList.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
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

// A song the idea can go to: its title over its status and key, chosen as a radio button is chosen, its fill
// quiet when chosen so that its texts keep their contrast on it.
class SongChoiceRow final : public QRadioButton {
public:
    // A row starts blank and gets its song from `setSong`, because the list asks for rows without
    // saying which song they are for.
    explicit SongChoiceRow(QWidget* parent)
        : QRadioButton(parent)
        , m_title(makeLine(QString(), StudioTypography::headline(), StudioPalette::manuscriptIvory(), this))
        , m_caption(makeLine(QString(), StudioTypography::caption(), StudioPalette::manuscriptMuted(), this))
    {
        setObjectName(QStringLiteral("idea-attachment-row"));
        // The sheet keeps the one choice; a row only shows whether it is the one.
        setAutoExclusive(false);
        StudioFocusRing::attach(this, StudioRadius::control);
        auto* texts = new QVBoxLayout(this);
        texts->setContentsMargins(StudioInsets::row, StudioInsets::compact, StudioInsets::row, StudioInsets::compact);
        texts->setSpacing(StudioSpacing::stack);
        for (QLabel* label : {m_title, m_caption}) {
            // Mouse events pass the labels by and reach the button, so a click on the words
            // chooses the row.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(label);
        }
    }

    // Adds up the margins, the gap and the two line heights of the constructor's layout, so a
    // change there has to be made here too. With a compact inset of 6, a gap of 4 and lines of 18
    // and 14, a row would be 12 + 18 + 4 + 14 = 48 high.
    static int rowHeight()
    {
        return StudioInsets::compact * 2 + QFontMetrics(StudioTypography::headline()).height() + StudioSpacing::stack
            + QFontMetrics(StudioTypography::caption()).height();
    }

    QUuid songID() const { return m_songID; }

    // Sets everything that depends on the song, the chosen state included, because a row can be
    // bound again and must keep nothing of what it showed before.
    void setSong(const SongListingRow& song, bool chosen)
    {
        m_songID = song.id;
        const QString title = SongTitle::shown(song.title);
        m_title->setText(title);
        const QString caption = IdeaAttachmentText::rowCaption(song);
        m_caption->setText(caption);
        setAccessibleName(QStringLiteral("Attach to ") + title);
        setAccessibleDescription(caption);
        setChecked(chosen);
    }

protected:
    // A radio button normally answers only over its indicator and its own text, and here that text
    // is empty, so the whole row is made the target.
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }

    void paintEvent(QPaintEvent*) override
    {
        // The base class is not called, so no radio indicator is drawn. An unchosen row paints
        // nothing of its own, and its labels paint themselves.
        if (!isChecked()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(StudioPalette::withAlpha(StudioPalette::patinaBronze(), 0.28));
        painter.drawRoundedRect(QRectF(rect()), StudioRadius::control, StudioRadius::control);
    }

private:
    QUuid m_songID;
    QLabel* m_title;
    QLabel* m_caption;
};

}  // namespace

namespace IdeaAttachmentText {

QList<SongListingRow> eligibleSongs(const QList<SongListingRow>& songs, const QSet<QUuid>& projectFileSongIDs,
                                    const IdeaRecordV1& idea)
{
    const QList<QUuid> attached = idea.attachedSongIDs.value_or(QList<QUuid>());
    QList<SongListingRow> eligible;
    // An idea without a list of attached songs counts as attached to none. With songs A, B and C,
    // project files for A and C and the idea already attached to A, only C is left.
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
    m_songs = new RecyclingList(
        [this](QWidget* parent) {
            auto* row = new SongChoiceRow(parent);
            // The id is read from the row at the moment of the click, not captured here, because
            // the row may have been bound to another song since it was made.
            connect(row, &QAbstractButton::clicked, this, [this, row] { choose(row->songID()); });
            return row;
        },
        [this](QWidget* row, int index) {
            // The index counts in `m_eligible`, so that list and the keys given to `setKeys` must
            // have the same length and order.
            const SongListingRow& song = m_eligible.at(index);
            static_cast<SongChoiceRow*>(row)->setSong(song, m_selectedSongID == song.id);
        },
        m_chooser);
    m_songs->setObjectName(QStringLiteral("idea-attachment-songs"));
    m_songs->setAccessibleName(QStringLiteral("Songs"));
    m_songs->setMinimumHeight(songListMinimumHeight);
    m_songs->setRowMetrics(SongChoiceRow::rowHeight(), songGap);
    m_songs->setPadding(QMargins(songGap, songGap, songGap, songGap));
    QPalette listPalette = m_songs->viewport()->palette();
    listPalette.setColor(QPalette::Base, StudioPalette::tapeBrown());
    m_songs->viewport()->setPalette(listPalette);
    m_songs->viewport()->setAutoFillBackground(true);
    // The arrow keys choose as they move, as the click does.
    connect(m_songs, &RecyclingList::keyboardMoved, this, &IdeaAttachmentSheet::choose);
    // The order of adding numbers the pages: 0 is the list and 1 the placeholder, and
    // `refreshSongs` picks them by these numbers.
    m_chooser->addWidget(m_songs);
    auto* placeholder = new ContentUnavailableView(
        QStringLiteral("music.note"), QStringLiteral("No eligible local Songs"),
        QStringLiteral("Create or save a .vtr Song first, or this Idea may already be attached to every local Song."),
        m_chooser);
    placeholder->setObjectName(QStringLiteral("idea-attachment-placeholder"));
    m_chooser->addWidget(placeholder);
    column->addWidget(m_chooser, 1);

    // On a screen narrower than the sheet the note stands over the buttons.
    const bool narrow = hasLessRoomThan(QSize(attachmentSheetWidth, attachmentSheetHeight));
    auto* footer = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    footer->addWidget(makeLine(IdeaAttachmentText::footer(m_idea.audioAssets.size()), StudioTypography::caption(),
                               StudioPalette::manuscriptMuted(), this, QStringLiteral("idea-attachment-footer")));
    auto* buttons = new QHBoxLayout;
    footer->addLayout(buttons, 1);
    buttons->addStretch(1);
    m_cancel = secondaryButton(QStringLiteral("Cancel"), QStringLiteral("idea-attachment-cancel"), this);
    connect(m_cancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    buttons->addWidget(m_cancel);
    m_attach = primaryButton(QStringLiteral("Attach to Song"), QStringLiteral("idea-attachment-attach"), this);
    connect(m_attach, &QPushButton::clicked, this, &IdeaAttachmentSheet::attach);
    buttons->addWidget(m_attach);
    column->addLayout(footer);

    // Bound last, because `refreshSongs` uses the list, the page stack and both buttons, which
    // have to exist by the time it runs.
    bind(&m_appModel,
         {&StudioAppModel::songsChanged, &StudioAppModel::songsExtended, &StudioAppModel::projectFileSongIDsChanged},
         this, [this] { refreshSongs(); });
}

void IdeaAttachmentSheet::refreshSongs()
{
    // Replaced before the keys are set, because the row binder reads the songs from this member by
    // index.
    m_eligible = IdeaAttachmentText::eligibleSongs(m_appModel.songs(), m_appModel.projectFileSongIDs(), m_idea);
    // Rows are kept by song, so the focus stays where it is; a song that leaves the list keeps its choice.
    QList<QUuid> keys;
    keys.reserve(m_eligible.size());
    for (const SongListingRow& song : std::as_const(m_eligible)) keys.append(song.id);
    m_songs->setKeys(std::move(keys));
    m_chooser->setCurrentIndex(m_eligible.isEmpty() ? 1 : 0);
    refresh();
}

// The id is stored before the rows are rebound, since each bound row compares its song with it.
// Rebinding clears the tick of the row chosen before, which nothing else does as the rows are not
// exclusive. It also restores the tick of a chosen row clicked again, which the click itself has
// just switched off.
void IdeaAttachmentSheet::choose(const QUuid& songID)
{
    m_selectedSongID = songID;
    m_songs->rebind();
    refresh();
}

// Derives both buttons from the choice and the running state. A choice whose song has left the
// list still enables the attach button; `attach` makes the final check.
void IdeaAttachmentSheet::refresh()
{
    m_cancel->setEnabled(!m_isAttaching);
    m_attach->setText(m_isAttaching ? QStringLiteral("Attaching\u2026") : QStringLiteral("Attach to Song"));
    m_attach->setEnabled(m_selectedSongID.has_value() && !m_isAttaching);
}

void IdeaAttachmentSheet::keyPressEvent(QKeyEvent* event)
{
    // QDialog answers Escape with `reject`, so the key is taken here while an idea is being
    // attached. Other keys, and Escape at rest, go on to the dialog.
    if (m_isAttaching && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void IdeaAttachmentSheet::closeEvent(QCloseEvent* event)
{
    // An ignored close event leaves the window open, so the sheet is still there when the
    // operation reports its end.
    if (m_isAttaching) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void IdeaAttachmentSheet::attach()
{
    if (!m_selectedSongID || m_isAttaching) return;
    // Worked out afresh from the model, because `m_selectedSongID` outlives its row: a song that
    // has since lost its project file, or that the idea is already attached to, is not found and
    // nothing starts.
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
            // The callback may delete the sheet. It is therefore called through a local copy,
            // which does not go with the members, and the guarded pointer tells whether there is
            // still a sheet to accept.
            QPointer<IdeaAttachmentSheet> self(this);
            const OnAttached onAttached = m_onAttached;
            if (onAttached) onAttached(songID);
            if (self) QDialog::accept();
        },
        [this](bool attaching) {
            // The flag changes first, as `refresh` reads it for the button's text and for both
            // enabled states.
            m_isAttaching = attaching;
            refresh();
        });
}

}  // namespace zoduze
