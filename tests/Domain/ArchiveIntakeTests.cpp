/*
 * Checks the value types of the archive intake: the text forms of ArchiveIntakeKind, the messages
 * and equality of ArchiveIntakeError, and the equality of candidates and sessions. Everything is
 * built in memory, and the staging paths are plain strings.
 */
#include "Domain/Ideas/ArchiveIntake.h"

#include <gtest/gtest.h>

using namespace zoduze;

TEST(ArchiveIntakeKind, RawValuesNamesAndJson)
{
    // Going through allCases brings a newly added kind under these checks without a change here.
    // The hash must equal that of the raw string under the same seed.
    for (ArchiveIntakeKind kind : allCases<ArchiveIntakeKind>()) {
        const QString raw = rawValue(kind);
        EXPECT_EQ(enumFromRaw<ArchiveIntakeKind>(raw), kind);
        EXPECT_EQ(displayName(kind), raw.left(1).toUpper() + raw.mid(1));
        EXPECT_EQ(Json::encode(kind), "\"" + raw.toUtf8() + "\"");
        EXPECT_EQ(qHash(kind, 7), qHash(raw, 7));
    }
    // The loop derives its expectation from rawValue, so it would still pass if the raw spelling
    // changed; this line pins the inner capital.
    EXPECT_EQ(displayName(ArchiveIntakeKind::chordPro), QStringLiteral("ChordPro"));
    // Matching is exact and case-sensitive: a display name, a raw value in the wrong case and an
    // empty string all give no kind.
    for (const char16_t* unknown : {u"ChordPro", u"chordpro", u"Audio", u""})
        EXPECT_FALSE(enumFromRaw<ArchiveIntakeKind>(unknown));
    EXPECT_EQ(Json::decode<ArchiveIntakeKind>(QByteArray(R"("markdown")")), ArchiveIntakeKind::markdown);
    // An unknown name inside JSON throws, where enumFromRaw returns an empty result.
    EXPECT_THROW(Json::decode<ArchiveIntakeKind>(QByteArray(R"("md")")), Json::DecodingError);
}

TEST(ArchiveIntakeError, SentencesTakeTheNameAsItIs)
{
    struct Row {
        ArchiveIntakeError error;
        const char16_t* message;
    };
    // Names go in untouched: quotes and a slash stay, a leading space leaves two spaces after
    // "in", and an empty name leaves "in .".
    const Row rows[] = {
        {ArchiveIntakeError::unsupportedFile(QStringLiteral("Old \"demo\" 2/3.wma")),
         u"Zoduze cannot import Old \"demo\" 2/3.wma in this archive intake."},
        {ArchiveIntakeError::unreadableText(QStringLiteral(" lyrics.txt")),
         u"Zoduze could not read the text in  lyrics.txt. The original was not imported."},
        {ArchiveIntakeError::unreadableText(QString()),
         u"Zoduze could not read the text in . The original was not imported."},
        {ArchiveIntakeError::emptySelection(), u"Choose at least one archive item to import."},
    };
    for (const Row& row : rows) EXPECT_EQ(row.error.message(), QString::fromUtf16(row.message));

    const auto name = QStringLiteral("a.txt");
    // The same file name under two different errors must not compare equal.
    EXPECT_FALSE(ArchiveIntakeError::unsupportedFile(name) == ArchiveIntakeError::unreadableText(name));
    EXPECT_EQ(ArchiveIntakeError::unsupportedFile(name), ArchiveIntakeError::unsupportedFile(name));
    EXPECT_FALSE(ArchiveIntakeError::unsupportedFile(name)
                 == ArchiveIntakeError::unsupportedFile(QStringLiteral("b.txt")));
    EXPECT_EQ(ArchiveIntakeError::emptySelection(), ArchiveIntakeError::emptySelection());
}

TEST(ArchiveIntakeSession, EqualityLooksAtEveryFieldAndTheOrder)
{
    const QDateTime date(QDate(2019, 3, 4), QTime(5, 6), Qt::UTC);
    // Each call draws new ids for the candidate and its asset, while n changes only the staged
    // path. Two calls therefore never give equal candidates, even with the same n.
    const auto candidate = [&](int n) {
        IdeaSourceAsset asset{Text::newUuid(),
                              QStringLiteral("notes.md"),
                              QString(),
                              QStringLiteral("text/markdown"),
                              12,
                              QStringLiteral("ab").repeated(32),
                              IdeaSourceAssetKind::markdown,
                              date};
        return ArchiveIntakeCandidate{Text::newUuid(),
                                      QStringLiteral("/stage/%1-notes.md").arg(n),
                                      QStringLiteral("notes.md"),
                                      ArchiveIntakeKind::markdown,
                                      asset.sha256,
                                      12,
                                      date,
                                      QStringLiteral("notes"),
                                      QStringLiteral("# Hook"),
                                      std::nullopt,
                                      asset,
                                      std::nullopt};
    };
    const ArchiveIntakeCandidate first = candidate(1);
    // Copied, not built by a second candidate(1), whose new ids would make the two differ anyway.
    // Only duplicateIdeaID is left to explain the inequality.
    ArchiveIntakeCandidate duplicate = first;
    duplicate.duplicateIdeaID = Text::newUuid();
    EXPECT_EQ(first, ArchiveIntakeCandidate(first));
    EXPECT_FALSE(first == duplicate);

    const ArchiveIntakeCandidate second = candidate(2);
    const ArchiveIntakeSession session{Text::newUuid(), QStringLiteral("/stage"), {first, second}};
    // Keeps the session's id and folder, so only the order of the candidates differs.
    ArchiveIntakeSession reordered = session;
    reordered.candidates = {second, first};
    EXPECT_EQ(session, ArchiveIntakeSession(session));
    EXPECT_FALSE(session == reordered);
}
