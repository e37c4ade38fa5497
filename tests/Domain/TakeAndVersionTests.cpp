/*
 * Checks how takes and versions are read from JSON, written to it and compared. The take cases
 * start from one minimal JSON object, which is decoded as it is, filled in, or spoiled one key at
 * a time, so a failure points at the field that was changed. The version cases encode a version
 * built in memory and read it back. The last one also follows a document that stays undecoded
 * until something needs it, through copies, comparison, editing and text that cannot be read.
 */
#include "Domain/Song/SongTake.h"
#include "Domain/Song/SongVersion.h"

#include <gtest/gtest.h>

using namespace zoduze;

namespace {

// Sorted keys and unescaped slashes give one predictable spelling, so a test can search the bytes
// for a key or a key with its value.
QByteArray compactTake(const Json::Value& value)
{
    return Json::write(value, {.sortedKeys = true, .escapeSlashes = false, .indented = false});
}

// A take with every optional field left out.
Json::Object minimalTakeJson()
{
    // The id is in lower case on purpose, because a later check expects it back in upper case. The
    // byte count is 2^53 + 1, the first whole number a double cannot hold. The three empty arrays
    // must stay, since a take without them is refused.
    return Json::parse(R"({"id":"a1b2c3d4-0000-4000-8000-000000000001","songID":"A1B2C3D4-0000-4000-8000-000000000002",
        "createdBy":"A1B2C3D4-0000-4000-8000-000000000003","label":"Take 1","fileName":"take.m4a",
        "relativeLocalPath":"songs/x/take.m4a","mimeType":"audio/mp4","byteCount":9007199254740993,
        "sha256":"ABCDEF","source":"imported","uploadState":"local","markers":[],"loopRegions":[],
        "waveform":[],"createdAt":1700000000.5})")
        .asObject();
}

// Starts from the decoded minimal take and fills in the optional fields. Each call makes new
// identifiers, so two calls give unequal takes; a test that compares must copy one result.
SongTake fullTake()
{
    SongTake take = Json::decode<SongTake>(Json::Value(minimalTakeJson()));
    take.remotePath = QStringLiteral("takes/a/b.m4a");
    take.durationSeconds = 12.25;
    take.sampleRate = 44100;
    take.channelCount = 2;
    take.intent = TakeIntent::keeper;
    // Each marker leaves out a different one of its last two fields, so both are tried set and
    // unset.
    take.markers = {TakeMarker{Text::newUuid(), 1.5, QStringLiteral("Verse"), Text::newUuid(), std::nullopt},
                    TakeMarker{Text::newUuid(), 3, QStringLiteral("Chorus"), std::nullopt, Text::newUuid()}};
    // End before start is kept as given.
    take.loopRegions = {TakeLoopRegion{Text::newUuid(), 8, 2, QStringLiteral("Backwards")}};
    take.waveform = {0.f, 0.1f, 1.f};
    return take;
}

}  // namespace

TEST(SongTake, OptionalFieldsStayOutAndValuesRoundTrip)
{
    const SongTake minimal = Json::decode<SongTake>(Json::Value(minimalTakeJson()));
    // An optional that holds zero would still count as set here, so this tests absence and not a
    // default value.
    EXPECT_FALSE(minimal.remotePath || minimal.durationSeconds || minimal.sampleRate || minimal.channelCount
                 || minimal.intent);
    EXPECT_EQ(minimal.byteCount, 9007199254740993LL);     // beyond a double's exact range
    EXPECT_EQ(minimal.sha256, QStringLiteral("ABCDEF"));  // stored as given, not lower-cased
    const QByteArray written = compactTake(toJson(minimal));
    // The last entry is not a key: it shows that unset fields are left out rather than written as
    // null.
    for (const char* key : {"remotePath", "durationSeconds", "sampleRate", "channelCount", "intent", "null"})
        EXPECT_FALSE(written.contains(key)) << key;
    EXPECT_TRUE(written.contains(R"("id":"A1B2C3D4-0000-4000-8000-000000000001")"));

    const SongTake full = fullTake();
    // The take was created at half past a second, so a form that dropped fractions would fail the
    // comparison.
    for (auto form : {Json::DateForm::SecondsSince1970, Json::DateForm::Iso8601Fractional}) {
        const Json::DateCoding dates{form};
        EXPECT_EQ(Json::decode<SongTake>(Json::encode(full, dates), dates), full);
    }
}

TEST(SongTake, ReadingFailures)
{
    struct Row {
        const char* key;
        std::optional<const char*> value;  // absent: the key is removed
    };
    // Values are JSON text, so the inner quotes matter: "2" is a string and is not converted to a
    // number. Likewise 1.5 is not rounded to a byte count, and raw enum values must match in case.
    const Row rows[] = {
        {"markers", std::nullopt},  {"loopRegions", std::nullopt},
        {"waveform", std::nullopt}, {"uploadState", R"("done")"},
        {"intent", R"("Keeper")"},  {"source", R"("Recording")"},
        {"byteCount", "1.5"},       {"markers", R"([{"id":"x","seconds":1,"label":"m"}])"},
        {"channelCount", R"("2")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        Json::Object object;
        // Copies the object without the row's key; a row that has a value then sets the key again
        // below.
        for (const auto& [key, value] : minimalTakeJson())
            if (key != QLatin1StringView(row.key)) object.set(key, value);
        if (row.value) object.set(QString::fromLatin1(row.key), Json::parse(*row.value));
        EXPECT_THROW(Json::decode<SongTake>(Json::Value(object)), Json::DecodingError);
    }

    Json::Object withNullIntent = minimalTakeJson();
    // For an optional field, an explicit null reads the same as a missing key.
    withNullIntent.set(QStringLiteral("intent"), Json::Value());
    EXPECT_FALSE(Json::decode<SongTake>(Json::Value(withNullIntent)).intent);
}

TEST(SongTake, EqualityComparesOrderAndEveryValue)
{
    const SongTake take = fullTake();
    // Both variants are copies of one take, so their identifiers agree and the single change is
    // what makes them unequal.
    SongTake otherWaveform = take;
    otherWaveform.waveform[1] = 0.2f;
    SongTake swappedMarkers = take;
    swappedMarkers.markers.swapItemsAt(0, 1);
    EXPECT_NE(take, otherWaveform);
    EXPECT_NE(take, swappedMarkers);
}

TEST(TakeIntent, RawValuesAndDisplayNames)
{
    EXPECT_EQ(enumFromRaw<TakeIntent>(u"reference"), TakeIntent::reference);
    EXPECT_FALSE(enumFromRaw<TakeIntent>(u""));
    EXPECT_FALSE(enumFromRaw<TakeIntent>(u"Keeper"));
    EXPECT_EQ(allCases<TakeIntent>(), (QList{TakeIntent::keeper, TakeIntent::alternate, TakeIntent::reference}));
    QStringList names;
    for (TakeIntent intent : allCases<TakeIntent>()) names << displayName(intent);
    EXPECT_EQ(names, (QStringList{"Keeper", "Alternate", "Reference"}));
    EXPECT_EQ(rawValue(TakeUploadState::uploading), QStringLiteral("uploading"));
}

TEST(SongVersion, RoundTripAndWholeDocumentEquality)
{
    SongVersion version;
    version.id = Text::newUuid();
    version.songID = Text::newUuid();
    version.name = QStringLiteral("Demo mix");
    version.sourceRevision = 7;
    version.document = ZoduzeSongDocumentV1::blank();
    version.selectedTakeIDs = {Text::newUuid(), Text::newUuid()};  // not checked against existing takes
    version.createdBy = Text::newUuid();
    version.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000250, Qt::UTC);

    const QByteArray written = Json::encode(version);
    EXPECT_FALSE(written.contains("decisionNote"));
    EXPECT_EQ(Json::decode<SongVersion>(written), version);
    // An empty note has to survive the round trip as well as an unset one.
    version.decisionNote = QString();
    EXPECT_EQ(Json::decode<SongVersion>(Json::encode(version)), version);

    SongVersion changedLyric = version;
    // The indexing relies on a blank document starting with a section that has a line with a
    // segment. The edit must not reach the version this was copied from.
    changedLyric.document.edit().blocks[0].section()->lines[0].segments[0].lyric = QStringLiteral("la");
    EXPECT_NE(changedLyric, version);

    Json::Value json = toJson(version);
    Json::Object withoutTakes;
    for (const auto& [key, value] : json.asObject())
        if (key != u"selectedTakeIDs") withoutTakes.set(key, value);
    EXPECT_THROW(Json::decode<SongVersion>(Json::Value(withoutTakes)), Json::DecodingError);
}

// A version read from its record's text keeps the document as that text until it is read; copies share the one
// decoding, and the version writes and compares as the one it was read from.
TEST(SongVersion, AStoredDocumentIsDecodedOnceWhenFirstRead)
{
    SongVersion version;
    version.id = Text::newUuid();
    version.songID = Text::newUuid();
    version.name = QStringLiteral("Demo mix");
    version.document = ZoduzeSongDocumentV1::blank();
    version.selectedTakeIDs = {Text::newUuid()};
    version.createdBy = Text::newUuid();
    version.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000250, Qt::UTC);
    const Json::DateCoding dates{Json::DateForm::SecondsSince1970, true};
    const QByteArray record = Json::encode(version, dates);

    // The copy is made before anything reads the document, so both hold the same undecoded text.
    const SongVersion read = decodeVersionDeferringDocument(record, dates);
    const SongVersion copy = read;
    EXPECT_FALSE(read.document.isDecoded());
    EXPECT_EQ(read.name, version.name);
    EXPECT_EQ(read, decodeVersionDeferringDocument(record, dates));  // the same text, so nothing decoded
    EXPECT_FALSE(copy.document.isDecoded());
    // The other side was built in memory and has no stored text to match, so this comparison
    // decodes the document, and the copy sees that decoding too.
    EXPECT_EQ(read, version);
    EXPECT_TRUE(copy.document.isDecoded());
    EXPECT_EQ(Json::encode(copy, dates), record);

    SongVersion edited = copy;
    // Editing gives this version a document of its own; the one it was copied from still equals
    // the original.
    edited.document.edit().properties.key = QStringLiteral("E");
    EXPECT_NE(edited, read);
    EXPECT_EQ(read, version);

    // Text that is not a version is refused at once; a document that does not read, only when it is read.
    Json::Value json = Json::parse(record);
    // An array or a null is refused straight away, while the empty object further down is let
    // through: the early check looks at the kind of value, not at its content.
    json.asObject().set(QStringLiteral("document"), Json::Value(Json::Array{}));
    EXPECT_THROW(decodeVersionDeferringDocument(Json::write(json), dates), Json::DecodingError);
    json.asObject().set(QStringLiteral("document"), Json::Value());
    EXPECT_THROW(decodeVersionDeferringDocument(Json::write(json), dates), Json::DecodingError);
    // Without its last byte the record lacks the closing brace and is not JSON.
    EXPECT_THROW(decodeVersionDeferringDocument(record.chopped(1), dates), Json::DecodingError);
    json.asObject().set(QStringLiteral("document"), Json::Value(Json::Object()));
    const SongVersion broken = decodeVersionDeferringDocument(Json::write(json), dates);
    EXPECT_EQ(broken.name, version.name);
    EXPECT_THROW(broken.document.get(), Json::DecodingError);
    // Writing needs the decoded document, so it fails in the same way as reading it.
    EXPECT_THROW(Json::encode(broken, dates), Json::DecodingError);
    // Comparison does not throw; a document that cannot be read counts as unequal.
    EXPECT_NE(broken, version);
}
