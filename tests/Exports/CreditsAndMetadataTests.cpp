/*
 * Tests two exports of a handoff: the credits table as CSV and the complete record as JSON. The
 * CSV tests build contributors and proposals with awkward content and check quoting, the choice of
 * proposal, the layout without data and the treatment of formula-like cells, partly against a
 * golden file. The JSON test parses the output again and compares the decoded records with the
 * handoff. Both exports carry the rights disclaimer, and feedback enters the JSON only on request.
 */
#include "ExportSupport.h"
#include "LyricSheetFixtures.h"
#include "common/TestPaths.h"

namespace zoduze {
namespace {

using namespace StudioExportService;

// Takes text so that a value such as 33.33 never passes through binary floating point. The text
// must parse, as the result is used unchecked.
Decimal percent(const char* text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

SplitEntry entry(const Contributor& contributor, RightsType kind, const char* value)
{
    return SplitEntry{Text::newUuid(), contributor.id, kind, percent(value), std::nullopt};
}

// The date must parse, since it is dereferenced directly. Only the user, the decision and the date
// vary between calls, and those are what the fixture below plays with.
SplitApproval approval(QUuid userID, ApprovalDecision decision, const char* isoDate)
{
    return SplitApproval{Text::newUuid(),
                         Text::newUuid(),
                         userID,
                         decision,
                         std::nullopt,
                         QStringLiteral("h"),
                         *Json::parseIso8601(QString::fromLatin1(isoDate))};
}

// Three contributors against an older superseded proposal and the current one: an approval, a decline
// with a line break in a cell, and a contributor without an account whose name reads like a formula.
StudioHandoff creditsHandoff()
{
    StudioHandoff h = test::sampleHandoff();
    Contributor ada;
    ada.id = Text::newUuid();
    ada.linkedUserID = Text::newUuid();
    // The inner quotes have to be doubled inside a quoted cell.
    ada.displayName = QStringLiteral("Ada \"The Pen\" Writer");
    ada.email = QStringLiteral("ada@example.com");
    ada.role = QStringLiteral("Lyricist");
    ada.proName = QStringLiteral("Ada Q. Writer");
    // The leading zeros survive only as long as this is handled as text and not as a number.
    ada.ipiCAE = QStringLiteral("00123456789");
    ada.society = QStringLiteral("North Society");
    Contributor ben;
    ben.id = Text::newUuid();
    ben.linkedUserID = Text::newUuid();
    ben.displayName = QStringLiteral("Ben Keys");
    ben.role = QStringLiteral("Producer\nMix engineer");
    Contributor formula;
    formula.id = Text::newUuid();
    formula.displayName = QStringLiteral("=SUM(A1)");
    formula.email = QStringLiteral("@ben");
    h.contributors = {ada, ben, formula};

    SplitProposal old;
    old.id = Text::newUuid();
    old.proposalHash = QStringLiteral("old-hash");
    // Ada has 70 and a decline here, but 50 and an approval in the current proposal. Picking the
    // wrong proposal would therefore change the output.
    old.entries = {entry(ada, RightsType::composition, "70")};
    old.approvals = {approval(*ada.linkedUserID, ApprovalDecision::declined, "2025-01-01T00:00:00Z")};
    old.supersededAt = test::at(1700000000);
    SplitProposal current;
    current.id = Text::newUuid();
    current.proposalHash = QStringLiteral("current-hash");
    // Composition adds up to 100 (50 + 12.5 + 37.50), while master has just 33.33. The export has
    // to print shares as they are, without asking for full totals.
    current.entries = {entry(ada, RightsType::composition, "50"), entry(ada, RightsType::master, "33.33"),
                       entry(ben, RightsType::composition, "12.5"), entry(formula, RightsType::composition, "37.50")};
    // The first approval comes from a user linked to none of the contributors. It precedes Ada's
    // own, so taking the first approval instead of matching the user would give her the wrong one.
    current.approvals = {approval(Text::newUuid(), ApprovalDecision::approved, "2025-03-01T00:00:00Z"),
                         approval(*ada.linkedUserID, ApprovalDecision::approved, "2025-03-14T09:26:53Z"),
                         approval(*ben.linkedUserID, ApprovalDecision::declined, "2025-03-15T10:00:00Z")};
    // The superseded proposal goes first, so simply taking the front of the list would pick the
    // wrong one.
    h.splitProposals = {old, current};
    return h;
}

TEST(CreditsCSV, MatchesTheGoldenFileByteForByte)
{
    // The fixture makes new ids on each run, so the bytes can match only if no id reaches the CSV.
    const QByteArray golden = test::readFile(QString::fromUtf8(zoduze::testing::testDataDirectory())
                                             + QStringLiteral("/credits.csv"));
    // Stops with a clear failure if nothing could be read, before a long and useless comparison.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(data(StudioExportFormat::creditsCSV, creditsHandoff(), false), golden);
}

TEST(CreditsCSV, WithoutContributorsOrProposalsIsTheHeaderAndTheDisclaimer)
{
    StudioHandoff h = creditsHandoff();
    h.splitProposals.clear();
    const QString csv = creditsCSV(h);
    // Without a proposal the contributor rows remain: both shares read 0, the decision is pending
    // and the last two cells are empty.
    EXPECT_TRUE(csv.contains(QStringLiteral("\"0\",\"0\",\"pending\",\"\",\"\"\n"))) << csv.toStdString();
    h.contributors.clear();
    const QStringList lines = creditsCSV(h).split(u'\n');
    // Header, blank line and disclaimer make three. The newline at the very end makes split return
    // a fourth, empty item.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("\"Contributor\",\"Email\"")));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], u'"' + rightsDisclaimer + u'"');
    EXPECT_EQ(lines[3], QString());
}

TEST(CreditsCSV, CellsThatSpreadsheetsWouldRunAsFormulasAreWrittenAsText)
{
    // The first seven names start with =, +, -, @, a tab or a carriage return and get a leading
    // apostrophe. The last two stay as they are, because an operator inside the text or after a
    // space does not count. Quotes are still doubled after the apostrophe.
    const struct {
        QString name;
        QString cell;
    } rows[] = {
        {QStringLiteral("=SUM(A1)"), QStringLiteral("\"'=SUM(A1)\"")},
        {QStringLiteral("+1 555"), QStringLiteral("\"'+1 555\"")},
        {QStringLiteral("-2+3"), QStringLiteral("\"'-2+3\"")},
        {QStringLiteral("@cmd"), QStringLiteral("\"'@cmd\"")},
        {QStringLiteral("\tTab"), QStringLiteral("\"'\tTab\"")},
        {QStringLiteral("\rReturn"), QStringLiteral("\"'\rReturn\"")},
        {QStringLiteral("=\"quoted\""), QStringLiteral("\"'=\"\"quoted\"\"\"")},
        {QStringLiteral("A=B-C"), QStringLiteral("\"A=B-C\"")},
        {QStringLiteral(" =1"), QStringLiteral("\" =1\"")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        StudioHandoff h = test::sampleHandoff();
        h.contributors.first().displayName = row.name;
        // Splitting on the line feed is possible because none of the names contains one; a
        // carriage return does not split. Item 1 is the first contributor's row.
        const QStringList lines = creditsCSV(h).split(u'\n');
        EXPECT_TRUE(lines[1].startsWith(row.cell + u',')) << lines[1].toStdString();
    }
}

TEST(MetadataJSON, CarriesEveryRecordAndFeedbackOnlyWhenAsked)
{
    const StudioHandoff h = test::sampleHandoff();
    const auto keysOf = [](const QByteArray& bytes) {
        QStringList keys;
        const Json::Value json = Json::parse(bytes);
        for (const auto& member : json.asObject()) keys.append(member.first);
        return keys;
    };
    const QByteArray without = data(StudioExportFormat::metadataJSON, h, false);
    const QByteArray with = data(StudioExportFormat::metadataJSON, h, true);
    EXPECT_EQ(keysOf(without),
              (QStringList{"contributors", "disclaimer", "exportedAt", "song", "splitProposals", "takes", "versions"}));
    // The seven keys from above plus feedback.
    EXPECT_EQ(keysOf(with).size(), 8);
    EXPECT_TRUE(keysOf(with).contains(QStringLiteral("feedback")));

    // Written in key order, one member per line, dates as seconds since 1970 and "/" unescaped.
    EXPECT_LT(without.indexOf("\"contributors\""), without.indexOf("\"versions\""));
    EXPECT_TRUE(without.contains("\"takes/take1.m4a\""));
    const Json::Value json = Json::parse(without);
    const Json::Object& top = json.asObject();
    EXPECT_EQ(top.find(QStringLiteral("disclaimer"))->asString(), rightsDisclaimer);
    EXPECT_TRUE(top.find(QStringLiteral("exportedAt"))->isNumber());
    // Decoding needs the date coding the export wrote with; any other would misread the numbers.
    EXPECT_EQ(Json::decode<SongRecord>(*top.find(QStringLiteral("song")), dateCoding()), h.song);
    EXPECT_EQ(Json::decode<QList<SongTake>>(*top.find(QStringLiteral("takes")), dateCoding()), h.takes);

    StudioHandoff noComments = h;
    noComments.feedback.clear();
    const Json::Value empty = Json::parse(data(StudioExportFormat::metadataJSON, noComments, true));
    // Feedback that was asked for but is empty appears as an empty array. A reader can thus tell
    // "no comments" from "not included".
    ASSERT_NE(empty.asObject().find(QStringLiteral("feedback")), nullptr);
    EXPECT_TRUE(empty.asObject().find(QStringLiteral("feedback"))->asArray().empty());
}

}  // namespace
}  // namespace zoduze
