// The package store writing a song as a package and reading it back: the layout it writes, the writes it
// refuses, and the sentence a damaged package is refused with.
#include "ProjectPackageTestSupport.h"

#include "ProjectFiles/ZoduzeProjectManifest.h"

#include "common/FileSizeLimit.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace zoduze;
using namespace zoduze::testing;

namespace {

QStringList layoutOf(const QString& root)
{
    return snapshot(root).keys();
}

}  // namespace

TEST(ProjectPackageStore, WritesTheLayoutAndReadsBackInCanonicalOrder)
{
    ProjectOnDisk disk;
    ZoduzeProjectPackageStore store;
    await(store.write(disk.project, disk.audioRoot, disk.destination));

    const SongTake& first = disk.project.takes[0];
    const SongTake& second = disk.project.takes[1];
    const QString takeA = "takes/" + Text::uuidText(first.id);
    const QString takeB = "takes/" + Text::uuidText(second.id);
    QStringList expected = {"checksums.json",
                            "credits",
                            "credits/contributors.json",
                            "credits/split-proposals.json",
                            "exports",
                            "manifest.json",
                            "reviews",
                            "reviews/feedback.json",
                            "song.json",
                            "sync",
                            "sync/metadata.json",
                            "takes",
                            takeA,
                            takeA + "/original",
                            takeA + "/original/Take 1 (final).m4a",
                            takeA + "/take.json",
                            takeB,
                            takeB + "/original",
                            takeB + "/original/second.m4a",
                            takeB + "/take.json",
                            "versions",
                            "versions/" + Text::uuidText(disk.ids.version) + ".json"};
    expected.sort();
    EXPECT_EQ(layoutOf(disk.destination), expected);
    EXPECT_EQ(readFile(disk.destination + "/" + takeA + "/original/Take 1 (final).m4a"), QByteArray(5000, 'a'));

    // The checksum record agrees with an independent tool, file by file.
    const auto record = PackageFolder::decodeJSON<ZoduzeProjectChecksumsV1, ZoduzeProjectPackageError>(
        disk.destination, "checksums.json", PackageFolder::maximumChecksumsBytes);
    QStringList files;
    for (const QString& path : expected) {
        if (QFileInfo(disk.destination + "/" + path).isFile() && path != "checksums.json") files.append(path);
    }
    EXPECT_EQ(record.algorithm, "sha256");
    EXPECT_EQ(record.files.keys(), files);
    QProcess sha256sum;
    sha256sum.setWorkingDirectory(disk.destination);
    sha256sum.start("sha256sum", files);
    ASSERT_TRUE(sha256sum.waitForFinished());
    for (const QByteArray& line : sha256sum.readAllStandardOutput().split('\n')) {
        if (line.isEmpty()) continue;
        const QString path = QString::fromUtf8(line.mid(66));
        EXPECT_EQ(record.files.value(path), QString::fromLatin1(line.left(64))) << path.toStdString();
    }

    const ZoduzeProjectV1 read = await(store.read(disk.destination));
    const ZoduzeProjectV1 expectedProject = asStored(disk.project, disk.destination);
    EXPECT_TRUE(read == expectedProject);
    EXPECT_EQ(read.takes[0].fileName == "Take 1 (final).m4a" || read.takes[1].fileName == "Take 1 (final).m4a", true);
    EXPECT_EQ(read.takes[0].relativeLocalPath,
              "takes/" + Text::uuidText(read.takes[0].id) + "/original/" + read.takes[0].fileName);

    const auto manifest = PackageFolder::decodeJSON<ZoduzeProjectManifestV1, ZoduzeProjectPackageError>(
        disk.destination, "manifest.json", PackageFolder::maximumManifestBytes);
    ZoduzeProjectManifestV1 made = ZoduzeProjectManifestV1::make(disk.project);
    EXPECT_EQ(manifest.lineage.size(), 1) << "the first save of a package starts its lineage";
    made.lineage = manifest.lineage;
    EXPECT_EQ(manifest, made);
    EXPECT_EQ(manifest.takeIDs, ProjectModelRules::ids(expectedProject.takes));
    EXPECT_EQ(manifest.contributorIDs, ProjectModelRules::ids(expectedProject.contributors));
    // The caller's audio store keeps its own names.
    EXPECT_TRUE(QFile::exists(disk.audioRoot + "/" + first.relativeLocalPath));
}

TEST(ProjectPackageStore, SmallProjectsGetOnlyTheFilesTheyNeed)
{
    QTemporaryDir dir;
    fixtures::ProjectIDs ids;
    ZoduzeProjectV1 bare = fixtures::sampleProject(ids);
    bare.versions.clear();
    bare.takes.clear();
    bare.contributors.clear();
    bare.feedback.clear();
    bare.attachments.clear();
    bare.syncMetadata.reset();
    ZoduzeProjectV1 proposalOnly = bare;
    bare.splitProposals.clear();
    ZoduzeProjectPackageStore store;

    await(store.write(bare, std::nullopt, dir.path() + "/Bare.vtr"));
    EXPECT_EQ(layoutOf(dir.path() + "/Bare.vtr"),
              QStringList({"checksums.json", "exports", "manifest.json", "song.json"}));
    const auto record = PackageFolder::decodeJSON<ZoduzeProjectChecksumsV1, ZoduzeProjectPackageError>(
        dir.path() + "/Bare.vtr", "checksums.json", PackageFolder::maximumChecksumsBytes);
    EXPECT_EQ(record.files.keys(), QStringList({"manifest.json", "song.json"}));
    EXPECT_TRUE(await(store.read(dir.path() + "/Bare.vtr")) == bare);

    await(store.write(proposalOnly, std::nullopt, dir.path() + "/Proposal.vtr"));
    EXPECT_EQ(Json::parse(readFile(dir.path() + "/Proposal.vtr/credits/contributors.json")),
              Json::Value(Json::Array{}));
    EXPECT_TRUE(await(store.read(dir.path() + "/Proposal.vtr")) == proposalOnly);
}

TEST(ProjectPackageStore, AcceptsOnlyProjectExtensions)
{
    QTemporaryDir dir;
    fixtures::ProjectIDs ids;
    ZoduzeProjectV1 project = fixtures::sampleProject(ids);
    project.takes.clear();
    project.attachments.clear();
    ZoduzeProjectPackageStore store;
    const QString refused = "Zoduze projects must use the .vtr extension. Older .zoduze projects are still supported.";
    const struct {
        const char* name;
        QString failure;
    } rows[] = {{"Upper.VTR", ""}, {"Legacy.zoduze", ""}, {"Notes.json", refused}, {"Plain", refused}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString destination = dir.path() + "/" + row.name;
        EXPECT_EQ(failureText(store.write(project, std::nullopt, destination)), row.failure);
        EXPECT_EQ(QFileInfo::exists(destination), row.failure.isEmpty());
    }
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"Legacy.zoduze", "Upper.VTR"}));
}

TEST(ProjectPackageStore, RefusedWritesLeaveTheDestinationAlone)
{
    const struct {
        const char* name;
        std::function<std::optional<QString>(ProjectOnDisk&)> prepare;  // returns the audio root to pass
        QString failure;
        rlim_t fileSizeLimit = RLIM_INFINITY;  // a small one fails writes as a full disk does
    } rows[] = {
        {"no audio root", [](ProjectOnDisk&) { return std::nullopt; },
         "The project contains takes but no original-audio source was supplied."},
        {"climbs out of the audio root",
         [](ProjectOnDisk& d) {
             d.project.takes[1].relativeLocalPath = "../x";
             writeFile(d.dir.path() + "/x", "outside");
             return std::optional(d.audioRoot);
         },
         "The project contains an unsafe relative path: ../x"},
        {"original gone",
         [](ProjectOnDisk& d) {
             QFile::remove(d.audioRoot + "/" + d.project.takes[1].relativeLocalPath);
             return std::optional(d.audioRoot);
         },
         "The original project file is missing: Takes/%1/second.m4a"},
        {"original changed since recorded",
         [](ProjectOnDisk& d) {
             writeFile(d.audioRoot + "/" + d.project.takes[1].relativeLocalPath, QByteArray(7000, 'c'));
             return std::optional(d.audioRoot);
         },
         "Original take %1 does not match its recorded checksum."},
        {"attachment",
         [](ProjectOnDisk& d) {
             d.project.attachments = fixtures::sampleProject(d.ids).attachments;
             return std::optional(d.audioRoot);
         },
         "Project attachments are not supported by this package writer yet."},
        {"attachment and a foreign take",
         [](ProjectOnDisk& d) {
             d.project.attachments = fixtures::sampleProject(d.ids).attachments;
             d.project.takes[0].songID = Text::newUuid();
             return std::optional(d.audioRoot);
         },
         "The Zoduze project is incomplete or damaged: A child record belongs to another project."},
        {"disk full at the first record", [](ProjectOnDisk& d) { return std::optional(d.audioRoot); },
         "The file “manifest.json” couldn’t be saved. File too large.", 64},
        {"disk full at a copied original", [](ProjectOnDisk& d) { return std::optional(d.audioRoot); },
         "The file “second.m4a” couldn’t be copied. File too large.", 4096},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProjectOnDisk disk;
        ZoduzeProjectPackageStore store;
        ZoduzeProjectV1 previous = disk.project;
        previous.takes.removeLast();
        await(store.write(previous, disk.audioRoot, disk.destination));
        const auto before = snapshot(disk.destination);

        const auto audioRoot = row.prepare(disk);
        QString expected = row.failure;
        if (expected.contains("%1")) expected = expected.arg(Text::uuidText(disk.project.takes[1].id));
        const QString failure = withFileSizeLimit(
            row.fileSizeLimit, [&] { return failureText(store.write(disk.project, audioRoot, disk.destination)); });
        EXPECT_EQ(failure, expected);
        EXPECT_EQ(snapshot(disk.destination), before);
        EXPECT_EQ(entriesOf(disk.dir.path()),
                  QStringList({"Audio", "Song.vtr"})
                      + (QFile::exists(disk.dir.path() + "/x") ? QStringList{"x"} : QStringList{}));
    }
}

TEST(ProjectPackageStore, ATakeWithoutLocalAudioIsKeptWithoutAnOriginal)
{
    ProjectOnDisk disk;
    SongTake& restored = disk.project.takes[1];
    QFile::remove(disk.audioRoot + "/" + restored.relativeLocalPath);
    restored.relativeLocalPath.clear();  // restored from a song package that did not carry its original
    ZoduzeProjectPackageStore store;
    await(store.write(disk.project, disk.audioRoot, disk.destination));

    const QString folder = "takes/" + Text::uuidText(restored.id);
    EXPECT_TRUE(QFileInfo::exists(disk.destination + "/" + folder + "/take.json"));
    EXPECT_FALSE(QFileInfo::exists(disk.destination + "/" + folder + "/original"));
    const ZoduzeProjectV1 read = await(store.read(disk.destination));
    EXPECT_TRUE(read == asStored(disk.project, disk.destination));

    // A take that names an original which is not there is still refused.
    restored.relativeLocalPath = "Takes/gone.m4a";
    EXPECT_EQ(failureText(store.write(disk.project, disk.audioRoot, disk.destination)),
              "The original project file is missing: Takes/gone.m4a");
}

TEST(ProjectPackageStore, RefusesDamagedPackagesWithTheirOwnSentence)
{
    using Edit = std::function<void(const QString& root, const ZoduzeProjectV1& project)>;
    const auto takePath = [](const ZoduzeProjectV1& p, int index) {
        return "takes/" + Text::uuidText(ProjectModelRules::inIdOrder(p.takes)[index].id);
    };
    const auto originalOf = [&](const QString& root, const ZoduzeProjectV1& p) {
        const QString folder = root + "/" + takePath(p, 0) + "/original";
        return folder + "/" + QDir(folder).entryList(QDir::Files).first();
    };
    const QString damaged = "The Zoduze project is incomplete or damaged: ";
    const struct {
        const char* name;
        Edit edit;
        QString failure;  // "%1": the first take's path in the package, "%2": its identifier
    } rows[] = {
        {"flipped byte",
         [&](const QString& root, const ZoduzeProjectV1& p) {
             QByteArray bytes = readFile(originalOf(root, p));
             bytes[100] = 'z';
             writeFile(originalOf(root, p), bytes);
         },
         "The project checksum does not match %1/original/%3."},
        {"extra file", [](const QString& root, const ZoduzeProjectV1&) { writeFile(root + "/exports/notes.txt", "x"); },
         "The project file inventory does not match its checksum record."},
        {"byte count off by one",
         [&](const QString& root, const ZoduzeProjectV1& p) {
             editJson(root + "/" + takePath(p, 0) + "/take.json", [](Json::Object& take) {
                 take.set("byteCount", Json::Value::integer(take.find(u"byteCount")->numberText().toLongLong() + 1));
             });
             reseal(root);
         },
         "Original take %2 does not match its recorded checksum."},
        {"changed manifest",
         [](const QString& root, const ZoduzeProjectV1&) {
             editJson(root + "/manifest.json", [](Json::Object& m) { m.set("title", QString("Night drive")); });
         },
         "The project checksum does not match manifest.json."},
        {"changed manifest, record made to agree",
         [](const QString& root, const ZoduzeProjectV1&) {
             editJson(root + "/manifest.json", [](Json::Object& m) { m.set("title", QString("Night drive")); });
             reseal(root);
         },
         "The project manifest does not match its decoded content."},
        {"manifest names a path outside",
         [](const QString& root, const ZoduzeProjectV1&) {
             editJson(root + "/manifest.json", [](Json::Object& m) { m.set("songPath", QString("../x")); });
             reseal(root);
         },
         "The project contains an unsafe relative path: ../x"},
        {"take names a path outside",
         [&](const QString& root, const ZoduzeProjectV1& p) {
             editJson(root + "/" + takePath(p, 0) + "/take.json",
                      [](Json::Object& take) { take.set("relativeLocalPath", QString("../x")); });
             reseal(root);
         },
         "The project contains an unsafe relative path: ../x"},
        {"take original reached through a link",
         [&](const QString& root, const ZoduzeProjectV1& p) {
             const QString original = originalOf(root, p);
             const QString outside = root + "/../outside.m4a";
             QFile::rename(original, outside);
             QFile::link(outside, original);
             reseal(root);
         },
         "The project contains an unsafe relative path: %1/original/%3"},
        {"take folder gone",
         [&](const QString& root, const ZoduzeProjectV1& p) {
             QDir(root + "/" + takePath(p, 0)).removeRecursively();
             reseal(root);
         },
         damaged + "Missing take.json."},
        {"split proposals out of order",
         [](const QString& root, const ZoduzeProjectV1& p) {
             SplitProposal extra = p.splitProposals.first();
             extra.id = *Text::parseUuid(u"00000000-0000-4000-8000-000000000000");
             QList<SplitProposal> proposals = ProjectModelRules::inIdOrder(p.splitProposals);
             proposals.append(extra);  // the smallest identifier, written last
             PackageFolder::writeRecord(root + "/credits/split-proposals.json", proposals);
             editJson(root + "/manifest.json", [&](Json::Object& m) {
                 m.set("splitProposalIDs", toJson(ProjectModelRules::ids(ProjectModelRules::inIdOrder(proposals))));
             });
             reseal(root);
         },
         "The project manifest does not match its decoded content."},
        {"foreign format",
         [](const QString& root, const ZoduzeProjectV1&) {
             editJson(root + "/manifest.json",
                      [](Json::Object& m) { m.set("format", QString("com.zoduze.studio.idea")); });
             reseal(root);
         },
         damaged + "Unexpected project format identifier."},
        {"newer format",
         [](const QString& root, const ZoduzeProjectV1&) {
             editJson(root + "/manifest.json",
                      [](Json::Object& m) { m.set("formatVersion", Json::Value::integer(2)); });
             reseal(root);
         },
         "Zoduze project format version 2 is not supported."},
        {"package gone", [](const QString& root, const ZoduzeProjectV1&) { QDir(root).removeRecursively(); },
         damaged + "The project package is missing."},
        // Special files fail at once, before anything is read from them.
        {"manifest is a link to a device",
         [](const QString& root, const ZoduzeProjectV1&) { replaceWithDeviceLink(root + "/manifest.json"); },
         "The project contains an unsafe relative path: manifest.json"},
        {"manifest is a pipe",
         [](const QString& root, const ZoduzeProjectV1&) { replaceWithPipe(root + "/manifest.json"); },
         "The project contains an unsafe relative path: manifest.json"},
        {"checksum record is a link to a device",
         [](const QString& root, const ZoduzeProjectV1&) { replaceWithDeviceLink(root + "/checksums.json"); },
         "The project contains an unsafe relative path: checksums.json"},
        {"checksum record is a pipe",
         [](const QString& root, const ZoduzeProjectV1&) { replaceWithPipe(root + "/checksums.json"); },
         "The project contains an unsafe relative path: checksums.json"},
        {"song record is a link to a device",
         [](const QString& root, const ZoduzeProjectV1&) { replaceWithDeviceLink(root + "/song.json"); },
         "The project file inventory does not match its checksum record."},
        {"take record is a pipe",
         [&](const QString& root, const ZoduzeProjectV1& p) {
             replaceWithPipe(root + "/" + takePath(p, 0) + "/take.json");
         },
         "The project file inventory does not match its checksum record."},
        {"manifest far too large",
         [](const QString& root, const ZoduzeProjectV1&) {
             editJson(root + "/manifest.json",
                      [](Json::Object& m) { m.set("padding", QString(9 * 1024 * 1024, u'x')); });
             reseal(root);
         },
         damaged + "manifest.json is too large."},
        {"song record not JSON",
         [](const QString& root, const ZoduzeProjectV1&) {
             writeFile(root + "/song.json", "{\"id\": ");
             reseal(root);
         },
         damaged + "In song.json, invalid JSON at offset 7: Invalid value."},
        {"emptied by a sync",
         [](const QString& root, const ZoduzeProjectV1&) {
             QDir(root).removeRecursively();
             QDir().mkpath(root);
         },
         damaged + "Missing manifest.json."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProjectOnDisk disk;
        ZoduzeProjectPackageStore store;
        await(store.write(disk.project, disk.audioRoot, disk.destination));
        const SongTake firstTake = ProjectModelRules::inIdOrder(disk.project.takes).first();
        row.edit(disk.destination, disk.project);
        const QString expected = QString(row.failure)
                                     .replace("%1", "takes/" + Text::uuidText(firstTake.id))
                                     .replace("%2", Text::uuidText(firstTake.id))
                                     .replace("%3",
                                              PackageFolder::safeFileName(firstTake.fileName,
                                                                          PackageFolder::SafeNameStyle::project));
        // Every refusal names the package it is about.
        const QString named = "The project package at " + disk.destination + " could not be read. " + expected;
        EXPECT_EQ(failureText(store.read(disk.destination)), named);
        EXPECT_EQ(failureText(store.validate(disk.destination)), named);
        EXPECT_EQ(failureText(store.readForOpening(disk.destination, disk.project.song.id, std::nullopt, std::nullopt)),
                  named);
    }
}

TEST(ProjectPackageStore, ReadsWhatItMayAndMatchesTheSong)
{
    ProjectOnDisk disk;
    ZoduzeProjectPackageStore store;
    await(store.write(disk.project, disk.audioRoot, disk.destination));

    EXPECT_EQ(failureText(store.read(disk.destination, Text::newUuid())),
              "The selected project does not match the missing Song.");
    EXPECT_EQ(await(store.read(disk.destination, disk.project.song.id)).song.id, disk.project.song.id);

    // Hidden files, an unlisted version file and contributors in another order do not matter.
    writeFile(disk.destination + "/.directory", "view settings");
    writeFile(disk.destination + "/exports/.hidden", "x");
    SongVersion unlisted = disk.project.versions.first();
    unlisted.id = Text::newUuid();
    PackageFolder::writeRecord(disk.destination + "/versions/" + Text::uuidText(unlisted.id) + ".json", unlisted);
    QList<Contributor> reversed = ProjectModelRules::inIdOrder(disk.project.contributors);
    std::reverse(reversed.begin(), reversed.end());
    PackageFolder::writeRecord(disk.destination + "/credits/contributors.json", reversed);
    reseal(disk.destination);

    const ZoduzeProjectV1 read = await(store.read(disk.destination));
    EXPECT_EQ(read.versions.size(), 1);
    EXPECT_EQ(read.contributors, reversed) << "contributors keep their file order";
}
