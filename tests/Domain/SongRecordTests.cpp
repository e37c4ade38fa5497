/*
 * Checks the song record together with the notes, idea references, sessions and provenance nested
 * in it. plainSong and fullSong build a record without or with its optional parts, and the tests
 * write it to JSON, alter the tree where needed and decode it again. They show that make and
 * decoding treat empty lists differently, that a fault inside a nested record refuses the whole
 * song, and how the latest note and the active session are picked. The builders take fresh
 * identifiers on each call, so a test must compare against the record it built and not against a
 * second one.
 */
#include "Domain/Song/SongRecord.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zoduze;

namespace {

QDateTime recordedAt(const char* iso)
{
    // The text must be a valid ISO 8601 time, with or without a fraction, because the result is
    // dereferenced unchecked.
    return *Json::parseIso8601(QString::fromLatin1(iso));
}

QByteArray compactSong(const Json::Value& value)
{
    return Json::write(value, {.sortedKeys = true, .escapeSlashes = false, .indented = false});
}

Json::Object without(const Json::Object& object, const char* key)
{
    // Builds a new object and leaves the given one alone, so callers must assign the result back.
    // That also makes s = without(s, key) work, as the copy is complete before s is replaced.
    Json::Object result;
    for (const auto& [name, value] : object) {
        if (name != QLatin1StringView(key)) result.set(name, value);
    }
    return result;
}

SongwritingSession session(bool ended)
{
    SongwritingSession s;
    s.id = Text::newUuid();
    s.startedAt = recordedAt("2024-05-01T10:00:00Z");
    // The end time and ending revision are set together. A session with neither is what the tests
    // below treat as still running.
    if (ended) {
        s.endedAt = recordedAt("2024-05-01T11:00:00Z");
        s.endingRevision = 4;
    }
    s.startingRevision = 3;
    return s;
}

SongRecord plainSong()
{
    return SongRecord::make(Text::newUuid(), Text::newUuid(), QStringLiteral("Night Drive"), SongStatus::writing,
                            {QStringLiteral("late"), QStringLiteral("demo")}, SongRole::owner,
                            recordedAt("2024-05-01T10:00:00Z"), recordedAt("2024-05-02T10:00:00Z"),
                            recordedAt("2024-05-03T10:00:00Z"), ZoduzeSongDocumentV1::blank(), 7);
}

// Every optional member present, nested records included.
SongRecord fullSong()
{
    SongwritingSession finished = session(true);
    // The second line of the section is an empty text, which has to survive the round trip as an
    // entry of its own.
    finished.baselineSections = {{Text::newUuid(), QStringLiteral("Verse 1"), {QStringLiteral("[G]Hello"), QString()}}};
    finished.startingDecisionNoteIDs = {Text::newUuid()};
    finished.summary = SongwritingSessionSummary{
        {Text::newUuid()}, {}, {}, {}, {}, {}, Text::newUuid(), {}, SessionHandoffIntent::producerPack};
    // Several values here are easy to lose on the way: a quarter second in the creation time, and
    // outer spaces and a line break in the provenance text. The equality checks below would catch
    // trimming or rounding.
    return SongRecord::make(
        Text::newUuid(), Text::newUuid(), QStringLiteral("Night Drive"), SongStatus::review, {}, SongRole::editor,
        recordedAt("2024-05-01T10:00:00.250Z"), recordedAt("2024-05-02T10:00:00Z"), recordedAt("2024-05-03T10:00:00Z"),
        ZoduzeSongDocumentV1::blank(), 12,
        SongProvenance{Text::newUuid(), recordedAt("2024-04-01T09:00:00Z"), recordedAt("2024-04-02T09:00:00Z"),
                       QStringLiteral("  [C]first line\nsecond ")},
        QList<SongDecisionNote>{{Text::newUuid(), QStringLiteral("Keep the bridge"), recordedAt("2024-05-02T09:00:00Z"),
                                 Text::newUuid(), Text::newUuid(), std::nullopt}},
        QList<SongIdeaReference>{{Text::newUuid(),
                                  Text::newUuid(),
                                  recordedAt("2024-04-03T09:00:00Z"),
                                  recordedAt("2024-04-04T09:00:00Z"),
                                  true,
                                  {Text::newUuid(), Text::newUuid()}}},
        QList<SongwritingSession>{finished, session(false)});
}

}  // namespace

TEST(SongRecord, InitialiserDropsEmptyListsButDecodingKeepsThem)
{
    SongRecord made = plainSong();
    // Rebuilds the same song with lists that are present but empty, which make turns into absent
    // ones. The written JSON therefore has no key for them.
    made = SongRecord::make(made.id, made.ownerID, made.title, made.status, made.tags, made.currentRole, made.createdAt,
                            made.updatedAt, made.lastOpenedAt, made.document, made.revision, std::nullopt,
                            QList<SongDecisionNote>{}, QList<SongIdeaReference>{}, QList<SongwritingSession>{});
    EXPECT_FALSE(made.decisionNotes);
    EXPECT_FALSE(made.attachedIdeas);
    EXPECT_FALSE(made.songwritingSessions);
    const QByteArray written = compactSong(toJson(made));
    for (const char* key : {"provenance", "decisionNotes", "attachedIdeas", "songwritingSessions"})
        EXPECT_FALSE(written.contains(key)) << key;
    EXPECT_EQ(Json::decode<SongRecord>(written), made);

    // Setting the list in the JSON tree goes round make, so the empty list reaches the decoder. It
    // is kept and written back, and the record is then unequal to one without the list.
    Json::Value withEmpty = toJson(made);
    withEmpty.asObject().set(QStringLiteral("decisionNotes"), Json::Array{});
    const auto readEmpty = Json::decode<SongRecord>(withEmpty);
    ASSERT_TRUE(readEmpty.decisionNotes);
    EXPECT_TRUE(readEmpty.decisionNotes->isEmpty());
    EXPECT_NE(readEmpty, made);
    EXPECT_TRUE(compactSong(toJson(readEmpty)).contains(R"("decisionNotes":[])"));

    // A null list reads as an absent one, so unlike the empty list it gives back an equal record.
    Json::Value withNull = toJson(made);
    withNull.asObject().set(QStringLiteral("decisionNotes"), Json::Value());
    EXPECT_EQ(Json::decode<SongRecord>(withNull), made);
}

TEST(SongRecord, RoundTripsInEveryDateForm)
{
    const SongRecord song = fullSong();
    for (Json::DateForm form : {Json::DateForm::SecondsSince1970, Json::DateForm::Iso8601Fractional}) {
        const Json::DateCoding dates{form, false};
        EXPECT_EQ(Json::decode<SongRecord>(Json::encode(song, dates), dates), song);
    }
    // The identifiers' letter case does not matter on reading.
    Json::Value relaxed = Json::parse(Json::encode(song));
    // Identifiers are written in upper case, so lowering the text gives the reader a spelling the
    // writer would not produce.
    relaxed.asObject().set(QStringLiteral("id"), Text::uuidText(song.id).toLower());
    EXPECT_EQ(Json::decode<SongRecord>(relaxed), song);

    SongRecord later = song;
    // A single millisecond makes two records unequal, so equality is not rounded to seconds.
    later.lastOpenedAt = later.lastOpenedAt.addMSecs(1);
    EXPECT_NE(later, song);
    SongRecord revised = song;
    revised.revision += 1;
    EXPECT_NE(revised, song);
    SongRecord composed = song;
    // The two titles are canonically equivalent, one with a composed letter and one with a
    // combining accent, and count as the same title.
    composed.title = QString::fromUtf8("Caf\u00e9");
    SongRecord decomposed = song;
    decomposed.title = QString::fromUtf8("Cafe\u0301");
    EXPECT_EQ(composed, decomposed);
}

TEST(SongRecord, DecodingRefusesWholeRecord)
{
    const Json::Value good = toJson(fullSong());
    // The first element of one of the song's lists.
    auto first = [](Json::Object& song, const char* list) -> Json::Object& {
        // Returns a reference into the tree, so a change lands in the song being spoilt. The list
        // must exist and have an element, which fullSong provides for the three lists used here.
        return song.find(QString::fromLatin1(list))->asArray()[0].asObject();
    };
    struct Row {
        const char* what;
        std::function<void(Json::Object&)> spoil;
    };
    // Each row breaks one thing: the text of an enumeration, a required member, or an identifier.
    // The fault may sit at the top level or inside a nested record; the result is the same
    // DecodingError.
    const Row rows[] = {
        {"status in upper case", [](Json::Object& s) { s.set(QStringLiteral("status"), QStringLiteral("Writing")); }},
        {"unknown role", [](Json::Object& s) { s.set(QStringLiteral("currentRole"), QStringLiteral("admin")); }},
        {"missing revision", [](Json::Object& s) { s = without(s, "revision"); }},
        {"provenance without its text",
         [](Json::Object& s) {
             Json::Object& provenance = s.find(u"provenance")->asObject();
             provenance = without(provenance, "originalText");
         }},
        {"idea without its asset list",
         [&](Json::Object& s) {
             first(s, "attachedIdeas") = without(first(s, "attachedIdeas"), "includedAudioAssetIDs");
         }},
        {"malformed identifier",
         [&](Json::Object& s) { first(s, "decisionNotes").set(QStringLiteral("id"), QStringLiteral("{1}")); }},
        {"session without its take list",
         [&](Json::Object& s) {
             // The list of takes is required even though it may be empty, so leaving the key out
             // is a fault while an empty list is not.
             first(s, "songwritingSessions") = without(first(s, "songwritingSessions"), "startingTakeIDs");
         }},
        {"unknown handoff",
         [&](Json::Object& s) {
             // The first session in fullSong is the finished one, and the only one with a summary.
             // If the sessions were reordered, the lookup here would find nothing to change.
             first(s, "songwritingSessions")
                 .find(u"summary")
                 ->asObject()
                 .set(QStringLiteral("intendedHandoff"), QStringLiteral("lyricSheet"));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Works on a copy, so each row carries its own fault and no other.
        Json::Value spoilt = good;
        row.spoil(spoilt.asObject());
        EXPECT_THROW(Json::decode<SongRecord>(spoilt), Json::DecodingError);
    }
}

TEST(SongRecord, LatestDecisionNoteKeepsFirstOfTies)
{
    SongRecord song = plainSong();
    // An absent list and an empty one both give no note.
    EXPECT_FALSE(song.latestDecisionNote());
    song.decisionNotes = QList<SongDecisionNote>{};
    EXPECT_FALSE(song.latestDecisionNote());

    // b and c share the latest time, 11:00. The one that comes first in the list wins, so the
    // answer is index 1 and not index 2.
    const QList<SongDecisionNote> notes{
        {Text::newUuid(), QStringLiteral("a"), recordedAt("2024-05-01T10:00:00Z"), {}, {}, {}},
        {Text::newUuid(), QStringLiteral("b"), recordedAt("2024-05-01T11:00:00Z"), {}, {}, {}},
        {Text::newUuid(), QStringLiteral("c"), recordedAt("2024-05-01T11:00:00Z"), {}, {}, {}},
    };
    song.decisionNotes = notes;
    EXPECT_EQ(song.latestDecisionNote(), notes[1]);
}

TEST(SongRecord, ActiveSessionIsTheLastRunningOne)
{
    SongRecord song = plainSong();
    EXPECT_FALSE(song.activeSongwritingSession());
    const SongwritingSession runningA = session(false);
    const SongwritingSession runningB = session(false);
    // All four sessions start at the same time, so position in the list decides. The finished ones
    // are passed over and runningB, the last one still running, is chosen over runningA.
    song.songwritingSessions = QList<SongwritingSession>{session(true), runningA, session(true), runningB};
    EXPECT_EQ(song.activeSongwritingSession(), runningB);
    song.songwritingSessions = QList<SongwritingSession>{session(true), session(true)};
    EXPECT_FALSE(song.activeSongwritingSession());
}

TEST(SongRecord, RunningSessionWritesNoEndFields)
{
    const SongwritingSession running = session(false);
    const QByteArray written = compactSong(toJson(running));
    // The end fields are left out altogether, not written as null, whereas a required list such as
    // startingTakeIDs is written even when it is empty.
    for (const char* key : {"endedAt", "endingRevision", "summary"}) EXPECT_FALSE(written.contains(key)) << key;
    EXPECT_TRUE(written.contains(R"("startingTakeIDs":[])"));
    EXPECT_EQ(Json::decode<SongwritingSession>(written), running);

    SongwritingSessionSummary summary;
    // Everything else in the summary keeps its default, so the round trip also covers a summary
    // whose lists are empty.
    summary.intendedHandoff = SessionHandoffIntent::archiveRecord;
    EXPECT_EQ(Json::decode<SongwritingSessionSummary>(compactSong(toJson(summary))), summary);
}

TEST(SongEnumerations, TextsAndDisplayNames)
{
    QStringList statuses;
    // The names are compared as one list, so adding, renaming or reordering a status fails here.
    for (SongStatus status : allCases<SongStatus>()) statuses.append(displayName(status));
    EXPECT_EQ(statuses, (QStringList{"Idea", "Writing", "Review", "Complete", "Archived"}));
    // The stored text is "writing", while "Writing" is only what is displayed, so the reader must
    // refuse it.
    EXPECT_EQ(enumFromRaw<SongStatus>(u"writing"), SongStatus::writing);
    EXPECT_FALSE(enumFromRaw<SongStatus>(u"Writing"));
    EXPECT_EQ(allCases<SongRole>(), (QList<SongRole>{SongRole::owner, SongRole::editor, SongRole::viewer}));

    QStringList intents;
    for (SessionHandoffIntent intent : allCases<SessionHandoffIntent>()) intents.append(displayName(intent));
    EXPECT_EQ(
        intents,
        (QStringList{"Decide later", "Session lyric sheet", "Local review pack", "Producer pack", "Archive record"}));
}

TEST(SongIdeaReference, AssetOrderAndEmptyListSurvive)
{
    SongIdeaReference reference{Text::newUuid(),
                                Text::newUuid(),
                                recordedAt("2024-04-03T09:00:00Z"),
                                recordedAt("2024-04-04T09:00:00Z"),
                                false,
                                {}};
    // The key has to be written even for an empty list, because decoding refuses an idea reference
    // without it.
    EXPECT_TRUE(compactSong(toJson(reference)).contains(R"("includedAudioAssetIDs":[])"));
    EXPECT_EQ(Json::decode<SongIdeaReference>(compactSong(toJson(reference))), reference);
    reference.includedAudioAssetIDs = {Text::newUuid(), Text::newUuid(), Text::newUuid()};
    const auto read = Json::decode<SongIdeaReference>(compactSong(toJson(reference)));
    EXPECT_EQ(read.includedAudioAssetIDs, reference.includedAudioAssetIDs);
    // The same identifiers in another order make a different reference, so code that handles this
    // list must not sort it.
    std::swap(reference.includedAudioAssetIDs[0], reference.includedAudioAssetIDs[1]);
    EXPECT_NE(read, reference);
}
