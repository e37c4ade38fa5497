/*
 * Lets the writer title a new song and tick which of the idea's audio files come with it, then
 * hands both to a callback. The constructor selects all the audio and builds the sheet from top to
 * bottom; after that, edits of the title and the ticks run `refresh`, which updates the create
 * button and the count. Creating a song and opening the linked one both close the sheet first and
 * leave their callback to the event loop. The idea itself is only read.
 */
#include "Views/Capture/IdeaConversionSheet.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Views/Capture/QuickCaptureText.h"
#include "Views/Capture/internal/CaptureWidgets.h"
#include "Views/Common/StudioLabels.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zoduze {

using namespace internal::CaptureWidgets;

namespace IdeaConversionText {

QString writingSummary(const IdeaRecordV1& idea)
{
    qsizetype lines = 0;
    // Empty lines separate verses and are not counted: the lines "Rain", "" and "Home" count as
    // two lyric lines.
    for (const QString& line : IdeaConversion::lines(idea.text))
        if (!line.isEmpty()) ++lines;
    const qsizetype chords = idea.chordSequence.size();
    return countOf(lines, QStringLiteral("lyric line"), QStringLiteral("lyric lines")) + QStringLiteral(" \u00B7 ")
        + countOf(chords, QStringLiteral("chord"), QStringLiteral("chords"));
}

QString tempoSummary(const std::optional<double>& bpm)
{
    // "Not set" covers two cases: an idea without a tempo, and a tempo for which `roundedTempo`
    // gives no text.
    const std::optional<QString> rounded = bpm ? SongDocumentLogic::roundedTempo(*bpm) : std::nullopt;
    return rounded ? *rounded + QStringLiteral(" BPM") : QStringLiteral("Not set");
}

}  // namespace IdeaConversionText

namespace {

constexpr int conversionSheetWidth = 620;
constexpr int conversionSheetHeight = 470;
// The taller sheet that lists the idea's original audio.
constexpr int conversionSheetWithAudioHeight = 600;

// A labelled value of the details panel: the title on the left, the value on the right.
QWidget* summaryRow(const QString& title, const QString& value, const QString& objectName, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->addWidget(makeLine(title, StudioTypography::callout(), StudioPalette::manuscriptMuted(), row));
    layout->addStretch(1);
    layout->addWidget(makeLine(value, StudioTypography::callout(), StudioPalette::manuscriptIvory(), row, objectName));
    return row;
}

}  // namespace

IdeaConversionSheet::IdeaConversionSheet(IdeaRecordV1 idea, bool canOpenExistingSong,
                                         std::function<void()> onOpenExistingSong, OnCreateSong onCreateSong,
                                         QWidget* parent)
    : StudioSheet(QStringLiteral("Convert Idea"), QStringLiteral("idea-conversion-sheet"), parent)
    , m_idea(std::move(idea))
    , m_canOpenExistingSong(canOpenExistingSong)
    , m_onOpenExistingSong(std::move(onOpenExistingSong))
    , m_onCreateSong(std::move(onCreateSong))
{
    setWindowModality(Qt::WindowModal);
    // The size is fixed, so the height has to allow for the audio panel from the start. It is read
    // from `m_idea`, as the parameter has been moved from.
    setFixedSize(conversionSheetWidth,
                 m_idea.audioAssets.isEmpty() ? conversionSheetHeight : conversionSheetWithAudioHeight);
    // The selection is filled here because `makeAudioPanel` ticks its boxes before it connects
    // their signal, so their first state does not reach this set. Both have to start with every
    // file chosen, or the count and the ticks would disagree.
    for (const IdeaAudioAsset& asset : std::as_const(m_idea.audioAssets)) m_selectedAudioIDs.insert(asset.id);

    // On a screen narrower than the sheet the title wraps and a row's words stand over its button.
    const bool narrow = hasLessRoomThan(size());
    const Frame frame = makeFrame(
        {.title = m_idea.convertedSongID ? QStringLiteral("Create another Song")
                                         : QStringLiteral("Turn this Idea into a Song"),
         .subtitle = QStringLiteral("The Idea remains in your Inbox and links back to the Song you create."),
         .titleWraps = narrow,
         .titleName = QStringLiteral("idea-conversion-heading")});
    QPushButton* cancel = secondaryButton(QStringLiteral("Cancel"), QStringLiteral("idea-conversion-cancel"), this);
    connect(cancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    frame.header->addWidget(cancel, 0, Qt::AlignTop);
    QVBoxLayout* column = frame.column;

    // The panels stand in the order in which they are added. The banner and the audio panel are
    // left out entirely when the idea has no linked song or no audio.
    if (m_idea.convertedSongID) column->addWidget(makeConvertedBanner(narrow));
    column->addWidget(makeDetailsPanel());
    if (!m_idea.audioAssets.isEmpty()) column->addWidget(makeAudioPanel());
    column->addStretch(1);
    column->addLayout(makeFooter(narrow));
    m_title->setFocus(Qt::OtherFocusReason);
    // With the whole title selected, the first letter typed replaces the suggestion.
    m_title->selectAll();
    // Comes after all the panels, because `refresh` uses the title field and the create button
    // without testing for them. It gives the button and the count their first state.
    refresh();
}

// Over the details of an Idea that already links to a Song: a way to that Song where it can be opened.
QWidget* IdeaConversionSheet::makeConvertedBanner(bool narrow)
{
    auto* banner = new FilledBox(StudioPalette::withAlpha(StudioPalette::signalAmber(), 0.08), StudioRadius::card,
                                 this);
    banner->setObjectName(QStringLiteral("idea-conversion-banner"));
    auto* row = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, banner);
    row->setContentsMargins(StudioInsets::card, StudioInsets::card, StudioInsets::card, StudioInsets::card);
    row->addWidget(makeSymbolWithLine(QStringLiteral("link.circle"),
                                      QStringLiteral("This Idea already links to a Song."), StudioTypography::body(),
                                      StudioPalette::signalAmber(), banner));
    row->addStretch(1);
    // Without a song that can be opened the banner still says that there is a link, and only the
    // button is missing.
    if (m_canOpenExistingSong) {
        QPushButton* open = secondaryButton(QStringLiteral("Open Song"), QStringLiteral("idea-conversion-open"),
                                            banner);
        connect(open, &QPushButton::clicked, this, [this] {
            // The callback is copied before the sheet closes, since the member goes with the sheet
            // if closing leads to its deletion. The timer has the application as its context, not
            // the sheet, so the call still comes when the sheet is gone, and only after this click
            // has been dealt with.
            const std::function<void()> onOpen = m_onOpenExistingSong;
            QDialog::reject();
            if (onOpen) QTimer::singleShot(0, qApp, onOpen);
        });
        row->addWidget(open, 0, Qt::AlignRight);
    }
    return banner;
}

// The new Song's title, and what it takes from the Idea.
QWidget* IdeaConversionSheet::makeDetailsPanel()
{
    auto* details = new StudioPanel(StudioInsets::popover, this);
    details->setObjectName(QStringLiteral("idea-conversion-details"));
    details->contentLayout()->setSpacing(StudioSpacing::field);
    details->contentLayout()->addWidget(makeEyebrow(QStringLiteral("SONG DETAILS"), details));
    m_title = new QLineEdit(details);
    m_title->setObjectName(QStringLiteral("idea-conversion-title"));
    m_title->setPlaceholderText(QStringLiteral("Song title"));
    m_title->setAccessibleName(QStringLiteral("Song title"));
    m_title->setMinimumHeight(StudioControlHeight::compact);
    // A stored title is taken as it is, even an empty one, which keeps the create button disabled
    // until something is typed. Only an idea with no title at all gets its display title as a
    // suggestion. The text is set before the signal below is connected, because `refresh` needs
    // the create button and `makeFooter` makes that later.
    m_title->setText(m_idea.title ? *m_idea.title : m_idea.displayTitle());
    connect(m_title, &QLineEdit::textChanged, this, [this] { refresh(); });
    details->contentLayout()->addWidget(m_title);
    details->contentLayout()->addWidget(summaryRow(QStringLiteral("Writing"),
                                                   IdeaConversionText::writingSummary(m_idea),
                                                   QStringLiteral("idea-conversion-writing"), details));
    details->contentLayout()->addWidget(
        summaryRow(QStringLiteral("Tags"),
                   m_idea.tags.isEmpty() ? QStringLiteral("None") : QStringList(m_idea.tags).join(QStringLiteral(", ")),
                   QStringLiteral("idea-conversion-tags"), details));
    details->contentLayout()->addWidget(summaryRow(QStringLiteral("Tempo"),
                                                   IdeaConversionText::tempoSummary(m_idea.bpm),
                                                   QStringLiteral("idea-conversion-tempo"), details));
    return details;
}

// The Idea's original audio, each file ticked to come with it.
QWidget* IdeaConversionSheet::makeAudioPanel()
{
    auto* audio = new StudioPanel(StudioInsets::popover, this);
    audio->setObjectName(QStringLiteral("idea-conversion-audio"));
    audio->contentLayout()->setSpacing(StudioSpacing::controls);
    auto* top = new QHBoxLayout;
    top->addWidget(makeEyebrow(QStringLiteral("ORIGINAL AUDIO"), audio));
    top->addStretch(1);
    // Left empty here and filled by `refresh`. The label exists only when this panel is built.
    m_selectionCount = makeLine(QString(), StudioTypography::caption(), StudioPalette::manuscriptMuted(), audio,
                                QStringLiteral("idea-conversion-selected"));
    top->addWidget(m_selectionCount);
    audio->contentLayout()->addLayout(top);
    for (const IdeaAudioAsset& asset : std::as_const(m_idea.audioAssets)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(StudioSpacing::row);
        const QString name = asset.fileName.isEmpty() ? QStringLiteral("Voice sketch") : asset.fileName;
        auto* check = new QCheckBox(audio);
        check->setObjectName(QStringLiteral("idea-conversion-sketch"));
        check->setProperty("assetID", asset.id);
        check->setChecked(true);
        check->setAccessibleName(name);
        // Copied for the handler below, which lives as long as the box, while `asset` is only a
        // reference of this loop.
        const QUuid id = asset.id;
        connect(check, &QCheckBox::toggled, this, [this, id](bool on) {
            if (on) {
                m_selectedAudioIDs.insert(id);
            } else {
                m_selectedAudioIDs.remove(id);
            }
            // The set is changed first, because the count is taken from its size.
            refresh();
        });
        row->addWidget(check, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(StudioSpacing::stack);
        // A file name has no spaces to wrap at: a long one gives up its middle, whole in its tip.
        auto* shownName = new ElidedLabel(name, StudioTypography::body(), StudioPalette::manuscriptIvory(), audio);
        shownName->setObjectName(QStringLiteral("idea-conversion-sketch-name"));
        // Over its source line whichever way its letters run.
        shownName->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        texts->addWidget(shownName);
        texts->addWidget(makeLine(asset.source == IdeaAudioSource::recording ? QStringLiteral("Recording")
                                                                             : QStringLiteral("Imported"),
                                  StudioTypography::caption(), StudioPalette::manuscriptMuted(), audio));
        row->addLayout(texts, 1);
        // A file of unknown length shows no duration at all, rather than a zero.
        if (asset.durationSeconds)
            row->addWidget(makeLine(QuickCaptureText::duration(*asset.durationSeconds), StudioTypography::figure(),
                                    StudioPalette::manuscriptIvory(), audio),
                           0, Qt::AlignTop);
        audio->contentLayout()->addLayout(row);
    }
    return audio;
}

// Returns a layout without a parent; the constructor adds it to the column, which then owns it.
// Side by side, the stretch pushes the button to the right end, and the button's own alignment
// keeps it on the right when the two stand one above the other.
QBoxLayout* IdeaConversionSheet::makeFooter(bool narrow)
{
    auto* footer = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    footer->addWidget(makeSymbolWithLine(QStringLiteral("checkmark.shield"),
                                         QStringLiteral("Original Idea files are preserved."),
                                         StudioTypography::callout(), StudioPalette::signalMoss(), this));
    footer->addStretch(1);
    m_create = primaryButton(QStringLiteral("Choose Location and Create Song"),
                             QStringLiteral("idea-conversion-create"), this);
    connect(m_create, &QPushButton::clicked, this, [this] { createSong(); });
    // Return anywhere but on another button creates the song; the sheet opens on its title, ready to change.
    m_create->setDefault(true);
    footer->addWidget(m_create, 0, Qt::AlignRight);
    return footer;
}

// A title of spaces alone trims to nothing and disables the button. With three audio files and one
// of them unticked, the count reads "2 of 3 selected".
void IdeaConversionSheet::refresh()
{
    m_create->setEnabled(!m_title->text().trimmed().isEmpty());
    if (m_selectionCount)
        m_selectionCount->setText(
            QStringLiteral("%1 of %2 selected").arg(m_selectedAudioIDs.size()).arg(m_idea.audioAssets.size()));
}

void IdeaConversionSheet::createSong()
{
    // Applies the same rule as the button's enabled state, so the method holds to it however it is
    // called.
    if (m_title->text().trimmed().isEmpty()) return;
    // The title goes out as it was typed: trimming serves only the test above, so " Rain " keeps
    // its spaces here.
    const IdeaConversionOptions options{m_title->text(), m_selectedAudioIDs};
    // The callback and the options are both taken from the sheet before it closes, and the queued
    // call holds its own copies. It therefore needs nothing of the sheet when it runs, and
    // whatever it opens comes up after the sheet has been dismissed.
    const OnCreateSong onCreate = m_onCreateSong;
    QDialog::accept();
    if (onCreate) QTimer::singleShot(0, qApp, [onCreate, options] { onCreate(options); });
}

}  // namespace zoduze
