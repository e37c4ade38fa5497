/*
 * Lays out one scrolling column in the constructor and afterwards only updates it: four bindings
 * to the model's signals lead to the refresh methods, which read the model afresh and copy its
 * state into the widgets. The button handlers touch no widget; they hand operations to the model
 * and leave the page to follow its signals. Cards arrive in steps, a first batch from refreshTakes
 * and the rest from m_cardSlice, both through buildTakeCards. A second timer, m_tick, advances
 * playback between a show and a hide event.
 */
#include "Views/Takes/TakesStudioView.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/StudioContentTypes.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/FilePanel.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Common/internal/ModePage.h"
#include "Views/Takes/RecordingStrip.h"
#include "Views/Takes/TakeCard.h"
#include "Views/Takes/TakeTimeText.h"
#include "Views/Takes/internal/TakeControls.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zoduze {

namespace {

// The empty page's height while the song has no take.
constexpr int takesEmptyMinimumHeight = 360;
// More cards than a tall window shows at once.
constexpr int cardsBuiltAtOnce = 6;
// About a frame.
constexpr int firstSliceDelayMilliseconds = 16;

// The playback error's row: red text on a faint red rounded rectangle.
class ErrorBanner final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The rectangle fills the whole widget, and the symbol, text and button are children, which Qt
    // paints over it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(StudioShapes::continuousRoundedRect(QRectF(rect()), StudioRadius::card),
                         StudioPalette::withAlpha(StudioPalette::signalRed(), 0.1));
    }
};

}  // namespace

// The order matters: the widget pointers have no initial value and the refresh methods use them
// unchecked, so the signals are bound last, once each widget exists.
TakesStudioView::TakesStudioView(SongWorkspaceModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("takes-studio"));
    // Qt fills the background from the palette's Window colour, so the fill has no effect of its
    // own without the colour set below.
    setAutoFillBackground(true);
    QPalette backdrop = palette();
    backdrop.setColor(QPalette::Window, StudioPalette::scoreBlack());
    setPalette(backdrop);

    m_scroll->setObjectName(QStringLiteral("takes-scroll"));
    // The column's widgets go into `content`, while `page` is what the scroll area is given once
    // the column is complete.
    const auto [page, content] = internal::makeModePage(*m_scroll, QStringLiteral("takes-page"),
                                                        internal::modePageMaximumWidth, true);
    content->setObjectName(QStringLiteral("takes-column"));
    // The page shows its scroll bar only once its cards outgrow the window.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->addWidget(m_scroll);

    // Built in reading order, which is also the order Tab walks.
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(StudioInsets::page, StudioInsets::page, StudioInsets::page, StudioInsets::page);
    column->setSpacing(StudioSpacing::page);

    buildHeader(column, content);

    // Starts at zero and without a cancel action; refreshRecording shows it and supplies the
    // elapsed time, the level and the action.
    m_strip = new RecordingStrip(0, 0, {}, content);
    m_strip->hide();
    column->addWidget(m_strip);

    buildBanner(column, content);

    m_empty = new ContentUnavailableView(
        QStringLiteral("waveform"), QStringLiteral("No takes yet"),
        QStringLiteral("Record one high-quality M4A sketch or import an original audio file."), content);
    m_empty->setObjectName(QStringLiteral("takes-empty"));
    m_empty->setMinimumHeight(takesEmptyMinimumHeight);
    column->addWidget(m_empty);

    m_cardList = new QWidget(content);
    m_cardList->setObjectName(QStringLiteral("take-cards"));
    auto* cardLayout = new QVBoxLayout(m_cardList);
    cardLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    cardLayout->setSpacing(StudioSpacing::page);
    column->addWidget(m_cardList);
    // Rows are matched by take id, so an edited take keeps its card and is passed to setTake, and
    // only an id without a card gets a new one.
    m_cards.place(cardLayout, 0,
                  KeyedList<SongTake, TakeCard, QUuid>::Rows{
                      [](const SongTake& take) { return take.id; },
                      [this](const SongTake& take) { return new TakeCard(m_model, take, m_cardList); },
                      [](TakeCard& card, const SongTake& take) { card.setTake(take); }});
    // Takes the spare height below the last widget, so a short column stays at the top.
    column->addStretch(1);

    // The scroll area owns the page from here on.
    m_scroll->setWidget(page);

    m_tick.setInterval(SongWorkspaceModel::playbackTickInterval);
    // Qt's default coarse timer may stray by about five percent of its interval, which would make
    // the playheads move unevenly.
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, [this] { m_model.advancePlayback(); });
    // Fires once per start, so the slices end by themselves when buildTakeCards reports nothing
    // left.
    m_cardSlice.setSingleShot(true);
    connect(&m_cardSlice, &QTimer::timeout, this, [this] {
        // Asking for at least one card guarantees progress even when the time is already spent: 20
        // takes with 6 built at first need at most 14 more turns. A delay of 0 still returns to
        // the event loop between slices, so input and painting get their turn.
        if (buildTakeCards(1)) m_cardSlice.start(0);
    });

    bind(&m_model, &SongWorkspaceModel::recordingChanged, this, [this] { refreshRecording(); });
    bind(&m_model, &SongWorkspaceModel::playbackChanged, this, [this] { refreshBanner(); });
    bind(&m_model, &SongWorkspaceModel::takesChanged, this, [this] { refreshTakes(); });
    bind(&m_model, &SongWorkspaceModel::songChanged, this, [this] { refreshEditing(); });
}

TakesStudioView::~TakesStudioView() = default;

// A take whose slice has not run yet has no card, so its presence in the model does not mean there
// is one to find here.
TakeCard* TakesStudioView::card(const QUuid& takeID) const
{
    return m_cards.row(takeID);
}

void TakesStudioView::buildHeader(QVBoxLayout* column, QWidget* parent)
{
    QVBoxLayout* texts = makeHeading(
        {.title = QStringLiteral("Takes"),
         .subtitle = QStringLiteral("Capture the room. Mark the moments worth returning to."),
         .titleFont = StudioTypography::largeTitle(),
         .titleName = QStringLiteral("takes-title"),
         .subtitleName = QStringLiteral("takes-subtitle")},
        parent);

    m_import = new QPushButton(QStringLiteral("Import Audio"), parent);
    m_import->setObjectName(QStringLiteral("takes-import"));
    m_import->setIcon(StudioSymbols::icon(QStringLiteral("square.and.arrow.down"), StudioPalette::manuscriptIvory()));
    m_import->setIconSize(QSize(StudioSymbolSize::regular, StudioSymbolSize::regular));
    StudioSecondaryButtonStyle::apply(m_import);
    connect(m_import, &QPushButton::clicked, this, &TakesStudioView::importAudio);

    // Made without text or icon, since refreshRecording sets both for the state the recorder is
    // in.
    m_record = new QPushButton(parent);
    m_record->setObjectName(QStringLiteral("takes-record"));
    m_record->setIconSize(QSize(StudioSymbolSize::regular, StudioSymbolSize::regular));
    StudioSecondaryButtonStyle::apply(m_record);
    setTextColour(m_record, StudioPalette::signalRed());
    connect(m_record, &QPushButton::clicked, this, &TakesStudioView::toggleRecording);

    auto* header = new QHBoxLayout;
    header->setSpacing(StudioSpacing::controls);
    // The heading alone stretches, which pushes both buttons to the far edge; they align to the
    // top to stay level with the title when the subtitle wraps or adds height.
    header->addLayout(texts, 1);
    header->addWidget(m_import, 0, Qt::AlignTop);
    header->addWidget(m_record, 0, Qt::AlignTop);
    column->addLayout(header);
}

void TakesStudioView::buildBanner(QVBoxLayout* column, QWidget* parent)
{
    m_banner = new ErrorBanner(parent);
    m_banner->setObjectName(QStringLiteral("playback-error-banner"));
    QWidget* symbol = makeSymbol(QStringLiteral("exclamationmark.triangle"), StudioSymbolSize::medium,
                                 StudioPalette::signalRed(), m_banner);
    m_bannerText = makeText(QString(), m_banner->font(), StudioPalette::signalRed(), m_banner,
                            QStringLiteral("playback-error-text"));
    QPushButton* dismiss = internal::makeBareTextButton(QStringLiteral("Dismiss"), StudioPalette::signalRed(),
                                                        m_banner);
    dismiss->setObjectName(QStringLiteral("playback-error-dismiss"));
    // Clears the error in the model instead of hiding the banner, because refreshBanner derives
    // the banner's visibility from that error.
    connect(dismiss, &QPushButton::clicked, this, [this] { m_model.clearPlaybackError(); });
    auto* row = new QHBoxLayout(m_banner);
    row->setContentsMargins(StudioInsets::card, StudioInsets::card, StudioInsets::card, StudioInsets::card);
    row->setSpacing(StudioSpacing::row);
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(m_bannerText, 1);
    row->addWidget(dismiss, 0, Qt::AlignVCenter);
    m_banner->hide();
    column->addWidget(m_banner);
}

// Narrower than the model's isRecording, which can also be true for a recording that belongs
// elsewhere; cancelling and the viewer's right to stop depend on this one.
bool TakesStudioView::recordsThisSong() const
{
    return m_model.isRecordingThisSong();
}

// Runs on each recordingChanged, so the label counts along with the recording: 65.4 seconds
// elapsed reads "Stop 1:05". Text, icon and the "symbol" property are set together in both
// branches and must stay in step.
void TakesStudioView::refreshRecording()
{
    const bool recording = m_model.isRecording();
    if (recording) {
        m_record->setText(QStringLiteral("Stop ") + formatTime(m_model.recordingElapsed()));
        m_record->setIcon(StudioSymbols::icon(QStringLiteral("stop.fill"), StudioPalette::signalRed()));
        m_record->setProperty("symbol", QStringLiteral("stop.fill"));
    } else {
        m_record->setText(QStringLiteral("Record a Sketch"));
        m_record->setIcon(StudioSymbols::icon(QStringLiteral("mic"), StudioPalette::signalRed()));
        m_record->setProperty("symbol", QStringLiteral("mic"));
    }
    m_strip->setVisible(recording);
    // A hidden strip keeps its last values; they are replaced here when a recording is next shown.
    if (recording) {
        m_strip->setElapsed(m_model.recordingElapsed());
        m_strip->setLevel(m_model.recordingLevel());
        // Only this song's own recording may be thrown away from here.
        if (recordsThisSong()) m_strip->setCancel([this] { m_model.discardRecording(); });
        else m_strip->setCancel({});
    }
    // Whether the record button is enabled depends on whose recording is running, so it has to be
    // worked out again here and not only when the song changes.
    refreshEditing();
}

void TakesStudioView::refreshBanner()
{
    const std::optional<QString> error = m_model.takePlayback().error;
    // Set before the banner is shown, so it never appears with the previous message; without an
    // error the old text stays in the hidden label.
    if (error) m_bannerText->setText(*error);
    m_banner->setVisible(error.has_value());
}

void TakesStudioView::refreshTakes()
{
    // The first slice waits a frame, so that the turn that lays out and paints the first cards is not also
    // the one that makes the next.
    if (buildTakeCards(cardsBuiltAtOnce)) m_cardSlice.start(firstSliceDelayMilliseconds);
}

bool TakesStudioView::buildTakeCards(int atLeast)
{
    // A song of many takes gets its cards in slices: the first ones (what the window shows) at once, the
    // rest a slice per turn of the event loop, each slice ending once it took its time, so that no event
    // holds the window for long. The same turn lays the list out again and paints the window, so a slice
    // keeps to a couple of milliseconds.
    constexpr qint64 sliceNanoseconds = 2'000'000;
    // A change of the takes can come while a slice is still waiting. That slice is dropped, as
    // this call does its work, and the caller must start the timer again when the result is true.
    m_cardSlice.stop();
    QElapsedTimer slice;
    slice.start();
    const QList<SongTake>& takes = m_model.takes();
    int built = 0;
    const bool unfinished = m_cards.syncSome(takes, [&] {
        // Both conditions must hold to stop. With `atLeast` 6, six cards are built however long
        // they take, and a seventh only if less than 2 ms have passed; with 1, a single card that
        // takes 3 ms ends the slice.
        if (built >= atLeast && slice.nsecsElapsed() >= sliceNanoseconds) return false;
        ++built;
        return true;
    });
    // Decided by the model's takes and not by the cards built, so the empty page does not show
    // while cards are still to come.
    m_empty->setVisible(takes.isEmpty());
    m_cardList->setVisible(!takes.isEmpty());
    return unfinished;
}

// For a viewer while this song records, importing is disabled and the record button enabled; once
// that recording ends, both are disabled.
void TakesStudioView::refreshEditing()
{
    const bool editable = m_model.canEdit();
    m_import->setEnabled(editable);
    // Stopping this song's own recording stays possible for anyone.
    m_record->setEnabled(editable || recordsThisSong());
}

void TakesStudioView::importAudio()
{
    // Checked again because this method is public and can be called without the button, whose
    // disabled state would otherwise be the only guard.
    if (!m_model.canEdit()) return;
    // Serves as the panel's title and as the key for its folder, so the lookup and
    // rememberPanelChoice below must use the same text.
    const QString action = QStringLiteral("Import Audio");
    OpenPanelRequest request;
    request.title = action;
    request.acceptLabel = QStringLiteral("Import");
    request.kind = OpenPanelRequest::Kind::files;
    request.allowsMultiple = false;
    request.nameFilters = {
        StudioContentTypes::nameFilter(QStringLiteral("Audio"),
                                       {QStringLiteral("m4a"), QStringLiteral("mp3"), QStringLiteral("wav"),
                                        QStringLiteral("aif"), QStringLiteral("aiff"), QStringLiteral("flac"),
                                        QStringLiteral("ogg"), QStringLiteral("opus"), QStringLiteral("caf")})};
    request.accepts = StudioContentTypes::isAudio;
    request.folder = panelFolder(action);
    const std::optional<QStringList> chosen = FilePanel::shared().open(window(), request);
    // No value and an empty list both end the import quietly; constFirst below needs a list with
    // an entry.
    if (!chosen || chosen->isEmpty()) return;
    const QString path = chosen->constFirst();
    // A panel that cannot check its choice itself must not hand on a file of another kind.
    if (!StudioContentTypes::isAudio(path)) return;
    // Remembered only after the check, so a refused file leaves the stored choice as it was.
    rememberPanelChoice(action, path);
    runViewOperation(this, m_model.importAudio(path, TakeSource::imported));
}

void TakesStudioView::toggleRecording()
{
    // Decided when pressed, from the recorder itself: the label may trail it.
    if (m_model.isRecording()) runViewOperation(this, m_model.stopRecording());
    else runViewOperation(this, m_model.startRecording());
}

void TakesStudioView::showEvent(QShowEvent* event)
{
    // Qt also sends show and hide events when the window is restored or minimised; starting a
    // running timer merely restarts its interval.
    QWidget::showEvent(event);
    m_tick.start();
}

void TakesStudioView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Only the playback tick stops. m_cardSlice runs on, so cards still missing are finished while
    // the view is hidden.
    m_tick.stop();
}

}  // namespace zoduze
