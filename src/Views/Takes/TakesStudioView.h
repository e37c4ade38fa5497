#pragma once

#include "Domain/Song/SongTake.h"
#include "Views/Common/ViewBinding.h"

#include <QTimer>
#include <QUuid>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zoduze {

class ContentUnavailableView;
class RecordingStrip;
class SongWorkspaceModel;
class TakeCard;

// The Takes mode of a song: record a sketch or import an original, watch a recording run, see a playback error,
// and work with the song's takes, one card each, newest first. While it is shown it ticks the playback
// controller, which moves the playheads the cards show and wraps a loop in force.
//
// A writer who may only view the song can neither import nor record; stopping this song's own recording stays
// possible. The strip's "Cancel" is offered only for this song's recording: another song's take or an Idea's
// sketch is not this view's to throw away.
class TakesStudioView final : public QWidget {
    Q_OBJECT
public:
    explicit TakesStudioView(SongWorkspaceModel& model, QWidget* parent = nullptr);
    ~TakesStudioView() override;

    // The card of each take on screen, by take id.
    TakeCard* card(const QUuid& takeID) const;
    const QTimer& tickTimer() const { return m_tick; }

    // What the header's buttons run.
    void importAudio();
    void toggleRecording();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildHeader(QVBoxLayout* column, QWidget* parent);
    void buildBanner(QVBoxLayout* column, QWidget* parent);
    void refreshRecording();
    void refreshBanner();
    void refreshTakes();
    // Builds the cards of the takes that have none, at least `atLeast` of them and more while the slice
    // lasts, and lays every built card out in the model's order. True while takes are left without a card:
    // they follow from `m_cardSlice`.
    bool buildTakeCards(int atLeast);
    void refreshEditing();
    bool recordsThisSong() const;

    SongWorkspaceModel& m_model;
    QTimer m_tick;
    QTimer m_cardSlice;

    QScrollArea* m_scroll;
    QPushButton* m_import;            // objectName "takes-import"
    QPushButton* m_record;            // objectName "takes-record"
    RecordingStrip* m_strip;          // objectName "recording-strip"
    QWidget* m_banner;                // objectName "playback-error-banner"
    QLabel* m_bannerText;             // objectName "playback-error-text"
    ContentUnavailableView* m_empty;  // objectName "takes-empty"
    QWidget* m_cardList;              // objectName "take-cards"
    KeyedList<SongTake, TakeCard, QUuid> m_cards;
};

}  // namespace zoduze
