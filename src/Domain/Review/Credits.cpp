/*
 * Compares credit and rights-split records and turns them to and from JSON. Each record has a
 * field-by-field equality, a writer that chains its keys through ObjectWriter, and a reader that
 * pulls the same keys through ObjectReader. A proposal contains its entries and approvals, so
 * comparing, writing or reading one also covers those nested records. The key strings are the
 * stored format: a key has to be spelled the same in the writer and the reader, and a new field
 * needs a line in the equality, the writer and the reader.
 */
#include "Domain/Review/Credits.h"

namespace zoduze {

// Identifiers are compared with == and texts, optional ones included, through Same::value, so one
// rule for text equality holds across the records. Two contributors without a linked account match
// on that field, because two empty optionals are equal.
bool operator==(const Contributor& a, const Contributor& b)
{
    return a.id == b.id && a.songID == b.songID && a.linkedUserID == b.linkedUserID
        && Same::value(a.displayName, b.displayName) && Same::value(a.email, b.email) && Same::value(a.role, b.role)
        && Same::value(a.proName, b.proName) && Same::value(a.ipiCAE, b.ipiCAE) && Same::value(a.society, b.society);
}

// The entry's own id takes part, so two entries giving the same contributor the same share still
// differ when their ids differ.
bool operator==(const SplitEntry& a, const SplitEntry& b)
{
    return a.id == b.id && a.contributorID == b.contributorID && a.rightsType == b.rightsType
        && a.percentage == b.percentage && Same::value(a.notes, b.notes);
}

bool operator==(const SplitApproval& a, const SplitApproval& b)
{
    return a.id == b.id && a.proposalID == b.proposalID && a.userID == b.userID && a.decision == b.decision
        && Same::value(a.note, b.note) && Same::value(a.proposalHash, b.proposalHash) && a.decidedAt == b.decidedAt;
}

// Compares the stored hash as well as the entries; neither stands in for the other. Since
// approvals count too, a proposal stops being equal to its earlier copy once a decision is added.
bool operator==(const SplitProposal& a, const SplitProposal& b)
{
    return a.id == b.id && a.songID == b.songID && Same::value(a.entries, b.entries)
        && Same::value(a.proposalHash, b.proposalHash) && a.createdBy == b.createdBy && a.createdAt == b.createdAt
        && a.supersededAt == b.supersededAt && Same::value(a.approvals, b.approvals);
}

Json::Value toJson(const Contributor& contributor, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", contributor.id)
        .field("songID", contributor.songID)
        .field("linkedUserID", contributor.linkedUserID)
        .field("displayName", contributor.displayName)
        .field("email", contributor.email)
        .field("role", contributor.role)
        .field("proName", contributor.proName)
        .field("ipiCAE", contributor.ipiCAE)
        .field("society", contributor.society)
        .done();
}

Json::Value toJson(const SplitEntry& entry, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", entry.id)
        .field("contributorID", entry.contributorID)
        .field("rightsType", entry.rightsType)
        .field("percentage", entry.percentage)
        .field("notes", entry.notes)
        .done();
}

Json::Value toJson(const SplitApproval& approval, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", approval.id)
        .field("proposalID", approval.proposalID)
        .field("userID", approval.userID)
        .field("decision", approval.decision)
        .field("note", approval.note)
        .field("proposalHash", approval.proposalHash)
        .field("decidedAt", approval.decidedAt)
        .done();
}

// The hash is written as stored and is not worked out again from the entries, so whoever changes
// the entries has to set the hash before writing.
Json::Value toJson(const SplitProposal& proposal, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", proposal.id)
        .field("songID", proposal.songID)
        .field("entries", proposal.entries)
        .field("proposalHash", proposal.proposalHash)
        .field("createdBy", proposal.createdBy)
        .field("createdAt", proposal.createdAt)
        .field("supersededAt", proposal.supersededAt)
        .field("approvals", proposal.approvals)
        .done();
}

// Fills a local contributor and moves it into `out` as the last step. If a read throws halfway,
// the caller's object keeps its former value. The other readers here work the same way.
void fromJson(const Json::Value& json, Contributor& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    Contributor contributor;
    contributor.id = reader.required<QUuid>("id");
    contributor.songID = reader.required<QUuid>("songID");
    // Read as optional, unlike the two identifiers above, since a person can be credited without
    // having an account.
    contributor.linkedUserID = reader.optional<QUuid>("linkedUserID");
    contributor.displayName = reader.required<QString>("displayName");
    contributor.email = reader.optional<QString>("email");
    contributor.role = reader.optional<QString>("role");
    contributor.proName = reader.optional<QString>("proName");
    contributor.ipiCAE = reader.optional<QString>("ipiCAE");
    contributor.society = reader.optional<QString>("society");
    out = std::move(contributor);
}

void fromJson(const Json::Value& json, SplitEntry& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    SplitEntry entry;
    entry.id = reader.required<QUuid>("id");
    entry.contributorID = reader.required<QUuid>("contributorID");
    entry.rightsType = reader.required<RightsType>("rightsType");
    // Asked for as Decimal, the type of the field, and not as double, which cannot hold a share
    // such as 33.3 exactly.
    entry.percentage = reader.required<Decimal>("percentage");
    entry.notes = reader.optional<QString>("notes");
    out = std::move(entry);
}

void fromJson(const Json::Value& json, SplitApproval& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    SplitApproval approval;
    approval.id = reader.required<QUuid>("id");
    approval.proposalID = reader.required<QUuid>("proposalID");
    approval.userID = reader.required<QUuid>("userID");
    approval.decision = reader.required<ApprovalDecision>("decision");
    approval.note = reader.optional<QString>("note");
    // Taken over as text. Whether it matches the hash of the proposal around it is not decided
    // while reading.
    approval.proposalHash = reader.required<QString>("proposalHash");
    approval.decidedAt = reader.required<QDateTime>("decidedAt");
    out = std::move(approval);
}

void fromJson(const Json::Value& json, SplitProposal& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    SplitProposal proposal;
    proposal.id = reader.required<QUuid>("id");
    proposal.songID = reader.required<QUuid>("songID");
    proposal.entries = reader.required<QList<SplitEntry>>("entries");
    proposal.proposalHash = reader.required<QString>("proposalHash");
    proposal.createdBy = reader.required<QUuid>("createdBy");
    proposal.createdAt = reader.required<QDateTime>("createdAt");
    proposal.supersededAt = reader.optional<QDateTime>("supersededAt");
    // Required even when nobody has decided yet: the list may be empty, but its key is expected.
    proposal.approvals = reader.required<QList<SplitApproval>>("approvals");
    out = std::move(proposal);
}

}  // namespace zoduze
