/*
 * Drives archive intake from end to end through the app model and checks what it leaves behind.
 * Chosen files are staged as a session of candidates, which is then either imported as Ideas or
 * discarded. The outcomes are read back from the model's list, the idea store, the index and the
 * staging folder, so a half-finished run shows up in at least one of them. A review has to end, by
 * import or discard, before the next one can be staged, which is why tests with several rounds
 * close each session first.
 */
#include "AppModelIdeaTestSupport.h"
#include "Models/AppModel/StudioAppModel.h"

#include "Audio/ArchiveIntakeStore.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "common/StudioTestFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <stop_token>

namespace zoduze {
namespace {

using testing::StudioTestFixture;

// Compared word for word with the model's error message, so a change of wording in the model has
// to be made here too.
const QString cancelledMessage = QStringLiteral(
    "Archive import was cancelled. No imported Ideas were kept; the staging review remains available.");

class AppModelArchiveIntake : public ::testing::Test {
protected:
    // The hook is installed before a test can call model(). It looks onIdeaWrite up at each
    // checkpoint, so a test can swap its own function in and out while the same model lives on.
    AppModelArchiveIntake()
    {
        fixture.adjustEnvironment = [this](StudioAppModel::Environment& environment) {
            environment.ideaWriteCheckpoint = [this](ZoduzeIdeaWriteCheckpoint point) {
                // Calling an empty std::function would throw, and tests that inject nothing leave
                // it empty.
                if (onIdeaWrite) onIdeaWrite(point);
            };
        };
    }

    // A file the writer chose, somewhere in the home.
    QString chosen(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(fixture.home.filePath(QStringLiteral("Archive")));
        return testing::writeFile(fixture.home.filePath(QStringLiteral("Archive/") + name), bytes);
    }
    // The frequency decides the content, so sketches written with different frequencies do not
    // count as duplicates of each other.
    QString chosenSketch(const QString& name, double frequency)
    {
        return testing::writeSketch(fixture.home.filePath(QStringLiteral("Archive/") + name), frequency);
    }

    // Opens a review and expects that to work. On failure it records the model's message and
    // returns an empty session without stopping the test, so a test that indexes the candidates
    // asserts their number first.
    ArchiveIntakeSession stage(const QStringList& paths)
    {
        auto session = StudioTestFixture::run(model().stageArchiveIntake(paths));
        EXPECT_TRUE(session) << model().errorMessage().value_or(QString()).toStdString();
        return session.value_or(ArchiveIntakeSession{});
    }

    // Imports the session's whole candidate list, duplicates included, and leaves it to the model
    // to skip those. The default token has no stop source behind it, so such a run cannot be
    // cancelled.
    QList<IdeaRecordV1> import(const ArchiveIntakeSession& session, std::optional<QString> groupTitle,
                               std::stop_token cancellation = {})
    {
        return StudioTestFixture::run(
            model().importArchiveCandidates(session.candidates, session, std::move(groupTitle), cancellation));
    }

    // A path inside the intake's folder that cannot be removed as a folder: a link where one should be.
    QString unremovableStagingFolder()
    {
        // QFile::link does not replace an existing name, so this works once per test. Both callers
        // have staged something before they call it.
        const QString link = TestAccess::archiveIntakeStore(model())->rootPath() + QStringLiteral("/not-a-folder");
        EXPECT_TRUE(QFile::link(linkTarget.path(), link));
        return link;
    }

    StudioAppModel& model() { return fixture.loadedAppModel(); }

    // Holds the home folder and the app model, and lives as long as one test, so no ideas or
    // staged files carry over between tests.
    StudioTestFixture fixture;
    // Runs on the idea store's thread at each checkpoint of a package write.
    std::function<void(ZoduzeIdeaWriteCheckpoint)> onIdeaWrite;
    QTemporaryDir linkTarget;
};

// Duplicates are recognised against the ideas the model currently lists, not against everything
// stored. Two ideas are stored, one of them archived, and a file of each is staged again to show
// the difference.
TEST_F(AppModelArchiveIntake, FilesThePublishedIdeasHoldAreDuplicatesAndImportNothing)
{
    const QString sketch = chosenSketch(QStringLiteral("hum.wav"), 440);
    const QString lyric = chosen(QStringLiteral("lyric.txt"), "harbour lights");
    const QString old = chosen(QStringLiteral("old.txt"), "an archived verse");
    const IdeaRecordV1 visible = testing::storeIdea(model(), testing::textIdea(QStringLiteral("shown")), {sketch},
                                                    {lyric});
    IdeaRecordV1 archived = testing::textIdea(QStringLiteral("hidden"));
    // Having a value here is what archives the idea; its own creation time is simply one at hand.
    archived.archivedAt = archived.createdAt;
    testing::storeIdea(model(), archived, {}, {old});
    StudioTestFixture::run(model().refreshLibrary());
    // Confirms the setup: two ideas are stored but one is listed. Without that, the missing match
    // for the third candidate below would prove nothing.
    ASSERT_EQ(model().ideas().size(), 1);

    const ArchiveIntakeSession session = stage({sketch, lyric, old});

    ASSERT_EQ(session.candidates.size(), 3);
    EXPECT_EQ(session.candidates[0].duplicateIdeaID, visible.id);
    EXPECT_EQ(session.candidates[1].duplicateIdeaID, visible.id);
    // Hidden from the list by the archive filter, so not recognised.
    EXPECT_EQ(session.candidates[2].duplicateIdeaID, std::nullopt);

    // With the third candidate dropped, the two left are both duplicates. The model then has
    // nothing to import, so it returns an empty list with a message, and the index stays at the
    // two ideas stored above.
    ArchiveIntakeSession onlyDuplicates = session;
    onlyDuplicates.candidates.removeLast();
    EXPECT_TRUE(StudioTestFixture::run(
                    model().importArchiveCandidates(onlyDuplicates.candidates, session, QStringLiteral("All")))
                    .isEmpty());
    EXPECT_EQ(model().errorMessage(), u"Choose at least one archive item to import.");
    EXPECT_EQ(testing::indexedIdeas(model()).size(), 2);
    // A refused import leaves the session open. The staged copies remain, including the one that
    // was not among the candidates passed in.
    for (const ArchiveIntakeCandidate& candidate : session.candidates) EXPECT_TRUE(QFile::exists(candidate.stagedPath));
}

// Duplicates are also found within one batch. The second file's duplicateIdeaID then holds the id
// of the first candidate, since no idea exists yet that it could name.
TEST_F(AppModelArchiveIntake, OfTwoIdenticalFilesOnlyTheFirstBecomesAnIdea)
{
    const ArchiveIntakeSession session = stage(
        {chosen(QStringLiteral("verse.txt"), "same words"), chosen(QStringLiteral("verse copy.txt"), "same words")});
    ASSERT_EQ(session.candidates.size(), 2);
    EXPECT_EQ(session.candidates[1].duplicateIdeaID, session.candidates[0].id);

    const QList<IdeaRecordV1> ideas = import(session, std::nullopt);

    ASSERT_EQ(ideas.size(), 1);
    EXPECT_EQ(ideas[0].title, u"verse");
    // Comparing the whole list also shows that the skipped copy left no row in the index.
    EXPECT_EQ(testing::indexedIdeas(model()), ideas);
}

// The title has three cases. "  Harbour \n" is trimmed to "Harbour"; a blank title still groups,
// but the idea takes its name from the first candidate, "Night"; no title at all gives one idea
// per candidate, each named after its file.
TEST_F(AppModelArchiveIntake, AGroupTitleMakesOneIdeaOfAllCandidates)
{
    struct Row {
        const char* name;
        std::optional<QString> groupTitle;
        // Also gives the expected number of ideas: one for a group, three without.
        QStringList titles;
    };
    const Row rows[] = {
        {"titled", QStringLiteral("  Harbour \n"), {QStringLiteral("Harbour")}},
        {"blank title", QStringLiteral("   "), {QStringLiteral("Night")}},
        {"no title", std::nullopt, {QStringLiteral("Night"), QStringLiteral("Rain"), QStringLiteral("hum")}},
    };
    double frequency = 300;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row's files are new to the library, which holds the earlier rows' ideas by now.
        const QByteArray tag = row.name;
        // The rows use 400, 500 and 600, so each sketch differs from those already imported. The
        // tag does the same for the text files; without both, later rows would meet duplicates and
        // the counts would be off.
        frequency += 100;
        ArchiveIntakeSession session = stage({chosen(QStringLiteral("Night.txt"), "  first verse " + tag + "\n"),
                                              chosen(QStringLiteral("Rain.md"), "# chorus " + tag),
                                              chosenSketch(QStringLiteral("hum.wav"), frequency)});
        ASSERT_EQ(session.candidates.size(), 3);
        const QDateTime now = testing::nowInMilliseconds();
        // The second candidate is the oldest, so a group that merely took the date of its first or
        // last file would fail the check for three days ago.
        session.candidates[0].createdAt = now.addDays(-1);
        session.candidates[1].createdAt = now.addDays(-3);
        session.candidates[2].createdAt = now.addDays(-2);
        // Lower bound for modifiedAt: the import has to stamp its own time instead of reusing the
        // candidates' backdated ones.
        const QDateTime before = QDateTime::currentDateTimeUtc();

        const QList<IdeaRecordV1> ideas = import(session, row.groupTitle);

        ASSERT_EQ(ideas.size(), row.titles.size()) << model().errorMessage().value_or(QString()).toStdString();
        EXPECT_EQ(model().errorMessage(), std::nullopt);
        // A successful import ends the review itself, so this test needs no discard before the
        // next row stages its files.
        EXPECT_FALSE(QFileInfo::exists(session.stagingDirectoryPath));
        for (qsizetype i = 0; i < ideas.size(); ++i) {
            const IdeaRecordV1& idea = ideas[i];
            EXPECT_EQ(idea.title, row.titles[i]);
            EXPECT_EQ(idea.tags, QList<QString>{QStringLiteral("archive-import")});
            EXPECT_EQ(idea.source, IdeaSource::imported);
            EXPECT_GE(idea.modifiedAt, before);
            EXPECT_TRUE(idea.chordSequence.isEmpty() && !idea.bpm && !idea.archivedAt && !idea.convertedSongID);
            ASSERT_TRUE(idea.importProvenance);
            EXPECT_EQ(idea.importProvenance->importedAt, idea.modifiedAt);
            EXPECT_TRUE(idea.importProvenance->metadataRequiresConfirmation);
            // The negated "or" requires both fields to be empty.
            EXPECT_FALSE(idea.importProvenance->sourceIdeaID || idea.importProvenance->sourceApplication);
            // The returned record has to equal both the package read from the store and the row in
            // the index, so neither copy may lag behind.
            EXPECT_EQ(TestAccess::ideaStore(model())->read(idea.id).result(), idea);
            EXPECT_EQ(testing::indexedIdea(model(), idea.id), idea);
        }
        if (ideas.size() == 1) {
            const IdeaRecordV1& idea = ideas[0];
            EXPECT_EQ(idea.createdAt, now.addDays(-3));
            // Each text is trimmed before they are joined with a blank line. For the first row, "
            // first verse titled\n" and "# chorus titled" become "first verse titled\n\n# chorus
            // titled".
            EXPECT_EQ(idea.text, QString::fromUtf8("first verse " + tag + "\n\n# chorus " + tag));
            EXPECT_EQ(
                idea.importProvenance->originalFileNames,
                (QList<QString>{QStringLiteral("Night.txt"), QStringLiteral("Rain.md"), QStringLiteral("hum.wav")}));
            ASSERT_EQ(idea.audioAssets.size(), 1);
            EXPECT_EQ(idea.audioAssets[0].sha256, session.candidates[2].sha256);
            // The two text files are kept as source assets in candidate order, so index 1 is
            // Rain.md. The sketch goes to the audio assets instead.
            ASSERT_TRUE(idea.sourceAssets && idea.sourceAssets->size() == 2);
            EXPECT_EQ(testing::contents(TestAccess::ideaStore(model())->sourcePath(idea.sourceAssets->at(1), idea.id)),
                      "# chorus " + tag);
        } else {
            // Without a group, each idea keeps its own candidate's date and file name instead of
            // sharing the oldest date.
            EXPECT_EQ(ideas[2].createdAt, now.addDays(-2));
            EXPECT_EQ(ideas[2].audioAssets.size(), 1);
            EXPECT_EQ(ideas[0].importProvenance->originalFileNames, QList<QString>{QStringLiteral("Night.txt")});
        }
    }
}

// An import is all or nothing. Each row breaks the run at a different stage, after which no
// package, index row or listed idea may remain, while the staged files must survive for another
// try.
TEST_F(AppModelArchiveIntake, AFailureOrACancellationKeepsNoIdeaOfTheRun)
{
    std::stop_source cancelAfterFirst;
    int writes = 0;
    struct Row {
        const char* name;
        std::function<void(ZoduzeIdeaWriteCheckpoint)> onWrite;
        bool refuseThirdRow;
        // Hands the import a staging folder it cannot remove, to show that failing to clear the
        // session away also takes back the ideas.
        bool unremovableSession;
        // Left empty where the test requires some message but not its exact words.
        std::optional<QString> message;
    };
    const Row rows[] = {
        {"third package write fails",
         [&](ZoduzeIdeaWriteCheckpoint point) {
             // The count goes up only at this checkpoint, so it counts packages and not
             // checkpoints. The throw comes at the third package, when two ideas are already there
             // to be taken back.
             if (point == ZoduzeIdeaWriteCheckpoint::stagedAndValidated && ++writes == 3)
                 throw std::runtime_error("The disk is full.");
         },
         false, false, QStringLiteral("The disk is full.")},
        // The third package is on disk by the time its row is refused.
        {"third index write fails", {}, true, false, std::nullopt},
        {"cancelled during the first write",
         [&](ZoduzeIdeaWriteCheckpoint point) {
             // The stop is requested once the first package is committed, so the cancellation has
             // a finished idea to remove and not merely work to skip.
             if (point == ZoduzeIdeaWriteCheckpoint::committed) cancelAfterFirst.request_stop();
         },
         false, false, cancelledMessage},
        {"session cannot be discarded", {}, false, true, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writes = 0;
        // A stop request cannot be withdrawn, so each row needs a fresh source. The row's lambda
        // captures the variable by reference and therefore sees the new one.
        cancelAfterFirst = std::stop_source();
        model().setErrorMessage(std::nullopt);
        QStringList files;
        for (int i = 1; i <= 5; ++i)
            files.append(chosen(QStringLiteral("verse %1.txt").arg(i), QByteArray("verse ") + QByteArray::number(i)));
        ArchiveIntakeSession session = stage(files);
        // The import gets this copy, whose folder may be swapped. The untouched session keeps the
        // real path for the discard at the end of the row.
        ArchiveIntakeSession given = session;
        if (row.unremovableSession) given.stagingDirectoryPath = unremovableStagingFolder();
        // The first two rows are accepted and the third is refused, so there are indexed ideas to
        // roll back.
        if (row.refuseThirdRow) testing::refuseIdeaRowsBeyond(model(), 2);
        onIdeaWrite = row.onWrite;

        const QList<IdeaRecordV1> ideas = import(given, std::nullopt, cancelAfterFirst.get_token());

        onIdeaWrite = {};
        if (row.refuseThirdRow) testing::acceptIdeaRowsAgain(model());
        EXPECT_TRUE(ideas.isEmpty());
        ASSERT_TRUE(model().errorMessage());
        if (row.message) {
            EXPECT_EQ(model().errorMessage(), row.message);
        }
        // Packages, index and the model's list are checked separately, since a rollback could
        // clear one and miss another.
        EXPECT_TRUE(testing::ideaPackages(model()).isEmpty());
        EXPECT_TRUE(testing::indexedIdeas(model()).isEmpty());
        EXPECT_TRUE(model().ideas().isEmpty());
        // The review can go on: every staged file is still there.
        for (const ArchiveIntakeCandidate& candidate : session.candidates)
            EXPECT_TRUE(QFile::exists(candidate.stagedPath));
        // Closing the review ends it, so that the next row can stage its own.
        StudioTestFixture::run(model().discardArchiveIntake(session));
    }
}

// A second staging is refused while a review is open, and the refusal must neither touch the open
// session nor leave a folder of its own.
TEST_F(AppModelArchiveIntake, OneReviewAtATimeAndClosingItDiscardsItsCopies)
{
    const QString verse = chosen(QStringLiteral("verse.txt"), "words");
    const ArchiveIntakeSession first = stage({verse});

    EXPECT_EQ(StudioTestFixture::run(model().stageArchiveIntake({chosen(QStringLiteral("other.txt"), "more")})),
              std::nullopt);
    EXPECT_EQ(model().errorMessage(),
              u"An archive is already open for review. Import from it or close it before choosing another archive.");
    EXPECT_TRUE(QFileInfo::exists(first.stagingDirectoryPath)) << "the open review keeps its copies";
    const QDir root(TestAccess::archiveIntakeStore(model())->rootPath());
    // Each session has its own folder below the root, so a count of one means that the refused
    // call left none.
    EXPECT_EQ(root.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1) << "nothing else was staged";

    model().setErrorMessage(std::nullopt);
    StudioTestFixture::run(model().discardArchiveIntake(first));
    EXPECT_FALSE(QFileInfo::exists(first.stagingDirectoryPath));
    // After the discard the same file can be staged again, under a new session id.
    const ArchiveIntakeSession second = stage({verse});
    EXPECT_NE(second.id, first.id);
    EXPECT_EQ(model().errorMessage(), std::nullopt);
}

TEST_F(AppModelArchiveIntake, StagingAndDiscardingReportWhatWentWrong)
{
    const QString verse = chosen(QStringLiteral("verse.txt"), "words");
    const QString photo = chosen(QStringLiteral("photo.png"), "not a sound");
    const QDir root(TestAccess::archiveIntakeStore(model())->rootPath());

    // Called off by the writer: no session and nothing to tell.
    std::stop_source cancel;
    // The stop is requested before the call, so staging meets a cancelled token from the outset.
    cancel.request_stop();
    EXPECT_EQ(StudioTestFixture::run(model().stageArchiveIntake({verse}, cancel.get_token())), std::nullopt);
    EXPECT_EQ(model().errorMessage(), std::nullopt);

    // One unsupported file refuses the whole choice, although verse.txt alone could be staged.
    EXPECT_EQ(StudioTestFixture::run(model().stageArchiveIntake({verse, photo})), std::nullopt);
    EXPECT_EQ(model().errorMessage(), u"Zoduze cannot import photo.png in this archive intake.");
    // Hidden entries are counted too, so a leftover whose name starts with a dot would also be
    // noticed.
    EXPECT_TRUE(root.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    model().setErrorMessage(std::nullopt);
    ArchiveIntakeSession session = stage({verse});
    StudioTestFixture::run(model().discardArchiveIntake(session));
    EXPECT_FALSE(QFileInfo::exists(session.stagingDirectoryPath));
    EXPECT_EQ(model().errorMessage(), std::nullopt);

    // The real folder is already gone, so this second discard is aimed at the link to make the
    // removal fail and its error reach the writer.
    session.stagingDirectoryPath = unremovableStagingFolder();
    StudioTestFixture::run(model().discardArchiveIntake(session));
    EXPECT_TRUE(model().errorMessage());
}

}  // namespace
}  // namespace zoduze
