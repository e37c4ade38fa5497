#pragma once

#include "Domain/Review/Credits.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// The rules by which a song's rights are divided: which shares are acceptable, the digest that pins a
// proposal's exact shares, and how decisions and replacements are recorded. Every error is a
// StudioDomainError; an operation that throws changes nothing.
namespace zoduze::SplitProposalLogic {

// Every percentage within 0...100, then composition and master each totalling exactly 100.
void validate(const QList<SplitEntry>& entries);

// SHA-256 of the canonical JSON text of the song id and the sorted entries: 64 lower-case hex digits.
// The text must be reproducible byte for byte by every peer that checks a proposal.
QString hash(const QUuid& songID, const QList<SplitEntry>& entries);

// A new current proposal with no decisions; the entries stay in the caller's order.
SplitProposal makeProposal(const QUuid& songID, const QList<SplitEntry>& entries, const QUuid& createdBy);

// Records a linked user's decision on a proposal whose entries still match its digest; the user's
// earlier decision is replaced and the new one stands last.
SplitProposal deciding(const SplitProposal& proposal, const QUuid& userID, const QSet<QUuid>& linkedContributorUserIDs,
                       ApprovalDecision decision, const std::optional<QString>& note, const QDateTime& now);

SplitProposal superseding(const SplitProposal& proposal, const QDateTime& at);

}  // namespace zoduze::SplitProposalLogic
