/*
 * Checks what a store does with an idea package brought in from outside its root. An unknown idea
 * is taken in as it is, an identical one is recognised, and one whose id is held with other
 * contents is kept beside it as a copy under new ids. The tests write a package with a second
 * store or lay one out by hand, import it, then compare the returned result, the record read back
 * and the bytes on disk. Snapshots taken before an import show that neither the outside package
 * nor, after a refusal, the store's root has changed.
 */
#include "IdeaPackageTestSupport.h"

#include "ProjectFiles/ZoduzeIdeaManifest.h"
#include "ProjectFiles/internal/PackageFolder.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace zoduze;
using namespace zoduze::testing;

namespace {

using Kind = ZoduzeIdeaImportResult::Kind;

// An idea that came from somewhere else, was attached to a song and converted, with two sketches,
// a source file and a provenance of its own.
void makeTravelled(IdeaOnDisk& disk)
{
    disk.addAudio("verse hum.m4a", QByteArray(6000, 'v'));
    disk.addAudio("chorus.m4a", QByteArray(1500, 'c'));
    disk.addSource("lyrics.txt", "harbour lights");
    // These three fields have to be set here: an import as it is must keep them and a distinct
    // copy must drop them, and neither check would prove anything on an idea that never had them.
    disk.idea.attachedSongIDs = QList{Text::newUuid()};
    disk.idea.convertedSongID = Text::newUuid();
    disk.idea.convertedAt = instant(1700000400000);
    // The first field, the source idea's id, starts out empty, so the id a distinct copy records
    // there can only come from the import.
    disk.idea.importProvenance = IdeaImportProvenance{
        std::nullopt, QStringLiteral("Sketchpad"), {QStringLiteral("verse hum.m4a")}, instant(1700000050000), true};
}

// A package laid out by another writer: its own folder names, file names with spaces.
QString handMadePackage(const QString& at, IdeaRecordV1 idea, const QList<QByteArray>& audio)
{
    // The audio list runs parallel to the idea's assets and needs an entry for each of them. The
    // idea is taken by value, so the caller's record keeps its own paths.
    for (qsizetype index = 0; index < idea.audioAssets.size(); ++index) {
        IdeaAudioAsset& asset = idea.audioAssets[index];
        asset.relativePath = "files/" + asset.fileName;
        writeFile(at + "/" + asset.relativePath, audio[index]);
    }
    // The record is written after the loop because it must carry the new relative paths. The
    // resealing comes last, since the checksums have to cover the files in their final state.
    PackageFolder::writeRecord(at + "/idea.json", idea);
    PackageFolder::writeRecord(at + "/manifest.json", ZoduzeIdeaManifestV1::make(idea));
    reseal(at);
    return at;
}

}  // namespace

TEST(IdeaPackageImport, ImportedThenAlreadyPresentThenADistinctCopy)
{
    IdeaOnDisk disk;
    makeTravelled(disk);
    ZoduzeIdeaPackageStore elsewhere(disk.dir.path() + "/Elsewhere");
    const IdeaRecordV1 sent = await(elsewhere.write(disk.idea, disk.audioSources, disk.sourceFiles));
    const QString outside = disk.dir.path() + "/Shared idea.zoduzeidea";
    // The new folder name no longer holds the idea's id, so the import has to take the id from the
    // package's contents.
    ASSERT_TRUE(QDir().rename(elsewhere.packagePath(sent.id), outside));
    const auto outsideBefore = snapshot(outside);
    ZoduzeIdeaPackageStore store(disk.root);
    const QDateTime importedAt = instant(1800000000500);

    // First: taken in as it is, provenance, attachments and dates included.
    const ZoduzeIdeaImportResult first = await(store.importPackage(outside, importedAt));
    EXPECT_EQ(first, ZoduzeIdeaImportResult::imported(sent));
    EXPECT_TRUE(await(store.read(sent.id)) == sent);

    // Again: recognised, nothing written.
    const auto storeBefore = snapshot(disk.root);
    EXPECT_EQ(await(store.importPackage(outside, importedAt)), ZoduzeIdeaImportResult::alreadyPresent(sent));
    EXPECT_EQ(snapshot(disk.root), storeBefore);

    // Once the local idea has moved on, the incoming one is kept beside it under new identifiers.
    IdeaRecordV1 local = sent;
    // The id stays and the text differs, which is what turns the next import from a recognised one
    // into a distinct copy.
    local.text = "edited here";
    QHash<QUuid, QString> audio;
    for (const IdeaAudioAsset& asset : local.audioAssets) audio.insert(asset.id, store.audioPath(asset, local.id));
    QHash<QUuid, QString> sources;
    for (const IdeaSourceAsset& asset : *local.sourceAssets)
        sources.insert(asset.id, store.sourcePath(asset, local.id));
    await(store.write(local, audio, sources));

    const ZoduzeIdeaImportResult third = await(store.importPackage(outside, importedAt));
    ASSERT_EQ(third.kind, Kind::importedAsDistinctCopy);
    EXPECT_EQ(third.sourceIdeaID, sent.id);
    const IdeaRecordV1& copy = third.idea;
    EXPECT_NE(copy.id, sent.id);
    EXPECT_EQ(copy.createdAt, sent.createdAt);
    // The copy keeps the day the idea was made but counts as modified at the import, here
    // 1800000000.5 seconds.
    EXPECT_EQ(copy.modifiedAt, importedAt);
    EXPECT_EQ(copy.text, sent.text);
    EXPECT_EQ(copy.title, sent.title);
    // The optionals are joined, so one of them left set is enough to fail, even if it holds an
    // empty list.
    EXPECT_FALSE(copy.attachedSongIDs || copy.convertedSongID || copy.convertedAt);
    // Only the source id and the date are replaced. The origin name, the file list and the flag
    // come over from the provenance the idea already had.
    EXPECT_EQ(copy.importProvenance,
              (IdeaImportProvenance{
                  sent.id, QStringLiteral("Sketchpad"), {QStringLiteral("verse hum.m4a")}, importedAt, true}));
    ASSERT_EQ(copy.chordSequence.size(), sent.chordSequence.size());
    for (qsizetype index = 0; index < copy.chordSequence.size(); ++index) {
        EXPECT_NE(copy.chordSequence[index].id, sent.chordSequence[index].id);
        EXPECT_EQ(copy.chordSequence[index].symbol, sent.chordSequence[index].symbol);
        EXPECT_EQ(copy.chordSequence[index].beats, sent.chordSequence[index].beats);
    }
    const QString copyPackage = store.packagePath(copy.id);
    ASSERT_EQ(copy.audioAssets.size(), sent.audioAssets.size());
    for (qsizetype index = 0; index < copy.audioAssets.size(); ++index) {
        const IdeaAudioAsset& asset = copy.audioAssets[index];
        EXPECT_NE(asset.id, sent.audioAssets[index].id);
        // The folder follows the copy's new asset id while the file name stays: "verse hum.m4a"
        // lands in audio/<new id>/verse hum.m4a. Digest and bytes must still match the outside
        // file.
        EXPECT_EQ(asset.relativePath, "audio/" + Text::uuidText(asset.id) + "/" + sent.audioAssets[index].fileName);
        EXPECT_EQ(asset.sha256, sent.audioAssets[index].sha256);
        EXPECT_EQ(readFile(copyPackage + "/" + asset.relativePath),
                  readFile(outside + "/" + sent.audioAssets[index].relativePath));
    }
    const IdeaSourceAsset& copiedSource = copy.sourceAssets->first();
    EXPECT_NE(copiedSource.id, sent.sourceAssets->first().id);
    EXPECT_EQ(readFile(copyPackage + "/" + copiedSource.relativePath), "harbour lights");
    EXPECT_TRUE(await(store.read(copy.id)) == copy);
    EXPECT_EQ(await(store.read(sent.id)).text, "edited here");
    EXPECT_EQ(await(store.allIdeas()).ideas.size(), 2);

    // The copy's own package, brought in again, is recognised.
    const QString copyOutside = disk.dir.path() + "/Copy.zoduzeidea";
    // The folder name Copy.zoduzeidea and the later import time play no part: id and record equal
    // what the store holds, so no third idea appears.
    ASSERT_TRUE(QProcess::execute("cp", {"-R", copyPackage, copyOutside}) == 0);
    EXPECT_EQ(await(store.importPackage(copyOutside, instant(1900000000000))),
              ZoduzeIdeaImportResult::alreadyPresent(copy));

    EXPECT_EQ(snapshot(outside), outsideBefore);
}

TEST(IdeaPackageImport, AnotherWritersLayoutIsRewrittenToTheStoresOwn)
{
    IdeaOnDisk disk;
    disk.addAudio("take one.m4a", QByteArray(800, '1'));
    // The bytes must be the same 800 that addAudio was given, because the asset's digest describes
    // those.
    const QString outside = handMadePackage(disk.dir.path() + "/From a friend", disk.idea, {QByteArray(800, '1')});
    const auto outsideBefore = snapshot(outside);
    ZoduzeIdeaPackageStore store(disk.root);

    const ZoduzeIdeaImportResult first = await(store.importPackage(outside, instant(1800000000000)));
    ASSERT_EQ(first.kind, Kind::imported);
    const IdeaAudioAsset& asset = first.idea.audioAssets.first();
    EXPECT_EQ(asset.id, disk.idea.audioAssets.first().id);
    EXPECT_EQ(asset.fileName, "take one.m4a");
    EXPECT_EQ(asset.relativePath, "audio/" + Text::uuidText(asset.id) + "/take one.m4a");
    EXPECT_EQ(readFile(store.audioPath(asset, disk.idea.id)), QByteArray(800, '1'));

    // The store's copy now differs from the outside one in its asset entries.
    const ZoduzeIdeaImportResult second = await(store.importPackage(outside, instant(1800000000000)));
    // The outside record still says files/take one.m4a and the stored one audio/<id>/take one.m4a.
    // That difference in path is enough for the two not to count as the same idea.
    EXPECT_EQ(second.kind, Kind::importedAsDistinctCopy);
    EXPECT_EQ(second.sourceIdeaID, disk.idea.id);
    EXPECT_EQ(snapshot(outside), outsideBefore);
}

TEST(IdeaPackageImport, RefusalsLeaveTheStoreAlone)
{
    const struct {
        const char* name;
        std::function<QString(IdeaOnDisk&, ZoduzeIdeaPackageStore&, const QString& package)>
            prepare;  // returns what to import
        QString failure;
    } rows[] = {
        {"not an idea package",
         [](IdeaOnDisk& d, ZoduzeIdeaPackageStore&, const QString&) {
             writeFile(d.dir.path() + "/Folder/readme.txt", "hello");
             return d.dir.path() + "/Folder";
         },
         "Missing manifest.json."},
        {"a file",
         [](IdeaOnDisk& d, ZoduzeIdeaPackageStore&, const QString&) {
             writeFile(d.dir.path() + "/idea.zoduzeidea", "zip?");
             return d.dir.path() + "/idea.zoduzeidea";
         },
         "The Idea package is missing."},
        {"incoming package damaged",
         [](IdeaOnDisk&, ZoduzeIdeaPackageStore&, const QString& package) {
             writeFile(package + "/idea.json", "{}");
             return package;
         },
         "The Idea package checksum does not match for idea.json."},
        {"local package of that idea damaged",
         [](IdeaOnDisk& d, ZoduzeIdeaPackageStore& store, const QString& package) {
             // The incoming package stays intact here. The import fails on the store's own package
             // of the same id, which it has to read for the comparison.
             await(store.write(d.idea, d.audioSources, {}));
             QFile::remove(store.packagePath(d.idea.id) + "/manifest.json");
             return package;
         },
         "Missing manifest.json."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        IdeaOnDisk disk;
        disk.addAudio("take.m4a", QByteArray(500, 't'));
        ZoduzeIdeaPackageStore elsewhere(disk.dir.path() + "/Elsewhere");
        await(elsewhere.write(disk.idea, disk.audioSources, {}));
        ZoduzeIdeaPackageStore store(disk.root);
        // The snapshot must follow prepare, because a row may itself write to the store; what it
        // wrote belongs to the state that has to survive.
        const QString from = row.prepare(disk, store, elsewhere.packagePath(disk.idea.id));
        const auto before = snapshot(disk.root);
        // The refusal names the package that does not read: the one imported, or this store's copy of the idea.
        const QString refused = row.failure.startsWith(u"Missing") && QFileInfo::exists(from + "/manifest.json")
            ? store.packagePath(disk.idea.id)
            : from;
        EXPECT_EQ(failureText(store.importPackage(from, instant(1800000000000))),
                  "The idea package at " + refused + " could not be read. " + row.failure);
        EXPECT_EQ(snapshot(disk.root), before);
    }
}
