/*
 * Shows the active split proposal with its responses, and sends new proposals and decisions to the
 * model. refreshApprovals() compares what the panel would show with what it showed last and, on a
 * difference, has makeApprovalsPanel() build a new one. activeProposal() is the base of the rest:
 * the outstanding contributors are worked out against it. publishProposal() reads the worksheet's
 * two percentage maps, while decide() reads the note field in the panel. Neither updates the page
 * from the result; the page follows the model's change signals.
 */
#include "Views/Credits/CreditsStudioView.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Views/Common/Hairline.h"
#include "Views/Common/StackWhenNarrow.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Common/internal/ModePage.h"
#include "Views/Credits/internal/CreditsParts.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <unicode/uchar.h>

namespace zoduze {

namespace {

// Converts the moment to local time and puts day and month before the locale's short time. With a
// short format of "HH:mm" the pattern is "d MMM, HH:mm", so 14:07 on 5 March reads "5 Mar, 14:07"
// in English.
QString decidedAtText(const QDateTime& decidedAt)
{
    const QLocale locale;
    // Hours and minutes only, in the locale's 12- or 24-hour form.
    QString time = locale.timeFormat(QLocale::ShortFormat);
    time.remove(QStringLiteral(":ss"));
    return locale.toString(decidedAt.toLocalTime(), QStringLiteral("d MMM, ") + time);
}

// A member's decision: its mark, who decided (`who`), the note they left and when.
QWidget* approvalRow(const SplitApproval& approval, const QString& who, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("credits-approval-") + Text::uuidText(approval.id));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::row);
    const bool yes = approval.decision == ApprovalDecision::approved;
    layout->addWidget(makeSymbol(yes ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill"),
                                 StudioSymbolSize::regular,
                                 yes ? StudioPalette::signalMoss() : StudioPalette::signalRed(), row));
    QFont nameFont = StudioTypography::callout();
    nameFont.setWeight(QFont::Medium);
    QLabel* name = makeText(who, nameFont, StudioPalette::manuscriptIvory(), row,
                            QStringLiteral("credits-approval-name"));
    name->setWordWrap(false);
    layout->addWidget(name);
    // A note that is missing and one that is empty look the same: no label is made for either.
    if (approval.note && !approval.note->isEmpty()) {
        QLabel* text = makeText(*approval.note, StudioTypography::caption(), StudioPalette::manuscriptMuted(), row);
        text->setWordWrap(false);
        layout->addWidget(text);
    }
    layout->addStretch(1);
    QLabel* date = makeText(decidedAtText(approval.decidedAt), StudioTypography::caption(),
                            StudioPalette::manuscriptMuted(), row);
    date->setWordWrap(false);
    layout->addWidget(date);
    return row;
}

}  // namespace

// Rebuilds in a fixed order: save the note and the focus, delete the old panel, insert the new
// one, then put both back. With no active proposal it stops after the delete, and a note typed
// until then is dropped.
void CreditsStudioView::refreshApprovals()
{
    // The panel is made again only when what it shows changed, not on every keystroke elsewhere on the page.
    const std::optional<SplitProposal> active = activeProposal();
    // The awaited names belong to the comparison because they also depend on the contributors: a
    // renamed or newly linked one changes the panel while the proposal stays equal.
    QStringList awaiting;
    for (const Contributor& contributor : outstandingLinkedContributors()) awaiting.append(contributor.displayName);
    auto shown = active ? std::optional(std::tuple(*active, m_model.isCloudAvailable(), awaiting)) : std::nullopt;
    if (shown == m_shownApprovals) return;
    m_shownApprovals = std::move(shown);

    // Read before the delete below, since the field is a child of the panel.
    const QString note = m_approvalNote ? m_approvalNote->text() : QString();
    // The control that had the focus hands it to its counterpart in the new panel.
    QString focused;
    if (m_approvals && m_approvals->isAncestorOf(QApplication::focusWidget()))
        focused = QApplication::focusWidget()->objectName();
    // Deleting the widget also takes it out of the layout, which the insert position below counts
    // on.
    delete m_approvals.data();
    if (!active) return;
    m_approvals = makeApprovalsPanel(m_blocks->parentWidget());
    // The last item of `m_blocks` is the stretch added in the constructor. With header,
    // disclaimer, progress, work row and stretch the count is 5, so the panel goes in at 4, just
    // above the stretch.
    m_blocks->insertWidget(m_blocks->count() - 1, m_approvals);
    // A child added to a parent already on screen stays hidden until it is shown, and the focus
    // can only move to a visible control.
    m_approvals->show();
    m_approvalNote->setText(note);
    if (!focused.isEmpty()) {
        if (auto* control = m_approvals->findChild<QWidget*>(focused)) control->setFocus(Qt::OtherFocusReason);
    }
}

// Needs an active proposal, which it dereferences unchecked; refreshApprovals() returns before the
// call when there is none. It also points `m_approvalNote` at the new, empty field, so the caller
// sets the saved text afterwards.
QWidget* CreditsStudioView::makeApprovalsPanel(QWidget* parent)
{
    const SplitProposal proposal = *activeProposal();
    auto* panel = new StudioPanel(StudioInsets::sheet, parent);
    panel->setObjectName(QStringLiteral("credits-approvals"));
    QVBoxLayout* lines = panel->contentLayout();
    lines->setSpacing(StudioSpacing::group);

    auto* top = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(StudioSpacing::caption);
    titles->addWidget(makeText(QStringLiteral("Active approval request"), internal::panelTitleFont(),
                               StudioPalette::manuscriptIvory(), panel));
    QLabel* hash = makeText(QStringLiteral("HASH  ") + proposal.proposalHash, StudioTypography::smallFigure(),
                            StudioPalette::manuscriptMuted(), panel, QStringLiteral("credits-hash"));
    hash->setWordWrap(false);
    hash->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    titles->addWidget(hash);
    top->addLayout(titles, 1);
    // Declined responses get a row below but do not count here: two approvals and one decline show
    // "2 APPROVED" above three rows.
    const auto approved = std::count_if(
        proposal.approvals.begin(), proposal.approvals.end(),
        [](const SplitApproval& a) { return a.decision == ApprovalDecision::approved; });
    top->addWidget(makeEyebrow(QString::number(approved) + QStringLiteral(" APPROVED"), panel,
                               QStringLiteral("credits-approved-count")),
                   0, Qt::AlignTop);
    lines->addLayout(top);

    if (!m_model.isCloudAvailable()) {
        lines->addWidget(makeSymbolWithText(
            QStringLiteral("lock.shield"),
            QStringLiteral("Linked Studio members can approve after signing in. Local proposals and hashes are still "
                           "recorded."),
            StudioTypography::caption(), StudioPalette::signalAmber(), panel, QStringLiteral("credits-cloud-note")));
    }
    for (const SplitApproval& approval : proposal.approvals)
        lines->addWidget(approvalRow(approval, approvalDisplayName(approval), panel));
    QStringList awaiting;
    for (const Contributor& contributor : outstandingLinkedContributors()) awaiting.append(contributor.displayName);
    if (!awaiting.isEmpty()) {
        lines->addWidget(makeSymbolWithText(
            QStringLiteral("hourglass"), QStringLiteral("Awaiting ") + awaiting.join(QStringLiteral(", ")),
            StudioTypography::caption(), StudioPalette::signalAmber(), panel, QStringLiteral("credits-awaiting")));
    }
    m_approvalNote = internal::makeField(QStringLiteral("Optional decision note"), QStringLiteral("credits-note"),
                                         panel);
    QLabel* noteLabel = makeText(QStringLiteral("Decision note (optional)"), StudioTypography::caption(),
                                 StudioPalette::manuscriptMuted(), panel, QStringLiteral("credits-note-label"));
    noteLabel->setBuddy(m_approvalNote);
    auto* note = new QVBoxLayout;
    note->setSpacing(StudioSpacing::caption);
    note->addWidget(noteLabel);
    note->addWidget(m_approvalNote);
    lines->addLayout(note);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(StudioSpacing::controls);
    QPushButton* decline = internal::makePageButton(QStringLiteral("Decline"), QStringLiteral("credits-decline"), false,
                                                    panel);
    connect(decline, &QPushButton::clicked, this, [this] { decide(ApprovalDecision::declined); });
    QPushButton* approve = internal::makePageButton(QStringLiteral("Approve This Proposal"),
                                                    QStringLiteral("credits-approve"), true, panel);
    connect(approve, &QPushButton::clicked, this, [this] { decide(ApprovalDecision::approved); });
    buttons->addWidget(decline);
    buttons->addWidget(approve);
    buttons->addStretch(1);
    lines->addLayout(buttons);
    return panel;
}

// Takes the first proposal in the model's order that has no superseded date, and gives none when
// each has one or the list is empty. The result is a copy, so it stays valid when the model's list
// changes.
std::optional<SplitProposal> CreditsStudioView::activeProposal() const
{
    for (const SplitProposal& proposal : m_model.splitProposals())
        if (!proposal.supersededAt) return proposal;
    return std::nullopt;
}

// Lists linked contributors whose user has no response in the active proposal. A decline is a
// response too: of three linked contributors, one having approved and one declined, only the third
// is returned. Contributors without a linked user are skipped, as no response could be matched
// with them. Without an active proposal nobody is outstanding.
QList<Contributor> CreditsStudioView::outstandingLinkedContributors() const
{
    const std::optional<SplitProposal> active = activeProposal();
    if (!active) return {};
    QList<Contributor> outstanding;
    for (const Contributor& contributor : m_model.contributors()) {
        if (!contributor.linkedUserID) continue;
        const bool answered = std::any_of(
            active->approvals.begin(), active->approvals.end(),
            [&](const SplitApproval& a) { return a.userID == *contributor.linkedUserID; });
        if (!answered) outstanding.append(contributor);
    }
    return outstanding;
}

// Responses carry a user, not a name, so the name is looked up among the contributors as they are
// now. The general title stands in when none of them is linked to that user.
QString CreditsStudioView::approvalDisplayName(const SplitApproval& approval) const
{
    for (const Contributor& contributor : m_model.contributors())
        if (contributor.linkedUserID == approval.userID) return contributor.displayName;
    return QStringLiteral("Studio member");
}

// Makes two entries per contributor, one for each kind of rights, so three contributors give six
// entries. Each entry gets a new id of its own.
void CreditsStudioView::publishProposal()
{
    QList<SplitEntry> entries;
    for (const Contributor& contributor : m_model.contributors()) {
        for (auto [type, values] : {std::pair{RightsType::composition, &m_compositionValues},
                                    std::pair{RightsType::master, &m_masterValues}}) {
            // A contributor missing from the map, or a text that does not parse, is published as
            // zero, the value total() counts for such a text too.
            entries.append(SplitEntry{
                .id = QUuid::createUuid(),
                .contributorID = contributor.id,
                .rightsType = type,
                .percentage = parsePercentage(values->value(contributor.id, QStringLiteral("0"))).value_or(Decimal()),
                .notes = std::nullopt,
            });
        }
    }
    runViewOperation(this, m_model.publishSplitProposal(std::move(entries)));
}

// Sends the decision with the trimmed note, or with none when the field holds only spaces. The
// field is cleared on success alone, so after a failure the note is still there to send again.
void CreditsStudioView::decide(ApprovalDecision decision)
{
    const std::optional<QString> note = m_approvalNote ? internal::emptyToNil(m_approvalNote->text()) : std::nullopt;
    // The callback goes through the member and not through a field captured at the click:
    // refreshApprovals() may have replaced the panel while the operation ran.
    runViewOperation(this, m_model.decideActiveProposal(decision, note), [this] {
        if (m_approvalNote) m_approvalNote->clear();
    });
}

}  // namespace zoduze
