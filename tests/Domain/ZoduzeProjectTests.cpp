/*
 * Pins down how a project is constructed, compared and stored as JSON. The tests encode a sample
 * project, remove, null or replace single keys in the resulting object, and decode it again to see
 * which changes are refused. The decoder is strict about what it knows, with missing or null
 * required keys raising DecodingError, and lenient about keys it does not know. Equality is tested
 * last, as the round trips rest on it.
 */
#include "Domain/Projects/ZoduzeProject.h"

#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

using namespace zoduze;
using zoduze::fixtures::at;

namespace {

Json::Object objectOf(const ZoduzeProjectV1& project)
{
    return toJson(project).asObject();
}

// Copies the object member by member and leaves the argument alone. An unknown key gives an equal
// copy, so a misspelt name in a test shows up as a missing exception.
Json::Object without(const Json::Object& object, const QString& key)
{
    Json::Object result;
    for (const auto& [name, value] : object)
        if (name != key) result.set(name, value);
    return result;
}

ZoduzeProjectV1 sample()
{
    return fixtures::sampleProject(fixtures::ProjectIDs{});
}

}  // namespace

TEST(ZoduzeProject, ProjectIDFallsBackToTheSongOnlyWhenConstructed)
{
    const ZoduzeProjectV1 made = sample();
    EXPECT_EQ(made.projectID, made.song.id);
    EXPECT_EQ(made.id(), made.song.id);

    const QUuid other = Text::newUuid();
    // An explicit id is kept although it differs from the song's, so code must not take the two as
    // interchangeable.
    ZoduzeProjectV1 given = ZoduzeProjectV1::make(2, other, made.song);
    EXPECT_EQ(given.projectID, other);
    EXPECT_EQ(given.schemaVersion, 2);
    given.projectID = made.song.id;
    EXPECT_EQ(given.id(), made.song.id);

    // Decoding takes no fallback: a record without "projectID" is refused.
    EXPECT_THROW(Json::decode<ZoduzeProjectV1>(Json::Value(without(objectOf(made), QStringLiteral("projectID")))),
                 Json::DecodingError);
}

TEST(ZoduzeProject, RoundTripsAndWritesSyncMetadataOnlyWhenPresent)
{
    ZoduzeProjectV1 project = sample();
    // Encoding and decoding have to use the same date form. The sample must come back equal in
    // both, so no date may lose precision on the way.
    for (auto form : {Json::DateForm::SecondsSince1970, Json::DateForm::Iso8601Fractional}) {
        const Json::DateCoding dates{form};
        EXPECT_EQ(Json::decode<ZoduzeProjectV1>(Json::encode(project, dates), dates), project);
    }

    project.syncMetadata.reset();
    project.attachments.clear();
    project.schemaVersion = 2;
    Json::Object object = objectOf(project);
    // An absent value leaves no key behind, not even a null, whereas an empty list is still
    // written as [].
    EXPECT_EQ(object.find(QLatin1StringView("syncMetadata")), nullptr);
    EXPECT_EQ(Json::write(*object.find(QLatin1StringView("attachments")), {}), QByteArray("[]"));
    object.set(QStringLiteral("unknownKey"), Json::Value(QStringLiteral("ignored")));
    EXPECT_EQ(Json::decode<ZoduzeProjectV1>(Json::Value(object)), project);  // schema version 2 kept
    // On reading, an explicit null counts as absent. Only this key allows it, as the next test
    // shows.
    object.set(QStringLiteral("syncMetadata"), Json::Value());
    EXPECT_EQ(Json::decode<ZoduzeProjectV1>(Json::Value(object)), project);
}

TEST(ZoduzeProject, EveryKeyButSyncMetadataIsRequired)
{
    const Json::Object object = objectOf(sample());
    for (const char* key : {"schemaVersion", "projectID", "song", "versions", "takes", "contributors", "splitProposals",
                            "feedback", "attachments"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(Json::decode<ZoduzeProjectV1>(Json::Value(without(object, QString::fromLatin1(key)))),
                     Json::DecodingError);
        // Null is tried apart from leaving the key out, because a decoder could easily refuse one
        // and accept the other as an empty value.
        Json::Object nulled = object;
        nulled.set(QString::fromLatin1(key), Json::Value());
        EXPECT_THROW(Json::decode<ZoduzeProjectV1>(Json::Value(nulled)), Json::DecodingError);
    }
    // Optional does not mean forgiving: once the object is there it must be complete, and a broken
    // one fails the whole project instead of being dropped.
    Json::Object brokenSync = object;
    brokenSync.set(QStringLiteral("syncMetadata"), Json::parse(R"({"remoteProjectID":null})"));
    EXPECT_THROW(Json::decode<ZoduzeProjectV1>(Json::Value(brokenSync)), Json::DecodingError);
    // The text "1" is not converted to the number 1.
    Json::Object textVersion = object;
    textVersion.set(QStringLiteral("schemaVersion"), Json::Value(QStringLiteral("1")));
    EXPECT_THROW(Json::decode<ZoduzeProjectV1>(Json::Value(textVersion)), Json::DecodingError);
}

TEST(ZoduzeProject, SyncMetadataAndAttachmentForms)
{
    // The revision alone is enough. The other four fields decode as absent and are left out again
    // on writing, so the text comes back the same.
    const auto metadata = Json::decode<ZoduzeProjectSyncMetadata>(QByteArray(R"({"localRevision": 3})"));
    EXPECT_EQ(metadata, (ZoduzeProjectSyncMetadata{std::nullopt, 3, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(Json::encode(metadata, {}, {.indented = false}), QByteArray(R"({"localRevision":3})"));

    // Empty texts and a negative size are carried as they are.
    const ZoduzeProjectAttachment odd{Text::newUuid(), {}, {}, {}, -5, {}, at("2024-05-01T12:00:00Z")};
    EXPECT_EQ(Json::decode<ZoduzeProjectAttachment>(Json::encode(odd)), odd);
    const Json::Object attachment = toJson(odd).asObject();
    // Walks over the keys actually written, so a field added to the attachment later is tested as
    // required without a change here.
    for (const auto& [key, value] : attachment) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_THROW(Json::decode<ZoduzeProjectAttachment>(Json::Value(without(attachment, key))), Json::DecodingError);
    }
}

TEST(ZoduzeProject, EqualityIsOrderAndPresenceSensitive)
{
    const ZoduzeProjectV1 project = sample();
    ZoduzeProjectV1 twoTakes = project;
    SongTake second = twoTakes.takes.first();
    // The second take differs from the first only by its id. Without that, swapping the two would
    // change nothing and the comparison would prove nothing.
    second.id = Text::newUuid();
    twoTakes.takes.append(second);
    ZoduzeProjectV1 swapped = twoTakes;
    std::swap(swapped.takes[0], swapped.takes[1]);
    EXPECT_NE(twoTakes, swapped);

    ZoduzeProjectV1 unsynced = project;
    unsynced.syncMetadata.reset();
    EXPECT_NE(project, unsynced);
    EXPECT_EQ(project, ZoduzeProjectV1(project));
}
