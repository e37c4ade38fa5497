#pragma once

#include "Domain/Ideas/IdeaRecord.h"
#include "Domain/Music/TapTempo.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"

#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace zoduze {

class StudioAppModel;

// The Quick Capture sheet for a new idea (no idea) or an existing one: title, text, chords, tags, a typed or
// tapped tempo and voice sketches (recorded with the application's recorder, imported, or taken over from an
// interrupted recording), saved to the Ideas inbox. Sketches not yet saved stay as staged files in the audio
// store's "Incoming" folder until the save moves them into the idea or the writer removes or discards them.
// It dismisses itself before it calls a hook: `onConvert` with the saved idea when the writer turns it into a
// song, `onShowIdeas` when the writer asks for the Ideas inbox.
class QuickCaptureView final : public StudioSheet {
    Q_OBJECT
public:
    using OnConvert = std::function<void(const IdeaRecordV1&)>;
    // Seconds on a monotonic clock, for the taps of the tempo.
    using Clock = std::function<double()>;

    QuickCaptureView(StudioAppModel& appModel, std::optional<IdeaRecordV1> idea, OnConvert onConvert,
                     std::function<void()> onShowIdeas, QWidget* parent = nullptr);
    ~QuickCaptureView() override;

    const std::optional<IdeaRecordV1>& idea() const { return m_request; }
    const OnConvert& onConvert() const { return m_onConvert; }
    const std::function<void()>& onShowIdeas() const { return m_onShowIdeas; }

    // The record the form describes now, on top of the working record.
    IdeaRecordV1 currentIdea() const;
    bool hasUnsavedWork() const;
    bool isThisIdeaRecording() const;
    // Whether closing the sheet now would lose something the writer did: a recording under way, or an edit
    // of the form (an empty title field where there was no title is none).
    bool holdsWork() const;
    // Each staged sketch's asset id and the path of its file in "Incoming".
    const QHash<QUuid, QString>& stagedSources() const { return m_stagedSources; }
    // The saved record while the confirmation shows.
    const std::optional<IdeaRecordV1>& savedIdea() const { return m_savedIdea; }
    bool isSaving() const { return m_isSaving; }
    // When the program is asked to end with no one to ask: saves what the writer typed or staged to Ideas, as
    // "Save to Ideas" does, once a save under way has ended. A form that Ideas would refuse as empty but that
    // holds something the writer filled in (a title, tags, a tempo) is kept as a draft instead, which the next
    // new capture takes back. True when nothing of the writer's is left unsaved (an untouched form keeps
    // nothing); false when the save or the draft failed, its reason in the application's alert.
    QCoro::Task<bool> keepUnsavedWork();
    // Whether a draft kept when the program last ended waits for the next new capture. It stays kept until a
    // sheet shows it.
    static bool hasKeptDraft();
    static constexpr auto draftKey = "com.zoduze.studio.quick-capture-draft-v1";
    // The longest line of a kept draft that the sheet shows: far longer than a line anyone types, short enough
    // that the sheet lays it out at once (a line of a mebibyte, pasted, would hold the program for minutes).
    static constexpr qsizetype longestShownDraftLine = 16384;
    // Whether the kept draft holds a longer line than the sheet shows.
    static bool keptDraftIsTooLongToShow();
    // Saves a kept draft too long to show straight to Ideas, where the writer finds it, and removes it once there.
    // The idea saved; none when there was nothing to save or Ideas did not take it (the draft then stays kept,
    // and the reason is in the application's alert).
    static QCoro::Task<std::optional<IdeaRecordV1>> saveKeptDraftToIdeas(StudioAppModel& appModel);

    // Replaces the clock the taps are timed with (a test's own).
    void setTapClock(Clock clock) { m_tapClock = std::move(clock); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    static IdeaRecordV1 freshRecord();

    // The editor's page, top to bottom: the header with "Close", the scrolled form and the footer with the save
    // buttons. The form's parts follow in the order they stand and take the focus.
    void buildEditor(QWidget* page);
    QWidget* buildHeader(QWidget* page);
    QScrollArea* buildForm(QWidget* page);
    QWidget* buildCaptureStrip();
    void buildReviewNotice(QWidget* form);
    void buildTitleField(QWidget* form);
    QVBoxLayout* buildWritingField(QWidget* form);
    void buildAudioList(QWidget* form);
    QWidget* buildFieldRow();
    void buildRecoveryBox(QWidget* form);
    QWidget* buildFooter(QWidget* page);
    void buildConfirmation(const IdeaRecordV1& saved);
    void fillForm(const IdeaRecordV1& record);
    bool keepDraft();
    // Fills the form from the kept draft, which is removed once the sheet shows it.
    void takeKeptDraft();
    void refresh();
    void refreshStrip();
    void refreshAudioList();
    QWidget* makeAudioRow(const IdeaAudioAsset& asset);
    QPushButton* makeRecoveryButton(const QString& path);
    // The recordings left from an interrupted session that this idea has not taken in yet.
    QList<QString> offeredRecordings() const;
    void refreshRecovery();

    // The header's "Close" and Escape: the discard question while there is something to lose.
    void requestClose();
    void askToDiscard();
    void discardAndDismiss();
    void startAnotherCapture();
    void registerTempoTap();

    // Stages a sketch this idea still records first, so the save holds it.
    void save(bool convertAfter);
    void showSaved(const IdeaRecordV1& saved, bool convertAfter);
    void toggleRecording();
    // `then` runs once this idea's recording is staged, or at once when it records nothing.
    void stopAndStageRecording(std::function<void()> then = {});
    void importAudio(const QString& path);
    void chooseAudioFile();
    void removeAudio(QUuid assetID);
    void recoverRecording(const QString& path);
    // Stages the recording at `path` once it is found to be audio; `then` runs once that has ended.
    void stageRecording(const QString& path, std::function<void()> then);

    StudioAppModel& m_appModel;
    std::optional<IdeaRecordV1> m_request;
    OnConvert m_onConvert;
    std::function<void()> m_onShowIdeas;

    IdeaRecordV1 m_idea;
    IdeaRecordV1 m_baseline;
    QList<IdeaAudioAsset> m_audioAssets;
    QHash<QUuid, QString> m_stagedSources;
    bool m_isImportingAudio = false;
    bool m_isSaving = false;
    // Finishes when the save under way ends.
    QFuture<void> m_saveEnded;
    // Whether the form's work was kept as a draft because the program is ending.
    bool m_draftKept = false;
    // Whether the form holds a kept draft that the settings still hold too, until the sheet shows.
    bool m_showsKeptDraft = false;
    TapTempoCalculator m_tapTempo{2.5, 0.18, 2.0};
    std::optional<IdeaRecordV1> m_savedIdea;
    Clock m_tapClock;

    QStackedWidget* m_pages = nullptr;
    QWidget* m_editor = nullptr;
    QWidget* m_confirmation = nullptr;
    QLabel* m_heading = nullptr;
    QPushButton* m_record = nullptr;
    QProgressBar* m_level = nullptr;
    QPushButton* m_import = nullptr;
    QWidget* m_reviewNotice = nullptr;
    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QWidget* m_audioList = nullptr;
    // A row per sketch, kept by its asset id.
    KeyedList<IdeaAudioAsset, QWidget, QUuid> m_audioRows;
    QLineEdit* m_chords = nullptr;
    QLineEdit* m_tags = nullptr;
    QLineEdit* m_bpm = nullptr;
    QPushButton* m_tap = nullptr;
    QLabel* m_tapHelp = nullptr;
    QWidget* m_recovery = nullptr;
    // A button per interrupted recording, kept by its file's path.
    KeyedList<QString, QPushButton, QString> m_recoveryButtons;
    QWidget* m_converted = nullptr;
    QPushButton* m_convert = nullptr;
    QPushButton* m_save = nullptr;
    QPointer<QDialog> m_discardDialog;
};

}  // namespace zoduze
