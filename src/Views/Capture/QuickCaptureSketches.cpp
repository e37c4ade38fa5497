// Quick Capture's voice sketches: recorded here, imported, or taken over from an interrupted recording, each
// staged in "Incoming" and listed with a way to remove it until the idea is saved.
#include "Views/Capture/QuickCaptureView.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Foundation/StudioError.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/StudioContentTypes.h"
#include "Views/Capture/QuickCaptureText.h"
#include "Views/Capture/internal/CaptureWidgets.h"
#include "Views/Common/FilePanel.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewOperation.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace zoduze {

using namespace internal::CaptureWidgets;

namespace {

constexpr int inputLevelWidth = 110;
constexpr int inputLevelHeight = 8;

}  // namespace

// Builds the row's widgets once and wires their clicks, but leaves what depends on the recorder to
// refreshStrip: the Record button's icon, the meter's visibility and whether either button is
// enabled. Until that has run, Record has no icon and the meter is not hidden.
QWidget* QuickCaptureView::buildCaptureStrip()
{
    auto* strip = new QWidget(m_editor);
    strip->setObjectName(QStringLiteral("quick-capture-strip"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    row->setSpacing(StudioSpacing::field);

    m_record = primaryButton(QStringLiteral("Record"), QStringLiteral("quick-capture-record"), strip);
    m_record->setIconSize(QSize(StudioSymbolSize::regular, StudioSymbolSize::regular));
    connect(m_record, &QPushButton::clicked, this, [this] { toggleRecording(); });
    row->addWidget(m_record, 0, Qt::AlignVCenter);

    m_level = new QProgressBar(strip);
    m_level->setObjectName(QStringLiteral("quick-capture-level"));
    m_level->setAccessibleName(QStringLiteral("Microphone input level"));
    // A progress bar takes whole numbers only, so the level from 0 to 1 is shown in thousandths.
    // refreshStrip multiplies by the same 1000; change both together.
    m_level->setRange(0, 1000);
    m_level->setTextVisible(false);
    m_level->setFixedSize(inputLevelWidth, inputLevelHeight);
    QPalette levelPalette = m_level->palette();
    levelPalette.setColor(QPalette::Highlight, StudioPalette::signalMoss());
    m_level->setPalette(levelPalette);
    row->addWidget(m_level, 0, Qt::AlignVCenter);

    m_import = secondaryButton(QStringLiteral("Import Audio"), QStringLiteral("quick-capture-import"), strip);
    m_import->setIcon(StudioSymbols::icon(QStringLiteral("square.and.arrow.down"), StudioPalette::manuscriptIvory()));
    m_import->setIconSize(QSize(StudioSymbolSize::regular, StudioSymbolSize::regular));
    connect(m_import, &QPushButton::clicked, this, [this] { chooseAudioFile(); });
    row->addWidget(m_import, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(makeLine(QStringLiteral("No title or account required"), StudioTypography::caption(),
                            StudioPalette::manuscriptMuted(), strip),
                   0, Qt::AlignVCenter);
    return strip;
}

// Sets the strip for one of three states: this idea is recording, something else is, or nothing
// is. The elapsed time is read on each call, so the "Stop" text moves on only as often as this
// runs.
void QuickCaptureView::refreshStrip()
{
    const bool mine = isThisIdeaRecording();
    // A recording that belongs elsewhere must not be stopped from here, so Record is disabled for
    // it; toggleRecording checks the same condition again.
    const bool busyElsewhere = m_appModel.isRecording() && !mine;
    const QString elapsed = QuickCaptureText::duration(m_appModel.recordingElapsed());
    m_record->setText(mine ? QStringLiteral("Stop ") + elapsed : QStringLiteral("Record"));
    m_record->setIcon(StudioSymbols::icon(mine ? QStringLiteral("stop.fill") : QStringLiteral("mic.fill"),
                                          StudioPalette::scoreBlack()));
    m_record->setAccessibleName(mine ? QStringLiteral("Stop voice sketch") : QStringLiteral("Record voice sketch"));
    m_record->setAccessibleDescription(mine ? elapsed : QStringLiteral("Not recording"));
    m_record->setEnabled(!busyElsewhere);
    m_level->setVisible(mine);
    const float meter = m_appModel.recordingLevel();
    // std::clamp would let not-a-number through, and turning that into an int is undefined, so a
    // reading that is not finite counts as silence. A level of 0.25 sets the bar to 250 and reads
    // "25 percent"; 1.7 is held at 1.0, which gives 1000 and "100 percent".
    const double level = std::isfinite(meter) ? std::clamp(double(meter), 0.0, 1.0) : 0.0;
    m_level->setValue(int(level * 1000));
    m_level->setAccessibleDescription(QStringLiteral("%1 percent").arg(int(level * 100)));
    // Unlike Record, import is off during any recording, this idea's own included.
    m_import->setEnabled(!m_appModel.isRecording());
}

void QuickCaptureView::refreshAudioList()
{
    m_audioList->setVisible(!m_audioAssets.isEmpty());
    m_audioRows.sync(m_audioAssets);
}

// Builds one row from the values the asset has now; the Remove button carries only the asset's id
// and leaves the rest to removeAudio.
QWidget* QuickCaptureView::makeAudioRow(const IdeaAudioAsset& asset)
{
    auto* row = new FilledBox(StudioPalette::tapeBrown(), StudioRadius::control, m_audioList);
    row->setObjectName(QStringLiteral("quick-capture-audio-row"));
    row->setProperty("assetID", asset.id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(StudioInsets::field, StudioInsets::field, StudioInsets::field, StudioInsets::field);
    layout->setSpacing(StudioSpacing::field);
    layout->addWidget(
        makeSymbol(QStringLiteral("waveform"), StudioSymbolSize::large, StudioPalette::patinaBronze(), row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(StudioSpacing::stack);
    texts->addWidget(makeLine(asset.fileName, StudioTypography::body(), StudioPalette::manuscriptIvory(), row,
                              QStringLiteral("quick-capture-audio-name")));
    // Each fact is optional, and a rate that cannot be shown comes back as empty text; both are
    // left out, so the join leaves no gap. An asset of 75 seconds at 48000 Hz with one channel
    // reads "1:15   48 kHz   MONO".
    QStringList facts;
    if (asset.durationSeconds) facts.append(QuickCaptureText::duration(*asset.durationSeconds));
    if (asset.sampleRate) {
        if (const QString rate = QuickCaptureText::sampleRateText(*asset.sampleRate); !rate.isEmpty())
            facts.append(rate);
    }
    if (asset.channelCount) facts.append(QuickCaptureText::channelText(*asset.channelCount));
    QLabel* details = makeLine(facts.join(QStringLiteral("   ")), StudioTypography::figure(),
                               StudioPalette::manuscriptMuted(), row, QStringLiteral("quick-capture-audio-details"));
    // With no facts the label is empty; one line's height is held for it so that the row does not
    // shrink.
    details->setMinimumHeight(details->fontMetrics().height());
    texts->addWidget(details);
    layout->addLayout(texts, 1);
    auto* remove = secondaryButton(QString(), QStringLiteral("quick-capture-audio-remove"), row);
    remove->setIcon(StudioSymbols::icon(QStringLiteral("trash"), StudioPalette::signalRed()));
    remove->setIconSize(QSize(StudioSymbolSize::regular, StudioSymbolSize::regular));
    remove->setAccessibleName(QStringLiteral("Remove ") + asset.fileName);
    remove->setToolTip(QStringLiteral("Remove ") + asset.fileName);
    // The click comes long after this call, when the asset behind the reference may have moved or
    // gone, so the handler keeps its own copy of the id.
    const QUuid id = asset.id;
    connect(remove, &QPushButton::clicked, this, [this, id] { removeAudio(id); });
    layout->addWidget(remove, 0, Qt::AlignVCenter);
    return row;
}

// The recoverable recordings less those already staged in this form, matched by exact path. With
// a.wav and b.wav recoverable and a.wav staged, only b.wav is offered.
QList<QString> QuickCaptureView::offeredRecordings() const
{
    QList<QString> offered;
    const QList<QString> staged = m_stagedSources.values();
    for (const QString& path : m_appModel.recoverableRecordings())
        if (!staged.contains(path)) offered.append(path);
    return offered;
}

void QuickCaptureView::refreshRecovery()
{
    // The buttons are brought up to date first, because the next line decides from them whether
    // the section shows at all.
    m_recoveryButtons.sync(offeredRecordings());
    m_recovery->setVisible(!m_recoveryButtons.isEmpty());
}

QPushButton* QuickCaptureView::makeRecoveryButton(const QString& path)
{
    QPushButton* button = secondaryButton(QStringLiteral("Recover ") + QFileInfo(path).completeBaseName(),
                                          QStringLiteral("quick-capture-recover"), m_recovery);
    button->setProperty("path", path);
    connect(button, &QPushButton::clicked, this, [this, path] { recoverRecording(path); });
    return button;
}

void QuickCaptureView::toggleRecording()
{
    if (isThisIdeaRecording()) {
        stopAndStageRecording();
        return;
    }
    // The recorder would end another song's or idea's recording to start this one.
    if (m_appModel.isRecording()) return;
    m_appModel.startIdeaRecording(m_idea.id);
}

// Ends this idea's recording and stages its file. `then` runs at once when there was no file to
// stage, otherwise when the inspection is over; save() passes the save itself as `then`, so it
// does not start ahead of the inspection.
void QuickCaptureView::stopAndStageRecording(std::function<void()> then)
{
    const std::optional<QString> path = m_appModel.stopIdeaRecording(m_idea.id);
    if (!path) {
        if (then) then();
        return;
    }
    stageRecording(*path, std::move(then));
}

void QuickCaptureView::chooseAudioFile()
{
    // The flag stays set while the panel is open, so a second press cannot open another.
    if (m_isImportingAudio) return;
    m_isImportingAudio = true;
    OpenPanelRequest request;
    request.title = QStringLiteral("Import Audio");
    request.acceptLabel = QStringLiteral("Import");
    request.kind = OpenPanelRequest::Kind::files;
    request.allowsMultiple = false;
    request.accepts = [](const QString& path) { return StudioContentTypes::isAudio(path); };
    request.folder = panelFolder(QStringLiteral("import-idea-audio"));
    QPointer<QuickCaptureView> self(this);
    const std::optional<QStringList> chosen = FilePanel::shared().open(this, request);
    // The sheet can be destroyed while the panel is open. No member may be touched after that, so
    // this check comes before the flag is cleared.
    if (!self) return;
    m_isImportingAudio = false;
    // A cancelled panel ends here with the flag already cleared, so Import works again; past this
    // point first() has an entry to return.
    if (!chosen || chosen->isEmpty()) return;
    rememberPanelChoice(QStringLiteral("import-idea-audio"), chosen->first());
    importAudio(chosen->first());
}

void QuickCaptureView::importAudio(const QString& path)
{
    runViewOperation(this, m_appModel.stageImportedIdeaAudio(path),
                     [this](const std::pair<IdeaAudioAsset, QString>& staged) {
                         // The asset is what the form lists, and the path is where its audio waits
                         // until the save. They are linked by the asset's id and must be added
                         // together, since save() hands over both.
                         m_audioAssets.append(staged.first);
                         m_stagedSources.insert(staged.first.id, staged.second);
                         refresh();
                     });
}

void QuickCaptureView::removeAudio(QUuid assetID)
{
    m_audioAssets.removeIf([&](const IdeaAudioAsset& asset) { return asset.id == assetID; });
    // Only an asset staged in this form has a file to delete here; one without an entry just
    // leaves the list.
    if (m_stagedSources.contains(assetID)) {
        // The entry is taken out before the file is deleted, so a failed deletion leaves no staged
        // path behind.
        const QString path = m_stagedSources.take(assetID);
        try {
            StudioAppModel::removeStagedRecording(path);
        } catch (...) {
            // Left in "Incoming"; nothing of the idea refers to it any more.
        }
    }
    refresh();
}

void QuickCaptureView::recoverRecording(const QString& path)
{
    stageRecording(path, {});
}

// Shared by a recording just stopped and one being recovered: the file is inspected first, and
// joins the form only if that yields an asset.
void QuickCaptureView::stageRecording(const QString& path, std::function<void()> then)
{
    // The success handler holds a copy of the path, because the caller's string may be gone when
    // the inspection ends.
    runViewOperation(
        this, m_appModel.inspectRecordedIdeaAudio(path),
        [this, path](const IdeaAudioAsset& asset) {
            // A second press while the first inspection ran: one file must back one asset only, or removing
            // either would delete the other's audio.
            if (std::as_const(m_stagedSources).values().contains(path)) return;
            // From here on the path counts as staged, so offeredRecordings leaves it out.
            m_audioAssets.append(asset);
            m_stagedSources.insert(asset.id, path);
            refresh();
        },
        [then = std::move(then)](bool busy) {
            // The callback also reports the start, with busy true, so only the end may run `then`.
            // It can be empty, as it is for a recovery, and calling an empty std::function throws.
            if (!busy && then) then();
        });
}

}  // namespace zoduze
