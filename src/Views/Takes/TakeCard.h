#pragma once

#include "Domain/Song/SongTake.h"
#include "Views/Common/TypedText.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Takes/TakeAnnotationRenameSheet.h"
#include "Views/Takes/internal/TakeEditQueue.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <variant>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zoduze {

class ShellPresentation;
class SongWorkspaceModel;
class WaveformView;

// One take of the open song in the Takes mode: play and pause, its name, its file facts, upload state and
// intent, its waveform, its markers and loop regions, and the controls that mark the playhead and make loop
// regions. Every edit hands a changed copy of the take to the workspace model; the card is drawn again from
// the take the model publishes, keeping what is typed and the loop being made.
//
// Seeking moves only this card's own take: while another take is loaded, the waveform and the marker times
// seek nothing. A writer who may only view the song can play and seek, but every control that changes the
// take is disabled.
class TakeCard final : public QWidget, public HoldsTypedText {
    Q_OBJECT
public:
    TakeCard(SongWorkspaceModel& model, SongTake take, QWidget* parent = nullptr);
    ~TakeCard() override;

    const SongTake& take() const { return m_take; }
    // The take as the model now publishes it; what is typed, the pending loop start and an open rename stay.
    void setTake(SongTake take);

    // Whether this take is the one loaded for playback.
    bool isActive() const;
    // The playhead of this take: the controller's time while it is active, else 0.
    double currentPosition() const;
    // The played fraction given to the waveform: 0 unless active with a positive duration, at most 1.
    double progress() const;

    std::optional<double> loopStart() const { return m_loopStart; }
    const std::optional<TakeAnnotationRenameRequest>& renameRequest() const { return m_renameRequest; }

    // "RECORDING · 1:05 · 1.2 MB": the source, the duration ("0:00" when unknown) and the file's size.
    static QString metaLine(const SongTake& take);

    // What the card's controls run.
    void togglePlayback();
    void saveLabel();
    // The name typed and not yet saved, saved as Return would: leaving the field, or the window closing, keeps
    // it. A name left empty keeps the take's own.
    void keepTypedText() override;
    void setIntent(std::optional<TakeIntent> intent);
    void addMarker();
    void setLoop();
    void removeMarker(const TakeMarker& marker);
    void removeLoop(const TakeLoopRegion& region);
    void useLoop(const TakeLoopRegion& region);
    void seek(double fraction);
    void seekToMarker(const TakeMarker& marker);
    void requestRename(const TakeAnnotationKind& kind, const QString& label);
    // `onSaved` hears whether the new name was stored.
    void renameAnnotation(const TakeAnnotationKind& kind, const QString& label,
                          internal::TakeEditQueue::OnSaved onSaved = {});
    void removeOriginal();

private:
    // What the card shows of the controller: it changes only for the loaded take, so a tick redraws no other
    // card, and a tick that moves nothing redraws none.
    struct PlaybackLook {
        bool playing = false;
        double progress = 0;
        std::optional<QUuid> activeLoopID;
        friend bool operator==(const PlaybackLook&, const PlaybackLook&) = default;
    };

    void buildHeader(QVBoxLayout* column);
    // The take's name field and its intent picker, made in `panel` for the header.
    void buildNameField(QWidget* panel);
    void buildIntentPicker(QWidget* panel);
    void buildAnnotationControls(QVBoxLayout* column);
    void refreshTake();
    void refreshIntent();
    void refreshAnnotations();
    void refreshPlayback();
    void refreshEditing();
    void refreshMarkButton();
    PlaybackLook playbackLook() const;
    // An annotation row: a marker's, with its time, label, badge and menu, or a loop region's.
    using Annotation = std::variant<TakeMarker, TakeLoopRegion>;
    QWidget* makeMarkerRow(const TakeMarker& marker);
    void showMarker(QWidget& row, const TakeMarker& marker);
    QWidget* makeLoopRow(const TakeLoopRegion& region);
    void showLoop(QWidget& row, const TakeLoopRegion& region);
    void showLoopUse(QWidget& row, bool active);
    QMenu* annotationMenu(const TakeAnnotationKind& kind, QWidget* parent);
    void submit(internal::TakeEditQueue::Edit edit, internal::TakeEditQueue::OnSaved onSaved = {});

    SongWorkspaceModel& m_model;
    SongTake m_take;
    internal::TakeEditQueue m_edits;
    std::optional<double> m_loopStart;
    std::optional<TakeAnnotationRenameRequest> m_renameRequest;
    std::optional<PlaybackLook> m_look;

    QToolButton* m_play;       // objectName "take-play"
    QLineEdit* m_name;         // objectName "take-name"
    QLabel* m_meta;            // objectName "take-meta"
    QLabel* m_upload;          // objectName "take-upload-state"
    QToolButton* m_intent;     // objectName "take-intent"
    QToolButton* m_takeMenu;   // objectName "take-menu"
    WaveformView* m_waveform;  // objectName "waveform"
    QWidget* m_annotations;    // objectName "take-annotations"
    QVBoxLayout* m_annotationRows;
    QLineEdit* m_markerLabel;  // objectName "take-marker-label"
    QPushButton* m_mark;       // objectName "take-mark-current-time"
    QPushButton* m_loop;       // objectName "take-loop"
    // The markers' rows, then the loop regions', keyed by their object names.
    KeyedList<Annotation, QWidget, QString> m_annotationList;
    ShellPresentation* m_renameSheet;
};

}  // namespace zoduze
