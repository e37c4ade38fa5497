#include "ProjectPackageTestSupport.h"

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

}  // namespace

// Runs only inside the child process that the test below starts: writes the project it is given and
// kills itself, without any chance to clean up, at the requested step.
TEST(ProjectPackageKilledWrite, ChildWritesUntilKilled)
{
    const QByteArray step = qgetenv(stepVariable);
    if (step.isEmpty()) GTEST_SKIP() << "started by KilledAtEachStepLeavesAWholePackage";
    const auto project = Json::decode<ZoduzeProjectV1>(readFile(qEnvironmentVariable("ZV_KILL_WRITE_PROJECT")));
    ZoduzeProjectPackageStore store({}, [&](StagingStep reached) {
        if (int(reached) == step.toInt()) ::kill(::getpid(), SIGKILL);
    });
    await(store.write(project, qEnvironmentVariable("ZV_KILL_WRITE_AUDIO"), qEnvironmentVariable("ZV_KILL_WRITE_DESTINATION")));
    ADD_FAILURE() << "the write ran to its end";
}

TEST(ProjectPackageKilledWrite, KilledAtEachStepLeavesAWholePackage)
{
    const StagingStep steps[] = {StagingStep::stagingCreated, StagingStep::originalStaged, StagingStep::checksumsWritten,
                                 StagingStep::verified,       StagingStep::exchanged,      StagingStep::previousRemoved};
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
        const QString projectFile = disk.dir.path() + "/next.json";
        writeFile(projectFile, Json::encode(next));

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(stepVariable, QString::number(int(step)));
        environment.insert("ZV_KILL_WRITE_PROJECT", projectFile);
        environment.insert("ZV_KILL_WRITE_AUDIO", disk.audioRoot);
        environment.insert("ZV_KILL_WRITE_DESTINATION", disk.destination);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=ProjectPackageKilledWrite.ChildWritesUntilKilled"});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();

        if (int(step) < int(StagingStep::exchanged)) {
            EXPECT_EQ(snapshot(disk.destination), before);
            EXPECT_TRUE(await(store.read(disk.destination)) == asStored(previous, disk.destination));
        } else {
            EXPECT_TRUE(await(store.read(disk.destination)) == asStored(next, disk.destination));
        }

        // The next save clears whatever the interrupted one left beside the package.
        await(store.write(next, disk.audioRoot, disk.destination));
        EXPECT_EQ(entriesOf(disk.dir.path()),
                  QStringList({"Audio", "Song.vtr", "next.json"}));
    }
}
