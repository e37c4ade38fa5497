/*
 * Defines the records that say who is credited on a song and how its rights are shared, with their
 * equality and JSON functions. Entries point to contributors by `contributorID`, while a proposal
 * holds its entries and approvals by value. Copying a proposal therefore copies its decisions too.
 */
#pragma once

#include "Domain/Coding/Decimal.h"
#include "Domain/Coding/JsonCoding.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace zoduze {

// The enumerators and the texts in EnumTexts below stand in the same order: composition is 0 and
// names[0] is "composition". Add or move both together.
enum class RightsType { composition, master };

template <>
struct EnumTexts<RightsType> {
    static constexpr std::array names{"composition", "master"};
};

// Paired by position with its texts as well: declined is 1 and names[1] is "declined".
enum class ApprovalDecision { approved, declined };

template <>
struct EnumTexts<ApprovalDecision> {
    static constexpr std::array names{"approved", "declined"};
};

// A person credited on a song; `linkedUserID` is the account that may decide on split proposals.
struct Contributor {
    QUuid id;
    QUuid songID;
    std::optional<QUuid> linkedUserID;
    QString displayName;
    std::optional<QString> email;
    std::optional<QString> role;
    std::optional<QString> proName;
    std::optional<QString> ipiCAE;
    std::optional<QString> society;

    friend bool operator==(const Contributor&, const Contributor&);
};

// One contributor's share of one kind of rights, in percent, kept exact.
struct SplitEntry {
    QUuid id;
    QUuid contributorID;
    // An enum member has no defined value without an initializer, so this keeps a freshly made
    // entry readable.
    RightsType rightsType = RightsType::composition;
    Decimal percentage;
    std::optional<QString> notes;

    friend bool operator==(const SplitEntry&, const SplitEntry&);
};

// A user's decision, tied by `proposalHash` to the exact entries decided on.
struct SplitApproval {
    QUuid id;
    QUuid proposalID;
    QUuid userID;
    // Only a starting value: fromJson reads "decision" as required and overwrites it.
    ApprovalDecision decision = ApprovalDecision::approved;
    std::optional<QString> note;
    QString proposalHash;
    QDateTime decidedAt;

    friend bool operator==(const SplitApproval&, const SplitApproval&);
};

struct SplitProposal {
    QUuid id;
    QUuid songID;
    QList<SplitEntry> entries;
    QString proposalHash;
    QUuid createdBy;
    QDateTime createdAt;
    std::optional<QDateTime> supersededAt;
    QList<SplitApproval> approvals;

    friend bool operator==(const SplitProposal&, const SplitProposal&);
};

// Writers can be called without a date coding, but the readers below need one from the caller.
Json::Value toJson(const Contributor&, const Json::DateCoding& = {});
Json::Value toJson(const SplitEntry&, const Json::DateCoding& = {});
Json::Value toJson(const SplitApproval&, const Json::DateCoding& = {});
Json::Value toJson(const SplitProposal&, const Json::DateCoding& = {});

void fromJson(const Json::Value&, Contributor&, const Json::DateCoding&);
void fromJson(const Json::Value&, SplitEntry&, const Json::DateCoding&);
void fromJson(const Json::Value&, SplitApproval&, const Json::DateCoding&);
void fromJson(const Json::Value&, SplitProposal&, const Json::DateCoding&);

}  // namespace zoduze
