/*
 * Checks how split entries become a digest, and how a proposal carrying that digest goes from
 * creation through decisions to being superseded. The digest tests compare the program's hash with
 * the SHA-256 of JSON text written out here, then vary the entries to see which differences reach
 * it. The rule tests cover validation, which hashing and proposal creation also apply, and the
 * order in which a decision checks its conditions. Small helpers build ids, percentages and
 * entries from literals and turn a thrown domain error into a value that tables can compare.
 */
#include "Domain/Review/SplitProposalLogic.h"
#include "Domain/StudioDomainError.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace zoduze;
using Kind = StudioDomainError::Kind;

namespace {

// Dereferences the parse result unchecked, so the text must be a valid UUID literal.
QUuid uuid(const char* text)
{
    return *Text::parseUuid(QString::fromLatin1(text));
}

// These ids are fixed because their upper-case text is part of the golden JSON below; changing one
// changes both golden digests.
const QUuid songID = uuid("5A5A5A5A-0000-4000-8000-000000000001");
const QUuid contributorC = uuid("C0C0C0C0-0000-4000-8000-000000000002");
const QUuid entryA = uuid("AAAAAAAA-0000-4000-8000-000000000003");
const QUuid entryB = uuid("BBBBBBBB-0000-4000-8000-000000000004");

// Goes through text rather than a double, so shares such as 33.33 stay exact decimals. The result
// is dereferenced unchecked, so the literal must parse.
Decimal percent(const char* text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// The default id is new on each call, so two otherwise equal entries hash differently. Pass an id
// wherever a digest is compared with a fixed value.
SplitEntry entry(RightsType type, const char* percentage, QUuid contributor = contributorC,
                 std::optional<QString> notes = std::nullopt, QUuid id = Text::newUuid())
{
    return SplitEntry{id, contributor, type, percent(percentage), std::move(notes)};
}

// Lists master first although the digest text puts composition first, so the golden test also
// proves that hashing sorts. Tests refer to these by index: 0 is master without notes, 1 is
// composition with notes.
QList<SplitEntry> exampleEntries()
{
    return {entry(RightsType::master, "100", contributorC, std::nullopt, entryA),
            entry(RightsType::composition, "100", contributorC, QStringLiteral("Writer / composer"), entryB)};
}

QString sha256Hex(const QByteArray& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// Returns the kind of the domain error thrown, or nullopt when nothing is thrown. An exception of
// another type is not caught and fails the test, so it can't pass for a success.
template <typename F>
std::optional<Kind> failure(F&& operation)
{
    try {
        operation();
    } catch (const StudioDomainError& error) {
        return error.kind();
    }
    return std::nullopt;
}

}  // namespace

TEST(SplitProposalDigest, GoldenText)
{
    // The exact bytes to be hashed: keys in alphabetical order, no spaces, the percentage as a
    // bare number and the slash unescaped. The master entry has no notes, so its key is left out
    // instead of written as null. Composition comes before master even though its entry id,
    // BBBBBBBB, is the larger one, so the rights type outranks the id in the sort.
    const QByteArray text =
        R"({"entries":[{"contributorID":"C0C0C0C0-0000-4000-8000-000000000002","id":"BBBBBBBB-0000-4000-8000-000000000004",)"
        R"("notes":"Writer / composer","percentage":100,"rightsType":"composition"},)"
        R"({"contributorID":"C0C0C0C0-0000-4000-8000-000000000002","id":"AAAAAAAA-0000-4000-8000-000000000003",)"
        R"("percentage":100,"rightsType":"master"}],"songID":"5A5A5A5A-0000-4000-8000-000000000001"})";
    // Also computed outside the program, so a change in our hashing or hex form shows here.
    const QString golden = QStringLiteral("8e4c95182c238ec2f0a8f39b37824e40a2b060acd7369cc09e2a8c2f2c877f98");
    // Checks the literal against the golden value first and stops on a mismatch. A failure further
    // down then points to the program's JSON or sorting, not to the text above.
    ASSERT_EQ(sha256Hex(text), golden);

    QList<SplitEntry> entries = exampleEntries();
    EXPECT_EQ(SplitProposalLogic::hash(songID, entries), golden);
    // Both the given and the reversed order must reach the same digest, since callers may hold the
    // entries in either one.
    std::reverse(entries.begin(), entries.end());
    EXPECT_EQ(SplitProposalLogic::hash(songID, entries), golden);
}

TEST(SplitProposalDigest, ControlCharactersUseLowerCaseHexEscapes)
{
    QList<SplitEntry> entries = exampleEntries();
    entries[1].notes = QStringLiteral("esc\x1b\x1f\"\\\t/");
    const QByteArray text =
        R"({"entries":[{"contributorID":"C0C0C0C0-0000-4000-8000-000000000002","id":"BBBBBBBB-0000-4000-8000-000000000004",)"
        R"("notes":"esc\u001b\u001f\"\\\t/","percentage":100,"rightsType":"composition"},)"
        R"({"contributorID":"C0C0C0C0-0000-4000-8000-000000000002","id":"AAAAAAAA-0000-4000-8000-000000000003",)"
        R"("percentage":100,"rightsType":"master"}],"songID":"5A5A5A5A-0000-4000-8000-000000000001"})";
    const QString golden = QStringLiteral("77ce6439077e04428e78ca0553ccce1cf7471ca2c49951ff40c7b6e98faeb11c");
    ASSERT_EQ(sha256Hex(text), golden);
    EXPECT_EQ(SplitProposalLogic::hash(songID, entries), golden);
    // Upper-casing a single hex digit in an escape gives another digest, so the letter case of
    // escapes is part of the format.
    EXPECT_NE(sha256Hex(QByteArray(text).replace("\\u001b", "\\u001B")), golden);
}

TEST(SplitProposalDigest, ChangesWithEveryHashedValueOnly)
{
    // One contributor holding two composition shares: the entry id decides their order.
    const QList<SplitEntry> entries = {
        entry(RightsType::composition, "50", contributorC, QStringLiteral("verses")),
        entry(RightsType::master, "100", Text::newUuid()),
        entry(RightsType::composition, "50", contributorC, QStringLiteral("chorus")),
    };
    const QString digest = SplitProposalLogic::hash(songID, entries);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(digest).hasMatch()) << digest.toStdString();

    QList<SplitEntry> reordered = {entries[2], entries[1], entries[0]};
    EXPECT_EQ(SplitProposalLogic::hash(songID, reordered), digest);
    // 50 and 50.0 are the same number in different spellings. The digest must depend on the value,
    // not on how many decimals were typed.
    QList<SplitEntry> fiftyPointZero = entries;
    fiftyPointZero[0].percentage = percent("50.0");
    EXPECT_EQ(SplitProposalLogic::hash(songID, fiftyPointZero), digest);

    // Each change must leave the entries valid, because hashing validates first and would throw
    // instead of returning a digest. That is why the percentage case moves two shares together:
    // 49.5 + 50.5 still makes 100. The empty note case turns an absent note into an empty one, and
    // the two must hash differently.
    std::vector<std::pair<const char*, std::function<void(QList<SplitEntry>&)>>> changes = {
        {"note", [](auto& e) { e[0].notes = QStringLiteral("verse"); }},
        {"empty note", [](auto& e) { e[1].notes = QString(); }},
        {"no note", [](auto& e) { e[0].notes.reset(); }},
        {"percentage",
         [](auto& e) {
             e[0].percentage = percent("49.5");
             e[2].percentage = percent("50.5");
         }},
        {"entry id", [](auto& e) { e[1].id = Text::newUuid(); }},
        {"contributor", [](auto& e) { e[1].contributorID = Text::newUuid(); }},
    };
    for (auto& [what, change] : changes) {
        // Starts from a fresh copy each time, so a differing digest is due to this one change and
        // not to an earlier one.
        QList<SplitEntry> changed = entries;
        change(changed);
        EXPECT_NE(SplitProposalLogic::hash(songID, changed), digest) << what;
    }
    EXPECT_NE(SplitProposalLogic::hash(Text::newUuid(), entries), digest);
}

TEST(SplitProposalRules, Validation)
{
    using R = RightsType;
    struct Row {
        const char* name;
        QList<SplitEntry> entries;
        std::optional<Kind> error;
    };
    // Totals are compared exactly, without tolerance: 33.33 + 33.33 + 33.34 is 100 and passes,
    // while three times 33.333 is 99.999 and fails. In the last row, 3e-10 written in units of
    // 1e-48 is 3 followed by 38 zeros; adding the second share gives exactly 2 to the power 128. A
    // 128-bit sum would wrap to zero there, and the remaining 100 would then look like a correct
    // total.
    const Row rows[] = {
        {"empty", {}, Kind::incompleteSplitTotals},
        {"60+40 and 100", {entry(R::composition, "60"), entry(R::composition, "40"), entry(R::master, "100")}, {}},
        {"0 and 100 in range", {entry(R::composition, "0"), entry(R::composition, "100"), entry(R::master, "100")}, {}},
        {"thirds",
         {entry(R::composition, "33.33"), entry(R::composition, "33.33"), entry(R::composition, "33.34"),
          entry(R::master, "100")},
         {}},
        {"99.999",
         {entry(R::composition, "33.333"), entry(R::composition, "33.333"), entry(R::composition, "33.333"),
          entry(R::master, "100")},
         Kind::incompleteSplitTotals},
        {"no master", {entry(R::composition, "100")}, Kind::incompleteSplitTotals},
        {"master over",
         {entry(R::composition, "100"), entry(R::master, "60"), entry(R::master, "60")},
         Kind::incompleteSplitTotals},
        // A range error wins over wrong totals, wherever it stands.
        {"100.01", {entry(R::composition, "100"), entry(R::master, "100.01")}, Kind::invalidPercentage},
        {"-0.5", {entry(R::master, "10"), entry(R::composition, "-0.5")}, Kind::invalidPercentage},
        // Shares whose sum needs more than 38 digits.
        {"too fine",
         {entry(R::composition, "10"), entry(R::composition, "0.00000000000000000000000000000000000001"),
          entry(R::master, "100")},
         Kind::incompleteSplitTotals},
        {"aligned terms past 128 bits",
         {entry(R::composition, "3e-10"), entry(R::composition, "40282366920938463463374607431768211456e-48"),
          entry(R::composition, "100"), entry(R::master, "100")},
         Kind::incompleteSplitTotals},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(failure([&] { SplitProposalLogic::validate(row.entries); }), row.error);
        // Hashing must refuse the same entries with the same error kind, so invalid entries never
        // get a digest.
        EXPECT_EQ(failure([&] { SplitProposalLogic::hash(songID, row.entries); }), row.error);
    }
}

TEST(SplitProposalRules, MakeProposal)
{
    const QUuid writer = Text::newUuid();
    const QList<SplitEntry> entries = exampleEntries();
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const SplitProposal proposal = SplitProposalLogic::makeProposal(songID, entries, writer);
    // The proposal keeps the entries in the caller's order, master first here; the sorting done
    // for the digest must not show in the stored list.
    EXPECT_EQ(proposal.entries, entries);
    EXPECT_EQ(proposal.proposalHash, SplitProposalLogic::hash(songID, entries));
    EXPECT_EQ(proposal.songID, songID);
    EXPECT_EQ(proposal.createdBy, writer);
    EXPECT_FALSE(proposal.supersededAt);
    EXPECT_TRUE(proposal.approvals.isEmpty());
    EXPECT_GE(proposal.createdAt, before);
    // Equal input still makes a separate proposal with its own id.
    EXPECT_NE(SplitProposalLogic::makeProposal(songID, entries, writer).id, proposal.id);

    EXPECT_EQ(failure([&] { SplitProposalLogic::makeProposal(songID, {}, writer); }), Kind::incompleteSplitTotals);
}

TEST(SplitProposalRules, DecidingChecksInOrder)
{
    const QUuid linked = Text::newUuid();
    const QUuid outsider = Text::newUuid();
    // The creator is deliberately someone outside the linked set used below, to show that creating
    // a proposal gives no right to decide on it.
    const SplitProposal proposal = SplitProposalLogic::makeProposal(songID, exampleEntries(), outsider);
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

    // The copy keeps the digest of the original entries. Its new note is valid, so only the
    // comparison of digests can catch it.
    SplitProposal changed = proposal;
    changed.entries[0].notes = QStringLiteral("changed");
    SplitProposal invalid = proposal;
    invalid.entries[0].percentage = percent("101");
    // Superseding succeeds even though the entries are invalid, which lets the first row break
    // several conditions at once.
    const SplitProposal superseded = SplitProposalLogic::superseding(invalid, now);

    struct Row {
        const char* name;
        // A reference, so the proposals above must outlive the table.
        const SplitProposal& proposal;
        QUuid user;
        std::optional<Kind> error;
    };
    // Most rows break more than one condition, and the expected kind shows which check runs first:
    // superseded, then linked account, then valid entries, then matching digest. The invalid
    // proposal also has an outdated digest, yet its percentage of 101 is reported.
    const Row rows[] = {
        {"superseded wins over everything", superseded, outsider, Kind::proposalSuperseded},
        {"unlinked creator", proposal, outsider, Kind::missingLinkedAccount},
        {"unlinked and invalid", invalid, outsider, Kind::missingLinkedAccount},
        {"invalid entries", invalid, linked, Kind::invalidPercentage},
        {"changed entries", changed, linked, Kind::approvalHashMismatch},
        {"matching", proposal, linked, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(failure([&] {
                      SplitProposalLogic::deciding(row.proposal, row.user, {linked}, ApprovalDecision::approved,
                                                   std::nullopt, now);
                  }),
                  row.error);
    }
}

TEST(SplitProposalRules, LatestDecisionPerUserStandsLast)
{
    const QUuid first = Text::newUuid();
    const QUuid second = Text::newUuid();
    const QSet<QUuid> linked = {first, second};
    const SplitProposal proposal = SplitProposalLogic::makeProposal(songID, exampleEntries(), first);
    const QDateTime t1 = QDateTime::fromSecsSinceEpoch(100, Qt::UTC);
    const QDateTime t2 = t1.addSecs(60);

    SplitProposal decided = SplitProposalLogic::deciding(proposal, first, linked, ApprovalDecision::approved, QString(),
                                                         t1);
    decided = SplitProposalLogic::deciding(decided, second, linked, ApprovalDecision::approved, std::nullopt, t1);
    EXPECT_EQ(decided.approvals[0].note, QString());  // an empty note is kept, not dropped
    EXPECT_FALSE(decided.approvals[1].note);
    // The first user decides again. The earlier approval is removed and the new one appended, so
    // the order goes from first, second to second, first.
    decided = SplitProposalLogic::deciding(decided, first, linked, ApprovalDecision::declined,
                                           QStringLiteral(" not yet "), t2);

    ASSERT_EQ(decided.approvals.size(), 2);
    EXPECT_EQ(decided.approvals[0].userID, second);
    const SplitApproval& last = decided.approvals[1];
    EXPECT_EQ(last.userID, first);
    EXPECT_EQ(last.decision, ApprovalDecision::declined);
    // The spaces around the note are kept; notes are not trimmed.
    EXPECT_EQ(last.note, QStringLiteral(" not yet "));
    EXPECT_EQ(last.proposalID, proposal.id);
    EXPECT_EQ(last.proposalHash, proposal.proposalHash);
    EXPECT_EQ(last.decidedAt, t2);

    SplitProposal withoutApprovals = decided;
    withoutApprovals.approvals.clear();
    EXPECT_EQ(withoutApprovals, proposal);  // nothing else changed

    const SplitProposal superseded = SplitProposalLogic::superseding(decided, t1);
    // Superseding again replaces the time: t1 gives way to t2.
    EXPECT_EQ(SplitProposalLogic::superseding(superseded, t2).supersededAt, t2);
}
