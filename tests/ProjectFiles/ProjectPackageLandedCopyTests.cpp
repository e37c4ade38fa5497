#include "ProjectPackageTestSupport.h"

#include "Foundation/StudioError.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdio>

using namespace zoduze;
using namespace zoduze::testing;

namespace {

// Puts the folder at `from` in `to`'s place as a folder sync does: what was there goes, the other copy comes.
void landInPlace(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    ASSERT_EQ(std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
}

const QString replacedSentence = "The project file was replaced by another copy of this song since it was last "
                                 "read. Open the project again to continue from it.";

}  // namespace

// The window last wrote revision 5 and now writes revision 6 from that mark, while another machine's copy of the
// song lands in the package's place: before the write's check, after the check while the new package is staged,
// or right after the exchange put the new package in place.
TEST(ProjectPackageLandedCopy, ACopyThatLandsAtAnyMomentOfAWriteIsKeptAndTheWriteRefused)
{
    struct Row {
        const char* name;
        std::optional<StagingStep> landsAt;  // absent: before the write begins
        long long copyRevision;
        bool marked;  // a marked write; else a plain one, which refuses only a newer revision
        QString failure;
    };
    const QString newer = "The project file already holds a newer revision (%1) of this song. Open the project "
                          "again to continue from it.";
    const Row rows[] = {
        {"before the check, one save ahead", std::nullopt, 6, true, replacedSentence},
        {"while staged, one save ahead", StagingStep::verified, 6, true, replacedSentence},
        {"while staged, the same revision", StagingStep::verified, 5, true, replacedSentence},
        {"while staged, two saves ahead", StagingStep::verified, 7, true, replacedSentence},
        {"while staged, an older revision", StagingStep::verified, 4, true, replacedSentence},
        {"while staged, a plain write under a newer copy", StagingStep::verified, 9, false, newer.arg(9)},
        {"right after the exchange", StagingStep::exchanged, 6, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProjectOnDisk disk;
        const QString elsewhere = disk.dir.path() + "/Elsewhere/Song.vtr";
        std::function<void()> landing;
        ZoduzeProjectPackageStore store({}, [&](StagingStep step) {
            if (landing && step == row.landsAt) std::exchange(landing, nullptr)();
        });
        disk.project.song.revision = 5;
        const ZoduzeProjectPackageMark written = await(
            store.writeMarked(disk.project, disk.audioRoot, disk.destination, std::nullopt));

        // The other machine's copy, made from an earlier state by another program.
        ZoduzeProjectPackageStore other;
        ZoduzeProjectV1 copy = disk.project;
        copy.song.revision = row.copyRevision;
        copy.song.title = "The collaborator's title";
        await(other.write(copy, disk.audioRoot, elsewhere));
        const QMap<QString, QByteArray> copyFiles = snapshot(elsewhere);
        landing = [&] { landInPlace(elsewhere, disk.destination); };
        if (!row.landsAt) landing();

        ZoduzeProjectV1 next = disk.project;
        next.song.revision = 6;
        next.song.title = "The window's title";
        std::optional<QFuture<ZoduzeProjectPackageMark>> writing;
        QString failure;
        if (row.marked) {
            writing = store.writeMarked(next, disk.audioRoot, disk.destination, written);
            failure = failureText(*writing);
        } else {
            failure = failureText(store.write(next, disk.audioRoot, disk.destination));
        }
        EXPECT_EQ(failure, row.failure);
        EXPECT_EQ(snapshot(disk.destination), copyFiles) << "the copy is in the place, whole and as it came";
        EXPECT_EQ(entriesOf(disk.dir.path()), QStringList({"Audio", "Elsewhere", "Song.vtr"}))
            << "nothing is left beside it";

        if (row.failure.isEmpty()) {
            // The write's mark names what it wrote, not the copy now in the place: the next write from it goes
            // no further than the copy.
            const ZoduzeProjectPackageMark mark = writing->result();
            EXPECT_EQ(mark.revision, 6);
            EXPECT_NE(mark, await(store.readMarked(disk.destination, disk.project.song.id)).mark);
            ZoduzeProjectV1 after = next;
            after.song.revision = 7;
            EXPECT_EQ(failureText(store.writeMarked(after, disk.audioRoot, disk.destination, mark)), replacedSentence);
            EXPECT_EQ(snapshot(disk.destination), copyFiles);
        }
    }
}

// A package that leaves its place while a marked write is staged is not made again there. What a sync emptied or
// left half-written meanwhile is no other copy: the exchange that took it out stands, the new save stays in the
// place, and the next save goes on from it.
TEST(ProjectPackageLandedCopy, APackageGoneOrDamagedMidWriteIsNamedForWhatHappened)
{
    const struct {
        const char* name;
        std::function<void(const QString& package)> damage;  // empty: the package is deleted
    } rows[] = {
        {"package deleted", {}},
        {"checksum record deleted", [](const QString& package) { QFile::remove(package + "/checksums.json"); }},
        {"emptied, the folder left",
         [](const QString& package) {
             QDir(package).removeRecursively();
             QDir().mkpath(package);
         }},
        {"half of it deleted",
         [](const QString& package) {
             QFile::remove(package + "/manifest.json");
             QDir(package + "/takes").removeRecursively();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProjectOnDisk disk;
        std::function<void()> removing;
        ZoduzeProjectPackageStore store({}, [&](StagingStep step) {
            if (removing && step == StagingStep::verified) std::exchange(removing, nullptr)();
        });
        const ZoduzeProjectPackageMark written = await(
            store.writeMarked(disk.project, disk.audioRoot, disk.destination, std::nullopt));
        removing = [&] {
            if (row.damage) row.damage(disk.destination);
            else QDir(disk.destination).removeRecursively();
        };

        ZoduzeProjectV1 next = disk.project;
        next.song.revision += 1;
        next.song.title = "Written over the damage";
        QFuture<ZoduzeProjectPackageMark> writing = store.writeMarked(next, disk.audioRoot, disk.destination, written);
        const QString failure = failureText(writing);
        if (!row.damage) {
            EXPECT_EQ(failure, "The project file is no longer at " + disk.destination + ".");
            EXPECT_FALSE(QFileInfo::exists(disk.destination)) << "no package is made again where it was";
            EXPECT_EQ(entriesOf(disk.dir.path()), QStringList({"Audio"}));
            continue;
        }
        EXPECT_EQ(failure, "");
        EXPECT_EQ(entriesOf(disk.dir.path()), QStringList({"Audio", "Song.vtr"})) << "nothing is left beside it";
        const ZoduzeMarkedProject now = await(store.readMarked(disk.destination, next.song.id));
        EXPECT_EQ(now.project.song.title, "Written over the damage") << "the new save stays in the place";
        ZoduzeProjectV1 after = next;
        after.song.revision += 1;
        EXPECT_EQ(failureText(store.writeMarked(after, disk.audioRoot, disk.destination, writing.result())), "");
    }
}

// A marked write does not go over something in the package's place that is no readable package (a folder a sync
// emptied, a damaged manifest): it is refused, naming the package and what is wrong with it, and left as it is.
TEST(ProjectPackageLandedCopy, AnUnreadablePackageInPlaceIsNamedAndLeftAlone)
{
    const struct {
        const char* name;
        std::function<void(const QString& package)> damage;
        QString reason;
    } rows[] = {
        {"emptied, the folder left",
         [](const QString& package) {
             QDir(package).removeRecursively();
             QDir().mkpath(package);
         },
         "The Zoduze project is incomplete or damaged: Missing manifest.json."},
        {"checksum record deleted", [](const QString& package) { QFile::remove(package + "/checksums.json"); },
         "The Zoduze project is incomplete or damaged: Missing checksums.json."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProjectOnDisk disk;
        ZoduzeProjectPackageStore store;
        const ZoduzeProjectPackageMark written = await(
            store.writeMarked(disk.project, disk.audioRoot, disk.destination, std::nullopt));
        row.damage(disk.destination);
        const QMap<QString, QByteArray> damaged = snapshot(disk.destination);

        ZoduzeProjectV1 next = disk.project;
        next.song.revision += 1;
        EXPECT_EQ(failureText(store.writeMarked(next, disk.audioRoot, disk.destination, written)),
                  "The project package at " + disk.destination + " could not be read. " + row.reason);
        EXPECT_EQ(snapshot(disk.destination), damaged);
        EXPECT_EQ(entriesOf(disk.dir.path()), QStringList({"Audio", "Song.vtr"}));
    }
}

// Each save names the save it was made from, so that two copies written apart can be told from one written after
// the other; a package of an earlier build, without that record, still reads and is written on.
TEST(ProjectPackageLandedCopy, EachSaveRecordsTheSavesItWasMadeFrom)
{
    ProjectOnDisk disk;
    ZoduzeProjectPackageStore store;
    const ZoduzeProjectPackageMark first = await(
        store.writeMarked(disk.project, disk.audioRoot, disk.destination, std::nullopt));
    ASSERT_EQ(first.lineage.size(), 1);
    ZoduzeProjectV1 next = disk.project;
    next.song.revision += 1;
    const ZoduzeProjectPackageMark second = await(store.writeMarked(next, disk.audioRoot, disk.destination, first));
    EXPECT_EQ(second.lineage, QList<QUuid>({second.lineage.first(), first.lineage.first()}));
    EXPECT_EQ(await(store.readMarked(disk.destination, disk.project.song.id)).mark, second);

    // As an earlier build left it, as far as a reader can tell; and with a lineage that does not read, which only
    // tells how this copy stands to others: the song reads, and its lineage is unknown.
    for (const Json::Value& lineage : {Json::Value(), Json::Value(Json::Array{Json::Value::integer(1)})}) {
        editJson(disk.destination + "/manifest.json",
                 [&](Json::Object& manifest) { manifest.set(QStringLiteral("lineage"), lineage); });
        reseal(disk.destination);
        const ZoduzeMarkedProject old = await(store.readMarked(disk.destination, disk.project.song.id));
        EXPECT_EQ(old.project.song, next.song);
        EXPECT_TRUE(old.mark.lineage.isEmpty());
        next.song.revision += 1;
        EXPECT_EQ(await(store.writeMarked(next, disk.audioRoot, disk.destination, old.mark)).lineage.size(), 1);
    }
}

// A package that names more saves than a package keeps (a tool's, a damaged one) is read as naming its newest ones
// only: what this machine remembers of it, and the lineage a save made from it writes, stay bounded, and it is the
// oldest saves that are let go.
TEST(ProjectPackageLandedCopy, ALineageLongerThanAPackageKeepsIsReadAsItsNewestSaves)
{
    ProjectOnDisk disk;
    ZoduzeProjectPackageStore store;
    await(store.writeMarked(disk.project, disk.audioRoot, disk.destination, std::nullopt));
    QList<QUuid> lineage;
    for (int n = 0; n < 100; ++n) lineage.append(QUuid::createUuid());
    editJson(disk.destination + "/manifest.json",
             [&](Json::Object& manifest) { manifest.set(QStringLiteral("lineage"), toJson(lineage)); });
    reseal(disk.destination);

    const ZoduzeMarkedProject read = await(store.readMarked(disk.destination, disk.project.song.id));
    EXPECT_EQ(read.mark.lineage, lineage.first(64));
    ZoduzeProjectV1 next = disk.project;
    next.song.revision += 1;
    const ZoduzeProjectPackageMark written = await(
        store.writeMarked(next, disk.audioRoot, disk.destination, read.mark));
    ASSERT_EQ(written.lineage.size(), 64);
    EXPECT_EQ(written.lineage.mid(1), lineage.first(63));
}
