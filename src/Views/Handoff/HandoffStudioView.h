#pragma once

#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/ViewBinding.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QUuid>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QCheckBox;

namespace zoduze {

namespace internal {
class HandoffCard;
class HandoffSwitch;
class TakeCheckBox;
}  // namespace internal

// The four hand-offs the page starts from, each written into a folder the writer chooses.
enum class HandoffPreset { sessionLyricSheet, localReviewPack, producerPack, archive };

// The hand-off mode's page: four intents, one card per export format, the choice of originals and private
// comments, and a status line for the last export that finished. Everything it holds is its own view state,
// made afresh each time the mode is shown; it writes no file itself, handing every export to the model.
// Exports run while the page stays usable, several at once if the writer starts them.
class HandoffStudioView final : public QScrollArea {
    Q_OBJECT
public:
    explicit HandoffStudioView(SongWorkspaceModel& model, QWidget* parent = nullptr);
    ~HandoffStudioView() override;

    // The last status sentence, and whether it is a warning rather than a success.
    struct Status {
        QString text;
        bool warning = false;
    };

    const QSet<QUuid>& selectedTakeIDs() const { return m_selectedTakeIDs; }
    bool includeOriginalTakes() const { return m_includeOriginalTakes; }
    bool includePrivateFeedback() const { return m_includePrivateFeedback; }
    const std::optional<Status>& exportStatus() const { return m_exportStatus; }
    const std::optional<QUuid>& producerPackVersionID() const { return m_producerPackVersionID; }
    const std::optional<QUuid>& localReviewVersionID() const { return m_localReviewVersionID; }

    static QString title(HandoffPreset preset);
    static QString description(HandoffPreset preset);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeIntents(QWidget* parent);
    QWidget* makeLocalReviewVersion(QWidget* parent);
    QWidget* makeProducerPackVersion(QWidget* parent);
    QWidget* makeExportCards(QWidget* parent);
    QWidget* makeOriginalsPanel(QWidget* parent);
    QWidget* makePrivacyPanel(QWidget* parent);
    QWidget* makeStatus(QWidget* parent);

    void preselect();
    void refreshVersions();
    void refreshReviewCaption();
    // The notes over the take boxes: none recorded, a keeper among them.
    void refreshTakeNotes();
    // Shows the page's own choices (which takes go, whether originals go at all) in the take boxes.
    void showTakeChoices();
    // Tab goes from the "Include" switch through the takes in their order to the privacy panel.
    void chainTakeBoxes();
    void showTake(internal::TakeCheckBox& box, const SongTake& take);
    void refreshStatus();
    void setStatus(Status status);

    void exportPreset(HandoffPreset preset);
    // Whether an export may go on: at once when it makes a pack of its own, else once the writer agrees to
    // replace `pack`, the earlier pack of this song and version in the folder chosen.
    bool mayReplace(const std::optional<QString>& pack);
    void exportFormat(StudioExportFormat format);
    // The takes of the review version that are still in the song.
    QSet<QUuid> reviewTakeIDs() const;

    SongWorkspaceModel& m_model;

    QSet<QUuid> m_selectedTakeIDs;
    bool m_includeOriginalTakes = true;
    bool m_includePrivateFeedback = false;
    std::optional<Status> m_exportStatus;
    std::optional<QUuid> m_producerPackVersionID;
    std::optional<QUuid> m_localReviewVersionID;

    QList<internal::HandoffCard*> m_intentCards;         // "handoff-intent-<preset>"
    QWidget* m_noVersionsRow = nullptr;                  // "handoff-no-versions"
    QComboBox* m_reviewPicker = nullptr;                 // "handoff-review-version"
    QLabel* m_reviewCount = nullptr;                     // "handoff-review-count"
    QLabel* m_reviewLock = nullptr;                      // "handoff-review-lock"
    QComboBox* m_producerPicker = nullptr;               // "handoff-producer-version"
    internal::HandoffSwitch* m_includeSwitch = nullptr;  // "handoff-include-originals"
    QLabel* m_noTakes = nullptr;                         // "handoff-no-takes"
    QLabel* m_keeperNote = nullptr;                      // "handoff-keeper-note"
    // "handoff-take-<UUID>"
    KeyedList<SongTake, internal::TakeCheckBox, QUuid> m_takeBoxes;
    QCheckBox* m_privateFeedback = nullptr;  // "handoff-private-feedback"
    QWidget* m_status = nullptr;             // "handoff-status"
    QLabel* m_statusText = nullptr;          // "handoff-status-text"
    QWidget* m_statusSymbol = nullptr;
};

}  // namespace zoduze
