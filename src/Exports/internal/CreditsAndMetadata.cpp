// The two hand-off documents made from the song's records: the credits table for spreadsheets and the
// session metadata for other tools.
#include "Exports/StudioExportService.h"

#include <QStringList>

namespace zoduze::StudioExportService {
namespace {

// The proposal still open for decisions; the bundle keeps superseded ones beside it.
const SplitProposal* currentProposal(const StudioHandoff& handoff)
{
    // The first proposal in the list without a supersededAt wins. Null comes back when the list is
    // empty or all of them are superseded, so percentage, approvalOf and creditsCSV each handle a
    // null proposal.
    for (const SplitProposal& proposal : handoff.splitProposals) {
        if (!proposal.supersededAt) return &proposal;
    }
    return nullptr;
}

// The share comes from the first entry that matches both the contributor and the rights type.
// Without a proposal or a matching entry the cell reads 0 rather than staying blank.
QString percentage(const SplitProposal* proposal, const Contributor& contributor, RightsType kind)
{
    if (proposal) {
        for (const SplitEntry& entry : proposal->entries) {
            if (entry.contributorID == contributor.id && entry.rightsType == kind) return entry.percentage.toString();
        }
    }
    return QStringLiteral("0");
}

// Approvals are keyed by user account, so a contributor with no linked user has none and the row
// stays pending. The returned pointer points into the proposal's own list and is good only as long
// as the handoff is.
const SplitApproval* approvalOf(const SplitProposal* proposal, const Contributor& contributor)
{
    if (!proposal || !contributor.linkedUserID) return nullptr;
    for (const SplitApproval& approval : proposal->approvals) {
        if (approval.userID == *contributor.linkedUserID) return &approval;
    }
    return nullptr;
}

// Spreadsheets run a cell that starts with one of these as a formula, even inside quotes; an apostrophe
// in front makes them show it as text.
bool startsLikeAFormula(const QString& field)
{
    if (field.isEmpty()) return false;
    switch (field.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r': return true;
    default: return false;
    }
}

// The apostrophe goes in front of the raw text before the quotes are doubled and the field is
// wrapped: =1+1 becomes "'=1+1", and say "hi" becomes "say ""hi""". Quoting each field keeps
// commas and line breaks inside their cell.
QString csvField(const QString& field)
{
    QString text = field;
    if (startsLikeAFormula(text)) text.prepend(u'\'');
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

QString csvRow(const QStringList& fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& field : fields) quoted.append(csvField(field));
    return quoted.join(u',');
}

}  // namespace

QString creditsCSV(const StudioHandoff& handoff)
{
    const SplitProposal* proposal = currentProposal(handoff);
    QStringList rows;
    rows.append(csvRow({QStringLiteral("Contributor"), QStringLiteral("Email"), QStringLiteral("Role"),
                        QStringLiteral("Legal / PRO name"), QStringLiteral("IPI / CAE"),
                        QStringLiteral("Society / PRO"), QStringLiteral("Composition %"), QStringLiteral("Master %"),
                        QStringLiteral("Approval"), QStringLiteral("Approved at"), QStringLiteral("Proposal hash")}));
    for (const Contributor& contributor : handoff.contributors) {
        const SplitApproval* approval = approvalOf(proposal, contributor);
        // Pending covers three cases: no open proposal, no linked user, and no approval from that
        // user. Once there is an approval record, any decision other than declined reads as
        // approved.
        QString state = QStringLiteral("pending");
        if (approval)
            state = approval->decision == ApprovalDecision::declined ? QStringLiteral("declined")
                                                                     : QStringLiteral("approved");
        // These eleven cells must keep the order of the header row above; nothing else ties a
        // value to its column.
        rows.append(csvRow({
            contributor.displayName,
            contributor.email.value_or(QString()),
            contributor.role.value_or(QString()),
            contributor.proName.value_or(QString()),
            contributor.ipiCAE.value_or(QString()),
            contributor.society.value_or(QString()),
            percentage(proposal, contributor, RightsType::composition),
            percentage(proposal, contributor, RightsType::master),
            state,
            approval ? Json::formatIso8601(approval->decidedAt, false) : QString(),
            proposal ? proposal->proposalHash : QString(),
        }));
    }
    // The disclaimer follows a blank line as a single cell of its own. With no contributors the
    // header and the disclaimer are still written.
    return rows.join(u'\n') + QStringLiteral("\n\n") + csvField(rightsDisclaimer) + u'\n';
}

// The export time is taken from the clock in UTC, so two exports of the same handoff differ in
// that field. Unlike the credits table, this carries all the split proposals, superseded ones
// included.
QByteArray metadataJSON(const StudioHandoff& handoff, bool includePrivateFeedback)
{
    const Json::DateCoding dates = dateCoding();
    ObjectWriter metadata(dates);
    metadata.field("exportedAt", QDateTime::currentDateTimeUtc())
        .field("disclaimer", rightsDisclaimer)
        .field("song", handoff.song)
        .field("versions", handoff.versions)
        .field("takes", handoff.takes)
        .field("contributors", handoff.contributors)
        .field("splitProposals", handoff.splitProposals);
    // Review comments are private: the key is left out, not written empty, unless they were asked for.
    if (includePrivateFeedback) metadata.field("feedback", handoff.feedback);
    return Json::write(metadata.done(), writeOptions());
}

}  // namespace zoduze::StudioExportService
