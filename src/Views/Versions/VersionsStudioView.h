#pragma once

#include "Domain/Song/SongTake.h"
#include "Domain/Song/SongVersion.h"
#include "Domain/Sync/SyncRecords.h"
#include "Views/Common/TypedText.h"
#include "Views/Common/ViewBinding.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QVBoxLayout;

namespace zoduze {

class ContentUnavailableView;
class ShellPresentation;
class SongWorkspaceModel;
class VersionRow;
namespace internal {
class ConflictEntry;
class ConnectTakeLine;
}  // namespace internal

// The Versions mode of a song: a form that names the working draft as an immutable version (with the takes
// it links), the preserved conflict drafts, and the timeline of the working draft over the named versions,
// newest first. It presents the comparison sheet of a version and the resolution sheet of a conflict draft.
// What is typed, ticked or open lives as long as the page, except that a version name or note not yet made into
// a version is kept as the song's draft when the window closes or the program ends, and the page's next making
// for the song takes it back.
class VersionsStudioView final : public QWidget, public HoldsTypedText {
    Q_OBJECT
public:
    static constexpr int formWidth = 340;

    explicit VersionsStudioView(SongWorkspaceModel& model, QWidget* parent = nullptr);
    ~VersionsStudioView() override;

    SongWorkspaceModel& model() const { return m_model; }

    // The version whose comparison sheet shows, and the conflict draft whose resolution sheet shows.
    const std::optional<SongVersion>& versionToCompare() const { return m_versionToCompare; }
    void setVersionToCompare(std::optional<SongVersion> version);
    const std::optional<ConflictDraft>& conflictToResolve() const { return m_conflictToResolve; }
    void setConflictToResolve(std::optional<ConflictDraft> conflict);

    // True from a press of "Create Immutable Version" until the model has answered.
    bool isCreatingVersion() const { return m_isCreatingVersion; }

    // The row of a version on the timeline, if it shows.
    VersionRow* row(const QUuid& versionID) const;

    // "1 overlapping change", "<m> overlapping changes" for every other count.
    static QString overlappingChangesText(qsizetype count);

    void keepTypedText() override;
    // The settings key of a song's kept draft.
    static QString draftKey(const QUuid& songID);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeForm(QWidget* parent);
    QWidget* makeConflictSection(QWidget* parent);
    QWidget* makeTimeline(QWidget* parent);
    internal::ConflictEntry* makeConflictEntry(const ConflictDraft& conflict, QWidget* parent);
    VersionRow* makeVersionRow(const SongVersion& version);
    // Puts the timeline's rows in order, each over its hairline.
    void arrangeTimeline(const QList<QWidget*>& rows);

    // What follows the take lines and the timeline once their rows have followed the model.
    void refreshTakes();
    void refreshVersions();
    void refreshRevision();
    void refreshCreateButton();
    void fitNote();
    void createVersion();
    void restoreDraft();
    void clearForm();

    SongWorkspaceModel& m_model;
    QSet<QUuid> m_selectedTakeIDs;
    std::optional<ConflictDraft> m_conflictToResolve;
    std::optional<SongVersion> m_versionToCompare;
    bool m_isCreatingVersion = false;

    QWidget* m_form = nullptr;
    QLineEdit* m_versionName = nullptr;   // "version-name-field"
    QTextEdit* m_decisionNote = nullptr;  // "decision-note-field"
    QWidget* m_takeBlock = nullptr;       // "connect-takes"
    QVBoxLayout* m_takeLines = nullptr;
    KeyedList<SongTake, internal::ConnectTakeLine, QUuid> m_takeList;
    QPushButton* m_create = nullptr;       // "create-version"
    QWidget* m_conflictSection = nullptr;  // "conflict-section"
    QVBoxLayout* m_conflictEntries = nullptr;
    KeyedList<ConflictDraft, internal::ConflictEntry, QUuid> m_conflictList;
    QLabel* m_revision = nullptr;               // "working-draft-revision"
    ContentUnavailableView* m_empty = nullptr;  // "versions-empty"
    QVBoxLayout* m_rows = nullptr;
    KeyedList<SongVersion, VersionRow, QUuid> m_timeline;
    // The hairline under each row of the timeline.
    QHash<QWidget*, QPointer<QFrame>> m_dividers;
    ShellPresentation* m_comparison;
    ShellPresentation* m_resolution;
};

}  // namespace zoduze
