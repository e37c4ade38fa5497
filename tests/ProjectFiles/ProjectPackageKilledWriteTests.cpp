#include "ProjectPackageTestSupport.h"

#include "Foundation/FolderReplacement.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace zoduze;
using namespace zoduze::testing;

namespace {

const char* const stepVariable = "ZV_KILL_WRITE_AT_STEP";
// "exchange" or "two renames": kills the write inside the replacement of the package folder.
const char* const replacementVariable = "ZV_KILL_WRITE_IN_REPLACEMENT";

// Starts the child below on `next` and waits until it was killed.
void writeInKilledChild(const ProjectOnDisk& disk, const ZoduzeProjectV1& next, const char* variable,
                        const QString& value)
{
    const QString projectFile = disk.dir.path() + "/next.json";
    writeFile(projectFile, Json::encode(next));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(variable, value);
    environment.insert("ZV_KILL_WRITE_PROJECT", projectFile);
    environment.insert("ZV_KILL_WRITE_AUDIO", disk.audioRoot);
    environment.insert("ZV_KILL_WRITE_DESTINATION", disk.destination);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ProjectPackageKilledWrite.ChildWritesUntilKilled"});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
}

}  // namespace

// Runs only inside the child process that the tests below start: writes the project it is given and
// kills itself, without any chance to clean up, at the requested step or inside the replacement.
TEST(ProjectPackageKilledWrite, ChildWritesUntilKilled)
{
    const QByteArray step = qgetenv(stepVariable);
    const QByteArray replacement = qgetenv(replacementVariable);
    if (step.isEmpty() && replacement.isEmpty()) GTEST_SKIP() << "started by the tests of killed writes";
    if (!replacement.isEmpty()) {
        FolderReplacementTesting::forceTwoRenames(replacement == "two renames");
        FolderReplacementTesting::setInterruption([] { ::kill(::getpid(), SIGKILL); });
    }
    const auto project = Json::decode<ZoduzeProjectV1>(readFile(qEnvironmentVariable("ZV_KILL_WRITE_PROJECT")));
    ZoduzeProjectPackageStore store({}, [&](StagingStep reached) {
        if (!step.isEmpty() && int(reached) == step.toInt()) ::kill(::getpid(), SIGKILL);
    });
    await(store.write(project, qEnvironmentVariable("ZV_KILL_WRITE_AUDIO"),
                      qEnvironmentVariable("ZV_KILL_WRITE_DESTINATION")));
    ADD_FAILURE() << "the write ran to its end";
}

TEST(ProjectPackageKilledWrite, KilledAtEachStepLeavesAWholePackage)
{
    const StagingStep steps[] = {StagingStep::stagingCreated,   StagingStep::originalStaged,
                                 StagingStep::checksumsWritten, StagingStep::verified,
                                 StagingStep::exchanged,        StagingStep::previousRemoved};
    for (StagingStep step : steps) {
        SCOPED_TRACE(int(step));
        ProjectOnDisk disk;
        ZoduzeProjectV1 previous = disk.project;
        previous.takes.removeLast();
        ZoduzeProjectPackageStore store;
        await(store.write(previous, disk.audioRoot, disk.destination));
        const auto before = snapshot(disk.destination);

        ZoduzeProjectV1 next = disk.project;
        next.song.title = "Night Drive (second mix)";
        ASSERT_NO_FATAL_FAILURE(writeInKilledChild(disk, next, stepVariable, QString::number(int(step))));

        if (int(step) < int(StagingStep::exchanged)) {
            EXPECT_EQ(snapshot(disk.destination), before);
            EXPECT_TRUE(await(store.read(disk.destination)) == asStored(previous, disk.destination));
        } else {
            EXPECT_TRUE(await(store.read(disk.destination)) == asStored(next, disk.destination));
        }

        // The next save clears whatever the interrupted one left beside the package.
        await(store.write(next, disk.audioRoot, disk.destination));
        EXPECT_EQ(entriesOf(disk.dir.path()), QStringList({"Audio", "Song.vtr", "next.json"}));
    }
}

// Where the file system cannot exchange two names, a write killed between its two renames leaves no
// package in place, only the previous one parked beside it: the next read and the next write put it
// back first. With the exchange the new package is whole in place at once.
TEST(ProjectPackageKilledWrite, KilledInsideTheReplacementLeavesAWholePackageOnBothPaths)
{
    for (const bool twoRenames : {false, true}) {
        for (const bool readFirst : {true, false}) {
            SCOPED_TRACE(std::string(twoRenames ? "two renames" : "exchange")
                         + (readFirst ? ", read first" : ", write first"));
            ProjectOnDisk disk;
            ZoduzeProjectV1 previous = disk.project;
            previous.takes.removeLast();
            ZoduzeProjectPackageStore store;
            await(store.write(previous, disk.audioRoot, disk.destination));

            ZoduzeProjectV1 next = disk.project;
            next.song.title = "Night Drive (second mix)";
            ASSERT_NO_FATAL_FAILURE(
                writeInKilledChild(disk, next, replacementVariable, twoRenames ? "two renames" : "exchange"));
            EXPECT_EQ(QFileInfo::exists(disk.destination), !twoRenames);

            if (readFirst) {
                const ZoduzeProjectV1 read = await(store.read(disk.destination));
                EXPECT_TRUE(read == asStored(twoRenames ? previous : next, disk.destination));
            }
            await(store.write(next, disk.audioRoot, disk.destination));
            EXPECT_TRUE(await(store.read(disk.destination)) == asStored(next, disk.destination));
            EXPECT_EQ(entriesOf(disk.dir.path()), QStringList({"Audio", "Song.vtr", "next.json"}));
        }
    }
}
