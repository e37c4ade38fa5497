#pragma once

#include "Domain/Coding/Decimal.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/TypedText.h"
#include "Views/Common/ViewBinding.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <tuple>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zoduze {

class StudioPanel;
namespace internal {
class CreditsContributorRow;
}

// The credits mode's page: who is credited on the song, the composition and master shares worked out to
// exactly 100, and the open proposal's approvals. Every field is the page's own view state, made afresh each
// time the mode is shown; the page writes nothing itself, handing each action to the model, whose changed
// contributor and proposal lists redraw it. What the writer typed into the contributor form and the worksheet
// is kept as the song's draft when the window closes or the program ends, and the page's next showing for the
// song takes it back.
class CreditsStudioView final : public QScrollArea, public HoldsTypedText {
    Q_OBJECT
public:
    explicit CreditsStudioView(SongWorkspaceModel& model, QWidget* parent = nullptr);
    ~CreditsStudioView() override;

    using PercentageMap = QHash<QUuid, QString>;

    // What a percentage field keeps of typed text: numerals of any script and full stops, at most seven.
    static QString filterPercentage(const QString& typed);
    // ASCII digits with at most one full stop, read exactly; any other text (empty, ".", "1.2.3", numerals of
    // other scripts) is no number.
    static std::optional<Decimal> parsePercentage(const QString& text);
    // The sum of every text of the map, a text that is no number counting as 0.
    static Decimal total(const PercentageMap& values);

    // The account a new contributor is linked to: the local writer when the e-mail is empty and the name is
    // the local credit name, else the session's or a member's user with that e-mail.
    std::optional<QUuid> linkedUserID(const QString& email) const;

    const PercentageMap& compositionValues() const { return m_compositionValues; }
    const PercentageMap& masterValues() const { return m_masterValues; }
    std::optional<SplitProposal> activeProposal() const;

    void loadPercentages();
    void prefillLocalContributor();
    void addContributor();
    void publishProposal();
    void decide(ApprovalDecision decision);

    void keepTypedText() override;
    // The settings key of a song's kept draft.
    static QString draftKey(const QUuid& songID);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeProgress(QWidget* parent);
    QWidget* makeContributorForm(QWidget* parent);
    QWidget* makeSplitsPanel(QWidget* parent);
    QWidget* makeApprovalsPanel(QWidget* parent);

    void refresh();
    void refreshRows();
    void refreshTotals();
    void refreshMetrics();
    void refreshApprovals();
    QList<Contributor> outstandingLinkedContributors() const;
    QString approvalDisplayName(const SplitApproval& approval) const;
    void editPercentage(QLineEdit* field, PercentageMap& values, const QUuid& id);
    void restoreDraft();
    // The contributor form's fields, by their name in a draft.
    QList<std::pair<QString, QLineEdit*>> formFields() const;

    SongWorkspaceModel& m_model;

    PercentageMap m_compositionValues;
    PercentageMap m_masterValues;
    bool m_shown = false;
    // Shown while the song was still loading: the draft is restored once it has loaded.
    bool m_draftWaitsForLoad = false;
    // Whether a percentage was typed since the maps were last loaded from a proposal.
    bool m_sharesTyped = false;

    QLabel* m_roomValue = nullptr;
    QLabel* m_roomDetail = nullptr;
    QLabel* m_proposalValue = nullptr;
    QLabel* m_proposalDetail = nullptr;
    QLabel* m_responsesValue = nullptr;
    QLabel* m_responsesDetail = nullptr;
    QWidget* m_progress = nullptr;  // "credits-progress"

    QLineEdit* m_name = nullptr;  // "credits-name"
    // The writer's own name and role as the form offered them, while it still does.
    std::optional<QString> m_offeredName;
    QString m_offeredRole;
    QLineEdit* m_email = nullptr;    // "credits-email"
    QLineEdit* m_role = nullptr;     // "credits-role"
    QLineEdit* m_society = nullptr;  // "credits-society"
    QLineEdit* m_ipi = nullptr;      // "credits-ipi"
    QPushButton* m_add = nullptr;    // "credits-add"

    QWidget* m_empty = nullptr;  // "credits-empty"
    QWidget* m_rowsHost = nullptr;
    KeyedList<Contributor, internal::CreditsContributorRow, QUuid> m_rows;
    QWidget* m_totalsRow = nullptr;
    QLabel* m_compositionTotal = nullptr;  // "credits-total-composition"
    QLabel* m_masterTotal = nullptr;       // "credits-total-master"
    QPushButton* m_publish = nullptr;      // "credits-publish"
    QLabel* m_caption = nullptr;

    QVBoxLayout* m_blocks = nullptr;
    QPointer<QWidget> m_approvals;       // "credits-approvals"
    QPointer<QLineEdit> m_approvalNote;  // "credits-note"
    // What the approvals panel shows: the active proposal, whether the cloud is available, who is awaited.
    std::optional<std::tuple<SplitProposal, bool, QStringList>> m_shownApprovals;
};

}  // namespace zoduze
