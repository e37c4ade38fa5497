/*
 * Checks how a songwriting session is opened, compared and closed. Small builders make a song of
 * three sections and a raw block; begin() turns it into a session with a baseline, the tests then
 * edit a copy of the song, and summary() or finish() reports what differs from that baseline.
 * Section identifiers sort differently from their document order, so an expected list shows which
 * of the two orders the logic returns.
 */
#include "Domain/Song/ChordPro.h"
#include "Domain/Writing/ProfessionalSessionLogic.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zoduze;

namespace {

// A fixed instant, 2024-05-01 10:00 UTC, so the date checks do not depend on the clock.
const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'714'557'600'000, Qt::UTC);

// Identifiers whose text order is the order of `n`.
QUuid uid(int n)
{
    // Pads n to eight hex digits, so uid(10) begins 0000000a and sorts after uid(9); without the
    // padding the order would not follow n. The optional is dereferenced unchecked, so the text
    // has to parse.
    return *Text::parseUuid(QStringLiteral("%1-0000-4000-8000-000000000000").arg(n, 8, 16, QLatin1Char('0')));
}

// Sections A, B and C in this order with a raw block between A and B; their identifiers sort B, C, A.
const QUuid A = uid(3), B = uid(1), C = uid(2), N = uid(0);

// Each text goes through the inline parser, so "[Am]Hello world" ends up as segments with a chord.
// Line identifiers are new on every call, so two sections built from the same text still differ in
// them.
SongSection section(QUuid id, const char* label, QStringList lines)
{
    QList<SongLine> parsed;
    for (const QString& line : lines) parsed.append(ChordPro::parseInlineLine(line, Text::newUuid()));
    return SongSection::make(id, SongSectionType::verse, QString::fromUtf8(label), parsed);
}

// Tests move and remove blocks by index: 0 is A, 1 the raw block, 2 is B and 3 is C. The closing 7
// is the revision that begin() is expected to copy.
SongRecord song()
{
    ZoduzeSongDocumentV1 document;
    document.blocks = {section(A, "Verse", {QStringLiteral("[Am]Hello world"), QStringLiteral("again")}),
                       RawChordProBlock{Text::newUuid(), QStringLiteral("{comment: between}")},
                       section(B, "Chorus", {QStringLiteral("[C]la la")}), section(C, "Bridge", {QString()})};
    return SongRecord::make(Text::newUuid(), Text::newUuid(), QStringLiteral("Night Drive"), SongStatus::writing, {},
                            SongRole::owner, start, start, start, document, 7);
}

SongTake take(QUuid id, TakeSource source)
{
    SongTake take;
    take.id = id;
    take.source = source;
    return take;
}

// The offset is counted from start, so equal values make two versions tie on creation time.
SongVersion version(QUuid id, qint64 minutes)
{
    SongVersion version;
    version.id = id;
    version.createdAt = start.addSecs(minutes * 60);
    return version;
}

// A set endedAt is what makes a session count as over; resetting it turns the same value into a
// running one.
SongwritingSession ended()
{
    SongwritingSession session;
    session.id = Text::newUuid();
    session.endedAt = start;
    return session;
}

// Returns a reference into the record, so use it before blocks are added, moved or removed. Raw
// blocks give no section() and are skipped. An unknown id throws, so a table row cannot go on
// without having made its edit.
SongSection& sectionIn(SongRecord& record, QUuid id)
{
    for (SongBlock& block : record.document.blocks) {
        if (block.section() && block.section()->id == id) return *block.section();
    }
    throw std::logic_error("no such section");
}

// Fixes the handoff and defaults the lists to empty, so a test passes only the inputs it is about.
SongwritingSessionSummary summarise(const SongwritingSession& session, const SongRecord& record,
                                    const QList<SongTake>& takes = {}, const QList<SongVersion>& versions = {},
                                    const QList<Contributor>& contributors = {}, const QList<QUuid>& selected = {})
{
    return ProfessionalSessionLogic::summary(session, record, takes, versions, contributors, selected,
                                             SessionHandoffIntent::producerPack);
}

}  // namespace

TEST(ProfessionalSessionLogic, BeginCapturesTheSongOnlyWhenNoSessionRuns)
{
    SongRecord record = song();
    record.decisionNotes = QList<SongDecisionNote>{{uid(9), QStringLiteral("keep"), start, {}, {}, {}}};
    const QList<SongTake> takes{take(uid(5), TakeSource::imported), take(uid(4), TakeSource::recording)};
    const QList<SongVersion> versions{version(uid(7), 0), version(uid(6), 1)};

    // Having no sessions and having only ended ones must give the same result.
    for (const auto& sessions : {QList<SongwritingSession>{}, QList<SongwritingSession>{ended(), ended()}}) {
        record.songwritingSessions = sessions;
        const auto session = ProfessionalSessionLogic::begin(record, takes, versions, start);
        ASSERT_TRUE(session);
        EXPECT_FALSE(session->id.isNull());
        EXPECT_EQ(session->startedAt, start);
        EXPECT_EQ(session->startingRevision, 7);
        EXPECT_FALSE(session->endedAt || session->endingRevision || session->summary);
        // The baseline keeps document order, although sorted by id it would be B, C, A, and has no
        // entry for the raw block. Bridge keeps its one empty line instead of an empty list.
        const QList<SongwritingSessionSectionBaseline> expected{
            {A, QStringLiteral("Verse"), {QStringLiteral("[Am]Hello world"), QStringLiteral("again")}},
            {B, QStringLiteral("Chorus"), {QStringLiteral("[C]la la")}},
            {C, QStringLiteral("Bridge"), {QString()}},
        };
        EXPECT_EQ(session->baselineSections, expected);
        EXPECT_EQ(session->startingDecisionNoteIDs, QList<QUuid>{uid(9)});
        // Takes and versions keep the order given, 5 before 4, and are not sorted.
        EXPECT_EQ(session->startingTakeIDs, (QList<QUuid>{uid(5), uid(4)}));
        EXPECT_EQ(session->startingVersionIDs, (QList<QUuid>{uid(7), uid(6)}));
    }

    SongwritingSession running = ended();
    running.endedAt.reset();
    // The running session stands first in one list and last in the other, so a check of just one
    // end would not be enough.
    for (const auto& sessions :
         {QList<SongwritingSession>{running, ended()}, QList<SongwritingSession>{ended(), running}}) {
        record.songwritingSessions = sessions;
        EXPECT_FALSE(ProfessionalSessionLogic::begin(record, takes, versions, start));
    }
}

// Two segments become one text: the chord goes in brackets before "Hello ", and the segment
// without a chord adds just "world". Baselines hold such text, so comparing lines compares chords
// as well.
TEST(ProfessionalSessionLogic, SnapshotWritesChordsBeforeTheirLyrics)
{
    SongSection verse = SongSection::make(
        A, SongSectionType::verse, QStringLiteral("Verse"),
        QList<SongLine>{SongLine::make(Text::newUuid(),
                                       {{Text::newUuid(), QStringLiteral("Am"), QStringLiteral("Hello ")},
                                        {Text::newUuid(), std::nullopt, QStringLiteral("world")}})});
    EXPECT_EQ(ProfessionalSessionLogic::snapshot(verse).lines, QStringList{QStringLiteral("[Am]Hello world")});
}

// A section counts as changed when its label, its line text or its place among the sections
// differs. The lists come sorted by id, not in document order: putting N on top shifts A, B and C
// by one place and gives B, C, A.
TEST(ProfessionalSessionLogic, SectionChanges)
{
    struct Row {
        const char* name;
        std::function<void(SongRecord&)> edit;
        QList<QUuid> changed, added, removed;
    };
    // The argument is a block index, not a section index. Moving block 2 takes B from section
    // place 1 to 0 and A from 0 to 1, while C stays at 2 and is not reported.
    const auto moveToTop = [](SongRecord& r, qsizetype from) { r.document.blocks.move(from, 0); };
    // A new type alone is no change, since the snapshot holds id, label and lines. Removing the
    // raw block changes nothing either, as the sections keep places 0, 1 and 2. Deleting A shifts
    // B and C, so those two are changed while A is only removed.
    const Row rows[] = {
        {"unchanged", [](SongRecord&) {}, {}, {}, {}},
        {"one chord",
         [](SongRecord& r) { sectionIn(r, B).lines[0].segments[0].chord = QStringLiteral("G"); },
         {B},
         {},
         {}},
        {"one label", [](SongRecord& r) { sectionIn(r, C).label = QStringLiteral("Middle"); }, {C}, {}, {}},
        {"one more line", [](SongRecord& r) { sectionIn(r, C).lines.append(SongLine::empty()); }, {C}, {}, {}},
        {"type only", [](SongRecord& r) { sectionIn(r, A).sectionType = SongSectionType::chorus; }, {}, {}, {}},
        {"second moved to the top", [&](SongRecord& r) { moveToTop(r, 2); }, {B, A}, {}, {}},
        {"raw block removed", [](SongRecord& r) { r.document.blocks.removeAt(1); }, {}, {}, {}},
        {"new first section",
         [](SongRecord& r) { r.document.blocks.prepend(section(N, "Intro", {QString()})); },
         {B, C, A},
         {N},
         {}},
        {"new last section",
         [](SongRecord& r) { r.document.blocks.append(section(N, "Outro", {QString()})); },
         {},
         {N},
         {}},
        {"first section deleted", [](SongRecord& r) { r.document.blocks.removeAt(0); }, {B, C}, {}, {A}},
    };
    const SongRecord before = song();
    const SongwritingSession session = *ProfessionalSessionLogic::begin(before, {}, {}, start);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh copy for each row keeps one edit from leaking into the next, while all rows
        // share one baseline.
        SongRecord after = before;
        row.edit(after);
        const SongwritingSessionSummary summary = summarise(session, after);
        EXPECT_EQ(summary.changedSectionIDs, row.changed);
        EXPECT_EQ(summary.addedSectionIDs, row.added);
        EXPECT_EQ(summary.removedSectionIDs, row.removed);
    }
}

TEST(ProfessionalSessionLogic, SummaryOfNotesTakesVersionsAndContributors)
{
    SongRecord record = song();
    record.decisionNotes = QList<SongDecisionNote>{{uid(9), QStringLiteral("old"), start, {}, {}, {}}};
    const QList<SongTake> startingTakes{take(uid(10), TakeSource::recording)};
    const QList<SongVersion> startingVersions{version(uid(20), 0)};
    const SongwritingSession session = *ProfessionalSessionLogic::begin(record, startingTakes, startingVersions, start);

    // With nothing added, only the current version is filled in: it is the newest one given, even
    // if it existed when the session began.
    const SongwritingSessionSummary right = summarise(session, record, startingTakes, startingVersions);
    EXPECT_EQ(right,
              (SongwritingSessionSummary{{}, {}, {}, {}, {}, {}, uid(20), {}, SessionHandoffIntent::producerPack}));

    record.decisionNotes->append({uid(8), QStringLiteral("new"), start, {}, {}, {}});
    const QList<SongTake> takes{take(uid(13), TakeSource::recording), take(uid(10), TakeSource::recording),
                                take(uid(12), TakeSource::imported), take(uid(11), TakeSource::recording)};
    const QList<SongVersion> versions{version(uid(20), 0), version(uid(22), 5), version(uid(21), 5)};
    Contributor first, second;
    first.id = uid(31);
    second.id = uid(30);
    // Three cases in one list: 13 appears twice and counts once, 99 matches no take and is
    // dropped, and 10 stays although it is a starting take. The result is sorted, not in this
    // order.
    const QList<QUuid> selected{uid(13), uid(99), uid(10), uid(13)};

    const SongwritingSessionSummary later = summarise(session, record, takes, versions, {first, second}, selected);
    EXPECT_EQ(later.decisionNoteIDs, QList<QUuid>{uid(8)});
    EXPECT_EQ(later.recordedTakeIDs,
              (QList<QUuid>{uid(13), uid(11)}));  // in given order; imported and starting ones left out
    EXPECT_EQ(later.selectedTakeIDs, (QList<QUuid>{uid(10), uid(13)}));
    EXPECT_EQ(later.currentVersionID, uid(22));  // the first of the two newest
    // Contributors were passed as 31, 30 and come back sorted by id.
    EXPECT_EQ(later.contributorIDs, (QList<QUuid>{uid(30), uid(31)}));
    EXPECT_EQ(later.intendedHandoff, SessionHandoffIntent::producerPack);

    const SongwritingSession closed = ProfessionalSessionLogic::finish(
        session, record, takes, versions, {first, second}, selected, SessionHandoffIntent::producerPack,
        start.addSecs(3600));
    EXPECT_EQ(closed.endedAt, start.addSecs(3600));
    // One more than the 7 the record still carries: finish() stores the record's revision plus
    // one.
    EXPECT_EQ(closed.endingRevision, 8);
    EXPECT_EQ(closed.summary, later);
    // Clearing the three closing fields must give back the opened session, which shows that
    // finish() changes nothing else in it.
    SongwritingSession reopened = closed;
    reopened.endedAt.reset();
    reopened.endingRevision.reset();
    reopened.summary.reset();
    EXPECT_EQ(reopened, session);
}

// The first occurrence of an id decides on both sides. The baseline reads A, B, C, A and the
// edited song A, B, C, B, N, N. If the later B counted, its label, lines and place would differ
// and B would be reported as changed; the later A in the baseline would do the same to A.
TEST(ProfessionalSessionLogic, RepeatedSectionIdentifiersCountOnce)
{
    const SongRecord before = song();
    SongwritingSession session = *ProfessionalSessionLogic::begin(before, {}, {}, start);
    session.baselineSections.append(session.baselineSections.first());  // A again, at the end

    SongRecord after = before;
    after.document.blocks.append(section(B, "Chorus copy", {QString()}));
    after.document.blocks.append(section(N, "Outro", {QString()}));
    after.document.blocks.append(section(N, "Outro", {QString()}));
    const SongwritingSessionSummary summary = summarise(session, after);
    EXPECT_EQ(summary.addedSectionIDs, QList<QUuid>{N});
    EXPECT_TRUE(summary.changedSectionIDs.isEmpty());
    EXPECT_TRUE(summary.removedSectionIDs.isEmpty());
}
