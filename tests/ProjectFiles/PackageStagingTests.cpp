/*
 * Checks how a package is written into a staging folder beside its destination and then swapped
 * into place. A run fills the staging folder, writes the checksum record, verifies the result,
 * exchanges it with the destination and removes the previous package. The tests break this
 * sequence at different points through its callbacks and compare the destination with what it held
 * before. They also check which hidden folders stay behind and which path an error names.
 */
#include "PackageTestSupport.h"

#include "ProjectFiles/internal/PackageStaging.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>

#include <gtest/gtest.h>

using namespace zoduze;
using namespace zoduze::testing;

namespace {

// A type of the tests' own, so that catching it proves a callback's exception reaches the caller
// unchanged.
struct Failure {
    const char* where;
};

// A staged write of a package holding the given files, verified by a full check of its checksum record.
StagedPackageWrite writeOf(const QString& destination, QMap<QString, QByteArray> files)
{
    StagedPackageWrite write;
    write.destination = destination;
    // The files are captured by value because fill runs only after writeOf has returned. It does
    // not write checksums.json; the run adds that between fill and verify, which needs it.
    write.fill = [files](const QString& staging) {
        for (auto it = files.begin(); it != files.end(); ++it) writeFile(staging + "/" + it.key(), it.value());
    };
    write.verify = [](const QString& staging) {
        PackageFolder::verifyPackageFiles<RaisedPackageError>(staging, {"kind", 1, 1, "a.txt", "checksums.json"},
                                                              {"kind", "foreign"});
    };
    return write;
}

// Staging and backup folders have names starting with a dot, so this shows what a run left beside
// the destination.
QStringList hiddenSiblings(const QString& folder)
{
    return entriesOf(folder).filter(QRegularExpression("^\\."));
}

}  // namespace

TEST(StagedPackageWrite, InstallsAndReplacesWholeFolders)
{
    QTemporaryDir dir;
    const QString destination = dir.path() + "/Song.vtr";
    std::vector<StagingStep> steps;
    // The second write has no old/only-first.txt, so copying new files over the old folder instead
    // of replacing it would leave that file behind.
    auto first = writeOf(destination, {{"a.txt", "one"}, {"old/only-first.txt", "x"}});
    first.observe = [&](StagingStep step) { steps.push_back(step); };
    first.run<RaisedPackageError>();
    EXPECT_EQ(snapshot(destination).keys(), QStringList({"a.txt", "checksums.json", "old", "old/only-first.txt"}));
    // The exchange and the removal of the previous package are reported even on this first
    // install, when there is nothing to replace.
    EXPECT_EQ(steps,
              (std::vector{StagingStep::stagingCreated, StagingStep::checksumsWritten, StagingStep::verified,
                           StagingStep::exchanged, StagingStep::previousRemoved}));

    writeOf(destination, {{"a.txt", "two"}}).run<RaisedPackageError>();
    EXPECT_EQ(snapshot(destination).keys(), QStringList({"a.txt", "checksums.json"}));
    EXPECT_EQ(readFile(destination + "/a.txt"), "two");
    EXPECT_TRUE(hiddenSiblings(dir.path()).isEmpty());
}

TEST(StagedPackageWrite, FailuresBeforeTheSwapLeaveTheDestinationAsItWas)
{
    QTemporaryDir dir;
    const QString destination = dir.path() + "/Song.vtr";
    writeOf(destination, {{"a.txt", "kept"}}).run<RaisedPackageError>();
    const auto before = snapshot(destination);

    auto failingFill = writeOf(destination, {{"a.txt", "new"}});
    failingFill.fill = [](const QString& staging) {
        writeFile(staging + "/a.txt", "half");
        throw Failure{"fill"};
    };
    auto failingVerify = writeOf(destination, {{"a.txt", "new"}});
    failingVerify.verify = [](const QString&) { throw Failure{"verify"}; };
    auto failingCheckpoint = writeOf(destination, {{"a.txt", "new"}});
    failingCheckpoint.stagedAndValidated = [] { throw Failure{"stagedAndValidated"}; };

    // The writes share one destination, so each also has to start cleanly after the failure before
    // it.
    for (const auto* write : {&failingFill, &failingVerify, &failingCheckpoint}) {
        EXPECT_THROW(write->run<RaisedPackageError>(), Failure);
        EXPECT_EQ(snapshot(destination), before);
        EXPECT_TRUE(hiddenSiblings(dir.path()).isEmpty());
    }

    // This callback runs after the exchange, so its exception reaches the caller but no longer
    // brings back the old package.
    auto failingCommit = writeOf(destination, {{"a.txt", "new"}});
    failingCommit.committed = [] { throw Failure{"committed"}; };
    EXPECT_THROW(failingCommit.run<RaisedPackageError>(), Failure);
    EXPECT_EQ(readFile(destination + "/a.txt"), "new") << "the package is in place although the write failed";
}

TEST(StagedPackageWrite, ClearsOnlyItsOwnDestinationsLeftovers)
{
    QTemporaryDir dir;
    const QString destination = dir.path() + "/Song (1).vtr";
    writeFile(dir.path() + "/.Song (1).vtr.staging/a.txt", "interrupted");
    writeFile(dir.path() + "/.Song (1).vtr.backup/a.txt", "someone else's");
    writeFile(dir.path() + "/.Other.vtr.staging/a.txt", "another package");
    writeOf(destination, {{"a.txt", "new"}}).run<RaisedPackageError>();
    // The name of a staging folder is a dot, the destination's name and .staging. Only the one
    // belonging to this destination is cleared; its .backup neighbour and the staging folder of
    // Other.vtr stay.
    EXPECT_EQ(hiddenSiblings(dir.path()), QStringList({".Other.vtr.staging", ".Song (1).vtr.backup"}));

    // A file in the staging folder's place would otherwise stop every later save of the package.
    writeFile(dir.path() + "/.Song (1).vtr.staging", "in the way");
    writeOf(destination, {{"a.txt", "newer"}}).run<RaisedPackageError>();
    EXPECT_EQ(readFile(destination + "/a.txt"), "newer");
}

// The writer knows the package and its folder; the staging folder beside it is the program's own.
TEST(StagedPackageWrite, AFailedWriteNamesTheDestinationNotTheStagingFolder)
{
    QTemporaryDir dir;
    // A folder that cannot hold the staging folder: a plain file in the parent folder's place.
    writeFile(dir.path() + "/Blocked", "not a folder");
    try {
        writeOf(dir.path() + "/Blocked/Blocked Song.vtr", {{"a.txt", "new"}}).run<RaisedPackageError>();
        ADD_FAILURE() << "the write succeeded";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("Blocked Song.vtr"))) << error.message().toStdString();
        EXPECT_FALSE(error.message().contains(QStringLiteral("staging"))) << error.message().toStdString();
    }

    const QString destination = dir.path() + "/Song.vtr";
    auto failingFill = writeOf(destination, {{"a.txt", "new"}});
    failingFill.fill = [](const QString& staging) {
        throw FileError(FileError::Kind::write, staging + "/a.txt", ENOSPC);
    };
    try {
        failingFill.run<RaisedPackageError>();
        ADD_FAILURE() << "the write succeeded";
    } catch (const FileError& error) {
        // The error was raised for a.txt inside the staging folder. The run swaps that folder for
        // the destination in the path and keeps the system code, so the caller still learns that
        // the disk was full.
        EXPECT_EQ(error.path(), destination + "/a.txt");
        EXPECT_EQ(error.systemError(), ENOSPC);
    }
}
