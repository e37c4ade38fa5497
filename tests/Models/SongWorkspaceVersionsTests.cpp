/*
 * Checks how a song workspace creates named versions and resolves conflict drafts, in memory, in
 * the catalogue and in the song's package. PackagedSongWithVersions stores a song, registers its
 * package, lets a test add versions or drafts, and then opens the model. Creating a version saves
 * pending edits first, and resolving a draft saves the chosen document before the draft goes. The
 * fixture's package write hook makes a save fail, or slips an edit into the middle of one.
 */
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/WorkspaceTestSupport.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"

#include <QMetaObject>

#include <gtest/gtest.h>

#include <atomic>

namespace zoduze {
namespace {

using testing::documentWithLyric;
using testing::firstLyric;
using testing::waitUntil;
using testing::WorkspaceFixture;

// A song kept in a registered package, opened.
struct PackagedSongWithVersions {
    // Comes before the model so that it is destroyed after it, as the model uses the fixture's
    // stores.
    WorkspaceFixture fixture;
    QString path;
    std::unique_ptr<SongWorkspaceModel> model;

    // `beforeOpening` runs once the song and its package exist but before the model loads, so the
    // versions or drafts it saves are found by that first load.
    explicit PackagedSongWithVersions(const std::function<void(WorkspaceFixture&)>& beforeOpening = nullptr)
    {
        const SongRecord song = fixture.song();
        fixture.store(song);
        path = fixture.registerPackage(ZoduzeProjectV1::make(1, std::nullopt, song));
        if (beforeOpening) beforeOpening(fixture);
        model = fixture.open();
    }

    ZoduzeProjectV1 package() { return fixture.projectStore->read(path).result(); }
    QList<SongVersion> storedVersions() { return fixture.repository->versions(fixture.songID).result(); }
    QList<ConflictDraft> storedConflicts() { return fixture.repository->conflicts(fixture.songID).result(); }
    void failPackageWrites()
    {
        // Stays in force for later writes until a test sets the hook back to nullptr.
        fixture.onPackageWrite = [](ZoduzeProjectWriteCheckpoint) {
            throw ZoduzeProjectPackageError::coordinationFailed(QStringLiteral("disk full"));
        };
    }
};

// Gives a pointer into the list passed in, or null when no version has the name. With a temporary
// list the pointer is good until the end of that expression, so callers look the version up again
// instead of keeping it.
const SongVersion* named(const QList<SongVersion>& versions, const QString& name)
{
    for (const SongVersion& version : versions) {
        if (version.name == name) return &version;
    }
    return nullptr;
}

TEST(SongWorkspaceVersions, NamesAndNotesAreTrimmedAndABlankNameCreatesNothing)
{
    struct Row {
        const char* what;
        QString name;
        std::optional<QString> note;
        std::optional<QString> storedName;  // absent: no version
        std::optional<QString> storedNote;
    };
    // Trimming takes spaces, tabs and line breaks from both ends: "  Demo\n" is stored as "Demo".
    // A note that is blank after trimming is stored as absent, not as an empty text.
    const Row rows[] = {
        {"empty name", QString(), QStringLiteral("note"), std::nullopt, std::nullopt},
        {"blank name", QStringLiteral(" \n\t "), std::nullopt, std::nullopt, std::nullopt},
        {"no note", QStringLiteral("  Demo\n"), std::nullopt, QStringLiteral("Demo"), std::nullopt},
        {"blank note", QStringLiteral("Rough"), QStringLiteral(" \n "), QStringLiteral("Rough"), std::nullopt},
        {"note", QStringLiteral("Mix"), QStringLiteral("\n keep the bridge \t"), QStringLiteral("Mix"),
         QStringLiteral("keep the bridge")},
    };
    PackagedSongWithVersions song;
    auto& model = *song.model;
    // Random identifiers that match no take of the song; the version keeps them as given and in
    // this order.
    const QList<QUuid> takes{QUuid::createUuid(), QUuid::createUuid()};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const qsizetype before = model.versions().size();
        const int writesBefore = song.fixture.packageWrites;
        QCoro::waitFor(model.createVersion(row.name, row.note, takes));
        EXPECT_EQ(model.errorMessage(), std::nullopt);
        if (!row.storedName) {
            // A blank name is ignored without an error, and the package is not written either.
            EXPECT_EQ(model.versions().size(), before);
            EXPECT_EQ(song.fixture.packageWrites, writesBefore);
            continue;
        }
        const SongVersion* version = named(model.versions(), *row.storedName);
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->decisionNote, row.storedNote);
        EXPECT_EQ(version->selectedTakeIDs, takes);
        EXPECT_EQ(version->createdBy, model.session()->userID);
        EXPECT_EQ(version->songID, song.fixture.songID);
        ASSERT_NE(named(song.storedVersions(), *row.storedName), nullptr);
        EXPECT_EQ(*named(song.storedVersions(), *row.storedName), *version);
        ASSERT_NE(named(song.package().versions, *row.storedName), nullptr);
        EXPECT_EQ(*named(song.package().versions, *row.storedName), *version);
    }
    // The rows share one song, so its versions add up: two of the five rows have a blank name,
    // which leaves three.
    EXPECT_EQ(song.storedVersions().size(), 3);
}

TEST(SongWorkspaceVersions, AnUnsavedEditIsSavedFirstAndHeldByTheVersion)
{
    PackagedSongWithVersions song;
    auto& model = *song.model;
    model.updateDocument(documentWithLyric(*model.song(), QStringLiteral("edited")));

    QCoro::waitFor(model.createVersion(QStringLiteral("Edited"), std::nullopt, {}));

    ASSERT_EQ(model.versions().size(), 1);
    const SongVersion& version = model.versions().first();
    // The edit's save takes the song to revision 2, and the version names that revision as its
    // source. Had the version been made before the save, it would point to a revision without the
    // edit.
    EXPECT_EQ(model.saveState(), LocalSaveState::saved(2));
    EXPECT_EQ(version.sourceRevision, 2);
    EXPECT_EQ(version.document, model.song()->document);
    EXPECT_EQ(firstLyric(song.package().song), QStringLiteral("edited"));
    EXPECT_EQ(song.package().versions, model.versions());
}

// An edit made while the version's own save writes is not part of that save, so the version leaves it out:
// its document and revision are those the save wrote. The edit is saved next on its own.
TEST(SongWorkspaceVersions, AnEditDuringTheSaveIsLeftOutOfTheVersion)
{
    PackagedSongWithVersions song;
    auto& model = *song.model;
    std::atomic<bool> interrupted = false;
    song.fixture.onPackageWrite = [&](ZoduzeProjectWriteCheckpoint point) {
        // The checkpoint is tested first, so other checkpoints do not use up the flag. After the
        // first hit the hook returns at once; otherwise the save that follows would be interrupted
        // by an edit as well.
        if (point != ZoduzeProjectWriteCheckpoint::stagedAndValidated || interrupted.exchange(true)) return;
        // The hook runs on the writing thread, while the model must be edited on its own. The
        // blocking connection holds the write until the edit is done, so the edit surely falls
        // inside the save. It needs two different threads and an event loop running in the
        // model's, which waitFor provides.
        QMetaObject::invokeMethod(
            &model, [&] { model.updateDocument(documentWithLyric(*model.song(), QStringLiteral("later"))); },
            Qt::BlockingQueuedConnection);
    };
    model.updateDocument(documentWithLyric(*model.song(), QStringLiteral("edited")));

    QCoro::waitFor(model.createVersion(QStringLiteral("Edited"), std::nullopt, {}));

    ASSERT_EQ(model.versions().size(), 1);
    // Revision 2 holds "edited". By now the model's own song may already say "later", so a version
    // built from it would pair the wrong text with this revision.
    EXPECT_EQ(model.versions().first().sourceRevision, 2);
    EXPECT_EQ(model.versions().first().document->sections().first().lines.first().segments.first().lyric,
              QStringLiteral("edited"));
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    // The test asks for no second save: the model writes the late edit by itself, as revision 3.
    // The package must still hold the version after that.
    ASSERT_TRUE(waitUntil([&] { return model.saveState() == LocalSaveState::saved(3); }));
    EXPECT_EQ(firstLyric(*model.song()), QStringLiteral("later"));
    EXPECT_EQ(song.package().versions, model.versions());
}

// The new version is published first at once; the reload then gives the catalogue's newest-first order.
TEST(SongWorkspaceVersions, TheNewVersionComesFirstUntilTheReload)
{
    SongVersion later;
    PackagedSongWithVersions song([&](WorkspaceFixture& fixture) {
        later.id = QUuid::createUuid();
        later.songID = fixture.songID;
        later.name = QStringLiteral("From tomorrow");
        later.document = fixture.song().document;
        later.createdBy = QUuid::createUuid();
        // Dated a day ahead so that it stays the newest in the catalogue, whatever time the
        // version made below gets.
        later.createdAt = QDateTime::currentDateTimeUtc().addDays(1);
        fixture.repository->saveVersion(later, false).waitForFinished();
    });
    auto& model = *song.model;
    QList<QStringList> published;
    QObject::connect(&model, &SongWorkspaceModel::versionsChanged, &model, [&] {
        QStringList names;
        for (const SongVersion& version : model.versions()) names.append(version.name);
        published.append(names);
    });

    QCoro::waitFor(model.createVersion(QStringLiteral("Today"), std::nullopt, {}));

    // Exactly two signals are expected. "Today" leads in the first because it was just made, and
    // falls behind in the second because its date is earlier.
    EXPECT_EQ(published,
              (QList<QStringList>{{QStringLiteral("Today"), QStringLiteral("From tomorrow")},
                                  {QStringLiteral("From tomorrow"), QStringLiteral("Today")}}));
}

TEST(SongWorkspaceVersions, ResolvingAConflictStoresTheChoiceBeforeDroppingTheDraft)
{
    ConflictDraft draft;
    PackagedSongWithVersions song([&](WorkspaceFixture& fixture) {
        // The draft is built from the stored song, so its two sides differ from that song in the
        // lyric alone.
        const SongRecord stored = *fixture.storedSong();
        draft = ConflictDraft{QUuid::createUuid(),
                              fixture.songID,
                              1,
                              documentWithLyric(stored, QStringLiteral("local")),
                              documentWithLyric(stored, QStringLiteral("remote")),
                              {},
                              QDateTime::currentDateTimeUtc()};
        fixture.repository->saveConflict(draft).waitForFinished();
    });
    auto& model = *song.model;
    ASSERT_EQ(model.conflicts(), QList<ConflictDraft>{draft});

    // A save that fails leaves the choice only in memory, so the draft stays.
    song.failPackageWrites();
    QCoro::waitFor(model.resolveConflict(draft, draft.remoteDocument));
    EXPECT_EQ(model.saveState().kind, LocalSaveState::Kind::failed);
    // The choice is already in the open song although nothing was written. Dropping the draft now
    // would lose the choice if the program ended, so it stays in the model and in the catalogue.
    EXPECT_EQ(model.song()->document, draft.remoteDocument);
    EXPECT_EQ(model.conflicts(), QList<ConflictDraft>{draft});
    EXPECT_EQ(song.storedConflicts(), QList<ConflictDraft>{draft});

    song.fixture.onPackageWrite = nullptr;
    // The same draft can be resolved again. The save gives revision 2, so the failed attempt used
    // up no number.
    QCoro::waitFor(model.resolveConflict(draft, draft.remoteDocument));
    EXPECT_EQ(model.saveState(), LocalSaveState::saved(2));
    EXPECT_EQ(firstLyric(song.package().song), QStringLiteral("remote"));
    EXPECT_EQ(firstLyric(*song.fixture.storedSong()), QStringLiteral("remote"));
    EXPECT_EQ(model.conflicts(), QList<ConflictDraft>{});
    EXPECT_EQ(song.storedConflicts(), QList<ConflictDraft>{});
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

// `song`'s document with one line for each of `lyrics`, in order, keeping the line identifiers it has.
ZoduzeSongDocumentV1 documentWithLyricLines(const SongRecord& song, const QStringList& lyrics)
{
    ZoduzeSongDocumentV1 document = song.document;
    // Lines are added when there are too few but never removed, so those beyond `lyrics` keep
    // their text: {"mine"} on a song of "one", "two", "three" gives "mine", "two", "three". The
    // first block must be a section, and the first segment of a line is the one that changes.
    QList<SongLine>& lines = document.blocks.first().section()->lines;
    while (lines.size() < lyrics.size()) lines.append(SongLine::empty());
    for (qsizetype i = 0; i < lyrics.size(); ++i) lines[i].segments.first().lyric = lyrics[i];
    return document;
}

QStringList lyricLinesOf(const SongRecord& song)
{
    QStringList lyrics;
    // Kept in a variable because the loop refers to lines inside it; looping over a temporary's
    // lines would outlive the temporary.
    const auto sections = song.document.sections();
    for (const SongLine& line : sections.first().lines) lyrics.append(line.segments.first().lyric);
    return lyrics;
}

TEST(SongWorkspaceVersions, ResolvingAConflictKeepsWhatWasTypedInAnyWindowAfterTheDraft)
{
    ConflictDraft draft;
    PackagedSongWithVersions song([&](WorkspaceFixture& fixture) {
        SongRecord stored = *fixture.storedSong();
        stored.document = documentWithLyricLines(
            stored, {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        QList<SongLine>& lines = stored.document.blocks.first().section()->lines;
        // The helper above only adds lines, so any the fixture's song has beyond the third are cut
        // here to give exactly three.
        lines = lines.mid(0, 3);
        fixture.store(stored);
        fixture.registerPackage(ZoduzeProjectV1::make(1, std::nullopt, stored));
        // The local side reads "mine", "two", "three" and the remote side "theirs", "two", "cloud
        // three". Both are made from the stored song, so their lines share its identifiers.
        draft = ConflictDraft{
            QUuid::createUuid(),
            fixture.songID,
            1,
            documentWithLyricLines(stored, {QStringLiteral("mine")}),
            documentWithLyricLines(stored,
                                   {QStringLiteral("theirs"), QStringLiteral("two"), QStringLiteral("cloud three")}),
            {},
            QDateTime::currentDateTimeUtc()};
        fixture.repository->saveConflict(draft).waitForFinished();
    });
    auto& model = *song.model;
    ASSERT_EQ(lyricLinesOf(*model.song()), (QStringList{"one", "two", "three"}));

    // Another window of the song types a line and saves it; this window takes it up, then types one itself.
    const std::unique_ptr<SongWorkspaceModel> other = song.fixture.open();
    other->updateDocument(documentWithLyricLines(*other->song(), {"one", "typed two", "three"}));
    QCoro::waitFor(other->saveImmediately());
    // Takes up the other window's saved line before typing here, so the song holds one typed line
    // that came from elsewhere and one of its own that is still unsaved.
    QCoro::waitFor(model.load());
    model.updateDocument(documentWithLyricLines(*model.song(), {"one", "typed two", "typed three"}));

    ASSERT_TRUE(QCoro::waitFor(model.resolveConflict(draft, draft.remoteDocument)));

    // The chosen lines land around what was typed; the line both changed keeps the typed text, and the
    // chosen one waits in a new draft.
    const QStringList expected{"theirs", "typed two", "typed three"};
    // Nobody typed in the first line, so it takes "theirs". The second was typed while the choice
    // still had "two", so the typing stays. The third was changed on both sides and keeps "typed
    // three".
    EXPECT_EQ(lyricLinesOf(*model.song()), expected);
    EXPECT_EQ(lyricLinesOf(song.package().song), expected);
    EXPECT_EQ(lyricLinesOf(*song.fixture.storedSong()), expected);
    ASSERT_EQ(model.conflicts().size(), 1);
    // The resolved draft is gone, and what could not be settled sits in a new one with its own
    // identifier, in the model and in the catalogue.
    EXPECT_NE(model.conflicts().front().id, draft.id);
    EXPECT_EQ(song.storedConflicts(), model.conflicts());
    // The third line is the one real clash; the other two were settled without asking.
    ASSERT_EQ(model.conflicts().front().conflicts.size(), 1);
    EXPECT_EQ(model.conflicts().front().conflicts.front().localText, QStringLiteral("typed three"));
    EXPECT_EQ(model.conflicts().front().conflicts.front().remoteText, QStringLiteral("cloud three"));

    // Resolving the new draft with nothing typed since takes its choice whole.
    const ConflictDraft kept = model.conflicts().front();
    ASSERT_TRUE(QCoro::waitFor(model.resolveConflict(kept, kept.remoteDocument)));
    // This time "cloud three" replaces "typed three", since the typing came before this draft, and
    // no further draft is left behind.
    EXPECT_EQ(lyricLinesOf(song.package().song), (QStringList{"theirs", "typed two", "cloud three"}));
    EXPECT_EQ(model.conflicts(), QList<ConflictDraft>{});
}

}  // namespace
}  // namespace zoduze
