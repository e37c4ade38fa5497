/*
 * Checks the rules a project must keep, the order in which broken ones are reported, and the order
 * records take by identifier. The first test applies one edit at a time to a new sample project
 * and compares the sentence validation raises, where an empty sentence means the project passed.
 * The second sorts contributors in memory, then writes a package and decodes its contributor file
 * to find the same order on disk. The third runs a checker that remembers a passed song against a
 * check of the whole song, and expects both to refuse an edit with the same sentence.
 */
#include "ProjectPackageTestSupport.h"

#include "Domain/Song/SongDocumentLogic.h"

#include <gtest/gtest.h>

using namespace zoduze;
using namespace zoduze::testing;

namespace {

// Turns the thrown error into text, so a passing project and a refused one can be compared in the
// same table column. Only a StudioError is turned into text; another kind of exception leaves the
// function and fails the test.
QString validationFailure(const ZoduzeProjectV1& project)
{
    try {
        ZoduzeProjectPackageStore::validateModel(project);
    } catch (const StudioError& error) {
        return error.message();
    }
    return {};
}

// Gives each note an identifier of its own, so a row breaks only the count or body rule it is
// after. A row that wants a repeated identifier has to copy one over itself.
QList<SongDecisionNote> notes(int count, const QString& body)
{
    QList<SongDecisionNote> result;
    for (int i = 0; i < count; ++i)
        result.append({Text::newUuid(), body, fixtures::at("2024-05-01T09:30:00Z"), {}, {}, {}});
    return result;
}

// The first session of the sample, which must hold a session list because the optional is
// dereferenced unchecked. The result refers into the project, so an edit through it changes the
// project under test.
SongwritingSession& closedSession(ZoduzeProjectV1& p)
{
    return (*p.song.songwritingSessions)[0];
}

}  // namespace

TEST(ProjectModelRules, ReportsTheFirstBrokenRuleWithItsSentence)
{
    using Edit = std::function<void(ZoduzeProjectV1&)>;
    // Opens the sentences of the project's own rules. The rows on schema versions and on the song
    // document's contents expect sentences without it.
    const QString damaged = "The Zoduze project is incomplete or damaged: ";
    // One character to a reader but two UTF-16 units: repeated 2,000 times it makes a QString of
    // size 4,000. The row using it passes only if the note limit counts characters as read, not
    // QString units.
    const QString decomposedE = QString("e") + QChar(0x0301);
    const struct {
        const char* name;
        Edit edit;
        QString failure;  // empty: the project passes
    } rows[] = {
        {"sample", [](ZoduzeProjectV1&) {}, ""},
        {"schema first",
         [](ZoduzeProjectV1& p) {
             // Two rules are broken at once, and the expected sentence names the schema version:
             // it has to be looked at before the title.
             p.schemaVersion = 2;
             p.song.title = " ";
         },
         "Zoduze project schema version 2 is not supported."},
        {"project and song differ", [](ZoduzeProjectV1& p) { p.projectID = Text::newUuid(); },
         damaged + "Project and song identifiers differ."},
        {"blank title", [](ZoduzeProjectV1& p) { p.song.title = " \n\t "; }, damaged + "The song title is empty."},
        {"padded title", [](ZoduzeProjectV1& p) { p.song.title = "  Night  "; }, ""},
        {"song document before versions",
         [](ZoduzeProjectV1& p) {
             // The two documents get different unsupported versions, 3 and 2, so the number in the
             // sentence tells which was checked first.
             p.song.document.schemaVersion = 3;
             p.versions[0].document.edit().schemaVersion = 2;
         },
         "Unsupported song schema version 3."},
        {"version document", [](ZoduzeProjectV1& p) { p.versions[0].document.edit().schemaVersion = 2; },
         "Unsupported song schema version 2."},
        // A song's lines are found by their identifiers; a version stored before repeats were refused still reads.
        {"a line repeated in the song",
         [](ZoduzeProjectV1& p) {
             QList<SongLine>& lines = p.song.document.blocks.first().section()->lines;
             lines.append(lines.first());
         },
         "The song document is invalid: A section or line identifier is used more than once."},
        {"a line repeated in a version",
         [](ZoduzeProjectV1& p) {
             QList<SongLine>& lines = p.versions[0].document.edit().blocks.first().section()->lines;
             lines.append(lines.first());
         },
         ""},
        {"500 notes", [](ZoduzeProjectV1& p) { p.song.decisionNotes = notes(500, "ok"); }, ""},
        {"501 notes", [](ZoduzeProjectV1& p) { p.song.decisionNotes = notes(501, "ok"); },
         damaged + "A decision note is invalid."},
        {"note of 2,000 characters",
         [&](ZoduzeProjectV1& p) { p.song.decisionNotes = notes(1, decomposedE.repeated(2000)); }, ""},
        {"note of 2,001 characters", [](ZoduzeProjectV1& p) { p.song.decisionNotes = notes(1, QString(2001, 'x')); },
         damaged + "A decision note is invalid."},
        {"blank note", [](ZoduzeProjectV1& p) { p.song.decisionNotes = notes(1, "   "); },
         damaged + "A decision note is invalid."},
        {"repeated note before too many",
         [](ZoduzeProjectV1& p) {
             // Breaks both the count limit and the uniqueness rule. The duplicate sentence is
             // expected, so identifiers must be compared before the notes are counted.
             auto list = notes(501, "ok");
             list[1].id = list[0].id;
             p.song.decisionNotes = list;
         },
         damaged + "Duplicate decision note identifiers."},
        {"absent and empty lists",
         [](ZoduzeProjectV1& p) {
             // Covers both ways of having nothing: two optionals without a list and one that holds
             // an empty list.
             p.song.decisionNotes.reset();
             p.song.attachedIdeas = QList<SongIdeaReference>{};
             p.song.songwritingSessions.reset();
         },
         ""},
        {"two open sessions", [](ZoduzeProjectV1& p) { closedSession(p).endedAt.reset(); },
         damaged + "A songwriting session is invalid."},
        {"repeated session", [](ZoduzeProjectV1& p) { (*p.song.songwritingSessions)[1].id = closedSession(p).id; },
         damaged + "Duplicate songwriting session identifiers."},
        {"ended as it started", [](ZoduzeProjectV1& p) { closedSession(p).endedAt = closedSession(p).startedAt; }, ""},
        {"ended before it started",
         [](ZoduzeProjectV1& p) { closedSession(p).endedAt = closedSession(p).startedAt.addSecs(-1); },
         damaged + "A songwriting session is invalid."},
        {"label of 180", [](ZoduzeProjectV1& p) { closedSession(p).baselineSections[0].label = QString(180, 'L'); },
         ""},
        {"label of 181", [](ZoduzeProjectV1& p) { closedSession(p).baselineSections[0].label = QString(181, 'L'); },
         damaged + "A songwriting session is invalid."},
        {"section without lines", [](ZoduzeProjectV1& p) { closedSession(p).baselineSections[0].lines.clear(); }, ""},
        {"2,001 lines",
         [](ZoduzeProjectV1& p) { closedSession(p).baselineSections[0].lines = QStringList(2001, "la"); },
         damaged + "A songwriting session is invalid."},
        {"line of 10,001",
         [](ZoduzeProjectV1& p) { closedSession(p).baselineSections[0].lines = {QString(10001, 'x')}; },
         damaged + "A songwriting session is invalid."},
        {"take recorded twice in a summary",
         [](ZoduzeProjectV1& p) {
             // Appends the list to itself, so its takes appear twice. The sample's summary must
             // name at least one take, or nothing would be repeated and the row would fail.
             closedSession(p).summary->recordedTakeIDs.append(closedSession(p).summary->recordedTakeIDs);
         },
         damaged + "A songwriting session is invalid."},
        {"summary names no version",
         [](ZoduzeProjectV1& p) { closedSession(p).summary->currentVersionID = Text::newUuid(); }, ""},
        {"one idea twice",
         [](ZoduzeProjectV1& p) {
             // The references have their own identifiers and share only the idea, which keeps this
             // rule apart from the one on reference identifiers in the next row.
             const QUuid idea = Text::newUuid();
             const QDateTime at = fixtures::at("2024-05-01T09:30:00Z");
             p.song.attachedIdeas = QList<SongIdeaReference>{{Text::newUuid(), idea, at, at, false, {}},
                                                             {Text::newUuid(), idea, at, at, true, {}}};
         },
         damaged + "The project contains the same attached Idea more than once."},
        {"one reference twice",
         [](ZoduzeProjectV1& p) {
             // The reverse case: one reference identifier with two different ideas.
             const QUuid id = Text::newUuid();
             const QDateTime at = fixtures::at("2024-05-01T09:30:00Z");
             p.song.attachedIdeas = QList<SongIdeaReference>{{id, Text::newUuid(), at, at, false, {}},
                                                             {id, Text::newUuid(), at, at, false, {}}};
         },
         damaged + "Duplicate attached Idea reference identifiers."},
        {"repeated take before a foreign contributor",
         [](ZoduzeProjectV1& p) {
             // Two faults again: the repeated take must be reported ahead of the contributor that
             // belongs to another song.
             p.takes.append(p.takes[0]);
             p.contributors[0].songID = Text::newUuid();
         },
         damaged + "Duplicate take identifiers."},
        {"repeated split proposal", [](ZoduzeProjectV1& p) { p.splitProposals.append(p.splitProposals[0]); },
         damaged + "Duplicate split proposal identifiers."},
        {"repeated attachment", [](ZoduzeProjectV1& p) { p.attachments.append(p.attachments[0]); },
         damaged + "Duplicate attachment identifiers."},
        {"foreign take", [](ZoduzeProjectV1& p) { p.takes[0].songID = Text::newUuid(); },
         damaged + "A child record belongs to another project."},
        {"foreign feedback", [](ZoduzeProjectV1& p) { p.feedback[0].songID = Text::newUuid(); },
         damaged + "A child record belongs to another project."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, so an edit can't leak into the next one.
        fixtures::ProjectIDs ids;
        ZoduzeProjectV1 project = fixtures::sampleProject(ids);
        row.edit(project);
        EXPECT_EQ(validationFailure(project), row.failure);
    }
}

TEST(ProjectModelRules, IdOrderIsTheUpperCaseTextOrder)
{
    const auto uuid = [](const char* text) { return *Text::parseUuid(QString::fromLatin1(text)); };
    fixtures::ProjectIDs ids;
    ZoduzeProjectV1 project = fixtures::sampleProject(ids);
    // All three are copies of one contributor, so only the identifier can decide their order. As
    // upper-case text they sort 90…, 9F…, A0…: the first character parts 9 from A, the second 0
    // from F.
    Contributor letter = project.contributors[0];
    letter.id = uuid("a0000000-0000-4000-8000-000000000000");
    Contributor digit = project.contributors[0];
    digit.id = uuid("90000000-0000-4000-8000-000000000000");
    Contributor between = project.contributors[0];
    between.id = uuid("9F000000-0000-4000-8000-000000000000");
    // The input is the exact reverse of the expected order, so a sort that left it alone would
    // fail.
    EXPECT_EQ(ProjectModelRules::ids(ProjectModelRules::inIdOrder(QList{letter, between, digit})),
              QList({digit.id, between.id, letter.id}));

    // What the package files hold follows the same order, whatever order the project held.
    ProjectOnDisk disk;
    // The copies come from another sample project. They take this song's identifier because a
    // child record of another project is refused, as the foreign rows above show.
    for (Contributor* c : {&letter, &between, &digit}) c->songID = disk.project.song.id;
    disk.project.contributors = {letter, between, digit};
    ZoduzeProjectPackageStore store;
    await(store.write(disk.project, disk.audioRoot, disk.destination));
    // Decodes the file directly instead of reading the package through the store, so the order
    // seen is the one in the file.
    const auto written = Json::decode<QList<Contributor>>(readFile(disk.destination + "/credits/contributors.json"));
    EXPECT_EQ(ProjectModelRules::ids(written), QList({digit.id, between.id, letter.id}));
    EXPECT_EQ(disk.project.contributors[0].id, letter.id) << "the caller's value is not reordered";
}

// A save checks only the blocks that changed since the song last passed, and finds the same first broken rule as
// a check of the whole song: a changed block's lines, label and count, and every identifier, repeated ones across a
// block that did not change among them.
TEST(ProjectModelRules, ASongCheckedBeforeIsCheckedAgainWhereItChanged)
{
    using Edit = std::function<void(ZoduzeSongDocumentV1&)>;
    // Finds the nth section, counting from 0 and passing over other blocks: the countdown runs
    // only when the block is a section. For nth 1 the first section lowers it to 0 and the second
    // matches.
    const auto section = [](ZoduzeSongDocumentV1& document, int nth) -> SongSection& {
        for (SongBlock& block : document.blocks) {
            if (block.isSection() && nth-- == 0) return *block.section();
        }
        // Stops the test when the document has too few sections, since there would be nothing to
        // return a reference to.
        throw std::logic_error("no such section");
    };
    // The edits change only the second section; the first is at most read for an identifier to
    // repeat. The "new line" is a copy of an existing one, so it raises the line count and repeats
    // an identifier too.
    const struct {
        const char* name;
        Edit edit;
    } rows[] = {
        {"a line left without segments", [&](ZoduzeSongDocumentV1& d) { section(d, 1).lines[0].segments.clear(); }},
        {"a lyric past its limit",
         [&](ZoduzeSongDocumentV1& d) { section(d, 1).lines[0].segments[0].lyric = QString(10'001, u'a'); }},
        {"a label left blank", [&](ZoduzeSongDocumentV1& d) { section(d, 1).label = " "; }},
        {"a line given the id of one in a section that did not change",
         [&](ZoduzeSongDocumentV1& d) { section(d, 1).lines[0].id = section(d, 0).lines[0].id; }},
        {"a section given the id of another", [&](ZoduzeSongDocumentV1& d) { section(d, 1).id = section(d, 0).id; }},
        {"a new line", [&](ZoduzeSongDocumentV1& d) { section(d, 1).lines.append(section(d, 1).lines[0]); }},
    };
    const auto failure = [](const std::function<void()>& check) {
        try {
            check();
        } catch (const StudioError& error) {
            return error.message();
        }
        return QString();
    };
    fixtures::ProjectIDs ids;
    ZoduzeSongDocumentV1 passed = fixtures::sampleProject(ids).song.document;
    // The sample's document already has a section, so this append guarantees the second one that
    // the edits reach for.
    passed.blocks.append(SongSection::make(
        Text::newUuid(), SongSectionType::verse, QStringLiteral("Verse"),
        QList{SongLine::make(Text::newUuid(), {SongSegment{Text::newUuid(), QStringLiteral("Am"), "Down"}})}));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new checker for each row, which first passes the unedited song to have something to
        // compare the edit with. That call is not wrapped, so a refusal here fails the test.
        SongDocumentLogic::CheckedDocument checks;
        checks.validate(passed);
        ZoduzeSongDocumentV1 edited = passed;
        row.edit(edited);
        // The check of the whole song supplies the expected sentence, so the rows carry none. It
        // must not be empty, or two checks that both missed the fault would count as agreeing.
        const QString whole = failure([&] { SongDocumentLogic::validate(edited); });
        EXPECT_FALSE(whole.isEmpty());
        EXPECT_EQ(failure([&] { checks.validate(edited); }), whole);
        // A refused song leaves nothing taken as checked: the same song is refused again.
        EXPECT_EQ(failure([&] { checks.validate(edited); }), whole);
    }
}
