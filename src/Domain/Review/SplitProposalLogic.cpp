#include "Domain/Review/SplitProposalLogic.h"

#include "Domain/StudioDomainError.h"
#include "Foundation/Sha256.h"

#include <algorithm>
#include <stdexcept>

namespace zoduze::SplitProposalLogic {

namespace {

// What the digest is taken over; written only, never read back.
struct HashPayload {
    QUuid songID;
    QList<SplitEntry> entries;
};

Json::Value toJson(const HashPayload& payload)
{
    const Json::DateCoding noDates;
    return ObjectWriter(noDates).field("songID", payload.songID).field("entries", payload.entries).done();
}

Decimal total(const QList<SplitEntry>& entries, RightsType rightsType)
{
    Decimal sum;
    for (const SplitEntry& entry : entries) {
        if (entry.rightsType != rightsType) continue;
        try {
            sum += entry.percentage;
        } catch (const std::overflow_error&) {
            // Shares in range whose sum needs more than 38 digits cannot add up to a plain 100.
            throw StudioDomainError::incompleteSplitTotals();
        }
    }
    return sum;
}

}  // namespace

void validate(const QList<SplitEntry>& entries)
{
    for (const SplitEntry& entry : entries) {
        if (entry.percentage < Decimal(0) || entry.percentage > Decimal(100))
            throw StudioDomainError::invalidPercentage();
    }
    for (RightsType rightsType : allCases<RightsType>()) {
        if (total(entries, rightsType) != Decimal(100)) throw StudioDomainError::incompleteSplitTotals();
    }
}

QString hash(const QUuid& songID, const QList<SplitEntry>& entries)
{
    validate(entries);

    // Upper-case UUID texts compare like the UUIDs' bytes, so every peer sorts the same way.
    QList<SplitEntry> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const SplitEntry& a, const SplitEntry& b) {
        const QString aType = rawValue(a.rightsType);
        const QString bType = rawValue(b.rightsType);
        if (aType != bType) return aType < bType;
        const QString aContributor = Text::uuidText(a.contributorID);
        const QString bContributor = Text::uuidText(b.contributorID);
        if (aContributor != bContributor) return aContributor < bContributor;
        return Text::uuidText(a.id) < Text::uuidText(b.id);
    });

    // Sorted keys, no slash escaping, no whitespace; control characters in notes become \u00xx with
    // lower-case hex digits, so the text (and the digest) is the same wherever it is made.
    const QByteArray text = Json::write(toJson(HashPayload{songID, sorted}),
                                        {.sortedKeys = true, .escapeSlashes = false, .indented = false});
    return sha256Hex(text);
}

SplitProposal makeProposal(const QUuid& songID, const QList<SplitEntry>& entries, const QUuid& createdBy)
{
    SplitProposal proposal;
    proposal.proposalHash = hash(songID, entries);
    proposal.id = Text::newUuid();
    proposal.songID = songID;
    proposal.entries = entries;
    proposal.createdBy = createdBy;
    proposal.createdAt = QDateTime::currentDateTimeUtc();
    return proposal;
}

SplitProposal deciding(const SplitProposal& proposal, const QUuid& userID, const QSet<QUuid>& linkedContributorUserIDs,
                       ApprovalDecision decision, const std::optional<QString>& note, const QDateTime& now)
{
    if (proposal.supersededAt) throw StudioDomainError::proposalSuperseded();
    if (!linkedContributorUserIDs.contains(userID)) throw StudioDomainError::missingLinkedAccount();
    if (hash(proposal.songID, proposal.entries) != proposal.proposalHash)
        throw StudioDomainError::approvalHashMismatch();

    SplitProposal decided = proposal;
    decided.approvals.removeIf([&](const SplitApproval& approval) { return approval.userID == userID; });
    decided.approvals.append(
        SplitApproval{Text::newUuid(), proposal.id, userID, decision, note, proposal.proposalHash, now});
    return decided;
}

SplitProposal superseding(const SplitProposal& proposal, const QDateTime& at)
{
    SplitProposal superseded = proposal;
    superseded.supersededAt = at;
    return superseded;
}

}  // namespace zoduze::SplitProposalLogic
