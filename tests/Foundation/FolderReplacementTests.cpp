/*
 * Checks that a staged folder takes the place of a destination folder whole or not at all, using
 * real directories in a temporary folder. The tests write small trees with plant, call
 * replaceFolder, and then compare the disk with what they expect, through treeAt for contents and
 * folderEntries for leftover names. The fixture's parameter switches the replacement between its
 * two ways of working, so each test body has to hold for both. One test forks a child that exits
 * in the middle of a replacement, and the parent goes on from the state the child left on disk.
 */
#include "Foundation/FileError.h"
#include "Foundation/FolderReplacement.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace zoduze;

namespace {

using Tree = QMap<QString, QByteArray>;

void plant(const QString& root, const Tree& files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = root + "/" + it.key();
        // Opening a file for writing does not create its folder, so a key such as "Audio/take.m4a"
        // needs root/Audio made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A failed ASSERT returns from plant alone, which is why plant returns void; the calling
        // test is marked as failed but runs on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }
    // With an empty map the loop makes nothing, so this line is what turns an empty tree into an
    // empty folder.
    QDir().mkpath(root);
}

Tree treeAt(const QString& root)
{
    Tree tree;
    // Only files are listed, hidden ones included, so two trees that differ by an empty subfolder
    // compare equal.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Keys relative to the root match the keys plant takes, so a tree can be compared wherever
        // it now lies.
        tree.insert(QDir(root).relativeFilePath(path), file.readAll());
    }
    return tree;
}

QStringList folderEntries(const QString& folder)
{
    // Hidden entries are included because staging and parked folders start with a dot; sorting by
    // name lets callers compare with a fixed list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

const Tree previous{{"song.json", "previous"}, {"Audio/take.m4a", "audio"}};
const Tree next{{"song.json", "next"}};

// Runs every test once with the exchange and once with the two renames that file systems without it get.
class FolderReplacement : public ::testing::TestWithParam<bool> {
protected:
    // The switch is static and outlives the fixture, so TearDown has to put it back for whatever
    // test runs next.
    void SetUp() override { FolderReplacementTesting::forceTwoRenames(GetParam()); }
    void TearDown() override
    {
        FolderReplacementTesting::forceTwoRenames(false);
        FolderReplacementTesting::setInterruption(nullptr);
    }

    // Must stay declared before the two paths, which are built from it while the fixture is
    // constructed.
    QTemporaryDir dir;
    QString destination = dir.filePath("Song.vtr");
    QString staging = dir.filePath(".Song.vtr.staging");
};

}  // namespace

TEST_P(FolderReplacement, InstallsAndReplacesWholeFolders)
{
    plant(staging, previous);
    // False means that nothing stood at the destination. The staged folder was moved, not copied,
    // so Song.vtr is the only entry afterwards.
    EXPECT_FALSE(replaceFolder(staging, destination));
    EXPECT_EQ(treeAt(destination), previous);
    EXPECT_EQ(folderEntries(dir.path()), QStringList({"Song.vtr"}));

    plant(staging, next);
    // True means that an earlier folder was replaced; that folder now lies at the staging path.
    EXPECT_TRUE(replaceFolder(staging, destination));
    EXPECT_EQ(treeAt(destination), next);
    EXPECT_EQ(treeAt(staging), previous) << "the caller removes the previous copy";
}

TEST_P(FolderReplacement, AFailedReplacementLeavesTheDestination)
{
    plant(destination, previous);
    // The staging folder does not exist, so the replacement has to fail without leaving the
    // destination moved aside.
    EXPECT_THROW(replaceFolder(dir.filePath(".missing.staging"), destination), FileError);
    EXPECT_EQ(treeAt(destination), previous);
    EXPECT_EQ(folderEntries(dir.path()), QStringList({"Song.vtr"}));
}

// The child process stops for good right after the first step of the replacement, with no chance to
// clean up; the next write and the next read must still find a whole folder.
TEST_P(FolderReplacement, AnInterruptedReplacementLeavesAWholeFolderForTheNextWriteAndRead)
{
    // One round recovers explicitly before writing; the other goes straight to replaceFolder,
    // which must then do the recovery itself.
    for (const bool readFirst : {true, false}) {
        SCOPED_TRACE(readFirst ? "read first" : "write first");
        QDir(destination).removeRecursively();
        for (const QString& name : folderEntries(dir.path())) QDir(dir.filePath(name)).removeRecursively();
        plant(destination, previous);
        plant(staging, next);

        // The child starts with a copy of this process's memory, so it keeps the parameter set in
        // SetUp, and the interruption it installs does not reach the parent.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // _exit runs no destructors, so the child's copy of the QTemporaryDir does not delete
            // the folder that the parent is about to inspect.
            FolderReplacementTesting::setInterruption([] { ::_exit(0); });
            // An exception leaving this block would unwind into the test framework, and the child
            // would carry on as a second test run.
            try {
                replaceFolder(staging, destination);
            } catch (...) {
            }
            ::_exit(1);  // the interruption was never reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Status 0 comes only from the interruption; a replacement that completed or threw without
        // reaching it ends with 1.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        const bool twoRenames = GetParam();
        // After the first step of the exchange the destination already holds the new tree. After
        // the first of two renames the old tree is parked and nothing stands at the destination.
        EXPECT_EQ(QFileInfo::exists(destination), !twoRenames) << "the two renames were stopped between them";
        if (readFirst) {
            // The result tells whether a parked folder was put back, so it is false for the
            // exchange, and false again on the second call below.
            EXPECT_EQ(recoverParkedFolder(destination), twoRenames);
            EXPECT_EQ(treeAt(destination), twoRenames ? previous : next);
            EXPECT_FALSE(recoverParkedFolder(destination));
        }
        const QString again = dir.filePath(".Song.vtr.again");
        plant(again, {{"song.json", "third"}});
        // True in all cases, because the destination either exists or is recovered first. In the
        // write-first round with two renames, this call alone has to bring the parked folder back.
        EXPECT_TRUE(replaceFolder(again, destination));
        EXPECT_EQ(treeAt(destination), Tree({{"song.json", "third"}}));
        if (twoRenames) {
            EXPECT_EQ(treeAt(again), previous) << "the parked folder was put back before the write";
        }
        QDir(again).removeRecursively();
        QDir(staging).removeRecursively();
        EXPECT_EQ(folderEntries(dir.path()), QStringList({"Song.vtr"})) << "no parked copy is left behind";
    }
}

TEST_P(FolderReplacement, ParkedCopiesBesideAWholeFolderAreRemovedAndOnlyCopiesNeverAre)
{
    const QString parked = dir.filePath(".Song.vtr.previous");
    // As earlier versions named a parked copy: a reader still finds it.
    const QString otherParked = dir.filePath(".Other.vtr.0A1B2C3D-0000-4000-8000-00000000000F.previous");
    plant(parked, previous);
    plant(otherParked, previous);
    // Song.vtr is whole and has a parked copy beside it, whereas Other.vtr has a parked copy and
    // no folder of its own.
    plant(destination, next);
    plant(staging, {{"song.json", "third"}});
    EXPECT_TRUE(replaceFolder(staging, destination));
    EXPECT_FALSE(QFileInfo::exists(parked)) << "an older copy beside a whole folder";
    EXPECT_EQ(treeAt(otherParked), previous) << "another destination's copy";
    EXPECT_EQ(treeAt(staging), next);

    // With nothing at its destination, a parked copy is the only one left: a listing puts it back.
    recoverParkedFolders(dir.path());
    EXPECT_EQ(treeAt(dir.filePath("Other.vtr")), previous);
    // The staging folder stays, holding the replaced tree: recovery does not take it for a parked
    // copy.
    EXPECT_EQ(folderEntries(dir.path()), QStringList({".Song.vtr.staging", "Other.vtr", "Song.vtr"}));
}

INSTANTIATE_TEST_SUITE_P(Both, FolderReplacement, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "TwoRenames" : "Exchange"; });
