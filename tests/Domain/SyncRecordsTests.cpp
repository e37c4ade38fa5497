/*
 * Checks the records used for syncing and the domain errors shown to the user. Records are turned
 * into JSON and back and must come out equal, with closer looks at how enum texts, payload bytes
 * and absent optionals are written. The error tests compare full sentences and then equality,
 * which also takes in the value an error carries. Where order matters, as in lists of conflicts, a
 * swapped copy must compare unequal.
 */
#include "Domain/StudioDomainError.h"
#include "Domain/Sync/SyncRecords.h"

#include <gtest/gtest.h>

using namespace zoduze;

namespace {

// Sorted keys and no indentation give one fixed text for a value, so it can be compared byte by
// byte.
QByteArray compact(const Json::Value& value)
{
    return Json::write(value, {.sortedKeys = true, .escapeSlashes = false, .indented = false});
}

// The ids are new on each call, so two conflicts made with the same arguments are still unequal.
MergeConflict conflict(MergeConflictKind kind, std::optional<QString> local = std::nullopt)
{
    return MergeConflict{Text::newUuid(),    kind, Text::newUuid(), Text::newUuid(), std::move(local),
                         QStringLiteral("x")};
}

}  // namespace

TEST(SyncRecords, OperationTexts)
{
    EXPECT_EQ(enumFromRaw<OutboxOperation>(u"saveDocument"), OutboxOperation::saveDocument);
    EXPECT_EQ(enumFromRaw<OutboxOperation>(u"decideSplitProposal"), OutboxOperation::decideSplitProposal);
    // The match is exact: another letter case, an underscore or an empty text gives no value
    // instead of a near match.
    for (const char* text : {"SaveDocument", "save_document", ""})
        EXPECT_FALSE(enumFromRaw<OutboxOperation>(QString::fromLatin1(text))) << text;
    EXPECT_FALSE(enumFromRaw<MergeConflictKind>(u"SameLine"));
}

TEST(SyncRecords, OutboxItemComparesPayloadBytes)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'714'557'600'250, Qt::UTC);
    const OutboxItem item{
        Text::newUuid(), Text::newUuid(), OutboxOperation::uploadTake, QByteArray("{\"a\":1}"), 0, now, now};
    OutboxItem other = item;
    // Index 5 is the digit in {"a":1}, so the payload becomes {"a":2}. It has the same length and
    // differs in a single byte.
    other.payload[5] = '2';
    EXPECT_NE(item, other);
    const Json::Value json = toJson(item);
    // In JSON the payload is Base64 text, not a nested object, which keeps its bytes exactly as
    // they were queued.
    EXPECT_EQ(json.find(u"payload")->asString(), QStringLiteral("eyJhIjoxfQ=="));
    EXPECT_EQ(Json::decode<OutboxItem>(json), item);
}

TEST(SyncRecords, ConflictOptionalsAndDraftRoundTrip)
{
    const MergeConflict bare{Text::newUuid(), MergeConflictKind::metadata, std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt};
    const Json::Value bareJson = toJson(bare);
    // Only the id and the kind are written. The four absent optionals are left out, not written as
    // null, and decoding must accept that.
    EXPECT_EQ(bareJson.asObject().size(), 2);
    EXPECT_EQ(Json::decode<MergeConflict>(bareJson), bare);

    ConflictDraft draft{Text::newUuid(),
                        Text::newUuid(),
                        41,
                        ZoduzeSongDocumentV1::blank(),
                        ZoduzeSongDocumentV1::blank(),
                        {conflict(MergeConflictKind::sameLine, QStringLiteral("[G]mine")), bare,
                         conflict(MergeConflictKind::deletedAndEdited)},
                        QDateTime::fromMSecsSinceEpoch(1'714'557'600'000, Qt::UTC)};
    // Encoding and decoding must use the same date coding, so it is held in one variable.
    const Json::DateCoding iso{Json::DateForm::Iso8601, false};
    EXPECT_EQ(Json::decode<ConflictDraft>(Json::encode(draft, iso), iso), draft);
    ConflictDraft reordered = draft;
    // Swaps the first and last conflicts: the same items in another order make a different draft.
    reordered.conflicts.swapItemsAt(0, 2);
    EXPECT_NE(reordered, draft);
}

TEST(SyncRecords, StudioSession)
{
    const StudioSession local{Text::newUuid(), QString(), QStringLiteral("Local Writer"), true};
    StudioSession account = local;
    account.isLocalDevelopment = false;
    EXPECT_NE(local, account);
    // The empty email is written as an empty string and not dropped. The user id is random, so its
    // text is joined in, and it falls at the end because the keys are sorted.
    EXPECT_EQ(compact(toJson(local)),
              QByteArray(R"({"displayName":"Local Writer","email":"","isLocalDevelopment":true,"userID":")")
                  + Text::uuidText(local.userID).toLatin1() + "\"}");
    EXPECT_EQ(Json::decode<StudioSession>(toJson(local)), local);
}

TEST(StudioDomainError, Sentences)
{
    struct Row {
        StudioDomainError error;
        const char* sentence;
    };
    // Schema versions are printed as given, including zero and negative ones, and an empty reason
    // leaves the sentence ending after the colon and space.
    const Row rows[] = {
        {StudioDomainError::unsupportedSchema(2), "Unsupported song schema version 2."},
        {StudioDomainError::unsupportedSchema(-1), "Unsupported song schema version -1."},
        {StudioDomainError::unsupportedSchema(0), "Unsupported song schema version 0."},
        {StudioDomainError::invalidDocument(QString()), "The song document is invalid: "},
        {StudioDomainError::invalidDocument(QStringLiteral("A preserved ChordPro block is too large.")),
         "The song document is invalid: A preserved ChordPro block is too large."},
        {StudioDomainError::conflictingChanges({}), "The same lyric or section order was edited in two places."},
        {StudioDomainError::invalidPercentage(), "Every split percentage must be between 0 and 100."},
        {StudioDomainError::incompleteSplitTotals(), "Composition and master splits must each total 100%."},
        {StudioDomainError::proposalSuperseded(), "This split proposal has been superseded."},
        {StudioDomainError::approvalHashMismatch(), "The split proposal changed before this decision was recorded."},
        {StudioDomainError::missingLinkedAccount(), "Only a linked Zazadu Vodoro account can approve a proposal."},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.error.message(), QString::fromUtf8(row.sentence));
        // The what() text must match the message as well, for callers that know just the standard
        // exception interface.
        EXPECT_STREQ(row.error.what(), row.sentence);
    }
}

TEST(StudioDomainError, EqualityByCaseAndCarriedValue)
{
    QList<MergeConflict> ten;
    for (int i = 0; i < 10; ++i) ten.append(conflict(MergeConflictKind::sameLine));
    const auto none = StudioDomainError::conflictingChanges({});
    const auto many = StudioDomainError::conflictingChanges(ten);
    // The sentence doesn't depend on the conflicts carried, so equal messages don't mean equal
    // errors; comparing the errors themselves does look at the list.
    EXPECT_EQ(none.message(), many.message());
    EXPECT_NE(none, many);
    EXPECT_EQ(many, StudioDomainError::conflictingChanges(ten));

    const QList<MergeConflict> pair{ten[0], ten[1]};
    const QList<MergeConflict> swapped{ten[1], ten[0]};
    EXPECT_NE(StudioDomainError::conflictingChanges(pair), StudioDomainError::conflictingChanges(swapped));

    EXPECT_NE(StudioDomainError::invalidPercentage(), StudioDomainError::incompleteSplitTotals());
    // The accented letter is one code point on the left and a letter plus combining accent on the
    // right. Plain QString comparison would call these different, so the error has to compare them
    // by canonical equivalence.
    EXPECT_EQ(StudioDomainError::invalidDocument(QString::fromUtf8("caf\u00e9")),
              StudioDomainError::invalidDocument(QString::fromUtf8("cafe\u0301")));
    EXPECT_NE(StudioDomainError::unsupportedSchema(2), StudioDomainError::unsupportedSchema(3));
    // An empty reason and version 0 are both blank-looking values, but the differing kinds keep
    // the errors apart.
    EXPECT_NE(StudioDomainError::invalidDocument(QString()), StudioDomainError::unsupportedSchema(0));

    // Thrown and caught as the shared base, the sentence survives.
    try {
        throw StudioDomainError::unsupportedSchema(7);
    } catch (const StudioError& error) {
        // Caught by reference, so the object isn't sliced and the version number 7 is still in the
        // sentence.
        EXPECT_EQ(error.message(), QStringLiteral("Unsupported song schema version 7."));
    }
}
