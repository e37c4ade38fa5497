/*
 * Checks how rights splits, contributors and split proposals survive JSON. Small helpers build the
 * JSON text and exact decimals, the tests decode that text into records, and the records are then
 * encoded, compared or expected to be refused. Equality between records stands in for
 * field-by-field checks.
 */
#include "Domain/Review/Credits.h"

#include <gtest/gtest.h>

using namespace zoduze;

namespace {

QByteArray compactCredits(const Json::Value& value)
{
    // Sorted keys put "rightsType" straight after "percentage", so the tests can search for the
    // number with its trailing comma; without that comma 33.33 would also match 33.331.
    return Json::write(value, {.sortedKeys = true, .escapeSlashes = false, .indented = false});
}

// Both arguments go in as raw JSON, so a caller brings the quotes of a string itself and can also
// pass null or a quoted number.
QByteArray entryJson(const char* rightsType, const char* percentage)
{
    return QByteArray(
               R"({"id":"00000000-0000-4000-8000-000000000001","contributorID":"00000000-0000-4000-8000-000000000002",)")
        + R"("rightsType":)" + rightsType + R"(,"percentage":)" + percentage + "}";
}

Decimal decimal(const char* text)
{
    // The text must parse, since the result is dereferenced at once.
    return *Decimal::parse(QString::fromLatin1(text));
}

}  // namespace

TEST(SplitEntry, PercentagesStayExact)
{
    const auto entry = Json::decode<SplitEntry>(entryJson(R"("composition")", "33.33"));
    EXPECT_EQ(entry.percentage, decimal("33.33"));
    EXPECT_TRUE(compactCredits(toJson(entry)).contains(R"("percentage":33.33,)"));
    EXPECT_EQ(decimal("33.33") + decimal("33.33") + decimal("33.34"), Decimal(100));

    const auto fifty = Json::decode<SplitEntry>(entryJson(R"("master")", "50"));
    const auto fiftyPointZero = Json::decode<SplitEntry>(entryJson(R"("master")", "50.0"));
    EXPECT_EQ(fifty, fiftyPointZero);
    EXPECT_TRUE(compactCredits(toJson(fiftyPointZero)).contains(R"("percentage":50,)"));
}

TEST(SplitEntry, ReadingFailures)
{
    // Each row spoils one field: wrong letter case, an unknown type, a percentage given as a
    // string, a null type.
    const std::pair<const char*, const char*> rows[] = {
        {R"("Composition")", "50"},
        {R"("publishing")", "50"},
        {R"("master")", R"("50")"},
        {"null", "50"},
    };
    for (const auto& [rightsType, percentage] : rows) {
        SCOPED_TRACE(rightsType);
        EXPECT_THROW(Json::decode<SplitEntry>(entryJson(rightsType, percentage)), Json::DecodingError);
    }
    EXPECT_EQ(allCases<RightsType>(), (QList{RightsType::composition, RightsType::master}));
}

TEST(Contributor, OnlyRequiredKeys)
{
    const QByteArray json = R"({"displayName":"Ana","id":"00000000-0000-4000-8000-000000000001",)"
                            R"("role":null,"songID":"00000000-0000-4000-8000-000000000002"})";
    const auto contributor = Json::decode<Contributor>(json);
    EXPECT_FALSE(contributor.linkedUserID || contributor.email || contributor.role || contributor.proName
                 || contributor.ipiCAE || contributor.society);
    // Absent optionals are left out rather than written as null, so only displayName, id and
    // songID remain.
    EXPECT_EQ(toJson(contributor).asObject().size(), 3);
}

TEST(SplitProposal, ApprovalsAreRequiredAndOrdered)
{
    // The object stays open here so that each case below can close it with or without "approvals".
    const QByteArray head =
        R"({"id":"00000000-0000-4000-8000-000000000001","songID":"00000000-0000-4000-8000-000000000002",)"
        R"("entries":[)"
        + entryJson(R"("master")", "70")
        + R"(],"proposalHash":"h",)"
          R"("createdBy":"00000000-0000-4000-8000-000000000003","createdAt":0)";
    EXPECT_THROW(Json::decode<SplitProposal>(head + "}"), Json::DecodingError);
    const auto proposal = Json::decode<SplitProposal>(head + R"(,"approvals":[]})");
    EXPECT_TRUE(proposal.approvals.isEmpty());
    EXPECT_EQ(proposal.entries[0].percentage, Decimal(70));  // totals are not the record's business

    SplitProposal decided = proposal;
    for (auto decision : {ApprovalDecision::approved, ApprovalDecision::declined}) {
        decided.approvals.append(SplitApproval{Text::newUuid(), decided.id, Text::newUuid(), decision,
                                               QStringLiteral("ok"), decided.proposalHash,
                                               QDateTime::fromSecsSinceEpoch(60, Qt::UTC)});
    }
    decided.supersededAt = QDateTime::fromSecsSinceEpoch(120, Qt::UTC);
    EXPECT_EQ(Json::decode<SplitProposal>(Json::encode(decided)), decided);
    // The same two approvals in another order make a different proposal.
    SplitProposal reordered = decided;
    reordered.approvals.swapItemsAt(0, 1);
    EXPECT_NE(reordered, decided);
}
