#pragma once

#include "Domain/Ideas/ArchiveIntake.h"
#include "Domain/Ideas/IdeaRecord.h"
#include "Views/Common/StudioLabels.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <functional>
#include <stop_token>

class QCheckBox;
class QDateTime;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace zoduze {

class StudioAppModel;

// Reviews a staged archive before its files become Ideas: one row per staged file in staging order, each
// ticked for import unless it duplicates what the library already holds, an optional grouping into one Idea,
// and the import. When the import gives new Ideas it calls `onComplete` with them and then closes; an import
// that gives none leaves the review as it was. "Cancel", Escape and the close button discard the staging
// area, then close; while an import runs they are refused. Closing the sheet by other means (its window goes)
// stops a running import, which the model then undoes.
class ArchiveIntakeReviewSheet final : public StudioSheet {
    Q_OBJECT
public:
    using OnComplete = std::function<void(const QList<IdeaRecordV1>&)>;

    // The texts of a candidate's row.
    static QString kindWord(ArchiveIntakeKind kind);
    static QString kindSymbol(ArchiveIntakeKind kind);
    // The kind word, the staged file's size in decimal units and its date, abbreviated, with hours and minutes.
    static QStringList facts(const ArchiveIntakeCandidate& candidate);
    static QString countText(qsizetype selected);

    ArchiveIntakeReviewSheet(StudioAppModel& appModel, ArchiveIntakeSession session, OnComplete onComplete,
                             QWidget* parent = nullptr);
    ~ArchiveIntakeReviewSheet() override;

    const ArchiveIntakeSession& session() const { return m_session; }
    const OnComplete& onComplete() const { return m_onComplete; }
    const QSet<QUuid>& selectedIDs() const { return m_selectedIDs; }
    bool isImporting() const { return m_isImporting; }

    // "Import to Ideas": the ticked candidates in staging order, with the title as typed while grouping.
    void importSelected();
    // "Cancel": discards the staging area, then closes whether that worked or not.
    void cancel();

    // Escape and the window's close button: refused while importing or discarding, else `cancel()`.
    void reject() override;

private:
    // The sheet's parts under its heading: the queue of staged items, then the footer's two rows.
    QScrollArea* makeQueue();
    QBoxLayout* makeGrouping(bool narrow);
    QBoxLayout* makeActions(bool narrow);
    QWidget* candidateRow(const ArchiveIntakeCandidate& candidate, QWidget* parent);
    void refresh();
    // Sets `flag`, the import's or the discard's, while that work runs.
    void setWorking(bool& flag, bool working);

    StudioAppModel& m_appModel;
    ArchiveIntakeSession m_session;
    OnComplete m_onComplete;
    QSet<QUuid> m_selectedIDs;
    bool m_isImporting = false;
    bool m_isDiscarding = false;
    std::stop_source m_cancellation;

    QHash<QUuid, QCheckBox*> m_toggles;
    QCheckBox* m_groups = nullptr;
    QLineEdit* m_groupTitle = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_import = nullptr;
};

}  // namespace zoduze
