/*
 * Checks what an idea record works out about itself and how it is stored as JSON. The first half
 * covers the display title, kind, emptiness, total duration and the factory that turns empty lists
 * into absent ones. The second half writes and reads records with two date settings, one for
 * catalogue payloads and one for packages, and lists which stored forms are accepted or refused.
 * Builders with fixed dates make expected values exact, and one fully populated record serves the
 * round trip.
 */
#include "Domain/Ideas/IdeaRecord.h"

#include "IdeaTestSupport.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <functional>
#include <limits>

using namespace zoduze;
using IdeaTestSupport::at;
using IdeaTestSupport::uuid;

namespace {

// The id and the dates are constants, so two separate calls with the same text give equal records.
// The JSON test for a minimal idea compares against a second call.
IdeaRecordV1 recordIdea(QString text = {})
{
    IdeaRecordV1 record;
    record.id = uuid("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    record.createdAt = at(1700000000);
    record.modifiedAt = at(1700000100);
    record.text = std::move(text);
    return record;
}

// The id is new on each call, so two assets built with the same arguments are not equal. Without
// an argument the duration is unknown, which is not the same as zero.
IdeaAudioAsset recordAudio(QString fileName, std::optional<double> durationSeconds = std::nullopt)
{
    IdeaAudioAsset asset;
    asset.id = Text::newUuid();
    asset.fileName = std::move(fileName);
    asset.relativePath = QStringLiteral("Audio/take.m4a");
    asset.mimeType = QStringLiteral("audio/mp4");
    asset.durationSeconds = durationSeconds;
    asset.sha256 = QString(64, u'a');
    asset.createdAt = at(1700000000);
    return asset;
}

IdeaChordToken recordChord(const char* symbol)
{
    return IdeaChordToken{Text::newUuid(), QString::fromUtf8(symbol), std::nullopt};
}

// Every field set, lists non-empty, so a round trip exercises each key.
IdeaRecordV1 fullIdea()
{
    // The slash in the text, like the ones in the paths and one tag, gives the writer something it
    // could escape.
    IdeaRecordV1 record = recordIdea(QStringLiteral("[C]Hello / world"));
    // A quarter of a second has an exact binary form, so the date can be found in the payload as
    // 1700000100.25 and read back without loss.
    record.modifiedAt = QDateTime::fromMSecsSinceEpoch(1700000100250, Qt::UTC);
    record.title = QStringLiteral("Title");
    IdeaAudioAsset asset = recordAudio(QStringLiteral("Sketch.m4a"), 12.5);
    asset.sampleRate = 44100.0;
    asset.channelCount = 2;
    asset.byteCount = 9007199254740993;  // not representable as a double
    // Values that are easily damaged: 0.1 has no exact binary form, the next two are very small
    // and the largest finite float, and the last is a negative zero.
    asset.waveform = {0.1f, 1e-30f, 3.4028235e38f, -0.0f};
    record.audioAssets = {asset};
    record.chordSequence = {IdeaChordToken{Text::newUuid(), QStringLiteral("Am7"), 1.5}, recordChord("G")};
    record.bpm = 92.5;
    record.tags = {QStringLiteral("rock"), QStringLiteral("zz/top")};
    record.source = IdeaSource::imported;
    record.convertedSongID = Text::newUuid();
    record.convertedAt = at(1700000200);
    record.archivedAt = at(1700000300);
    record.sourceAssets = QList<IdeaSourceAsset>{IdeaSourceAsset{
        Text::newUuid(), QStringLiteral("notes.md"), QStringLiteral("Sources/notes.md"),
        QStringLiteral("text/markdown"), 42, QString(64, u'b'), IdeaSourceAssetKind::markdown, at(1700000000)}};
    record.importProvenance = IdeaImportProvenance{
        Text::newUuid(), QStringLiteral("Other App"), {QStringLiteral("notes.md")}, at(1700000400), true};
    record.attachedSongIDs = QList<QUuid>{Text::newUuid()};
    return record;
}

// Returns the member names of the outer object only. Being a set, the result ignores the order in
// which they were written.
QSet<QString> keysOf(const Json::Value& value)
{
    QSet<QString> keys;
    for (const auto& member : value.asObject()) keys.insert(member.first);
    return keys;
}

// Both settings write seconds since 1970. With the flag on, a date stored as ISO text can be read
// as well; with it off, such a date makes the read fail.
const Json::DateCoding catalogueDates{Json::DateForm::SecondsSince1970, true};
const Json::DateCoding packageDates{Json::DateForm::SecondsSince1970, false};

}  // namespace

// The title is used if it has any visible characters, then the text, and for blank text the name
// of the first sketch or the joined chords. A fixed phrase covers the rest.
TEST(IdeaRecord, DisplayTitle)
{
    // 71 letters, a space and 8 more letters make 80 characters. The cut comes after 72, so it
    // falls right behind the space, which must stay.
    const QString eightyLetters = QString(71, u'a') + u' ' + QString(8, u'b');
    QString accented;  // 80 user-perceived characters of two code units each
    // Each pass adds one visible character made of two code units. Cutting after 72 characters
    // therefore keeps 144 units, the length used in the expected value; counting units would halve
    // the title.
    for (int i = 0; i < 80; ++i) accented += QStringLiteral("e\u0301");

    struct Row {
        const char* name;
        IdeaRecordV1 record;
        QString expected;
    };
    auto titled = [](std::optional<QString> title, QString text) {
        IdeaRecordV1 record = recordIdea(std::move(text));
        record.title = std::move(title);
        return record;
    };
    // The text is blank but not empty, which shows that white space alone does not stop the sketch
    // from supplying the title.
    auto withAudio = [](QList<IdeaAudioAsset> assets) {
        IdeaRecordV1 record = recordIdea(QStringLiteral(" \t\n"));
        record.audioAssets = std::move(assets);
        return record;
    };
    auto withChords = [](QList<IdeaChordToken> chords) {
        IdeaRecordV1 record = recordIdea();
        record.chordSequence = std::move(chords);
        return record;
    };
    // Empty lines before the words are skipped, but a first line of spaces is not: the idea is
    // then untitled although words follow. Only text is cut; a title of 100 letters stays whole.
    // For audio the first sketch alone counts, so a later name is ignored. Chords are joined by
    // two spaces, so a blank chord and an empty one give three spaces.
    const Row rows[] = {
        {"title trimmed", titled(QStringLiteral("  Night  drive \n"), QStringLiteral("text")),
         QStringLiteral("Night  drive")},
        {"long title whole", titled(QString(100, u't'), {}), QString(100, u't')},
        {"blank title, first line", titled(QStringLiteral(" \n "), QStringLiteral("\n\n   first line   \nsecond")),
         QStringLiteral("first line")},
        {"other line breaks", titled({}, QStringLiteral("\r\n\u2028Hello\u0085World")), QStringLiteral("Hello")},
        {"cut keeps trailing space", titled({}, eightyLetters), QString(71, u'a') + u' '},
        {"cut counts graphemes", titled({}, accented), accented.left(144)},
        {"blank first line", titled({}, QStringLiteral("   \nwords later")), QStringLiteral("Untitled idea")},
        {"first file name as is", withAudio({recordAudio(QStringLiteral(" Take 1 ")), recordAudio({})}),
         QStringLiteral(" Take 1 ")},
        {"unnamed sketch", withAudio({recordAudio({}), recordAudio(QStringLiteral("Named"))}),
         QStringLiteral("Untitled voice sketch")},
        {"chords joined", withChords({recordChord("C"), recordChord("G"), recordChord("Am")}),
         QStringLiteral("C  G  Am")},
        {"blank chords kept", withChords({recordChord(" "), recordChord("")}), QStringLiteral("   ")},
        {"nothing", recordIdea(), QStringLiteral("Untitled idea")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.record.displayTitle(), row.expected);
    }
}

TEST(IdeaRecord, KindEmptinessAndDuration)
{
    struct Row {
        const char* name;
        IdeaRecordV1 record;
        IdeaKind kind;
        bool isEmpty;
    };
    // Adds a tag and a source file to every record it builds, so the rows expected to be empty
    // also show that neither counts as content.
    auto build = [](const char* text, int audios, int chords, std::optional<QString> title = std::nullopt) {
        IdeaRecordV1 record = recordIdea(QString::fromUtf8(text));
        for (int i = 0; i < audios; ++i) record.audioAssets.append(recordAudio(QStringLiteral("a")));
        for (int i = 0; i < chords; ++i) record.chordSequence.append(recordChord("C"));
        record.title = std::move(title);
        record.tags = {QStringLiteral("tag")};
        record.sourceAssets = QList<IdeaSourceAsset>{IdeaSourceAsset{}};
        return record;
    };
    // Kind depends on which of text, audio and chords are present; text together with audio is
    // already mixed. An idea with none of them still needs a kind and gets the lyric one. The
    // ideographic space U+3000 counts as blank.
    const Row rows[] = {
        {"nothing", build("", 0, 0), IdeaKind::lyricFragment, true},
        {"title only", build(" \t\n\u3000", 0, 0, QStringLiteral("Title")), IdeaKind::lyricFragment, true},
        {"text", build("words", 0, 0), IdeaKind::lyricFragment, false},
        {"audio", build("", 1, 0), IdeaKind::voiceSketch, false},
        {"chords with blank text", build(" \n\t", 0, 1), IdeaKind::chordIdea, false},
        {"text and audio", build("words", 1, 0), IdeaKind::mixedCapture, false},
        {"all three", build("words", 2, 3), IdeaKind::mixedCapture, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.record.kind(), row.kind);
        EXPECT_EQ(row.record.isEmpty(), row.isEmpty);
    }

    IdeaRecordV1 record = recordIdea();
    // No sketches and sketches of unknown length both give an absent total, not zero.
    EXPECT_EQ(record.totalDurationSeconds(), std::nullopt);
    record.audioAssets = {recordAudio({}), recordAudio({})};
    EXPECT_EQ(record.totalDurationSeconds(), std::nullopt);
    // Unknown lengths are left out once at least one is known: 2.5 + 1.0 = 3.5, which is exact in
    // binary and can be compared directly.
    record.audioAssets = {recordAudio({}), recordAudio({}, 2.5), recordAudio({}, 1.0)};
    EXPECT_EQ(record.totalDurationSeconds(), 3.5);
}

TEST(IdeaRecord, KindNamesAndIcons)
{
    QStringList names;
    QStringList images;
    // Walks the kinds in the order allCases gives them, so adding, removing or reordering one
    // fails here until the lists below are updated.
    for (IdeaKind kind : allCases<IdeaKind>()) {
        names.append(rawValue(kind) + u'=' + displayName(kind));
        images.append(systemImage(kind));
    }
    EXPECT_EQ(names,
              QStringList({"lyricFragment=Lyric fragment", "voiceSketch=Voice sketch", "chordIdea=Chord idea",
                           "mixedCapture=Mixed capture"}));
    EXPECT_EQ(images, QStringList({"text.quote", "waveform", "music.note", "square.stack.3d.up"}));
}

// The factory stores an empty list of source files or songs as absent. Assigning to the member
// skips that step, so the two ways of building a record can give unequal results.
TEST(IdeaRecord, InitialiserStoresEmptyListsAsAbsent)
{
    const IdeaRecordV1 base = recordIdea(QStringLiteral("x"));
    // Only the two lists under test vary; the other arguments come from base or are absent. The
    // result can therefore be compared with base as a whole.
    auto make = [&](std::optional<QList<IdeaSourceAsset>> sources, std::optional<QList<QUuid>> songs) {
        return IdeaRecordV1::make(base.schemaVersion, base.id, base.createdAt, base.modifiedAt, base.title, base.text,
                                  base.audioAssets, base.chordSequence, base.bpm, base.tags, base.source, std::nullopt,
                                  std::nullopt, std::nullopt, std::move(sources), std::nullopt, std::move(songs));
    };
    const IdeaRecordV1 emptied = make(QList<IdeaSourceAsset>{}, QList<QUuid>{});
    EXPECT_FALSE(emptied.sourceAssets.has_value());
    EXPECT_FALSE(emptied.attachedSongIDs.has_value());
    EXPECT_EQ(emptied, base);

    IdeaRecordV1 assigned = base;
    assigned.sourceAssets = QList<IdeaSourceAsset>{};
    EXPECT_NE(assigned, base);  // direct assignment stores the value as it is
}

// Absent optional fields are left out altogether instead of being written as null, while required
// lists are written even when empty.
TEST(IdeaRecordJson, MinimalIdeaWritesOnlyItsRequiredKeys)
{
    const Json::Value json = toJson(recordIdea(), packageDates);
    EXPECT_EQ(keysOf(json),
              QSet<QString>({"schemaVersion", "id", "createdAt", "modifiedAt", "text", "audioAssets", "chordSequence",
                             "tags", "source"}));
    EXPECT_EQ(Json::decode<IdeaRecordV1>(json, packageDates), recordIdea());
}

TEST(IdeaRecordJson, RoundTripsEveryFieldInBothCallersForms)
{
    const IdeaRecordV1 record = fullIdea();
    // The default layout is used here, and the next check shows that it leaves slashes as they
    // are.
    const QByteArray package = Json::encode(record, packageDates);
    EXPECT_TRUE(package.contains("\"Audio/take.m4a\"")) << package.constData();
    // Going through a double would have printed a number ending in 992.
    EXPECT_TRUE(package.contains("9007199254740993"));
    EXPECT_EQ(Json::decode<IdeaRecordV1>(package, packageDates), record);

    // Compact output puts no space after a colon, and the search for modifiedAt below depends on
    // that.
    const QByteArray payload = Json::encode(record, catalogueDates,
                                            {.sortedKeys = true, .escapeSlashes = false, .indented = false});
    EXPECT_TRUE(payload.contains("\"modifiedAt\":1700000100.25")) << payload.constData();
    const IdeaRecordV1 read = Json::decode<IdeaRecordV1>(payload, catalogueDates);
    EXPECT_EQ(read, record);
    // Single-precision levels come back bit for bit.
    ASSERT_EQ(read.audioAssets[0].waveform.size(), 4);
    for (qsizetype i = 0; i < 4; ++i) {
        // The sign is checked on its own because negative zero equals zero, so the comparison on
        // the next line would not notice a lost sign.
        EXPECT_EQ(std::signbit(read.audioAssets[0].waveform[i]), std::signbit(record.audioAssets[0].waveform[i]));
        EXPECT_EQ(read.audioAssets[0].waveform[i], record.audioAssets[0].waveform[i]);
    }
    // Computed members are never written.
    for (const char* key : {"kind", "displayTitle", "isEmpty", "totalDurationSeconds"})
        EXPECT_EQ(toJson(record).asObject().find(QLatin1StringView(key)), nullptr) << key;
}

// Starts from one valid stored idea, and a row makes one small change before reading it. Missing
// optional keys, null for an optional field and unknown keys are accepted; missing required keys
// and values in the wrong form are not.
TEST(IdeaRecordJson, ReadingRules)
{
    // A stored idea with one audio asset and one chord; each row edits it before reading.
    const char* base = R"({"schemaVersion":1,"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","createdAt":1700000000,
        "modifiedAt":1700000100,"text":"la la","tags":["a"],"source":"imported","chordSequence":[],
        "audioAssets":[{"id":"11111111-2222-3333-4444-555555555555","fileName":"f","relativePath":"a/f.m4a",
                        "mimeType":"audio/mp4","byteCount":10,"sha256":"x","source":"recording","waveform":[0.5],
                        "createdAt":1700000000}],
        "importProvenance":{"originalFileNames":[],"importedAt":1700000000,"metadataRequiresConfirmation":false}})";
    // The dates member has a default, so only a row about the catalogue form has to name its
    // setting.
    struct Row {
        const char* name;
        std::function<void(Json::Object&)> edit;
        std::function<void(const IdeaRecordV1&)> check;  // null: the read must fail
        Json::DateCoding dates = packageDates;
    };
    // Returns a reference into the parsed tree, so a change made through it shows up in the JSON
    // that is decoded.
    auto audioObject = [](Json::Object& recordIdea) -> Json::Object& {
        return recordIdea.find(u"audioAssets")->asArray()[0].asObject();
    };
    // Copies all members except the named one into a new object and puts that in place of the old
    // one. The rest keep their order.
    auto remove = [](Json::Object& object, const char* key) {
        Json::Object copy;
        for (const auto& member : object)
            if (member.first != QLatin1StringView(key)) copy.set(member.first, member.second);
        object = std::move(copy);
    };
    // Reading checks form, not meaning: schema version 2 decodes without complaint here, and
    // refusing it is left to IdeaLogic::validate. Likewise the asset's one-letter checksum is read
    // as it stands.
    const Row rows[] = {
        {"as stored", [](Json::Object&) {},
         [](const IdeaRecordV1& r) {
             // The stored id is in lower case, so reading accepts either case; a later row shows
             // that braces around it are refused.
             EXPECT_EQ(r.id, uuid("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
             EXPECT_FALSE(r.sourceAssets || r.attachedSongIDs || r.title);
             EXPECT_FALSE(r.audioAssets[0].durationSeconds || r.audioAssets[0].sampleRate
                          || r.audioAssets[0].channelCount);
             EXPECT_FALSE(r.importProvenance->sourceIdeaID.has_value());
         }},
        {"null title", [](Json::Object& o) { o.set("title", Json::Value()); },
         [](const IdeaRecordV1& r) { EXPECT_FALSE(r.title.has_value()); }},
        {"unknown keys",
         [](Json::Object& o) {
             // A stored kind is ignored, since that value is computed from the contents, and so is
             // a key with no meaning at all, even when it holds null.
             o.set("kind", QStringLiteral("voiceSketch"));
             o.set("x", Json::Value());
         },
         [](const IdeaRecordV1& r) { EXPECT_EQ(r.text, QStringLiteral("la la")); }},
        {"empty lists stay present",
         [](Json::Object& o) {
             o.set("tags", Json::Array{});
             o.set("sourceAssets", Json::Array{});
             o.set("attachedSongIDs", Json::Array{});
         },
         [](const IdeaRecordV1& r) {
             // Reading keeps an empty list as present, unlike the factory, which turns it into an
             // absent one. Code that compares a decoded record with a built one has to allow for
             // this.
             EXPECT_TRUE(r.tags.isEmpty());
             EXPECT_EQ(r.sourceAssets, QList<IdeaSourceAsset>{});
             EXPECT_EQ(r.attachedSongIDs, QList<QUuid>{});
         }},
        {"schema version 2", [](Json::Object& o) { o.set("schemaVersion", Json::Value::integer(2)); },
         [](const IdeaRecordV1& r) { EXPECT_EQ(r.schemaVersion, 2); }},
        {"ISO date in a payload", [](Json::Object& o) { o.set("createdAt", QStringLiteral("2023-11-14T22:13:20Z")); },
         [](const IdeaRecordV1& r) { EXPECT_EQ(r.createdAt, at(1700000000)); }, catalogueDates},
        {"ISO date in a package", [](Json::Object& o) { o.set("createdAt", QStringLiteral("2023-11-14T22:13:20Z")); },
         nullptr},
        {"null text", [](Json::Object& o) { o.set("text", Json::Value()); }, nullptr},
        {"no tags", [&](Json::Object& o) { remove(o, "tags"); }, nullptr},
        {"source in other case", [](Json::Object& o) { o.set("source", QStringLiteral("Imported")); }, nullptr},
        {"unknown source", [](Json::Object& o) { o.set("source", QStringLiteral("sketch")); }, nullptr},
        {"braced UUID", [](Json::Object& o) { o.set("id", QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}")); },
         nullptr},
        {"fractional byte count", [&](Json::Object& o) { audioObject(o).set("byteCount", Json::Number{"1.5"}); },
         nullptr},
        {"audio without waveform", [&](Json::Object& o) { remove(audioObject(o), "waveform"); }, nullptr},
        {"bad waveform element", [&](Json::Object& o) { audioObject(o).set("waveform", Json::Array{Json::Value()}); },
         nullptr},
        {"provenance without confirmation flag",
         [&](Json::Object& o) { remove(o.find(u"importProvenance")->asObject(), "metadataRequiresConfirmation"); },
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Parsed again for each row, because the edit changes the tree in place and must not leak
        // into the next row.
        Json::Value json = Json::parse(QByteArray(base));
        row.edit(json.asObject());
        // An empty function object is false, and this is how a row says that its read has to fail.
        if (row.check) {
            row.check(Json::decode<IdeaRecordV1>(json, row.dates));
        } else {
            EXPECT_THROW(Json::decode<IdeaRecordV1>(json, row.dates), Json::DecodingError);
        }
    }
}

// JSON has no form for NaN or infinity, so writing must throw instead of producing output that
// cannot be read. The three places covered are a top-level number, a single-precision list element
// and a number inside a nested object.
TEST(IdeaRecordJson, NonFiniteNumbersCannotBeWritten)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    IdeaRecordV1 record = fullIdea();
    record.bpm = nan;
    EXPECT_THROW(Json::encode(record), Json::EncodingError);

    // Starting from a clean record leaves the infinite level as the only bad number; otherwise the
    // earlier NaN would still cause the throw and hide a missing check. The last case does the
    // same.
    record = fullIdea();
    record.audioAssets[0].waveform.append(std::numeric_limits<float>::infinity());
    EXPECT_THROW(Json::encode(record), Json::EncodingError);

    record = fullIdea();
    record.chordSequence[0].beats = -std::numeric_limits<double>::infinity();
    EXPECT_THROW(Json::encode(record), Json::EncodingError);
}
