// The package store going on from a package it wrote or read: a save over it links what did not change, stages
// anew only what did, and never replaces a newer copy of the song.
#include "ProjectPackageTestSupport.h"

#include "Foundation/StudioError.h"
#include "ProjectFiles/internal/PackageStaging.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zoduze;
using namespace zoduze::testing;

namespace {

ino_t inodeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

}  // namespace

TEST(ProjectPackageStore, RewritingReplacesThePackageAndLinksUnchangedOriginals)
{
    ProjectOnDisk disk;
    ZoduzeProjectPackageStore store;
    await(store.write(disk.project, disk.audioRoot, disk.destination));
    const ino_t keptBefore = inodeOf(disk.originalInPackage(0));
    const QString droppedFolder = disk.destination + "/takes/" + Text::uuidText(disk.project.takes[1].id);
    ASSERT_TRUE(QFileInfo::exists(droppedFolder));

    // Second save: one take unchanged, one dropped, a new one recorded.
    ZoduzeProjectV1 next = disk.project;
    next.takes.removeLast();
    next.takes.append(disk.project.takes.last());
    next.takes.last().id = Text::newUuid();
    disk.project = next;
    disk.setOriginal(1, "third.m4a", QByteArray(3000, 'c'));
    await(store.write(disk.project, disk.audioRoot, disk.destination));

    EXPECT_FALSE(QFileInfo::exists(droppedFolder));
    EXPECT_EQ(inodeOf(disk.originalInPackage(0)), keptBefore) << "an unchanged original is linked, not copied";
    EXPECT_NE(inodeOf(disk.originalInPackage(0)),
              inodeOf(disk.audioRoot + "/" + disk.project.takes[0].relativeLocalPath));
    EXPECT_EQ(readFile(disk.originalInPackage(1)), QByteArray(3000, 'c'));
    EXPECT_TRUE(await(store.read(disk.destination)) == asStored(disk.project, disk.destination));

    // A current copy that went bad (same size) is not carried over: the original is copied again.
    writeFile(disk.originalInPackage(0), QByteArray(5000, 'x'));
    ZoduzeProjectPackageStore freshStore;
    await(freshStore.write(disk.project, disk.audioRoot, disk.destination));
    EXPECT_EQ(readFile(disk.originalInPackage(0)), QByteArray(5000, 'a'));
    EXPECT_NO_THROW(await(freshStore.validate(disk.destination)));
}

TEST(ProjectPackageStore, RewritingLinksTheRecordsThatDidNotChange)
{
    ProjectOnDisk disk;
    ZoduzeProjectPackageStore store;
    await(store.write(disk.project, disk.audioRoot, disk.destination));
    const QString version = disk.destination + "/versions/" + Text::uuidText(disk.project.versions[0].id) + ".json";
    const QString contributors = disk.destination + "/credits/contributors.json";
    const QString take = disk.destination + "/takes/" + Text::uuidText(disk.project.takes[0].id) + "/take.json";
    const ino_t versionBefore = inodeOf(version);
    const ino_t takeBefore = inodeOf(take);
    const ino_t contributorsBefore = inodeOf(contributors);
    const ino_t songBefore = inodeOf(disk.destination + "/song.json");

    disk.project.song.revision += 1;
    disk.project.contributors[0].displayName = "Renamed";
    await(store.write(disk.project, disk.audioRoot, disk.destination));
    EXPECT_EQ(inodeOf(version), versionBefore) << "an unchanged record is linked, not written again";
    EXPECT_EQ(inodeOf(take), takeBefore);
    EXPECT_NE(inodeOf(contributors), contributorsBefore) << "a changed record is written anew";
    EXPECT_NE(inodeOf(disk.destination + "/song.json"), songBefore);
    EXPECT_TRUE(readFile(contributors).contains("Renamed"));
    EXPECT_TRUE(await(store.read(disk.destination)) == asStored(disk.project, disk.destination));

    // A record whose bytes on disk differ from what the save writes (here damaged) is written anew, never
    // carried over.
    ASSERT_TRUE(readFile(version).contains("\"First\""));
    writeFile(version, readFile(version).replace("\"First\"", "\"Fxrst\""));
    disk.project.song.revision += 1;
    await(store.write(disk.project, disk.audioRoot, disk.destination));
    EXPECT_NO_THROW(await(store.validate(disk.destination)));
    EXPECT_TRUE(await(store.read(disk.destination)) == asStored(disk.project, disk.destination));
}

// What a save stages anew follows what changed: the manifest (whose lineage every save extends) and the song file,
// and of the other files only those whose records changed. Every other file the last save left is linked as it is,
// neither coded, compared with the package's copy nor hashed again, and the package reads back whole.
TEST(ProjectPackageStore, ASaveStagesOnlyTheFilesWhoseRecordsChanged)
{
    ProjectOnDisk disk;
    int staged = 0;
    ZoduzeProjectPackageStore store({}, [&](StagingStep step) { staged += step == StagingStep::memberStaged; });
    ZoduzeWrittenSong written = await(store.writeMarkedSong(disk.project, disk.audioRoot, disk.destination, {}));
    const struct {
        const char* name;
        std::function<void(ZoduzeProjectV1&)> edit;
        int staged;
    } rows[] = {
        {"a letter typed",
         [](ZoduzeProjectV1& p) { p.song.document.blocks[0].section()->lines[0].segments[0].lyric += "s"; }, 2},
        {"a contributor renamed", [](ZoduzeProjectV1& p) { p.contributors[0].displayName = "Renamed"; }, 3},
        {"a take renamed, the other kept", [](ZoduzeProjectV1& p) { p.takes[1].label = "Renamed"; }, 3},
        {"a version made",
         [](ZoduzeProjectV1& p) {
             SongVersion version = p.versions[0];
             version.id = Text::newUuid();
             version.name = "Second";
             p.versions.append(version);
         },
         3},
        {"a review comment resolved",
         [](ZoduzeProjectV1& p) { p.feedback[0].resolvedAt = fixtures::at("2024-05-02T10:00:00Z"); }, 3},
        {"nothing but the revision", [](ZoduzeProjectV1&) {}, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.edit(disk.project);
        disk.project.song.revision += 1;
        staged = 0;
        written = await(store.writeMarkedSong(disk.project, disk.audioRoot, disk.destination, written.mark));
        EXPECT_EQ(staged, row.staged);
        EXPECT_TRUE(await(store.read(disk.destination)) == asStored(disk.project, disk.destination));
        // The stamp the catalogue remembers comes with the write, of the files the write left.
        ASSERT_TRUE(written.stamp);
        EXPECT_TRUE(written.stamp->startsWith(*ZoduzeProjectPackageStore::packageStamp(disk.destination)));
    }

    // A file changed in the package behind the store's back is never linked as the store left it.
    const QString version = disk.destination + "/versions/" + Text::uuidText(disk.project.versions[0].id) + ".json";
    writeFile(version, readFile(version).replace("\"First\"", "\"Fxrst\""));
    reseal(disk.destination);
    written.mark = await(store.readMarked(disk.destination, disk.project.song.id)).mark;
    disk.project.song.revision += 1;
    staged = 0;
    written = await(store.writeMarkedSong(disk.project, disk.audioRoot, disk.destination, written.mark));
    EXPECT_EQ(staged, 3);
    EXPECT_TRUE(await(store.read(disk.destination)) == asStored(disk.project, disk.destination));
}

// A save takes the file of a version it wrote before as it was, unread: a version that changed under its
// id all the same is encoded, checked and read back anew, and what another store put in the package is
// never mistaken for what this one wrote.
TEST(ProjectPackageStore, AVersionChangedUnderItsIdIsWrittenAndCheckedAnew)
{
    ProjectOnDisk disk;
    ZoduzeProjectPackageStore store;
    await(store.write(disk.project, disk.audioRoot, disk.destination));

    disk.project.song.revision += 1;
    disk.project.versions[0].name = "Changed";
    await(store.write(disk.project, disk.audioRoot, disk.destination));
    EXPECT_TRUE(await(ZoduzeProjectPackageStore().read(disk.destination)) == asStored(disk.project, disk.destination));

    ZoduzeProjectV1 refused = disk.project;
    refused.song.revision += 1;
    refused.versions[0].document.edit().schemaVersion = 2;
    EXPECT_THROW(await(store.write(refused, disk.audioRoot, disk.destination)), StudioError);

    // Another store writes the version otherwise; this one's next save writes its own again.
    ZoduzeProjectV1 elsewhere = disk.project;
    elsewhere.song.revision += 1;
    elsewhere.versions[0].name = "Elsewhere";
    await(ZoduzeProjectPackageStore().write(elsewhere, disk.audioRoot, disk.destination));
    disk.project.song.revision = elsewhere.song.revision + 1;
    await(store.write(disk.project, disk.audioRoot, disk.destination));
    EXPECT_TRUE(await(ZoduzeProjectPackageStore().read(disk.destination)) == asStored(disk.project, disk.destination));
}

// A version listed from a record whose document no longer reads (damaged in the catalogue) stays out of the
// package, and the song and every other version are still saved.
TEST(ProjectPackageStore, AVersionWhoseDocumentNoLongerReadsIsLeftOutAndTheRestIsSaved)
{
    ProjectOnDisk disk;
    ZoduzeProjectPackageStore store;
    SongVersion readable = disk.project.versions[0];
    readable.id = Text::newUuid();
    readable.name = "Readable";
    Json::Value damaged = toJson(readable, Json::DateCoding{});
    damaged.asObject().set(QStringLiteral("id"), toJson(Text::newUuid()));
    damaged.asObject().find(u"document")->asObject().set(QStringLiteral("blocks"), Json::Value::integer(7));
    const SongVersion unreadable = decodeVersionDeferringDocument(Json::write(damaged), Json::DateCoding{});
    ASSERT_THROW(unreadable.document.get(), Json::DecodingError);
    disk.project.versions.append(readable);
    disk.project.versions.append(unreadable);

    await(store.write(disk.project, disk.audioRoot, disk.destination));
    const ZoduzeProjectV1 stored = await(ZoduzeProjectPackageStore().read(disk.destination));
    ZoduzeProjectV1 expected = disk.project;
    expected.versions.removeLast();
    EXPECT_TRUE(stored == asStored(expected, disk.destination));
    EXPECT_FALSE(QFile::exists(disk.destination + "/versions/" + Text::uuidText(unreadable.id) + ".json"));
}

TEST(ProjectPackageStore, CheckpointsSeeTheWriteBeforeAndAfterTheSwap)
{
    struct Stop {};
    ProjectOnDisk disk;
    std::optional<ZoduzeProjectWriteCheckpoint> failAt;
    std::vector<ZoduzeProjectWriteCheckpoint> seen;
    ZoduzeProjectPackageStore store([&](ZoduzeProjectWriteCheckpoint checkpoint) {
        seen.push_back(checkpoint);
        if (checkpoint == failAt) throw Stop{};
    });
    await(store.write(disk.project, disk.audioRoot, disk.destination));
    EXPECT_EQ(seen,
              (std::vector{ZoduzeProjectWriteCheckpoint::stagedAndValidated, ZoduzeProjectWriteCheckpoint::committed}));
    const auto before = snapshot(disk.destination);

    ZoduzeProjectV1 renamed = disk.project;
    renamed.song.title = "Day Drive";
    failAt = ZoduzeProjectWriteCheckpoint::stagedAndValidated;
    EXPECT_THROW(await(store.write(renamed, disk.audioRoot, disk.destination)), Stop);
    EXPECT_EQ(snapshot(disk.destination), before);

    failAt = ZoduzeProjectWriteCheckpoint::committed;
    EXPECT_THROW(await(store.write(renamed, disk.audioRoot, disk.destination)), Stop);
    EXPECT_EQ(await(store.read(disk.destination)).song.title, "Day Drive");
    EXPECT_EQ(entriesOf(disk.dir.path()), QStringList({"Audio", "Song.vtr"}));
}

// A package written once by a store that runs `tampering` once, when the staging of its next write is complete.
struct TamperedWrite {
    ProjectOnDisk disk;
    std::function<void()> tampering;
    ZoduzeProjectPackageStore store{{}, [this](StagingStep step) {
                                        if (tampering && step == StagingStep::checksumsWritten)
                                            std::exchange(tampering, nullptr)();
                                    }};
    ZoduzeWrittenSong first = await(
        store.writeMarkedSong(disk.project, disk.audioRoot, disk.destination, std::nullopt));
};

// A write checks its song file against the bytes it coded for it rather than decoding it back: a file that holds
// anything else once the staging is complete (another song written over it, even with a checksum record made
// to match, or a file cut short) is refused, and the package in place stays as it was.
TEST(ProjectPackageStore, AStagedSongFileThatDoesNotHoldTheCodedSongIsRefused)
{
    struct Row {
        const char* name;
        std::function<void(const QString& songFile, const QByteArray& other)> tamper;
        bool resealed;
    };
    const Row rows[] = {
        {"another song written over it", [](const QString& file, const QByteArray& other) { writeFile(file, other); },
         true},
        {"one byte changed in place",
         [](const QString& file, const QByteArray&) {
             QByteArray bytes = readFile(file);
             bytes[bytes.indexOf("\"revision\"") + 1] = 'R';
             QFile out(file);
             ASSERT_TRUE(out.open(QIODevice::ReadWrite));
             out.write(bytes);
         },
         true},
        {"cut short", [](const QString& file, const QByteArray&) { QFile::resize(file, 10); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TamperedWrite write;
        ProjectOnDisk& disk = write.disk;
        std::function<void()>& tampering = write.tampering;
        ZoduzeProjectPackageStore& store = write.store;
        const ZoduzeWrittenSong& first = write.first;
        // What the catalogue would code for the same record.
        EXPECT_EQ(first.compactSong, Json::encode(disk.project.song, Json::DateCoding{}, {.indented = false}));
        const auto before = snapshot(disk.destination);

        ZoduzeProjectV1 next = disk.project;
        next.song.revision += 1;
        ZoduzeProjectV1 other = next;
        other.song.revision = 99;  // a song the manifest cannot tell from the one written
        const QString staging = PackageStaging::stagingPathFor(disk.destination);
        tampering = [&] {
            row.tamper(staging + "/song.json", PackageFolder::jsonFileBytes(toJson(other.song, Json::DateCoding{})));
            if (row.resealed) reseal(staging);
        };
        EXPECT_EQ(failureText(store.writeMarked(next, disk.audioRoot, disk.destination, first.mark)),
                  "The project checksum does not match song.json.");
        EXPECT_FALSE(tampering) << "the staging was complete";
        EXPECT_EQ(snapshot(disk.destination), before);
        EXPECT_EQ(entriesOf(disk.dir.path()), QStringList({"Audio", "Song.vtr"}));
        // Nothing of the refused write stays behind to spoil the next one.
        EXPECT_EQ(await(store.writeMarkedSong(next, disk.audioRoot, disk.destination, first.mark)).mark.revision,
                  next.song.revision);
        EXPECT_EQ(await(store.read(disk.destination)).song, next.song);
    }
}

// A write takes its manifest as the record it coded only while the staged file holds the very bytes it was given:
// one written over once the staging is complete, even with a checksum record made to match, is decoded and
// checked as any package's, and the package in place stays as it was.
TEST(ProjectPackageStore, AStagedManifestThatDoesNotHoldTheCodedBytesIsReadAndChecked)
{
    struct Row {
        const char* name;
        std::function<QByteArray(QByteArray)> tamper;
        QString failure;
    };
    const Row rows[] = {
        {"another title", [](QByteArray bytes) { return bytes.replace("\"title\" : \"", "\"title\" : \"Not "); },
         "The project manifest does not match its decoded content."},
        {"no JSON", [](const QByteArray&) { return QByteArray("{"); }, "In manifest.json"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TamperedWrite write;
        const auto before = snapshot(write.disk.destination);
        ZoduzeProjectV1 next = write.disk.project;
        next.song.revision += 1;
        const QString staging = PackageStaging::stagingPathFor(write.disk.destination);
        write.tampering = [&] {
            const QString manifest = staging + "/manifest.json";
            const QByteArray bytes = row.tamper(readFile(manifest));
            QFile::remove(manifest);
            writeFile(manifest, bytes);
            reseal(staging);
        };
        const QString failure = failureText(
            write.store.writeMarked(next, write.disk.audioRoot, write.disk.destination, write.first.mark));
        EXPECT_TRUE(failure.contains(row.failure)) << failure.toStdString();
        EXPECT_FALSE(write.tampering) << "the staging was complete";
        EXPECT_EQ(snapshot(write.disk.destination), before);
        EXPECT_EQ(
            await(write.store.writeMarkedSong(next, write.disk.audioRoot, write.disk.destination, write.first.mark))
                .mark.revision,
            next.song.revision);
    }
}

TEST(ProjectPackageStore, NeverReplacesANewerRevisionOfTheSameSong)
{
    ProjectOnDisk disk;
    ZoduzeProjectPackageStore store;
    disk.project.song.revision = 5;
    await(store.write(disk.project, disk.audioRoot, disk.destination));
    const QMap<QString, QByteArray> before = snapshot(disk.destination);

    ZoduzeProjectV1 older = disk.project;
    older.song.revision = 2;
    older.song.title = "Written from an older state";
    EXPECT_EQ(failureText(store.write(older, disk.audioRoot, disk.destination)),
              "The project file already holds a newer revision (5) of this song. Open the project again to continue "
              "from it.");
    EXPECT_EQ(snapshot(disk.destination), before) << "the newer package stays as it was";

    // The same revision again, a later one, and another song's package in the place are all written.
    for (const long long revision : {5LL, 6LL}) {
        ZoduzeProjectV1 next = disk.project;
        next.song.revision = revision;
        next.song.title = "Revision " + QString::number(revision);
        EXPECT_EQ(failureText(store.write(next, disk.audioRoot, disk.destination)), "");
        EXPECT_EQ(await(store.read(disk.destination)).song.title, next.song.title);
    }
    const fixtures::ProjectIDs otherIDs;
    ZoduzeProjectV1 other = fixtures::sampleProject(otherIDs);
    other.attachments.clear();
    other.takes.clear();
    other.song.revision = 1;
    EXPECT_EQ(failureText(store.write(other, std::nullopt, disk.destination)), "");
    EXPECT_EQ(await(store.read(disk.destination)).song.id, other.song.id);
}

TEST(ProjectPackageStore, AMarkedWriteGoesOnlyOverThePackageItLastReadOrWrote)
{
    // What stands in the place when the writer, who last wrote revision 5 there, writes revision 6.
    struct Row {
        const char* name;
        std::optional<long long> otherRevision;  // another copy put in the place; absent: the place left alone
        bool removed;
        QString failure;
    };
    const QString replaced = "The project file was replaced by another copy of this song since it was last read. "
                             "Open the project again to continue from it.";
    const Row rows[] = {
        {"the package as written", std::nullopt, false, ""},
        {"another copy at the same revision", 5, false, replaced},
        {"an older copy", 4, false, replaced},
        {"a copy one save ahead", 6, false, replaced},
        {"a copy several saves ahead", 9, false, replaced},
        {"the package gone", std::nullopt, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProjectOnDisk disk;
        ZoduzeProjectPackageStore store;
        disk.project.song.revision = 5;
        const ZoduzeProjectPackageMark written = await(
            store.writeMarked(disk.project, disk.audioRoot, disk.destination, std::nullopt));
        EXPECT_EQ(written.revision, 5);
        EXPECT_EQ(await(store.readMarked(disk.destination, disk.project.song.id)).mark, written)
            << "a read of the same package gives the same mark";

        if (row.otherRevision) {
            // A copy of the song from another writer (a folder sync, a copy over it), written by another program.
            ZoduzeProjectPackageStore other;
            ZoduzeProjectV1 copy = disk.project;
            copy.song.revision = *row.otherRevision;
            copy.song.title = "The collaborator's title";
            QDir(disk.destination).removeRecursively();
            await(other.write(copy, disk.audioRoot, disk.destination));
        }
        if (row.removed) QDir(disk.destination).removeRecursively();
        const QMap<QString, QByteArray> before = snapshot(disk.destination);

        ZoduzeProjectV1 next = disk.project;
        next.song.revision = 6;
        next.song.title = "The window's title";
        const QString failure = failureText(store.writeMarked(next, disk.audioRoot, disk.destination, written));
        if (row.removed) {
            EXPECT_EQ(failure, "The project file is no longer at " + disk.destination + ".");
            EXPECT_FALSE(QFileInfo::exists(disk.destination)) << "no package is made again where it was";
            continue;
        }
        EXPECT_EQ(failure, row.failure);
        if (row.failure.isEmpty()) {
            EXPECT_EQ(await(store.read(disk.destination)).song.title, "The window's title");
        } else {
            EXPECT_EQ(snapshot(disk.destination), before) << "the other copy stays as it was";
        }
    }
}

// An earlier build remembered a package's stamp with the package's lineage after it: the stamp still matches, and
// what is handed back to remember is the stamp without it, so that the lineage is not kept there again.
TEST(ProjectPackageStore, AStampRememberedWithALineageIsMatchedAndGivenBackWithoutIt)
{
    ProjectOnDisk disk;
    ZoduzeProjectPackageStore store;
    await(store.write(disk.project, disk.audioRoot, disk.destination));
    const ZoduzeOpenedProject read = await(
        store.readForOpening(disk.destination, disk.project.song.id, std::nullopt, disk.audioRoot));
    ASSERT_TRUE(read.stamp);
    QStringList lineage;
    for (int n = 0; n < 1000; ++n) lineage.append(Text::uuidText(Text::newUuid()));
    const QString remembered = *read.stamp + "|" + lineage.join(u',');

    const ZoduzeOpenedProject again = await(
        store.readForOpening(disk.destination, disk.project.song.id, remembered, disk.audioRoot));
    EXPECT_FALSE(again.project) << "the package is still as the stamp remembers it";
    // Once the moments after the write have passed, the stamp comes back without the record's digest as well.
    EXPECT_TRUE(again.stamp == read.stamp || again.stamp == read.stamp->section(u'#', 0, 0));
}
