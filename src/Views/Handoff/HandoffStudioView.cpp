/*
 * Lets the writer send a song out as files: preset cards and single-format cards start exports
 * through the song model, while pickers, a switch and check boxes hold what goes into them. The
 * constructor builds the page from top to bottom, then binds the model's version, song and take
 * signals to refresh methods that use the widgets just built. The choices live in the view's own
 * members (two version ids, a set of take ids, two flags): widget handlers write them, and refresh
 * methods copy them back into the widgets. Each showing of the page fills in choices that are
 * still empty. An export asks for a place, asks again before replacing an earlier result, hands
 * the work to the model and reports what was written in the status line.
 */
#include "Views/Handoff/HandoffStudioView.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Models/StudioContentTypes.h"
#include "Views/Common/AdaptiveGridLayout.h"
#include "Views/Common/FilePanel.h"
#include "Views/Common/PickerNames.h"
#include "Views/Common/StackWhenNarrow.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Handoff/internal/HandoffControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <array>
#include <functional>

namespace zoduze {

using internal::HandoffCard;
using internal::HandoffSwitch;
using internal::TakeCheckBox;

namespace {

// makeIntents walks this array, so its order is the order of the cards on the page. A preset added
// to the enum needs an entry here and a case in presetID, presetSymbol, title, description and
// exportPreset.
constexpr std::array allPresets{HandoffPreset::sessionLyricSheet, HandoffPreset::localReviewPack,
                                HandoffPreset::producerPack, HandoffPreset::archive};
// The cards leave room about their panels for the focus ring: the gaps between panels stay as designed.
constexpr int handoffCardGap = StudioSpacing::field - 2 * HandoffCard::ringRoom;
// The page's own sizes: the cards' narrowest widths, least heights, symbols and gaps, a picker's least width,
// and the symbols beside a note and of the status line.
constexpr int intentCardWidth = 220;
constexpr int intentCardHeight = 112;
constexpr int exportCardWidth = 245;
constexpr int exportCardHeight = 104;
constexpr int pickerMinimumWidth = 260;
// The least width at which the originals and privacy panels read side by side.
constexpr int panelNarrowestWidth = 300;
// Where the panels start from remembers the last folder chosen for a hand-off.
const char* const panelAction = "Handoff export";

// Used twice: as the tooltip of the review card while the song has no versions, and as the warning
// exportPreset sets when no review version is chosen.
const QString missingVersion = QStringLiteral("Create a named version before preparing a local review pack.");

// The result ends the card's object name, and refreshVersions finds the review card by the full
// name "handoff-intent-localReviewPack". If that string changes here alone, the card is no longer
// disabled when the song has no versions.
QString presetID(HandoffPreset preset)
{
    switch (preset) {
    case HandoffPreset::sessionLyricSheet: return QStringLiteral("sessionLyricSheet");
    case HandoffPreset::localReviewPack: return QStringLiteral("localReviewPack");
    case HandoffPreset::producerPack: return QStringLiteral("producerPack");
    case HandoffPreset::archive: return QStringLiteral("archive");
    }
    // Reached only by a value that has no case above. The switch has no default, so a compiler can
    // warn when a new preset is left out.
    return {};
}

QString presetSymbol(HandoffPreset preset)
{
    switch (preset) {
    case HandoffPreset::sessionLyricSheet: return QStringLiteral("doc.richtext");
    case HandoffPreset::localReviewPack: return QStringLiteral("text.bubble");
    case HandoffPreset::producerPack: return QStringLiteral("shippingbox");
    case HandoffPreset::archive: return QStringLiteral("archivebox");
    }
    return {};
}

// The last part of a path, a folder's name included.
QString lastComponent(const QString& path)
{
    // cleanPath first drops a trailing slash: fileName of "/Songs/Demo/" would be empty, while
    // that of "/Songs/Demo" is "Demo".
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

// One entry of a version picker: the text shown and the version id stored as item data. An invalid
// QVariant as the id marks a row that stands for no version, and pickedVersion turns it into
// nullopt.
struct PickerRow {
    QString text;
    QVariant id;
};

// A version named "Demo" taken from revision 4 reads "Demo · r4", so versions of the same name can
// still be told apart by their revision.
PickerRow versionRow(const SongVersion& version)
{
    return {version.name + QStringLiteral(" \u00B7 r") + QString::number(version.sourceRevision), version.id};
}

// Gives a picker its rows, leaving it alone when they are the ones it has: the song changes with every edit,
// and an open list must not be pulled from under the writer.
void setRows(QComboBox* picker, const QList<PickerRow>& rows)
{
    // The counts are compared first and the loop stops at the first difference, so rows[index] is
    // never read past the end of the list when the picker has more entries than there are rows.
    bool same = picker->count() == rows.size();
    for (int index = 0; same && index < picker->count(); ++index)
        same = picker->itemText(index) == rows[index].text && picker->itemData(index) == rows[index].id;
    if (same) return;
    // Clearing and refilling can move the current index, as the first row added to an empty combo
    // box may become the current one. Signals are held back meanwhile, and refreshVersions sets
    // the index it wants after each call.
    const QSignalBlocker quiet(picker);
    picker->clear();
    for (const PickerRow& row : rows) picker->addItem(row.text, row.id);
}

// A panel of one version choice, under its eyebrow.
StudioPanel* makeVersionPanel(const QString& objectName, const QString& eyebrow, QWidget* parent)
{
    auto* panel = new StudioPanel(StudioInsets::popover, parent);
    panel->setObjectName(objectName);
    panel->contentLayout()->setSpacing(StudioSpacing::controls);
    panel->contentLayout()->addWidget(makeEyebrow(eyebrow, panel));
    return panel;
}

QComboBox* makePicker(const QString& objectName, const QString& accessibleName, QWidget* parent)
{
    auto* picker = new QComboBox(parent);
    picker->setObjectName(objectName);
    namePicker(*picker, accessibleName);
    // The default policy measures the rows only when the picker is first shown. This one lets the
    // width follow rows that are replaced later, and the minimum width keeps a picker with short
    // rows or none from shrinking too far.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker->setMinimumWidth(pickerMinimumWidth);
    StudioFocusRing::attach(picker, StudioRadius::chip);
    return picker;
}

// The version of a picker's row; none for a row that stands for no version.
std::optional<QUuid> pickedVersion(const QComboBox* picker, int index)
{
    // itemData gives an invalid QVariant for the working draft's row and also for an index outside
    // the list, such as -1, so both come back as nullopt.
    const QVariant id = picker->itemData(index);
    return id.isValid() ? std::optional<QUuid>(id.toUuid()) : std::nullopt;
}

// The status line: its sentence and symbol on a faint wash of its own colour.
class StatusPlate final : public QWidget {
public:
    explicit StatusPlate(QWidget* parent)
        : QWidget(parent)
    {
    }

    // The colour is used only in paintEvent, so a new one shows after the repaint requested here.
    void setColour(const QColor& colour)
    {
        m_colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(StudioShapes::continuousRoundedRect(rect(), StudioRadius::control),
                         StudioPalette::withAlpha(m_colour, 0.08));
    }

private:
    QColor m_colour = StudioPalette::signalMoss();
};

// The card of one export format: the format's symbol, name and what it holds; pressing it runs `action`.
class ExportCard final : public HandoffCard {
public:
    ExportCard(StudioExportFormat format, std::function<void()> action, QWidget* parent)
        : HandoffCard(
            Content{
                .symbol = QString::fromLatin1(SongWorkspaceModel::exportFormatDescriptor(format).symbol),
                .title = SongWorkspaceModel::exportFormatName(format),
                .description = QString::fromUtf8(SongWorkspaceModel::exportFormatDescriptor(format).description),
                .trailingSymbol = QStringLiteral("square.and.arrow.up"),
                .minimumHeight = exportCardHeight,
                .symbolSize = StudioSymbolSize::large,
                .spacing = StudioSpacing::field,
            },
            parent)
        , m_format(format)
        , m_action(std::move(action))
    {
        setObjectName(QStringLiteral("handoff-export-") + rawValue(format));
        setAccessibleName(QStringLiteral("Export ") + title());
        // The parameter was moved into m_action before this body runs and is left in an
        // unspecified state, so the handler must call the member.
        connect(this, &QAbstractButton::clicked, this, [this] { m_action(); });
    }

    StudioExportFormat format() const { return m_format; }

private:
    StudioExportFormat m_format;
    std::function<void()> m_action;
};

}  // namespace

// The text appears on the card, after "Create" in its accessible name, in the folder panel's title
// and in the status line, so it has to read well inside a sentence such as "Created Archive record
// in Demos".
QString HandoffStudioView::title(HandoffPreset preset)
{
    switch (preset) {
    case HandoffPreset::sessionLyricSheet: return QStringLiteral("Session lyric sheet");
    case HandoffPreset::localReviewPack: return QStringLiteral("Local review pack");
    case HandoffPreset::producerPack: return QStringLiteral("Producer pack");
    case HandoffPreset::archive: return QStringLiteral("Archive record");
    }
    return {};
}

// Shown on the card and again as its tooltip. For the review pack, refreshVersions swaps the
// tooltip for missingVersion while the song has no versions.
QString HandoffStudioView::description(HandoffPreset preset)
{
    switch (preset) {
    case HandoffPreset::sessionLyricSheet:
        return QStringLiteral("A typeset PDF ready for a writing session or rehearsal.");
    case HandoffPreset::localReviewPack:
        return QStringLiteral(
            "A version-locked browser review with selected originals and returnable anchored feedback.");
    case HandoffPreset::producerPack:
        return QStringLiteral(
            "A named, checksummed folder with lyric sheet, ChordPro, metadata, credits and chosen original audio.");
    case HandoffPreset::archive:
        return QStringLiteral("The lossless Zoduze Song record with versions and selected originals.");
    }
    return {};
}

HandoffStudioView::HandoffStudioView(SongWorkspaceModel& model, QWidget* parent)
    : QScrollArea(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("handoff-studio"));
    const auto [page, column] = internal::makeModePage(*this, QStringLiteral("handoff-page"),
                                                       internal::modePageMaximumWidth, true);
    column->setObjectName(QStringLiteral("handoff-column"));

    // Built in reading order, which is also the order Tab walks.
    auto* blocks = new QVBoxLayout(column);
    blocks->setContentsMargins(StudioInsets::page, StudioInsets::page, StudioInsets::page, StudioInsets::page);
    blocks->setSpacing(StudioSpacing::page);
    blocks->addWidget(makeHeader(column));
    blocks->addWidget(makeIntents(column));
    blocks->addWidget(makeLocalReviewVersion(column));
    blocks->addWidget(makeProducerPackVersion(column));
    blocks->addWidget(makeExportCards(column));
    auto* panels = new QHBoxLayout;
    panels->setSpacing(StudioSpacing::section);
    panels->addWidget(makeOriginalsPanel(column), 1, Qt::AlignTop);
    panels->addWidget(makePrivacyPanel(column), 1, Qt::AlignTop);
    blocks->addLayout(panels);
    // On a narrow page the two panels stand one above the other: side by side they would run past its edge.
    stackWhenNarrow(*panels, *this, 2 * StudioInsets::page + 2 * panelNarrowestWidth + panels->spacing());
    blocks->addWidget(makeStatus(column));
    // The stretch takes the spare height when the page is taller than its blocks, which keeps them
    // together at the top.
    blocks->addStretch(1);
    setWidget(page);

    // Song changes are bound as well as version changes because the producer picker's first row
    // shows the song's working revision.
    bind(&m_model, {&SongWorkspaceModel::versionsChanged, &SongWorkspaceModel::songChanged}, this,
         [this] { refreshVersions(); });
    bind(&m_model, &SongWorkspaceModel::takesChanged, this, [this] { refreshTakeNotes(); });
    bindList(&m_model, &SongWorkspaceModel::takesChanged, this, m_takeBoxes, [this] { return m_model.takes(); });
    // Bound after the list binding on the same signal, because the chain walks the boxes that
    // binding has made. In the other order, a new take's box would stay out of the chain until the
    // takes changed again.
    bind(&m_model, &SongWorkspaceModel::takesChanged, this, [this] { chainTakeBoxes(); });
    // With no status set yet, this hides the status line until the first setStatus.
    refreshStatus();
}

HandoffStudioView::~HandoffStudioView() = default;

QWidget* HandoffStudioView::makeHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* lines = new QVBoxLayout(header);
    lines->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    lines->setSpacing(StudioSpacing::symbolText);
    lines->addWidget(makeText(QStringLiteral("Handoff"), StudioTypography::largeTitle(),
                              StudioPalette::manuscriptIvory(), header, QStringLiteral("handoff-title")));
    lines->addWidget(makeText(
        QStringLiteral("Leave the room with useful files\u2014no flattened mystery format and no rights claim."),
        StudioTypography::body(), StudioPalette::manuscriptMuted(), header, QStringLiteral("handoff-subtitle")));
    return header;
}

QWidget* HandoffStudioView::makeIntents(QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* rows = new QVBoxLayout(block);
    rows->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    // Each card keeps ringRoom free around its panel. Taking that amount off the spacing leaves
    // the visible distance from the eyebrow to the first panel at StudioSpacing::field.
    rows->setSpacing(StudioSpacing::field - HandoffCard::ringRoom);
    rows->addWidget(makeEyebrow(QStringLiteral("START WITH AN INTENT"), block));
    // The ring room is added on both sides, so a column of the least width still gives the visible
    // panel its 220. The grid has no parent until addLayout takes it over below, which is why the
    // cards are given block as their parent directly.
    auto* grid = new AdaptiveGridLayout(intentCardWidth + 2 * HandoffCard::ringRoom, handoffCardGap);
    for (const HandoffPreset preset : allPresets) {
        auto* card = new HandoffCard(
            HandoffCard::Content{
                .symbol = presetSymbol(preset),
                .title = title(preset),
                .description = description(preset),
                .trailingSymbol = std::nullopt,
                .minimumHeight = intentCardHeight,
                .symbolSize = StudioSymbolSize::large,
                .spacing = StudioSpacing::row,
            },
            block);
        card->setObjectName(QStringLiteral("handoff-intent-") + presetID(preset));
        card->setAccessibleName(QStringLiteral("Create ") + title(preset));
        card->setToolTip(description(preset));
        // The preset is captured by value because the loop variable is gone by the time a card is
        // clicked.
        connect(card, &QAbstractButton::clicked, this, [this, preset] { exportPreset(preset); });
        grid->addWidget(card);
        // Kept so that refreshVersions can enable or disable the review card as versions come and
        // go.
        m_intentCards.append(card);
    }
    rows->addLayout(grid);
    return block;
}

// Builds both states of the panel at once: a row that leads to the Versions mode, and the picker
// with its captions. refreshVersions then shows one or the other, so nothing has to be rebuilt
// when the song gets its first version.
QWidget* HandoffStudioView::makeLocalReviewVersion(QWidget* parent)
{
    StudioPanel* panel = makeVersionPanel(QStringLiteral("handoff-review-version-panel"),
                                          QStringLiteral("LOCAL REVIEW VERSION"), parent);
    QVBoxLayout* rows = panel->contentLayout();

    m_noVersionsRow = new QWidget(panel);
    m_noVersionsRow->setObjectName(QStringLiteral("handoff-no-versions"));
    auto* row = new QHBoxLayout(m_noVersionsRow);
    row->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    row->setSpacing(StudioSpacing::row);
    row->addWidget(makeSymbol(QStringLiteral("info.circle"), StudioSymbolSize::regular,
                              StudioPalette::manuscriptMuted(), m_noVersionsRow));
    row->addWidget(makeText(QStringLiteral("Create a named version before preparing a review pack."),
                            StudioTypography::body(), StudioPalette::manuscriptMuted(), m_noVersionsRow),
                   1);
    auto* goToVersions = new QPushButton(QStringLiteral("Go to Versions"), m_noVersionsRow);
    goToVersions->setObjectName(QStringLiteral("handoff-go-to-versions"));
    goToVersions->setAccessibleName(QStringLiteral("Go to Versions"));
    StudioSecondaryButtonStyle::apply(goToVersions);
    StudioFocusRing::attach(goToVersions, StudioRadius::control);
    connect(goToVersions, &QPushButton::clicked, this, [this] { m_model.setMode(WorkspaceMode::versions); });
    row->addWidget(goToVersions);
    rows->addWidget(m_noVersionsRow);

    m_reviewPicker = makePicker(QStringLiteral("handoff-review-version"), QStringLiteral("Immutable version"), panel);
    // Seen while the current index is -1, which is what refreshVersions sets when no version is
    // chosen or the chosen id is not in the list.
    m_reviewPicker->setPlaceholderText(QStringLiteral("Immutable version"));
    // activated is sent when the writer picks a row, not when setCurrentIndex is called. The
    // refresh methods can therefore move the picker without writing back to
    // m_localReviewVersionID.
    connect(m_reviewPicker, &QComboBox::activated, this, [this](int index) {
        m_localReviewVersionID = pickedVersion(m_reviewPicker, index);
        refreshReviewCaption();
    });
    rows->addWidget(m_reviewPicker, 0, Qt::AlignLeft);

    // Starts empty; refreshReviewCaption writes the sentence and shows the label only while the
    // chosen version is found among the model's versions.
    m_reviewCount = makeText(QString(), StudioTypography::caption(), StudioPalette::manuscriptMuted(), panel,
                             QStringLiteral("handoff-review-count"));
    rows->addWidget(m_reviewCount);
    m_reviewLock = makeText(QStringLiteral("Review is locked to this named version. The reviewer returns a "
                                           ".zuvezidozirari file; importing it cannot edit the song."),
                            StudioTypography::caption(), StudioPalette::signalMoss(), panel,
                            QStringLiteral("handoff-review-lock"));
    rows->addWidget(m_reviewLock);
    return panel;
}

// This panel needs no empty state: its first row is the working draft, so there is something to
// pick even when the song has no named version.
QWidget* HandoffStudioView::makeProducerPackVersion(QWidget* parent)
{
    StudioPanel* panel = makeVersionPanel(QStringLiteral("handoff-producer-version-panel"),
                                          QStringLiteral("PRODUCER PACK VERSION"), parent);
    QVBoxLayout* rows = panel->contentLayout();
    m_producerPicker = makePicker(QStringLiteral("handoff-producer-version"), QStringLiteral("Version identity"),
                                  panel);
    // Picking the working draft stores nullopt, and exportPreset hands that on to the model as "no
    // version".
    connect(m_producerPicker, &QComboBox::activated, this,
            [this](int index) { m_producerPackVersionID = pickedVersion(m_producerPicker, index); });
    rows->addWidget(m_producerPicker, 0, Qt::AlignLeft);
    rows->addWidget(makeText(QStringLiteral("The pack names its exact working revision or immutable named version "
                                            "and verifies every copied original by SHA-256."),
                             StudioTypography::caption(), StudioPalette::manuscriptMuted(), panel));
    return panel;
}

QWidget* HandoffStudioView::makeExportCards(QWidget* parent)
{
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("handoff-export-cards"));
    auto* grid = new AdaptiveGridLayout(exportCardWidth + 2 * HandoffCard::ringRoom, handoffCardGap, block);
    // The model decides which formats there are and in what order. Each card keeps its own copy of
    // the format, as exportFormat needs it long after this loop has ended.
    for (const StudioExportFormat format : SongWorkspaceModel::allExportFormats())
        grid->addWidget(new ExportCard(
            format, [this, format] { exportFormat(format); }, block));
    return block;
}

QWidget* HandoffStudioView::makeOriginalsPanel(QWidget* parent)
{
    auto* panel = new StudioPanel(StudioInsets::popover, parent);
    panel->setObjectName(QStringLiteral("handoff-originals"));
    QVBoxLayout* rows = panel->contentLayout();
    rows->setSpacing(StudioSpacing::group);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(StudioSpacing::field);
    titleRow->addWidget(
        makeText(QStringLiteral("Original takes"), StudioTypography::title2(), StudioPalette::manuscriptIvory(), panel),
        1);
    m_includeSwitch = new HandoffSwitch(QStringLiteral("Include"), panel);
    m_includeSwitch->setObjectName(QStringLiteral("handoff-include-originals"));
    m_includeSwitch->setAccessibleName(QStringLiteral("Include original takes"));
    m_includeSwitch->setAccessibleDescription(QStringLiteral("Original takes"));
    // Set before toggled is connected, so the starting value does not run the handler while the
    // rest of the panel, take boxes included, is still to be built.
    m_includeSwitch->setChecked(m_includeOriginalTakes);
    // Switching off only greys out the boxes. The ids in m_selectedTakeIDs stay, so switching on
    // again brings back the same ticks.
    connect(m_includeSwitch, &QAbstractButton::toggled, this, [this](bool on) {
        m_includeOriginalTakes = on;
        showTakeChoices();
    });
    titleRow->addWidget(m_includeSwitch, 0, Qt::AlignVCenter);
    rows->addLayout(titleRow);
    rows->addWidget(makeText(QStringLiteral("Choose which untouched source files travel inside the Zoduze Song "
                                            "package. Other export formats never embed audio."),
                             StudioTypography::callout(), StudioPalette::manuscriptMuted(), panel));
    m_noTakes = makeText(QStringLiteral("No audio originals linked to this song."), StudioTypography::body(),
                         StudioPalette::manuscriptMuted(), panel, QStringLiteral("handoff-no-takes"));
    rows->addWidget(m_noTakes);
    m_keeperNote = makeText(QStringLiteral("Keeper takes are selected first. You can include any original you need."),
                            StudioTypography::caption(), StudioPalette::manuscriptMuted(), panel,
                            QStringLiteral("handoff-keeper-note"));
    rows->addWidget(m_keeperNote);
    auto* takeRows = new QVBoxLayout;
    takeRows->setSpacing(StudioSpacing::symbolText);
    rows->addLayout(takeRows);
    // The first function gives a take's key, the second makes its box and the third brings an
    // existing box up to date. The last two both go through showTake, so a new box and a refreshed
    // one are filled by the same rules.
    m_takeBoxes.place(takeRows, 0,
                      KeyedList<SongTake, TakeCheckBox, QUuid>::Rows{
                          [](const SongTake& take) { return take.id; },
                          [this, panel](const SongTake& take) {
                              auto* box = new TakeCheckBox(panel);
                              box->setObjectName(QStringLiteral("handoff-take-") + Text::uuidText(take.id));
                              // The handler captures a copy of the id and not the take, because
                              // the reference belongs to this call while the box lives on.
                              const QUuid id = take.id;
                              // A tick changes the set at once, and the exports read the set,
                              // except the review pack, whose originals come from the chosen
                              // version. showTake holds this signal back when it sets a tick
                              // itself.
                              connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
                                  if (on) m_selectedTakeIDs.insert(id);
                                  else m_selectedTakeIDs.remove(id);
                              });
                              showTake(*box, take);
                              return box;
                          },
                          [this](TakeCheckBox& box, const SongTake& take) { showTake(box, take); }});
    return panel;
}

QWidget* HandoffStudioView::makePrivacyPanel(QWidget* parent)
{
    auto* panel = new StudioPanel(StudioInsets::popover, parent);
    panel->setObjectName(QStringLiteral("handoff-privacy"));
    QVBoxLayout* rows = panel->contentLayout();
    rows->setSpacing(StudioSpacing::group);
    rows->addWidget(makeText(QStringLiteral("Privacy & provenance"), StudioTypography::title2(),
                             StudioPalette::manuscriptIvory(), panel));
    m_privateFeedback = new QCheckBox(QStringLiteral("Include private review comments"), panel);
    m_privateFeedback->setObjectName(QStringLiteral("handoff-private-feedback"));
    m_privateFeedback->setAccessibleName(QStringLiteral("Include private review comments"));
    m_privateFeedback->setFont(StudioTypography::body());
    m_privateFeedback->setChecked(m_includePrivateFeedback);
    // Only exportFormat reads this flag. Among the presets, the lyric sheet and the archive pass
    // false in its place, and the two packs take no such argument.
    connect(m_privateFeedback, &QCheckBox::toggled, this, [this](bool on) { m_includePrivateFeedback = on; });
    rows->addWidget(m_privateFeedback);
    rows->addWidget(makeText(QStringLiteral("Off by default. If selected, comments appear only in the Zoduze Song "
                                            "package and session metadata export."),
                             StudioTypography::callout(), StudioPalette::manuscriptMuted(), panel));
    auto* divider = new QFrame(panel);
    divider->setFixedHeight(StudioControlHeight::rule);
    // The rule is a frame of fixed height filled with one colour: autoFillBackground paints the
    // palette's Window role, which is set to the hairline colour below. Without it the frame would
    // show nothing.
    divider->setAutoFillBackground(true);
    QPalette tint = divider->palette();
    tint.setColor(QPalette::Window, StudioPalette::hairline());
    divider->setPalette(tint);
    rows->addWidget(divider);
    auto* provenance = new QHBoxLayout;
    provenance->setSpacing(StudioSpacing::row);
    provenance->addWidget(
        makeSymbol(QStringLiteral("checkmark.shield"), StudioSymbolSize::regular, StudioPalette::signalMoss(), panel),
        0, Qt::AlignTop);
    provenance->addWidget(
        makeText(QStringLiteral("Immutable versions and split approval history are included in the portable record."),
                 StudioTypography::callout(), StudioPalette::signalMoss(), panel),
        1);
    rows->addLayout(provenance);
    rows->addWidget(makeText(SongWorkspaceModel::rightsDisclaimer(), StudioTypography::caption(),
                             StudioPalette::manuscriptMuted(), panel, QStringLiteral("handoff-disclaimer")));
    return panel;
}

// The line is made once, empty, and filled by refreshStatus. That method uses static_cast to treat
// this widget as a StatusPlate and its layout as a QHBoxLayout, so a change of either type here
// must be made there too.
QWidget* HandoffStudioView::makeStatus(QWidget* parent)
{
    auto* plate = new StatusPlate(parent);
    m_status = plate;
    m_status->setObjectName(QStringLiteral("handoff-status"));
    auto* row = new QHBoxLayout(m_status);
    row->setContentsMargins(StudioInsets::card, StudioInsets::card, StudioInsets::card, StudioInsets::card);
    row->setSpacing(StudioSpacing::row);
    m_statusText = makeText(QString(), StudioTypography::body(), StudioPalette::signalMoss(), m_status,
                            QStringLiteral("handoff-status-text"));
    // Lets the writer select the sentence and copy it, for instance to look for the folder it
    // names.
    m_statusText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_statusText, 1);
    return m_status;
}

void HandoffStudioView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored, and
    // is not a new visit to the page. Only a show made by the program fills in the empty choices.
    if (!event->spontaneous()) preselect();
}

// Fills only what is empty: a version id that is set, or a take set with at least one id, is kept
// from the last showing. The members are changed here without any widget signal, so the two
// refresh calls at the end are what make the pickers and boxes show them.
void HandoffStudioView::preselect()
{
    if (m_selectedTakeIDs.isEmpty()) {
        QSet<QUuid> keepers;
        QSet<QUuid> all;
        for (const SongTake& take : m_model.takes()) {
            all.insert(take.id);
            if (take.intent == TakeIntent::keeper) keepers.insert(take.id);
        }
        // With takes A, B and C where only A is a keeper, the set becomes A alone; with no keeper
        // it becomes all three. With no takes it stays empty, and the next showing tries again.
        m_selectedTakeIDs = keepers.isEmpty() ? all : keepers;
    }
    const QList<SongVersion>& versions = m_model.versions();
    // The isEmpty test guards first(), which must not be called on an empty list. With no versions
    // both ids stay unset: the producer pack then stands for the working draft, and the review
    // pack is not exported.
    if (!m_producerPackVersionID && !versions.isEmpty()) m_producerPackVersionID = versions.first().id;
    if (!m_localReviewVersionID && !versions.isEmpty()) m_localReviewVersionID = versions.first().id;
    refreshVersions();
    showTakeChoices();
}

// Reads the chosen ids but does not change them. It can run at any time after the constructor has
// built the widgets, and it repeats itself without harm to an open list because setRows leaves
// equal rows alone.
void HandoffStudioView::refreshVersions()
{
    const QList<SongVersion>& versions = m_model.versions();
    const bool hasVersions = !versions.isEmpty();
    for (HandoffCard* card : std::as_const(m_intentCards)) {
        if (card->objectName() != QStringLiteral("handoff-intent-localReviewPack")) continue;
        card->setEnabled(hasVersions);
        card->setToolTip(hasVersions ? description(HandoffPreset::localReviewPack) : missingVersion);
    }

    QList<PickerRow> reviewRows;
    for (const SongVersion& version : versions) reviewRows.append(versionRow(version));
    setRows(m_reviewPicker, reviewRows);
    // Set on each run, not just after new rows, because the id may have changed while the list
    // stayed the same, as in preselect. findData gives -1 for an id that is not in the list, which
    // shows the placeholder.
    m_reviewPicker->setCurrentIndex(m_localReviewVersionID ? m_reviewPicker->findData(*m_localReviewVersionID) : -1);
    m_noVersionsRow->setVisible(!hasVersions);
    m_reviewPicker->setVisible(hasVersions);
    m_reviewLock->setVisible(hasVersions);

    // An edit that raises the revision changes the draft row's text, so setRows refills the
    // producer picker while the review picker keeps its rows. Without a song the row reads
    // "Working Draft r1".
    const long long revision = m_model.song() ? m_model.song()->revision : 1;
    QList<PickerRow> producerRows{{QStringLiteral("Working Draft r") + QString::number(revision), QVariant()}};
    // The draft takes row 0, so a version in row 2 of the review picker is in row 3 here. The
    // index is therefore looked up by id for each picker and cannot be shared between them.
    producerRows.append(reviewRows);
    setRows(m_producerPicker, producerRows);
    // No id means the working draft, which is row 0. In the review picker the same state means
    // that nothing is chosen, hence -1 there.
    m_producerPicker->setCurrentIndex(m_producerPackVersionID ? m_producerPicker->findData(*m_producerPackVersionID)
                                                              : 0);
    refreshReviewCaption();
}

void HandoffStudioView::refreshReviewCaption()
{
    // Stays null both when no version is chosen and when the chosen id matches none of the model's
    // versions; the label is hidden in either case.
    const SongVersion* version = nullptr;
    if (m_localReviewVersionID) {
        for (const SongVersion& candidate : m_model.versions())
            if (candidate.id == *m_localReviewVersionID) version = &candidate;
    }
    m_reviewCount->setVisible(version != nullptr);
    if (!version) return;
    // Counts the takes the pack can still carry, using the method that exportPreset calls for it.
    // A version that selected three takes, one of them since removed from the song, counts as two.
    const qsizetype count = reviewTakeIDs().size();
    m_reviewCount->setText(count == 0 ? QStringLiteral("This version has no selected audio. The browser pack will "
                                                       "contain the manuscript and feedback form only.")
                                      : QStringLiteral("The browser pack will include ")
                                   + countOf(count, QStringLiteral("original Take"), QStringLiteral("original Takes"))
                                   + QStringLiteral(" selected when this version was created."));
}

// The originals for the review pack are fixed by the chosen version; the page's ticks and its
// include switch play no part. The set is empty when no version is chosen, when its id is not
// found or when none of its takes remain in the song.
QSet<QUuid> HandoffStudioView::reviewTakeIDs() const
{
    QSet<QUuid> ids;
    if (!m_localReviewVersionID) return ids;
    for (const SongVersion& version : m_model.versions()) {
        if (version.id != *m_localReviewVersionID) continue;
        // Only the takes the song still has: a pack is never refused for an original removed since.
        for (const SongTake& take : m_model.takes())
            if (version.selectedTakeIDs.contains(take.id)) ids.insert(take.id);
        break;
    }
    return ids;
}

void HandoffStudioView::refreshTakeNotes()
{
    const QList<SongTake>& takes = m_model.takes();
    m_noTakes->setVisible(takes.isEmpty());
    // A take's intent is optional, and comparing an empty one with a value gives false, so a take
    // without an intent does not count as a keeper.
    const bool hasKeeper = std::any_of(takes.begin(), takes.end(),
                                       [](const SongTake& take) { return take.intent == TakeIntent::keeper; });
    m_keeperNote->setVisible(!takes.isEmpty() && hasKeeper);
}

// For changes in the page's own choices, when the takes are the same and only ticks and the
// enabled state have to follow. A take that has no box yet is skipped.
void HandoffStudioView::showTakeChoices()
{
    for (const SongTake& take : m_model.takes())
        if (TakeCheckBox* box = m_takeBoxes.row(take.id)) showTake(*box, take);
}

// Qt puts a new widget at the end of the Tab order, so a box made for a later take would come
// after the whole page. For boxes A and B the links are switch to A, A to B and B to the private
// comments box; with no boxes the switch leads straight to that box.
void HandoffStudioView::chainTakeBoxes()
{
    QWidget* previous = m_includeSwitch;
    for (TakeCheckBox* box : m_takeBoxes.rows()) {
        QWidget::setTabOrder(previous, box);
        previous = box;
    }
    QWidget::setTabOrder(previous, m_privateFeedback);
}

void HandoffStudioView::showTake(TakeCheckBox& box, const SongTake& take)
{
    std::optional<QString> badge;
    if (take.intent) badge = displayName(*take.intent).toUpper();
    // The size is in decimal units with one decimal: 1,500,000 bytes reads "1.5 MB" in an English
    // locale. A take without an intent has no badge.
    box.setTake(take.label, badge, take.intent == TakeIntent::keeper,
                QLocale().formattedDataSize(take.byteCount, 1, QLocale::DataSizeSIFormat));
    {
        // The set is the source here and the box only displays it, so toggled is held back and the
        // handler does not write to the set. The inner braces end the hold as soon as the tick is
        // set.
        const QSignalBlocker quiet(&box);
        box.setChecked(m_selectedTakeIDs.contains(take.id));
    }
    // A disabled box keeps its tick, so the writer can see which originals would travel if the
    // switch were turned on.
    box.setEnabled(m_includeOriginalTakes);
}

// The page holds one status at a time, so each call replaces the message of the export before it.
void HandoffStudioView::setStatus(Status status)
{
    m_exportStatus = std::move(status);
    refreshStatus();
}

void HandoffStudioView::refreshStatus()
{
    m_status->setVisible(m_exportStatus.has_value());
    // Everything below reads the status, so an unset one must end here; the line has just been
    // hidden.
    if (!m_exportStatus) return;
    const QColor colour = m_exportStatus->warning ? StudioPalette::signalAmber() : StudioPalette::signalMoss();
    static_cast<StatusPlate*>(m_status)->setColour(colour);
    setTextColour(m_statusText, colour);
    m_statusText->setText(m_exportStatus->text);
    // The symbol is replaced and not changed, because its picture and colour are given when it is
    // made. Deleting the old widget also takes it out of the layout, so symbols do not pile up
    // beside the sentence.
    delete m_statusSymbol;
    m_statusSymbol = makeSymbol(m_exportStatus->warning ? QStringLiteral("exclamationmark.triangle")
                                                        : QStringLiteral("checkmark.circle"),
                                StudioSymbolSize::medium, colour, m_status);
    // Index 0 puts the symbol ahead of the sentence, which makeStatus has already added to the
    // row.
    static_cast<QHBoxLayout*>(m_status->layout())->insertWidget(0, m_statusSymbol, 0, Qt::AlignVCenter);
    // A child added to a parent that is already visible does not appear at once by itself.
    m_statusSymbol->show();
}

// The order is fixed: check the version, ask for a folder, remember it, ask about replacing a
// pack, then export. Closing the panel or refusing a replacement returns early and leaves the
// previous status as it was.
void HandoffStudioView::exportPreset(HandoffPreset preset)
{
    // Tested before the panel opens, so no folder is asked for when the export cannot start. The
    // review case below also relies on it when it reads the id without testing again.
    if (preset == HandoffPreset::localReviewPack && !m_localReviewVersionID) {
        setStatus({missingVersion, true});
        return;
    }
    const QString action = QString::fromLatin1(panelAction);
    const OpenPanelRequest request{
        .title = QStringLiteral("Choose a folder for ") + title(preset),
        .acceptLabel = QStringLiteral("Export Here"),
        .kind = OpenPanelRequest::Kind::directories,
        .allowsMultiple = false,
        .nameFilters = {},
        .accepts = {},
        .folder = panelFolder(action),
    };
    const std::optional<QStringList> chosen = FilePanel::shared().open(this, request);
    // No answer, an empty list and an empty path all count as no choice. The order matters, as
    // constFirst may only be called once the list is known to have an entry.
    if (!chosen || chosen->isEmpty() || chosen->constFirst().isEmpty()) return;
    const QString folder = chosen->constFirst();
    // Done before the export starts, so the folder is remembered even when the writer then
    // declines a replacement or the export fails.
    rememberPanelChoice(action, folder);

    switch (preset) {
    case HandoffPreset::producerPack: {
        // The model names the earlier pack this export would replace, if there is one. The same
        // folder and version id go to both calls, so the question is about the pack that is then
        // written.
        if (!mayReplace(m_model.producerPackToReplace(folder, m_producerPackVersionID))) return;
        // The ticks outlive switching the originals off, so the switch has to be asked here.
        // Without it the pack would receive takes the writer has excluded.
        const QSet<QUuid> takes = m_includeOriginalTakes ? m_selectedTakeIDs : QSet<QUuid>();
        // The callback receives the path the model reports, and the status names its last part:
        // "/Songs/Demo Pack" gives "Created Producer pack in Demo Pack".
        runViewOperation(this, m_model.exportProducerPack(folder, m_producerPackVersionID, takes),
                         [this](const QString& written) {
                             setStatus({QStringLiteral("Created Producer pack in ") + lastComponent(written)});
                         });
        break;
    }
    case HandoffPreset::localReviewPack:
        if (!mayReplace(m_model.localReviewPackToReplace(folder, *m_localReviewVersionID))) return;
        runViewOperation(this, m_model.exportLocalReviewPack(folder, *m_localReviewVersionID, reviewTakeIDs()),
                         [this](const QString& written) {
                             setStatus({QStringLiteral("Created local review pack in ") + lastComponent(written)});
                         });
        break;
    case HandoffPreset::sessionLyricSheet:
    case HandoffPreset::archive: {
        // Both presets share one call and differ in two values: the archive asks for the
        // zoduzeSong format with originals, the lyric sheet for a PDF without them. The include
        // switch is not read for either.
        const bool archive = preset == HandoffPreset::archive;
        const StudioExportFormat format = archive ? StudioExportFormat::zoduzeSong : StudioExportFormat::pdf;
        // The intents never carry private comments; the archive always carries the chosen originals.
        runViewOperation(this, m_model.exportFormats({format}, folder, m_selectedTakeIDs, archive, false),
                         [this, preset, folder] {
                             // This callback gets no path, unlike those of the two packs, so the
                             // status names the folder the writer chose.
                             setStatus({QStringLiteral("Created ") + title(preset) + QStringLiteral(" in ")
                                        + lastComponent(folder)});
                         });
        break;
    }
    }
}

bool HandoffStudioView::mayReplace(const std::optional<QString>& pack)
{
    // No name means nothing would be replaced, so the export goes on without a question.
    if (!pack) return true;
    return FilePanel::shared().confirm(
        this,
        QStringLiteral("“%1” in this folder is an earlier export of this song and version. Replace it?").arg(*pack));
}

void HandoffStudioView::exportFormat(StudioExportFormat format)
{
    // The song's title goes into the proposed file name below, so without a song no panel opens.
    if (!m_model.song()) return;
    const QString name = SongWorkspaceModel::exportFormatName(format);
    const QString extension = SongWorkspaceModel::exportFileExtension(format);
    const QString action = QString::fromLatin1(panelAction);
    const SavePanelRequest request{
        .title = QStringLiteral("Export ") + name,
        .acceptLabel = QString(),
        .nameFilters = {StudioContentTypes::nameFilter(name, {extension})},
        .defaultSuffix = extension,
        .proposedName = SongWorkspaceModel::suggestedExportFileName(m_model.song()->title, format),
        .allowsCreatingFolders = true,
        .folder = panelFolder(action),
    };
    FilePanel& panel = FilePanel::shared();
    const std::optional<QString> path = panel.save(this, request);
    if (!path || path->isEmpty()) return;
    // A song package is a folder, which the save panel's own question about replacing a file does not cover.
    const QFileInfo chosen(*path);
    if (chosen.isDir() && !panel.confirm(this, QStringLiteral("Replace \u201C%1\u201D?").arg(chosen.fileName()))) {
        return;
    }
    rememberPanelChoice(action, *path);
    // The ticked ids and the include switch are handed over separately here, whereas the producer
    // pack gets an empty set when the switch is off. This is also the one export that passes on
    // the private comments choice.
    runViewOperation(
        this,
        m_model.exportSingleFormat(format, *path, m_selectedTakeIDs, m_includeOriginalTakes, m_includePrivateFeedback),
        [this](const QString& written) { setStatus({QStringLiteral("Exported ") + lastComponent(written)}); });
}

}  // namespace zoduze
