/*
 * Exercises a store that keeps each idea as a package folder under one root: writing, reading,
 * listing, deleting and locating assets. A write copies the given asset files into a staged
 * package, validates it, swaps it in and, when it replaced an older one, reads it back. The tests
 * stop or damage that path at different points and compare snapshots of the root to show which
 * version survives. Reading is tested by editing a good package by hand, often resealing its
 * checksums so that a later check has to catch the change.
 */
#include "IdeaPackageTestSupport.h"

#include "Foundation/FolderReplacement.h"
#include "ProjectFiles/ZoduzeIdeaManifest.h"
#include "ProjectFiles/ZoduzeIdeaPackageError.h"
#include "ProjectFiles/internal/PackageFolder.h"

#include "common/FileSizeLimit.h"

#include <gtest/gtest.h>

using namespace zoduze;
using namespace zoduze::testing;

namespace {

QString assetPath(const char* folder, const QUuid& id, const QString& name)
{
    return QString::fromLatin1(folder) + "/" + Text::uuidText(id) + "/" + name;
}

// The hidden working names a write may leave in the root.
QStringList workingEntries(const QString& root)
{
    // Working names begin with a dot, so a finished or cleanly failed write must leave this list
    // empty.
    QStringList hidden;
    for (const QString& name : entriesOf(root))
        if (name.startsWith('.')) hidden.append(name);
    return hidden;
}

}  // namespace

TEST(IdeaPackageStore, WritesTheLayoutAndReadsItBack)
{
    IdeaOnDisk disk;
    const QUuid first = disk.addAudio("Take 1 (final).m4a", QByteArray(5000, 'a')).id;
    // Nothing of this name can be kept and it has no extension to save, so the file is expected as
    // plain "original-audio".
    const QUuid questions = disk.addAudio("???", QByteArray(300, 'q')).id;
    // Three question marks and an extension: the store's own name with the extension, never a hidden one.
    const QUuid dotted = disk.addAudio("???.m4a", QByteArray(200, 'd')).id;
    const QUuid lyrics = disk.addSource("lyrics draft.txt", "la la").id;
    ZoduzeIdeaPackageStore store(disk.root);

    const IdeaRecordV1 written = await(store.write(disk.idea, disk.audioSources, disk.sourceFiles));

    const QString package = store.packagePath(disk.idea.id);
    EXPECT_EQ(package, disk.root + "/" + Text::uuidText(disk.idea.id) + ".zoduzeidea");
    // The package must be the sole entry in the root, which also shows that no staging folder
    // stayed behind.
    EXPECT_EQ(entriesOf(disk.root), QStringList{QFileInfo(package).fileName()});
    const QString firstPath = assetPath("audio", first, "Take 1 (final).m4a");
    const QString questionsPath = assetPath("audio", questions, "original-audio");
    const QString dottedPath = assetPath("audio", dotted, "original-audio.m4a");
    const QString lyricsPath = assetPath("sources", lyrics, "lyrics draft.txt");
    const auto record = PackageFolder::decodeJSON<ZoduzeProjectChecksumsV1, ZoduzeIdeaPackageError>(
        package, "checksums.json", PackageFolder::maximumChecksumsBytes);
    QStringList listed = {"idea.json", "manifest.json", firstPath, questionsPath, dottedPath, lyricsPath};
    // The record's keys come out sorted, and the random ids decide the order of the audio paths,
    // so the expected list can only be sorted at run time. checksums.json is not in it, as a file
    // cannot hold its own digest.
    listed.sort();
    EXPECT_EQ(record.files.keys(), listed);
    EXPECT_EQ(readFile(package + "/" + firstPath), QByteArray(5000, 'a'));
    EXPECT_EQ(readFile(package + "/" + dottedPath), QByteArray(200, 'd'));

    // The returned idea names the package's copies; nothing else of it changed.
    IdeaRecordV1 expected = disk.idea;
    // The indexes follow the order of the addAudio calls above: 0 is the first take, 1 the bare
    // question marks, 2 the ones with an extension.
    expected.audioAssets[0].fileName = "Take 1 (final).m4a";
    expected.audioAssets[0].relativePath = firstPath;
    expected.audioAssets[1].fileName = "original-audio";
    expected.audioAssets[1].relativePath = questionsPath;
    expected.audioAssets[2].fileName = "original-audio.m4a";
    expected.audioAssets[2].relativePath = dottedPath;
    (*expected.sourceAssets)[0].fileName = "lyrics draft.txt";
    (*expected.sourceAssets)[0].relativePath = lyricsPath;
    EXPECT_TRUE(written == expected);
    EXPECT_TRUE(await(store.read(disk.idea.id)) == written);
    // An idea can be read by its id or by the path of its package; both must give the same record.
    EXPECT_TRUE(await(store.read(package)) == written);
    EXPECT_EQ(store.audioPath(written.audioAssets[0], disk.idea.id), package + "/" + firstPath);
    EXPECT_EQ(store.sourcePath((*written.sourceAssets)[0], disk.idea.id), package + "/" + lyricsPath);

    const Json::Value manifest = Json::parse(readFile(package + "/manifest.json"));
    // The manifest is rebuilt from the returned record, so it has to agree with the names and
    // paths after the store adjusted them, not with the idea as it was passed in.
    EXPECT_EQ(Json::decode<ZoduzeIdeaManifestV1>(manifest, {}), ZoduzeIdeaManifestV1::make(written));
    EXPECT_EQ(manifest.asObject().find(u"format")->asString(), "com.zoduze.studio.idea");
    EXPECT_TRUE(manifest.asObject().find(u"createdAt")->isNumber());
    // Indented, "/" as it is, dates as seconds.
    const QByteArray ideaBytes = readFile(package + "/idea.json");
    EXPECT_TRUE(ideaBytes.contains(("\"relativePath\" : \"" + firstPath + "\"").toUtf8()));
    // The moment 1700000000125 in milliseconds becomes 1700000000.125 in seconds. The fraction is
    // one eighth, which a binary floating-point number holds exactly, so the text comes out
    // without rounding digits.
    EXPECT_TRUE(ideaBytes.contains("\"createdAt\" : 1700000000.125"));
}

TEST(IdeaPackageStore, SourceListAbsentOrEmptyStaysSo)
{
    for (const bool emptyList : {false, true}) {
        SCOPED_TRACE(emptyList ? "empty list" : "absent list");
        IdeaOnDisk disk;
        // An empty list in the optional is a different value from no list at all, and the
        // difference has to survive the trip through the files.
        if (emptyList) disk.idea.sourceAssets = QList<IdeaSourceAsset>{};
        ZoduzeIdeaPackageStore store(disk.root);
        const IdeaRecordV1 written = await(store.write(disk.idea, {}, {}));
        const QString package = store.packagePath(disk.idea.id);
        // With no assets to store, the package holds just its three JSON files and no audio or
        // sources folder.
        EXPECT_EQ(entriesOf(package), QStringList({"checksums.json", "idea.json", "manifest.json"}));
        const Json::Object manifest = Json::parse(readFile(package + "/manifest.json")).asObject();
        // The key is present exactly when the idea has a list, even one without entries.
        EXPECT_EQ(manifest.find(u"sourceAssetIDs") != nullptr, emptyList);
        EXPECT_TRUE(await(store.read(disk.idea.id)) == disk.idea);
        EXPECT_TRUE(written == disk.idea);
    }
}

TEST(IdeaPackageStore, RewritingFromItsOwnAssetsKeepsTheirBytes)
{
    IdeaOnDisk disk;
    disk.addAudio("first.m4a", QByteArray(3'000'000, 'f'));  // more than one hashing chunk
    disk.addAudio("second.m4a", QByteArray(4000, 's'));
    disk.addSource("notes.md", "# notes");
    ZoduzeIdeaPackageStore store(disk.root);
    const IdeaRecordV1 first = await(store.write(disk.idea, disk.audioSources, disk.sourceFiles));
    // From here on the second write reads its assets out of the very package it replaces. It must
    // have copied them before the old package goes, or the bytes would be lost.
    QDir(disk.incoming).removeRecursively();  // the package's own copies are all that is left

    IdeaRecordV1 edited = first;
    edited.text = "the harbour lights are low and gold";
    // Dropping an asset from the record is all it takes to remove it: the replacement is built
    // from the record, so the folder of second.m4a must be gone afterwards.
    const IdeaAudioAsset dropped = edited.audioAssets.takeLast();
    QHash<QUuid, QString> audio;
    // A write wants a source file for each asset, keyed by asset id, including the assets it
    // already holds.
    for (const IdeaAudioAsset& asset : edited.audioAssets) audio.insert(asset.id, store.audioPath(asset, edited.id));
    QHash<QUuid, QString> sources;
    for (const IdeaSourceAsset& asset : *edited.sourceAssets)
        sources.insert(asset.id, store.sourcePath(asset, edited.id));

    const IdeaRecordV1 second = await(store.write(edited, audio, sources));

    // The names and paths came from the first write, so the second has nothing left to adjust and
    // returns the record unchanged.
    EXPECT_TRUE(second == edited);
    const QString package = store.packagePath(edited.id);
    EXPECT_EQ(readFile(package + "/" + second.audioAssets[0].relativePath), QByteArray(3'000'000, 'f'));
    EXPECT_EQ(readFile(package + "/" + (*second.sourceAssets)[0].relativePath), "# notes");
    EXPECT_EQ(entriesOf(package + "/audio"), QStringList{Text::uuidText(second.audioAssets[0].id)});
    EXPECT_FALSE(QFileInfo::exists(package + "/" + dropped.relativePath));
    EXPECT_EQ(workingEntries(disk.root), QStringList());
    EXPECT_TRUE(await(store.read(edited.id)) == edited);
}

TEST(IdeaPackageStore, FailedWritesLeaveThePreviousPackage)
{
    using Prepare = std::function<void(IdeaOnDisk&, IdeaRecordV1 & next, QHash<QUuid, QString> & audio,
                                       QHash<QUuid, QString> & sources)>;
    // Each row spoils one input of a second write. The row changes copies of the record and the
    // two maps, though it may also touch the incoming files on disk.
    const struct {
        const char* name;
        Prepare prepare;
        QString failure;  // "%1": the first audio asset's id, "%2": the source asset's id
    } rows[] = {
        {"no audio source given", [](IdeaOnDisk&, IdeaRecordV1&, auto& audio, auto&) { audio.clear(); },
         "The original audio for Idea asset %1 is unavailable."},
        {"audio source deleted",
         [](IdeaOnDisk&, IdeaRecordV1& next, auto& audio, auto&) {
             QFile::remove(audio.value(next.audioAssets[0].id));
         },
         "The original audio for Idea asset %1 is unavailable."},
        {"source file not given", [](IdeaOnDisk&, IdeaRecordV1&, auto&, auto& sources) { sources.clear(); },
         "The original source file for Idea asset %2 is unavailable."},
        {"audio changed since it was measured",
         [](IdeaOnDisk&, IdeaRecordV1& next, auto& audio, auto&) {
             // The record still describes the 2000 bytes measured earlier, so the five now in the
             // file must be refused rather than stored under the old digest.
             writeFile(audio.value(next.audioAssets[0].id), "other");
         },
         "The original audio for Idea asset %1 is damaged."},
        {"source file changed",
         [](IdeaOnDisk&, IdeaRecordV1& next, auto&, auto& sources) {
             writeFile(sources.value((*next.sourceAssets)[0].id), "x");
         },
         "The original source file for Idea asset %2 is damaged."},
        {"empty idea",
         [](IdeaOnDisk&, IdeaRecordV1& next, auto&, auto&) {
             // Text, audio and chords must all go, as any one of them makes the idea worth saving.
             // The source file stays in the record, which shows that a source alone does not
             // count.
             next.text.clear();
             next.audioAssets.clear();
             next.chordSequence.clear();
         },
         "Add text, audio, or chords before saving this Idea."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        IdeaOnDisk disk;
        disk.addAudio("take.m4a", QByteArray(2000, 't'));
        disk.addSource("draft.txt", "draft");
        ZoduzeIdeaPackageStore store(disk.root);
        await(store.write(disk.idea, disk.audioSources, disk.sourceFiles));
        // The snapshot is of the first, successful write; a failed second one must leave the root
        // exactly like this.
        const auto before = snapshot(disk.root);

        IdeaRecordV1 next = disk.idea;
        next.text = "changed";
        auto audio = disk.audioSources;
        auto sources = disk.sourceFiles;
        row.prepare(disk, next, audio, sources);
        // The ids come from the untouched disk.idea and not from next, because the last row
        // empties next's audio list and there would be no first element to ask.
        const QString expected = QString(row.failure)
                                     .replace("%1", Text::uuidText(disk.idea.audioAssets[0].id))
                                     .replace("%2", Text::uuidText((*disk.idea.sourceAssets)[0].id));
        EXPECT_EQ(failureText(store.write(next, audio, sources)), expected);
        EXPECT_EQ(snapshot(disk.root), before);
    }
}

TEST(IdeaPackageStore, CheckpointsSeeTheWriteBeforeAndAfterTheSwap)
{
    // Stopping at the first checkpoint happens before the swap, at the second after it.
    for (const auto stopAt : {ZoduzeIdeaWriteCheckpoint::stagedAndValidated, ZoduzeIdeaWriteCheckpoint::committed}) {
        const bool committed = stopAt == ZoduzeIdeaWriteCheckpoint::committed;
        SCOPED_TRACE(committed ? "committed" : "stagedAndValidated");
        IdeaOnDisk disk;
        bool armed = false;
        QList<ZoduzeIdeaWriteCheckpoint> seen;
        // The hook holds references to armed, stopAt and seen, so arming it later affects this
        // same store. An exception thrown from it ends the write and reaches the caller.
        ZoduzeIdeaPackageStore store(disk.root, [&](ZoduzeIdeaWriteCheckpoint checkpoint) {
            seen.append(checkpoint);
            if (armed && checkpoint == stopAt) throw ZoduzeIdeaPackageError::invalidPackage("Stopped here.");
        });
        await(store.write(disk.idea, {}, {}));
        // The unarmed write proves that both checkpoints are passed, once and in this order.
        EXPECT_EQ(seen, QList({ZoduzeIdeaWriteCheckpoint::stagedAndValidated, ZoduzeIdeaWriteCheckpoint::committed}));

        armed = true;
        IdeaRecordV1 next = disk.idea;
        next.text = "second thoughts";
        EXPECT_EQ(failureText(store.write(next, {}, {})), "Stopped here.");
        // The write reports a failure in both rounds, yet after "committed" the new text is
        // already in place. A failed write therefore does not by itself mean that the old version
        // is still there.
        EXPECT_EQ(await(store.read(disk.idea.id)).text, committed ? next.text : disk.idea.text);
        EXPECT_EQ(workingEntries(disk.root), QStringList());
    }
}

TEST(IdeaPackageStore, FailedReadBackRestoresThePreviousPackageFromItsBackup)
{
    IdeaOnDisk disk;
    disk.addAudio("take.m4a", QByteArray(2000, 't'));
    // The hook needs the package path, which only the finished store can give. It captures the
    // variable by reference and the path is filled in before the first write.
    QString destination;
    bool damageAfterSwap = false;
    QStringList namesAtSwap;
    ZoduzeIdeaPackageStore store(disk.root, {}, [&](StagingStep step) {
        // The damage has to fall between the swap and the reading back, so the other staging steps
        // are ignored.
        if (step != StagingStep::exchanged) return;
        namesAtSwap = entriesOf(disk.root);
        if (damageAfterSwap) writeFile(destination + "/idea.json", "{}");
    });
    destination = store.packagePath(disk.idea.id);
    await(store.write(disk.idea, disk.audioSources, {}));
    EXPECT_EQ(namesAtSwap, QStringList());  // a first write only moves the package in; nothing to read back
    const auto before = snapshot(disk.root);
    // A backup that an interrupted process left behind gives way to the new one.
    const QString backupName = "." + QFileInfo(destination).fileName() + ".backup";
    // This puts a folder with one old file under the backup name the next write needs.
    writeFile(disk.root + "/" + backupName + "/stale", "old");

    damageAfterSwap = true;
    IdeaRecordV1 next = disk.idea;
    next.text = "second thoughts";
    EXPECT_EQ(failureText(store.write(next, disk.audioSources, {})),
              "The Idea package checksum does not match for idea.json.");
    // At the moment of the swap both versions exist side by side: the previous one under the
    // hidden backup name and the new one at its place.
    EXPECT_EQ(namesAtSwap, QStringList({backupName, QFileInfo(destination).fileName()}));
    // The snapshot was taken before the stale backup was planted, so equality shows two things:
    // the previous package is back and no backup remains, old or new.
    EXPECT_EQ(snapshot(disk.root), before);
    EXPECT_TRUE(await(store.read(disk.idea.id)) == await(store.read(destination)));
    EXPECT_EQ(await(store.read(disk.idea.id)).text, disk.idea.text);

    // Without the fault the same write goes through and drops the backup.
    damageAfterSwap = false;
    EXPECT_EQ(await(store.write(next, disk.audioSources, {})).text, next.text);
    EXPECT_EQ(entriesOf(disk.root), QStringList{QFileInfo(destination).fileName()});
}

TEST(IdeaPackageStore, AFullDiskFailsTheWriteWithItsReasonAndLeavesThePreviousPackage)
{
    IdeaOnDisk disk;
    disk.addAudio("take.m4a", QByteArray(2000, 't'));
    ZoduzeIdeaPackageStore store(disk.root);
    // The returned record serves as the base for the next write because its names and paths are
    // those of the package, so the final read can be compared with it directly.
    const IdeaRecordV1 written = await(store.write(disk.idea, disk.audioSources, {}));
    const auto before = snapshot(disk.root);

    IdeaRecordV1 next = written;
    next.text = "second thoughts";
    next.audioAssets.clear();  // the first file the write makes is then its manifest
    // The manifest's format name and idea id, with their keys, already go past 64 bytes, so the
    // first file cannot be completed. failureText returns once the write has ended, which keeps
    // the whole write inside the limited call.
    const QString failure = withFileSizeLimit(64, [&] { return failureText(store.write(next, {}, {})); });
    EXPECT_EQ(failure, "The file “manifest.json” couldn’t be saved. File too large.");
    EXPECT_EQ(snapshot(disk.root), before);
    EXPECT_TRUE(await(store.read(disk.idea.id)) == written);
}

// On file systems without an exchange of two names, a write stopped between its two renames leaves the
// previous package parked beside its place with nothing in it.
TEST(IdeaPackageStore, APackageParkedByAStoppedReplacementIsPutBackBeforeTheNextReadListingOrWrite)
{
    // A type of its own, so that EXPECT_THROW accepts the planted interruption and no error of the
    // store.
    struct Stopped {};
    // Both settings outlive a single store and would leak into later tests. The destructor resets
    // them even when an ASSERT leaves the test early.
    struct Fallback {
        Fallback() { FolderReplacementTesting::forceTwoRenames(true); }
        ~Fallback()
        {
            FolderReplacementTesting::forceTwoRenames(false);
            FolderReplacementTesting::setInterruption(nullptr);
        }
    } fallback;
    for (const char* next : {"read", "listing", "write"}) {
        SCOPED_TRACE(next);
        IdeaOnDisk disk;
        disk.addAudio("take.m4a", QByteArray(2000, 't'));
        ZoduzeIdeaPackageStore store(disk.root);
        const IdeaRecordV1 written = await(store.write(disk.idea, disk.audioSources, {}));
        IdeaRecordV1 changed = written;
        changed.text = "second thoughts";
        // Without audio the changed record needs no source files, so the writes below can pass
        // empty maps.
        changed.audioAssets.clear();

        // Set after the first write, so that the one being stopped is a replacement and there is a
        // previous package to park.
        FolderReplacementTesting::setInterruption([] { throw Stopped{}; });
        EXPECT_THROW(await(store.write(changed, {}, {})), Stopped);
        // The interruption must be cleared before the next operation, or the write round would be
        // stopped a second time.
        FolderReplacementTesting::setInterruption(nullptr);
        // Confirms the starting point: nothing is at the package's place, so a read that succeeds
        // below must have put it back first.
        ASSERT_FALSE(QFileInfo::exists(store.packagePath(disk.idea.id)));

        // Comparing with a std::string compares the characters; two plain character pointers would
        // compare addresses.
        if (next == std::string("read")) {
            EXPECT_TRUE(await(store.read(disk.idea.id)) == written);
        } else if (next == std::string("listing")) {
            const auto listing = await(store.allIdeas());
            ASSERT_EQ(listing.ideas.size(), 1);
            EXPECT_TRUE(listing.ideas.first() == written);
        } else {
            // The parked package has to be dealt with here as well, or its hidden name would still
            // show up in the check below.
            EXPECT_EQ(await(store.write(changed, {}, {})).text, changed.text);
        }
        EXPECT_EQ(workingEntries(disk.root), QStringList());
    }
}

TEST(IdeaPackageStore, ReadRefusesDamagedPackagesAsAWhole)
{
    using Edit = std::function<void(const QString& package, const IdeaRecordV1& idea)>;
    // Resealing makes the checksums agree with the edited file. Otherwise the read would stop at
    // the checksum and the check the row is about would not be reached.
    const auto editIdea = [](const QString& package, const std::function<void(Json::Object&)>& edit) {
        editJson(package + "/idea.json", edit);
        reseal(package);
    };
    const auto editManifest = [](const QString& package, const std::function<void(Json::Object&)>& edit) {
        editJson(package + "/manifest.json", edit);
        reseal(package);
    };
    // Returns a reference into the parsed object, so setting a key on it changes the idea that
    // editJson writes back.
    const auto firstAudio = [](Json::Object& idea) -> Json::Object& {
        return idea.find(u"audioAssets")->asArray()[0].asObject();
    };
    // Climbs three folders from the entry's own: audio/<id>/one.m4a ends up beside the package,
    // manifest.json in the folder above disk.root. The contents stay the same, so only the link
    // itself can be the reason for a refusal. A failed ASSERT leaves just this lambda, not the
    // test.
    const auto moveOutAndLink = [](const QString& inside) {
        const QString outside = QFileInfo(inside).absolutePath() + "/../../../outside-" + QFileInfo(inside).fileName();
        ASSERT_TRUE(QFile::rename(inside, outside) || QDir().rename(inside, outside));
        ASSERT_TRUE(QFile::link(QFileInfo(outside).absoluteFilePath(), inside));
    };
    // The expected messages also pin down the order of the checks. A pipe or device in place of
    // manifest.json or checksums.json is an unsafe path, while idea.json in that state is already
    // caught by the file inventory, before it is read as a record.
    const struct {
        const char* name;
        Edit edit;
        QString failure;  // empty: reads; "%1": the first audio asset's id, "%2": its path in the package
    } rows[] = {
        {"hidden files dropped in",
         [](const QString& p, const IdeaRecordV1&) {
             // Hidden files are left out of the inventory, so a file manager's folder settings do
             // not make a package unreadable.
             writeFile(p + "/.directory", "[view settings]");
             writeFile(p + "/audio/.directory", "[view settings]");
         },
         ""},
        {"manifest dates differ",
         [&](const QString& p, const IdeaRecordV1&) {
             // The manifest's dates are not held against the idea's, unlike its ids.
             editManifest(p, [](Json::Object& m) { m.set("createdAt", Json::Value::integer(5)); });
         },
         ""},
        {"source list absent in the manifest, empty in the idea",
         [&](const QString& p, const IdeaRecordV1&) {
             // The package was written without a source list, so its manifest has no such key.
             // Reading treats a missing list and an empty one as matching, although writing keeps
             // them apart.
             editIdea(p, [](Json::Object& i) { i.set("sourceAssets", Json::Array{}); });
         },
         ""},
        {"extra file in an asset folder",
         [](const QString& p, const IdeaRecordV1& i) {
             // Not resealed on purpose: the new visible file has no line in the checksum record.
             writeFile(p + "/" + QFileInfo(i.audioAssets[0].relativePath).path() + "/x", "x");
         },
         "The Idea package file inventory does not match its checksum record."},
        {"changed byte in an audio file",
         [](const QString& p, const IdeaRecordV1& i) {
             QByteArray bytes = readFile(p + "/" + i.audioAssets[0].relativePath);
             // The length stays 3000 bytes, so only the digest can reveal the change.
             bytes[10] = 'z';
             writeFile(p + "/" + i.audioAssets[0].relativePath, bytes);
         },
         "The Idea package checksum does not match for %2."},
        {"hand-edited idea", [](const QString& p, const IdeaRecordV1&) { writeFile(p + "/idea.json", "{}"); },
         "The Idea package checksum does not match for idea.json."},
        {"upper-case recorded digest",
         [](const QString& p, const IdeaRecordV1&) {
             // Digests are compared as text in lower case; the same value in capitals does not
             // match.
             editJson(p + "/checksums.json", [](Json::Object& c) {
                 Json::Object& files = c.find(u"files")->asObject();
                 files.set("idea.json", files.find(u"idea.json")->asString().toUpper());
             });
         },
         "The Idea package checksum does not match for idea.json."},
        {"upper-case asset digest",
         [&](const QString& p, const IdeaRecordV1&) {
             // After resealing the file checksums are right again. What fails is the digest inside
             // the idea's own asset entry, which gets a different message.
             editIdea(p, [&](Json::Object& i) {
                 firstAudio(i).set("sha256", firstAudio(i).find(u"sha256")->asString().toUpper());
             });
         },
         "The checksum for audio asset %1 is invalid."},
        {"audio file removed with its checksum line",
         [](const QString& p, const IdeaRecordV1& i) {
             QFile::remove(p + "/" + i.audioAssets[0].relativePath);
             // Resealing drops the line of the removed file, so inventory and record agree. The
             // gap is noticed when the idea's asset is looked up.
             reseal(p);
         },
         "The original audio for Idea asset %1 is damaged."},
        {"manifest names another idea",
         [&](const QString& p, const IdeaRecordV1&) {
             editManifest(p, [](Json::Object& m) { m.set("ideaID", Text::uuidText(Text::newUuid())); });
         },
         "The Idea manifest does not match its contents."},
        {"manifest lists the audio in another order",
         [&](const QString& p, const IdeaRecordV1& i) {
             // The same two ids in swapped order are refused: the order of the assets is part of
             // what the manifest must match.
             editManifest(p, [&](Json::Object& m) {
                 m.set("audioAssetIDs", toJson(QList{i.audioAssets[1].id, i.audioAssets[0].id}));
             });
         },
         "The Idea manifest does not match its contents."},
        {"empty asset path",
         [&](const QString& p, const IdeaRecordV1&) {
             // The message ends right after the colon because the offending path is empty.
             editIdea(p, [&](Json::Object& i) { firstAudio(i).set("relativePath", QString()); });
         },
         "The Idea contains an unsafe path: "},
        {"idea path leads out",
         [&](const QString& p, const IdeaRecordV1&) {
             editManifest(p, [](Json::Object& m) { m.set("ideaPath", QString("../idea.json")); });
         },
         "The Idea contains an unsafe path: ../idea.json"},
        {"audio file is a link to a file outside",
         [&](const QString& p, const IdeaRecordV1& i) {
             moveOutAndLink(p + "/" + i.audioAssets[0].relativePath);
             reseal(p);
         },
         "The Idea contains an unsafe path: %2"},
        {"asset folder is a link to a folder outside",
         [&](const QString& p, const IdeaRecordV1& i) {
             // The link is one level above the file, yet the refusal names the file's path. A
             // check of the last component alone would miss this.
             moveOutAndLink(p + "/" + QFileInfo(i.audioAssets[0].relativePath).path());
             reseal(p);
         },
         "The Idea contains an unsafe path: %2"},
        {"manifest is a link to a file outside",
         [&](const QString& p, const IdeaRecordV1&) {
             moveOutAndLink(p + "/manifest.json");
             reseal(p);
         },
         "The Idea contains an unsafe path: manifest.json"},
        {"newer package version",
         [&](const QString& p, const IdeaRecordV1&) {
             editManifest(p, [](Json::Object& m) { m.set("formatVersion", Json::Value::integer(2)); });
         },
         "Unsupported Idea package version 2."},
        {"project package's manifest",
         [&](const QString& p, const IdeaRecordV1&) {
             editManifest(p, [](Json::Object& m) { m.set("format", QString("com.zoduze.studio.project")); });
         },
         "Unexpected Idea format identifier."},
        {"checksum algorithm in capitals",
         [](const QString& p, const IdeaRecordV1&) {
             // The checksum record is the edited file itself and has no digest of its own, so
             // there is nothing to reseal.
             editJson(p + "/checksums.json", [](Json::Object& c) { c.set("algorithm", QString("SHA256")); });
         },
         "Unsupported checksum algorithm."},
        {"manifest missing", [](const QString& p, const IdeaRecordV1&) { QFile::remove(p + "/manifest.json"); },
         "Missing manifest.json."},
        // Special files fail at once, before anything is read from them.
        {"manifest is a pipe", [](const QString& p, const IdeaRecordV1&) { replaceWithPipe(p + "/manifest.json"); },
         "The Idea contains an unsafe path: manifest.json"},
        {"checksum record is a link to a device",
         [](const QString& p, const IdeaRecordV1&) { replaceWithDeviceLink(p + "/checksums.json"); },
         "The Idea contains an unsafe path: checksums.json"},
        {"checksum record is a pipe",
         [](const QString& p, const IdeaRecordV1&) { replaceWithPipe(p + "/checksums.json"); },
         "The Idea contains an unsafe path: checksums.json"},
        {"idea record is a link to a device",
         [](const QString& p, const IdeaRecordV1&) { replaceWithDeviceLink(p + "/idea.json"); },
         "The Idea package file inventory does not match its checksum record."},
        {"idea record is a pipe", [](const QString& p, const IdeaRecordV1&) { replaceWithPipe(p + "/idea.json"); },
         "The Idea package file inventory does not match its checksum record."},
        {"a file where the package should be",
         [](const QString& p, const IdeaRecordV1&) {
             // The folder has to go first, since a file cannot be created under a name that a
             // folder holds.
             QDir(p).removeRecursively();
             writeFile(p, "not a folder");
         },
         "The Idea package is missing."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        IdeaOnDisk disk;
        disk.addAudio("one.m4a", QByteArray(3000, '1'));
        // The second asset is there for the row that swaps the order of the ids.
        disk.addAudio("two.m4a", QByteArray(3000, '2'));
        ZoduzeIdeaPackageStore store(disk.root + "/store");
        const IdeaRecordV1 written = await(store.write(disk.idea, disk.audioSources, {}));
        const QString package = store.packagePath(disk.idea.id);
        row.edit(package, written);
        // Asset ids are new in each round, so the placeholders can be filled in only after the
        // write.
        const QString expected = QString(row.failure)
                                     .replace("%1", Text::uuidText(written.audioAssets[0].id))
                                     .replace("%2", written.audioAssets[0].relativePath);
        // A refusal names the package it is about.
        const QString refusal = expected.isEmpty()
            ? expected
            : "The idea package at " + package + " could not be read. " + expected;
        // An empty text on both sides means that the package was read without an error.
        EXPECT_EQ(failureText(store.read(package)), refusal);
    }
}

TEST(IdeaPackageStore, AssetLocationsStayInsideThePackage)
{
    // No package is ever written here: locating an asset works on the path text alone, so a bad
    // path is refused even when nothing exists on disk.
    QTemporaryDir dir;
    ZoduzeIdeaPackageStore store(dir.path() + "/Ideas");
    const QUuid ideaID = Text::newUuid();
    IdeaAudioAsset audio;
    IdeaSourceAsset source;
    // The cases are a path leading upwards, an empty one, an absolute one, one that climbs out
    // after a harmless start, one with an empty component and one with a trailing slash.
    for (const QString path : {"../elsewhere.m4a", "", "/etc/passwd", "audio/../../x", "audio//x", "audio/x/"}) {
        SCOPED_TRACE(path.toStdString());
        audio.relativePath = path;
        source.relativePath = path;
        // The two lambdas have different types; wrapping them in std::function lets one loop run
        // both.
        for (const auto& locate : {std::function([&] { store.audioPath(audio, ideaID); }),
                                   std::function([&] { store.sourcePath(source, ideaID); })}) {
            try {
                locate();
                // Reached only if the call returned a path, which would otherwise pass unnoticed.
                ADD_FAILURE() << "accepted";
            } catch (const ZoduzeIdeaPackageError& error) {
                EXPECT_EQ(error, ZoduzeIdeaPackageError::unsafePath(path));
                EXPECT_EQ(error.message(), "The Idea contains an unsafe path: " + path);
            }
        }
    }
    audio.relativePath = "audio/..a/take.m4a";  // a name that merely begins with dots
    // Only a whole component ".." leads upwards, so a test for leading dots would be too strict.
    EXPECT_EQ(store.audioPath(audio, ideaID), store.packagePath(ideaID) + "/audio/..a/take.m4a");
}

TEST(IdeaPackageStore, OneDamagedPackageDoesNotHideTheOthers)
{
    // Each of the three objects makes an idea with its own time, but a single store in older's
    // root receives them all.
    IdeaOnDisk older(1700000100000);
    older.addAudio("older.m4a", QByteArray(100, 'o'));
    IdeaOnDisk newer(1700000300000);
    IdeaOnDisk damaged(1700000200000);
    ZoduzeIdeaPackageStore store(older.root);
    for (IdeaOnDisk* disk : {&older, &newer, &damaged}) await(store.write(disk->idea, disk->audioSources, {}));
    const QString damagedPackage = store.packagePath(damaged.idea.id);
    // The checksums are deliberately not resealed, so this package no longer reads while the other
    // two do.
    editJson(damagedPackage + "/idea.json", [](Json::Object& idea) { idea.set("text", QString("edited by hand")); });
    const auto before = snapshot(older.root);

    const ZoduzeIdeaListing listing = await(store.allIdeas());

    ASSERT_EQ(listing.ideas.size(), 2);
    // Newest first: 1700000300000 comes before 1700000100000, whatever the order of writing.
    EXPECT_EQ(listing.ideas[0].id, newer.idea.id);
    EXPECT_EQ(listing.ideas[1].id, older.idea.id);
    // The damaged package is reported with its path and reason instead of failing the whole
    // listing.
    EXPECT_EQ(listing.damagedPackages,
              QList<DamagedIdeaPackage>({{damagedPackage, "The Idea package checksum does not match for idea.json."}}));
    EXPECT_EQ(snapshot(older.root), before);  // nothing was deleted or repaired

    // Deleting goes by id and does not need the package to be readable, so a damaged one can still
    // be removed.
    await(store.deleteIdea(damaged.idea.id));
    const ZoduzeIdeaListing after = await(store.allIdeas());
    EXPECT_EQ(after.ideas.size(), 2);
    EXPECT_TRUE(after.damagedPackages.isEmpty());
}

TEST(IdeaPackageStore, ListingTakesTheRootsPackagesNewestFirst)
{
    IdeaOnDisk a(1700000100000);
    IdeaOnDisk b(1700000100000);  // as old as a: the two keep name order
    IdeaOnDisk c(1700000900000);
    IdeaOnDisk capitals(1700000500000);
    IdeaOnDisk hidden(1700000950000);
    ZoduzeIdeaPackageStore store(a.root);
    for (IdeaOnDisk* disk : {&a, &b, &c, &capitals, &hidden}) await(store.write(disk->idea, {}, {}));
    // Renaming behind the store's back gives folder names that the store itself would not write.
    const auto rename = [&](const IdeaOnDisk& disk, const QString& name) {
        ASSERT_TRUE(QDir().rename(store.packagePath(disk.idea.id), a.root + "/" + name));
    };
    // The extension is matched without regard to case, so this idea must still be listed.
    rename(capitals, Text::uuidText(capitals.idea.id) + ".ZODUZEIDEA");
    // This is the newest of the five. If hidden names were listed it would come first, so its
    // absence from the order below is a real check.
    rename(hidden, "." + Text::uuidText(hidden.idea.id) + ".zoduzeidea");
    writeFile(a.root + "/notes.txt", "not an idea");
    // The extension makes this a candidate, and since it is no folder it is reported as damaged.
    // notes.txt, with another extension, is passed over silently.
    writeFile(a.root + "/x.zoduzeidea", "a stray file");

    const ZoduzeIdeaListing listing = await(store.allIdeas());

    QString first = Text::uuidText(a.idea.id);
    QString second = Text::uuidText(b.idea.id);
    // Both ids are random, so which of the two equally old packages has the lower name is known
    // only at run time.
    if (second < first) std::swap(first, second);
    QList<QString> order;
    for (const IdeaRecordV1& idea : listing.ideas) order.append(Text::uuidText(idea.id));
    // The times run 1700000900000 for c, 1700000500000 for capitals, then 1700000100000 twice,
    // where the name decides.
    EXPECT_EQ(order, QList<QString>({Text::uuidText(c.idea.id), Text::uuidText(capitals.idea.id), first, second}));
    EXPECT_EQ(listing.damagedPackages,
              QList<DamagedIdeaPackage>({{a.root + "/x.zoduzeidea", "The Idea package is missing."}}));
}

TEST(IdeaPackageStore, DeleteRemovesThePackageAndMissingOnesAreNoError)
{
    IdeaOnDisk disk;
    disk.addAudio("take.m4a", QByteArray(100, 't'));
    ZoduzeIdeaPackageStore store(disk.root);
    await(store.write(disk.idea, disk.audioSources, {}));

    await(store.deleteIdea(disk.idea.id));
    EXPECT_EQ(entriesOf(disk.root), QStringList());
    // The second call finds nothing to delete and must end without an error, so a caller need not
    // check first.
    await(store.deleteIdea(disk.idea.id));
    // Reading is stricter than deleting: a missing package is an error there, and the message
    // names the place where it was expected.
    EXPECT_EQ(failureText(store.read(disk.idea.id)),
              "The idea package at " + store.packagePath(disk.idea.id)
                  + " could not be read. The Idea package is missing.");
    EXPECT_TRUE(await(store.allIdeas()).ideas.isEmpty());
}
