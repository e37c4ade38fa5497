/*
 * Checks how a song comes into being in the app model: blank, as a demo, from a song text or from
 * a song package. The tests set up a fixture with a loaded model, run one creation or import task
 * to its end and compare the package on disk, the catalogue and the model's error message.
 * Successful creations through the model go through one shared check that those three agree, while
 * refused ones must give no id, an exact message and no leftovers. Table rows build a fresh
 * fixture each, so no row sees another's files or library. The demo maker is also tested by
 * itself, and the last test edits a demo through its workspace and waits for the edit to reach the
 * package.
 */
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/StudioDemoProject.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"

#include "Domain/Coding/Text.h"
#include "Exports/ExportSupport.h"
#include "Exports/StudioExportService.h"
#include "common/AudioFixtures.h"
#include "common/StudioTestFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace zoduze {
namespace {

using testing::StudioTestFixture;

// Compared with the model's message as a whole, so a change of wording in the app has to be made
// here too. The three rows that aim at a .txt destination share it.
const QString extensionSentence = QStringLiteral(
    "Zoduze projects must use the .vtr extension. Older .zoduze projects are still supported.");

// What every created song leaves behind: its package, the catalogue's copy of the package's song, the
// package registered as its location and the song in the refreshed library. Gives the package's project.
ZoduzeProjectV1 expectCreated(StudioAppModel& model, QUuid songID, const QString& packagePath)
{
    // Read back from disk rather than taken from the model, so everything below is measured
    // against what the package really holds.
    const ZoduzeProjectV1 written = TestAccess::projectStore(model)->read(packagePath).result();
    EXPECT_EQ(written.projectID, songID);
    EXPECT_EQ(written.song.id, songID);
    // The whole song record has to match, not only its id: a field changed in the package but not
    // in the catalogue, or the other way round, fails here.
    EXPECT_EQ(TestAccess::repository(model)->song(songID).result(), written.song);
    EXPECT_EQ(TestAccess::repository(model)->projectPath(songID).result(), packagePath);
    EXPECT_TRUE(model.projectFileSongIDs().contains(songID));
    EXPECT_TRUE(std::any_of(model.songs().begin(), model.songs().end(),
                            [&](const SongListingRow& song) { return song.id == songID; }));
    // A creation that succeeds but leaves a message fails here. A test that expects a message
    // alongside success has to take it and clear it before calling this, as the test of importing
    // a song again does.
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    return written;
}

// "chord|lyric" for every line, "[label]" before each section: a document's content without its ids.
QStringList lineTexts(const ZoduzeSongDocumentV1& document)
{
    // Segments of one line are joined by a space and a missing chord shows as "-". A line with
    // "la" under G followed by "lo" without a chord gives "G|la -|lo". As ids are left out, two
    // documents made separately can be compared by their content.
    QStringList texts;
    for (const SongSection& section : document.sections()) {
        texts.append(u'[' + section.label + u']');
        for (const SongLine& line : section.lines) {
            QStringList segments;
            for (const SongSegment& segment : line.segments)
                segments.append(segment.chord.value_or(QStringLiteral("-")) + u'|' + segment.lyric);
            texts.append(segments.join(u' '));
        }
    }
    return texts;
}

// Every id a demo project holds.
QList<QUuid> ids(const ZoduzeProjectV1& project)
{
    // The song's own id is left out on purpose: it equals the project id, so adding it would put a
    // repeat in every list and break the uniqueness check. Ids inside a version's document, and
    // those of takes, split proposals and feedback, are not gathered either; the demo test asserts
    // separately that a demo has none of those last three.
    QList<QUuid> all{project.projectID};
    for (const SongSection& section : project.song.document.sections()) {
        all.append(section.id);
        for (const SongLine& line : section.lines) {
            all.append(line.id);
            for (const SongSegment& segment : line.segments) all.append(segment.id);
        }
    }
    for (const SongVersion& version : project.versions) all.append(version.id);
    for (const Contributor& contributor : project.contributors) all.append(contributor.id);
    return all;
}

// A song package as the hand-off writes one, with one record of every kind and the original of its take,
// at `packagePath`. The song is `song`.
StudioHandoff writeSongPackageExport(const QString& packagePath, const SongRecord& song, const QByteArray& original,
                                     bool withSplitProposals = true)
{
    // Starts from the sample hand-off, swaps in the caller's song and then brings every record
    // into line with it before exporting. The adjusted hand-off is returned so that a test can
    // compare what was imported with exactly what was written.
    StudioHandoff handoff = test::sampleHandoff();
    handoff.song = song;
    if (!withSplitProposals) handoff.splitProposals.clear();
    // The originals lie in a folder beside the package, outside the app model's audio store. An
    // import that ends with the bytes in the store must therefore have brought them there itself.
    const QString audioRoot = QFileInfo(packagePath).path() + QStringLiteral("/Elsewhere Audio");
    SongTake& take = handoff.takes.front();
    StudioTestFixture::placeFile(audioRoot + u'/' + take.relativeLocalPath, original);
    // Size and digest are taken from the bytes just placed, because the sample's values were not
    // made for the caller's content. This has to come before the export, which is handed these
    // records.
    take.byteCount = original.size();
    take.sha256 = testing::digest(original);
    // The sample's records belong to the sample's own song. Without these loops the package would
    // hold one song and records that point at another.
    for (SongTake& record : handoff.takes) record.songID = song.id;
    for (SongVersion& record : handoff.versions) record.songID = song.id;
    for (Contributor& record : handoff.contributors) record.songID = song.id;
    for (SplitProposal& record : handoff.splitProposals) {
        record.songID = song.id;
        // The catalogue keeps only whole digests.
        record.proposalHash = QString(64, u'b');
    }
    for (ReviewFeedback& record : handoff.feedback) record.songID = song.id;
    QDir().mkpath(QFileInfo(packagePath).path());
    StudioExportService::write(StudioExportFormat::zoduzeSong, handoff, audioRoot, packagePath, true, true);
    return handoff;
}

// Someone else's song in review, as it reaches this writer in a package.
SongRecord sharedSong(const QString& title)
{
    // The status, role, tags and revision differ from those of a new song, which is in writing,
    // owned, untagged and at revision 1. That lets the import tests tell a value carried over from
    // the package from a default, and see the editor role turn into owner.
    SongRecord song = StudioTestFixture::makeSong(title);
    song.status = SongStatus::review;
    song.tags = {QStringLiteral("folk"), QStringLiteral("duet")};
    song.currentRole = SongRole::editor;
    song.revision = 7;
    song.document.properties.key = QStringLiteral("D");
    // Fixed times in the past: an import has to keep the creation time as it is, while the other
    // two, 100 seconds later here, must move to the time of the import.
    song.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    song.updatedAt = song.lastOpenedAt = QDateTime::fromSecsSinceEpoch(1700000100, Qt::UTC);
    return song;
}

// The title is stored exactly as given, with the space at either end, so neither the model nor the
// package may trim it. Everything else must be the state of a new song: owned by the session's
// user, in writing, at revision 1 and without versions, takes or contributors.
TEST(AppModelNewSongs, CreateSongWritesTheBlankSongAsTitled)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const QString package = fixture.home.filePath(QStringLiteral("a.vtr"));

    const auto id = StudioTestFixture::run(model.createSong(QStringLiteral(" Untitled Song "), package));

    ASSERT_TRUE(id);
    const ZoduzeProjectV1 written = expectCreated(model, *id, package);
    const SongRecord& song = written.song;
    EXPECT_EQ(song.title, QStringLiteral(" Untitled Song "));
    EXPECT_EQ(song.ownerID, model.session()->userID);
    EXPECT_EQ(song.status, SongStatus::writing);
    EXPECT_EQ(song.currentRole, SongRole::owner);
    EXPECT_TRUE(song.tags.isEmpty());
    EXPECT_EQ(song.revision, 1);
    // Compared by labels, chords and lyrics only, so this holds whatever ids the two blank
    // documents carry.
    EXPECT_EQ(lineTexts(song.document), lineTexts(ZoduzeSongDocumentV1::blank()));
    EXPECT_TRUE(written.versions.isEmpty() && written.takes.isEmpty() && written.contributors.isEmpty());
}

// Each row makes one creation fail before it has written anything: a wrong destination extension,
// text that is not UTF-8, or a song past a limit. The same four outcomes are then checked for all
// of them: no id, the exact message, no file at the destination and an empty catalogue.
TEST(AppModelNewSongs, AFailedCreationWritesNothing)
{
    // One signature serves all three ways of creating a song, so every call is handed a source
    // path and the rows for new and demo songs ignore it. Their source bytes are empty, and an
    // empty Song.cho is placed all the same.
    struct Row {
        const char* name;
        const char* destination;
        std::function<QCoro::Task<std::optional<QUuid>>(StudioAppModel&, const QString& source, const QString&)> call;
        QByteArray sourceBytes;
        QString message;
    };
    // The first two limits are passed by exactly one: 501 blocks against 500, and 2,001 lines in
    // one section against 2,000. The long word is "la" 100,000 times, so 200,000 characters in a
    // single token. In the row that is not UTF-8, the byte e9 announces a longer sequence but "}"
    // follows it, and c3 is followed by "(", which cannot continue it.
    const Row rows[] = {
        {"a new song at .txt",
         "a.txt",
         [](StudioAppModel& model, const QString&, const QString& to) {
             return model.createSong(QStringLiteral("Untitled Song"), to);
         },
         {},
         extensionSentence},
        {"a demo at .txt",
         "a.txt",
         [](StudioAppModel& model, const QString&, const QString& to) { return model.createDemoSong(to); },
         {},
         extensionSentence},
        {"a text import at .txt", "a.txt",
         [](StudioAppModel& model, const QString& from, const QString& to) { return model.importSong(from, to); },
         "{title: Fine}\n[C]Hello\n", extensionSentence},
        {"a text that is not UTF-8", "a.vtr",
         [](StudioAppModel& model, const QString& from, const QString& to) { return model.importSong(from, to); },
         "{title: Caf\xe9}\n[C]Hello \xc3\x28\n",
         QStringLiteral("The file “Song.cho” couldn’t be imported because it isn’t UTF-8 text.")},
        // A song text past one of the song's limits is refused as a package is: the file named, then the limit.
        {"too many blocks", "a.vtr",
         [](StudioAppModel& model, const QString& from, const QString& to) { return model.importSong(from, to); },
         QByteArray("{sov}\nla\n{eov}\n").repeated(501),
         QStringLiteral("“Song.cho” could not be imported: The song document is invalid: A song can contain at most "
                        "500 blocks.")},
        {"a section too long", "a.vtr",
         [](StudioAppModel& model, const QString& from, const QString& to) { return model.importSong(from, to); },
         "{sov}\n" + QByteArray("la\n").repeated(2'001),
         QStringLiteral("“Song.cho” could not be imported: The song document is invalid: Every section needs 1–2,000 "
                        "lines.")},
        {"a word too long", "a.vtr",
         [](StudioAppModel& model, const QString& from, const QString& to) { return model.importSong(from, to); },
         "{sov}\n" + QByteArray("la").repeated(100'000) + '\n',
         QStringLiteral("“Song.cho” could not be imported: The song document is invalid: A lyric or chord token "
                        "exceeds its size limit.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built inside the loop, so that the library starts empty for each row; the checks for an
        // empty catalogue below depend on that.
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        const QString source = StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("Song.cho")),
                                                            row.sourceBytes);
        const QString destination = fixture.home.filePath(QString::fromUtf8(row.destination));

        EXPECT_EQ(StudioTestFixture::run(row.call(model, source, destination)), std::nullopt);

        EXPECT_EQ(model.errorMessage(), row.message);
        EXPECT_FALSE(QFileInfo::exists(destination));
        EXPECT_TRUE(TestAccess::repository(model)->listSongs(SongLibraryQuery{}).result().isEmpty());
        // Songs and package locations are asked for separately, since a location left registered
        // would not show up in the list of songs.
        EXPECT_TRUE(TestAccess::repository(model)->projectLocations().result().isEmpty());
    }
}

// An import that fails once it has written leaves nothing behind on disk: not its package beside the
// library, not the originals it brought into the audio store. The library was locked by another program (and
// says so in a sentence), or refused a split proposal the package holds.
TEST(AppModelNewSongs, AFailedImportLeavesNothingBehind)
{
    // The flag chooses between two quite different setups below: a song text imported while the
    // database is locked, or a package whose split proposal the library turns down.
    struct Row {
        const char* name;
        bool locked;
        QString message;
    };
    const Row rows[] = {
        {"the library locked by another program", true,
         QStringLiteral("The library is in use by another program and stayed locked. Quit any other copy of Zazadu "
                        "Vodoro and any program that has the library open, then try again.")},
        {"a split proposal the library refuses", false,
         QStringLiteral("The library cannot keep this song: one of its split proposals is damaged.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        const QString package = fixture.home.filePath(QStringLiteral("Imported.vtr"));
        QString source;
        // Set only in the package case, where there are originals to look for. It also switches on
        // the audio store checks further down, which would mean nothing for a song text.
        std::optional<QUuid> packagedID;
        QStringList takeDigests;
        // Declared outside the branch so that the second connection, and with it the lock, lasts
        // until the import has finished. Inside the branch it would close at the brace and the
        // import would find the library free.
        std::unique_ptr<SQLite::Database> other;
        if (row.locked) {
            source = StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("Song.cho")),
                                                  "{title: Locked Out}\n[C]Hello\n");
            // Opened after the model has loaded its library, on the same database file, so the
            // lock comes from a separate connection just as another program's would.
            other = std::make_unique<SQLite::Database>(
                (StudioTestFixture::applicationSupportPath() + QStringLiteral("/studio.sqlite")).toStdString(),
                SQLite::OPEN_READWRITE);
            // Holds SQLite's exclusive lock for as long as the transaction stays open. It is never
            // committed; closing the connection ends it.
            other->exec("BEGIN EXCLUSIVE");
        } else {
            source = fixture.home.filePath(QStringLiteral("Exchange/Refused.zoduzesong"));
            // The helper is used first for its side effects, the placed original and the matching
            // size and digest. It gives every proposal a whole digest, so the package has to be
            // written a second time with the short one.
            StudioHandoff handoff = writeSongPackageExport(source, sharedSong(QStringLiteral("Refused")), "original");
            packagedID = handoff.song.id;
            for (const SongTake& take : handoff.takes) takeDigests.append(take.sha256);
            // A digest the package keeps but the library does not: it keeps only whole ones.
            handoff.splitProposals.front().proposalHash = QStringLiteral("short");
            // Clears only the package folder before the second export. The audio folder lies
            // beside it, not in it, so the original is still there to be packed again.
            QDir(source).removeRecursively();
            StudioExportService::write(StudioExportFormat::zoduzeSong, handoff,
                                       QFileInfo(source).path() + QStringLiteral("/Elsewhere Audio"), source, true,
                                       true);
        }

        EXPECT_EQ(StudioTestFixture::run(model.importSong(source, package)), std::nullopt);
        // Closes the other connection before the catalogue is queried. With the lock still held,
        // the checks for songs and locations would run into it as the import did.
        other.reset();

        EXPECT_EQ(model.errorMessage(), row.message);
        EXPECT_FALSE(QFileInfo::exists(package));
        EXPECT_TRUE(TestAccess::repository(model)->listSongs(SongLibraryQuery{}).result().isEmpty());
        EXPECT_TRUE(TestAccess::repository(model)->projectLocations().result().isEmpty());
        if (packagedID) {
            // Not even the song's folder in the audio store, nor the digests the store took of its originals.
            const QString audioRoot = TestAccess::audioStore(model)->rootPath();
            EXPECT_FALSE(QFileInfo::exists(audioRoot + u'/' + Text::uuidText(*packagedID)));
            QFile record(audioRoot + QStringLiteral("/.audio-store-digests"));
            // A record file that is missing or cannot be opened counts as empty: what matters is
            // that no digest of a failed import is kept, not that the file exists.
            const QByteArray recorded = record.open(QIODevice::ReadOnly) ? record.readAll() : QByteArray();
            // Guards the loop below, which would pass without checking anything if the hand-off
            // had no takes.
            ASSERT_FALSE(takeDigests.isEmpty());
            for (const QString& digest : takeDigests) EXPECT_FALSE(recorded.contains(digest.toLatin1()));
        }
        // Looks for temporary files left by an unfinished write. Names that start with a dot are
        // hidden on Unix, so they are listed only with the hidden flag. The listing covers the
        // home folder itself, where the package was to go, and not its subfolders.
        EXPECT_TRUE(
            QDir(fixture.home.path()).entryList({QStringLiteral(".*.tmp")}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }
}

// Makes two projects from the same owner and name and holds both to the same full description, so
// a difference between calls fails for one of them. The ids are then compared across the pair.
TEST(StudioDemoProject, MakesTheSameSongWithNewIdsOnEveryCall)
{
    const QUuid owner = Text::newUuid();
    const ZoduzeProjectV1 first = StudioDemoProject::make(owner, QStringLiteral("Ada"));
    const ZoduzeProjectV1 second = StudioDemoProject::make(owner, QStringLiteral("Ada"));

    for (const ZoduzeProjectV1* project : {&first, &second}) {
        const SongRecord& song = project->song;
        EXPECT_EQ(project->projectID, song.id);
        EXPECT_EQ(song.title, QStringLiteral("Northbound (Demo)"));
        EXPECT_EQ(song.ownerID, owner);
        EXPECT_EQ(song.status, SongStatus::writing);
        EXPECT_EQ(song.tags, (QStringList{"demo", "folk", "writing room"}));
        EXPECT_EQ(song.currentRole, SongRole::owner);
        EXPECT_EQ(song.revision, 1);
        // Creation, update and last opening must be one and the same instant, which a separate
        // clock reading for each field could not promise.
        EXPECT_EQ(song.createdAt, song.updatedAt);
        EXPECT_EQ(song.lastOpenedAt, song.updatedAt);
        EXPECT_FALSE(song.provenance || song.decisionNotes || song.attachedIdeas || song.songwritingSessions);
        EXPECT_EQ(song.document.schemaVersion, 1);
        EXPECT_EQ(song.document.properties,
                  (SongProperties{QStringLiteral("G"), 2, 92.0, QStringLiteral("4/4"), std::nullopt}));
        // Ends the test when the count is wrong, because the next lines index both sections and
        // would otherwise read past the end.
        ASSERT_EQ(song.document.blocks.size(), 2);
        EXPECT_EQ(song.document.sections()[0].sectionType, SongSectionType::verse);
        EXPECT_EQ(song.document.sections()[1].sectionType, SongSectionType::chorus);
        EXPECT_EQ(lineTexts(song.document),
                  (QStringList{
                      "[Verse 1]",
                      "G|The last train moves like a memory",
                      "Em|Past the rooms we used to know",
                      "C|I keep your name inside the melody",
                      "D/F#|And let the midnight take me home",
                      "[Chorus]",
                      "G|Northbound, carry this heart",
                      "D|Over every mile apart",
                      "Em|Leave a light in every town",
                      "C|I will find my way back down",
                  }));
        for (const SongSection& section : song.document.sections()) {
            for (const SongLine& line : section.lines) EXPECT_FALSE(line.writingAidOverrides || line.alternatives);
        }

        ASSERT_EQ(project->versions.size(), 1);
        const SongVersion& version = project->versions.front();
        EXPECT_EQ(version.songID, song.id);
        EXPECT_EQ(version.name, QStringLiteral("First complete pass"));
        EXPECT_EQ(version.decisionNote,
                  QStringLiteral("A complete draft to explore the writing, version, credits, and handoff rooms."));
        EXPECT_EQ(version.sourceRevision, 1);
        EXPECT_EQ(version.document, song.document);
        EXPECT_TRUE(version.selectedTakeIDs.isEmpty());
        EXPECT_EQ(version.createdBy, owner);

        ASSERT_EQ(project->contributors.size(), 1);
        const Contributor& contributor = project->contributors.front();
        EXPECT_EQ(contributor.songID, song.id);
        EXPECT_EQ(contributor.linkedUserID, owner);
        EXPECT_EQ(contributor.displayName, QStringLiteral("Ada"));
        EXPECT_EQ(contributor.role, QStringLiteral("Writer / composer"));
        EXPECT_FALSE(contributor.email || contributor.proName || contributor.ipiCAE || contributor.society);

        EXPECT_TRUE(project->takes.isEmpty() && project->splitProposals.isEmpty() && project->feedback.isEmpty());
        EXPECT_TRUE(project->attachments.isEmpty());
        EXPECT_FALSE(project->syncMetadata);
    }
    // No id repeats, within one project or across the two.
    const QList<QUuid> all = ids(first) + ids(second);
    // A set drops repeats, so equal sizes mean that every id is unique. The text above gives each
    // demo 1 project, 2 sections, 8 lines with one segment each, 1 version and 1 contributor: 1 +
    // 2 + 8 + 8 + 1 + 1 = 21 ids, so 42 for the two.
    EXPECT_EQ(QSet<QUuid>(all.begin(), all.end()).size(), all.size());
}

// Creates two demos in one library, which works only if the second takes new ids instead of
// colliding with the first. Their content must still be the same.
TEST(AppModelNewSongs, EveryDemoIsASongOfItsOwnCreditedToTheWriter)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const LocalWriterProfileV1 profile = StudioTestFixture::makeProfile(QStringLiteral("Ada"),
                                                                        QStringLiteral("A. Lovelace"));
    // Saved before the first demo is made, since the contributor's name comes from the profile.
    // The two names differ so that the check below can tell which one was used.
    ASSERT_TRUE(StudioTestFixture::run(model.saveLocalProfile(profile, std::nullopt)));

    QList<ZoduzeProjectV1> demos;
    for (const char* name : {"Demo.vtr", "Demo again.vtr"}) {
        const QString package = fixture.home.filePath(QString::fromUtf8(name));
        const auto id = StudioTestFixture::run(model.createDemoSong(package));
        ASSERT_TRUE(id);
        demos.append(expectCreated(model, *id, package));
        // Catalogued whole, as the package holds it.
        EXPECT_EQ(TestAccess::repository(model)->versions(*id).result(), demos.last().versions);
        EXPECT_EQ(TestAccess::repository(model)->contributors(*id).result(), demos.last().contributors);
    }
    EXPECT_NE(demos[0].song.id, demos[1].song.id);
    EXPECT_EQ(lineTexts(demos[0].song.document), lineTexts(demos[1].song.document));
    for (const ZoduzeProjectV1& demo : demos) {
        // Owned by the session's writer, credited by the profile's credit name.
        EXPECT_EQ(demo.song.ownerID, model.session()->userID);
        EXPECT_EQ(demo.contributors.front().displayName, QStringLiteral("A. Lovelace"));
    }
}

TEST(AppModelNewSongs, ImportsASongText)
{
    // One visible character made of two code points, the letter and a combining accent. Repeated
    // 200 times it makes 400 code points; the 180 that fit hold 90 whole pairs, so the cut title
    // is expected to be 90 of them.
    const QString decomposed = QStringLiteral("e\u0301");
    struct Row {
        const char* fileName;
        QString text;
        QString title;
        QStringList lines;
    };
    // Without a usable title directive the title is the file's name less its last extension only,
    // so "Lyrics.v2.txt" gives "Lyrics.v2". Directives that are unknown, empty or hold a senseless
    // value, such as a capo of "banana", must not stop the import. Lines outside any block end up
    // in a section labelled "Verse".
    const Row rows[] = {
        {"Morning Light.cho",
         QStringLiteral("[G]Morning comes\n"),
         QStringLiteral("Morning Light"),
         {"[Verse]", "G|Morning comes"}},
        {"Lyrics.v2.txt", QStringLiteral("Just words\n"), QStringLiteral("Lyrics.v2"), {"[Verse]", "-|Just words"}},
        {"Odd.cho",
         QStringLiteral("{title: Night Drive}\n{x_studio: anything}\n{capo: banana}\n{meta}\n[C]Go\n"),
         QStringLiteral("Night Drive"),
         {"[Verse]", "C|Go"}},
        // Read whole, the title's cut to what the catalogue keeps: 180 characters, and no more than 180 code
        // points.
        {"Long.cho",
         QStringLiteral("{title: ") + QString(200, u'x') + QStringLiteral("}\nLa\n"),
         QString(180, u'x'),
         {"[Verse]", "-|La"}},
        {"Accents.cho",
         QStringLiteral("{title: ") + decomposed.repeated(200) + QStringLiteral("}\nLa\n"),
         decomposed.repeated(90),
         {"[Verse]", "-|La"}},
        // The lines of a block the document has no section type for make a section of the song.
        {"Hook.cho",
         QStringLiteral("{title: Hook Line}\n{start_of_hook}\n[C]Hey hey\n{end_of_hook}\n"),
         QStringLiteral("Hook Line"),
         {"[Hook]", "C|Hey hey"}},
        // A title directive without a title leaves the file's name.
        {"Blank Title.cho", QStringLiteral("{title: }\nLa\n"), QStringLiteral("Blank Title"), {"[Verse]", "-|La"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fileName);
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        const QString source = StudioTestFixture::placeFile(
            fixture.home.filePath(QStringLiteral("Sheets/") + QString::fromUtf8(row.fileName)), row.text.toUtf8());
        const QString package = fixture.home.filePath(QStringLiteral("Imported.vtr"));

        const auto id = StudioTestFixture::run(model.importSong(source, package));

        // Streams the model's message into the failure, as the missing id alone would not say why
        // the import was refused.
        ASSERT_TRUE(id) << model.errorMessage().value_or(QString()).toStdString();
        const ZoduzeProjectV1 written = expectCreated(model, *id, package);
        EXPECT_EQ(written.song.title, row.title);
        // Takes the first two entries, the section's label and its first line. Anything after them
        // is not compared.
        EXPECT_EQ(lineTexts(written.song.document).mid(0, 2), row.lines);
        EXPECT_EQ(written.song.ownerID, model.session()->userID);
        EXPECT_EQ(written.song.status, SongStatus::writing);
        EXPECT_EQ(written.song.revision, 1);
        EXPECT_TRUE(written.versions.isEmpty() && written.takes.isEmpty());
    }
}

// The writer picks the file to import, so a link they pick is followed to the file it names; a link that
// names no file, or a pipe, is refused with its name and why, and nothing is written.
TEST(AppModelNewSongs, ImportingASongTextFollowsLinksToARegularFile)
{
    struct Row {
        const char* picked;
        std::function<void(const QString& folder)> place;  // makes "Sheets/<picked>" beside "Sheets/Song.cho"
        std::optional<QString> message;                    // absent: imported
    };
    // Gives back a function that makes the link once the row's folder is known. Targets are bare
    // names, which the system resolves from the link's own folder, so "Song.cho" means the one
    // beside the link.
    const auto link = [](const char* target, const char* name) {
        return [=](const QString& folder) {
            // A fatal assertion returns only from the function it stands in, and that function
            // must return nothing. A failure here is reported, but the test body goes on.
            ASSERT_TRUE(QFile::link(QString::fromUtf8(target), folder + u'/' + QString::fromUtf8(name)));
        };
    };
    const Row rows[] = {
        {"Song.cho", [](const QString&) {}, std::nullopt},
        {"Link.cho", link("Song.cho", "Link.cho"), std::nullopt},
        {"Chain.cho",
         [&](const QString& folder) {
             link("Song.cho", "Middle.cho")(folder);
             link("Middle.cho", "Chain.cho")(folder);
         },
         std::nullopt},
        {"Pipe.cho",
         [&](const QString& folder) {
             // Nothing ever writes to this pipe, so an ordinary blocking open for reading would
             // wait without end. The import has to find out what the link leads to before it
             // reads, or this row would hang instead of failing.
             ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/fifo")).constData(), 0600), 0);
             link("fifo", "Pipe.cho")(folder);
         },
         QStringLiteral("The file “Pipe.cho” couldn’t be read. It isn’t a regular file.")},
        {"Dangling.cho", link("Gone.cho", "Dangling.cho"),
         QStringLiteral("The file “Dangling.cho” couldn’t be read. No such file or directory.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.picked);
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        // The last line has no newline at its end, and the import must still keep it.
        const QString song = StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("Sheets/Song.cho")),
                                                          "{title: Harbour}\n[C]Lanterns");
        row.place(QFileInfo(song).path());
        const QString package = fixture.home.filePath(QStringLiteral("Imported.vtr"));

        const auto id = StudioTestFixture::run(
            model.importSong(fixture.home.filePath(QStringLiteral("Sheets/") + row.picked), package));

        // Compares two optionals, so one check covers both kinds of row: the exact sentence for a
        // refusal, and no message at all for an import.
        EXPECT_EQ(model.errorMessage(), row.message);
        if (row.message) {
            EXPECT_FALSE(id);
            EXPECT_FALSE(QFileInfo::exists(package));
            continue;
        }
        ASSERT_TRUE(id);
        const ZoduzeProjectV1 written = expectCreated(model, *id, package);
        EXPECT_EQ(written.song.title, QStringLiteral("Harbour"));
        EXPECT_EQ(lineTexts(written.song.document),
                  (QStringList{QStringLiteral("[Verse]"), QStringLiteral("C|Lanterns")}));
    }
}

// A song package that does not read is refused naming the package and what is wrong in it, and nothing is made.
TEST(AppModelNewSongs, ASongPackageThatDoesNotReadIsNamedWithWhatIsWrong)
{
    // The cut manifest is 11 bytes long: a brace, the 8 characters of the quoted key, a colon and
    // a space. The reader fails where the value should begin, hence offset 11. Both messages name
    // the package first and then the file inside it.
    const struct {
        const char* name;
        const char* damagedFile;
        QByteArray bytes;  // empty: the file is removed
        QString refusal;
    } rows[] = {
        {"a manifest cut short", "manifest.json", "{\"format\": ",
         "“Harbour.zoduzesong” could not be imported: in manifest.json, invalid JSON at offset 11: Invalid value."},
        {"no checksum record",
         "checksums.json",
         {},
         "“Harbour.zoduzesong” could not be imported: The file “checksums.json” couldn’t be read. No such file or "
         "directory."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        const QString source = fixture.home.filePath(QStringLiteral("Exchange/Harbour.zoduzesong"));
        // Written whole first and then damaged in one place, so the refusal can come only from
        // that one file.
        writeSongPackageExport(source, sharedSong(QStringLiteral("Harbour")), QByteArray(64, 'v'));
        const QString damaged = source + u'/' + QString::fromLatin1(row.damagedFile);
        // GoogleTest's assertion macros are built to stand in an if without braces, so the else
        // below still belongs to the test of the row's bytes.
        if (row.bytes.isEmpty()) ASSERT_TRUE(QFile::remove(damaged));
        else StudioTestFixture::placeFile(damaged, row.bytes);
        const QString package = fixture.home.filePath(QStringLiteral("Harbour.vtr"));

        EXPECT_EQ(StudioTestFixture::run(model.importSong(source, package)), std::nullopt);
        EXPECT_EQ(model.errorMessage(), row.refusal);
        EXPECT_FALSE(QFileInfo::exists(package));
    }
}

// Runs once with the usual extension and once in capitals, which must be recognised as a song
// package all the same. The library holds no such song yet, so the song keeps the id it has in the
// package.
TEST(AppModelNewSongs, ImportsASongPackageUnderItsOwnIdWithItsOriginals)
{
    for (const char* name : {"Harbour.zoduzesong", "SONG.ZODUZESONG"}) {
        SCOPED_TRACE(name);
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        const QByteArray original(4096, 'v');
        const QString source = fixture.home.filePath(QStringLiteral("Exchange/") + QString::fromUtf8(name));
        const StudioHandoff handoff = writeSongPackageExport(source, sharedSong(QStringLiteral("Harbour")), original);
        const QString package = fixture.home.filePath(QStringLiteral("Harbour.vtr"));
        // Taken just before the import, as a lower bound for the times it sets. The fixed times of
        // the shared song lie far earlier, so a time carried over by mistake would fail.
        const QDateTime before = QDateTime::currentDateTimeUtc();

        // A song package is a folder, and its path may end in a slash. The slash must change
        // neither the recognition of the extension nor the result.
        const auto id = StudioTestFixture::run(model.importSong(source + u'/', package));

        ASSERT_TRUE(id) << model.errorMessage().value_or(QString()).toStdString();
        EXPECT_EQ(*id, handoff.song.id);
        const ZoduzeProjectV1 written = expectCreated(model, *id, package);
        const SongRecord& song = written.song;
        EXPECT_EQ(song.title, handoff.song.title);
        EXPECT_EQ(song.status, SongStatus::review);
        EXPECT_EQ(song.tags, handoff.song.tags);
        EXPECT_EQ(song.document, handoff.song.document);
        EXPECT_EQ(song.revision, 7);
        EXPECT_EQ(song.createdAt, handoff.song.createdAt);
        // It is now this writer's own, opened now.
        EXPECT_EQ(song.ownerID, model.session()->userID);
        EXPECT_EQ(song.currentRole, SongRole::owner);
        EXPECT_GE(song.lastOpenedAt, before);
        EXPECT_GE(song.updatedAt, before);
        EXPECT_EQ(written.versions, handoff.versions);
        EXPECT_EQ(written.contributors, handoff.contributors);
        EXPECT_EQ(written.splitProposals, handoff.splitProposals);
        EXPECT_EQ(written.feedback, handoff.feedback);

        // The take's original came out of the package into the audio store, and the catalogue points there.
        ASSERT_EQ(written.takes.size(), 1);
        const QList<SongTake> catalogued = TestAccess::repository(model)->takes(*id).result();
        ASSERT_EQ(catalogued.size(), 1);
        EXPECT_EQ(catalogued.front().id, handoff.takes.front().id);
        // Read through the store's own lookup of the catalogued take, so this proves both that the
        // bytes arrived and that the recorded path leads to them.
        EXPECT_EQ(testing::contents(TestAccess::audioStore(model)->localPath(catalogued.front()).result()), original);
        EXPECT_TRUE(catalogued.front().relativeLocalPath.startsWith(Text::uuidText(*id) + u'/'));
        EXPECT_EQ(TestAccess::repository(model)->feedback(*id).result(), handoff.feedback);
    }
}

// The same song id is imported over a catalogued song in two situations. With the old package
// gone, the import takes the song's place under its id; with the package still there, the import
// must become a second song and leave the first untouched.
TEST(AppModelNewSongs, ImportingACataloguedSongAgainUpdatesItOnlyWhenItsPackageIsGone)
{
    for (const bool oldPackageRemains : {false, true}) {
        SCOPED_TRACE(oldPackageRemains ? "the old package is still there" : "the old package is gone");
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        SongRecord song = sharedSong(QStringLiteral("Old Title"));
        const QString oldPackage = fixture.writeSongPackage(song);
        // Removes only the files on disk. The catalogue is not told, so it still lists the song at
        // a path where nothing is left.
        if (!oldPackageRemains) QDir(oldPackage).removeRecursively();
        // Changed after the old package was written, with the id left as it was. The title thus
        // shows which of the two contents the catalogue and the packages hold.
        song.title = QStringLiteral("New Title");
        const QString source = fixture.home.filePath(QStringLiteral("Exchange/New Title.zoduzesong"));
        // A copy takes new ids throughout, which the sample's split proposal (its shares name contributors
        // the package lacks) does not survive; the copy leaves it out.
        const StudioHandoff handoff = writeSongPackageExport(source, song, QByteArray(64, 'n'), !oldPackageRemains);
        const QString package = fixture.home.filePath(QStringLiteral("New Title.vtr"));

        const auto id = StudioTestFixture::run(model.importSong(source, package));

        ASSERT_TRUE(id) << model.errorMessage().value_or(QString()).toStdString();
        // The copy says what happened to it.
        const std::optional<QString> told = model.errorMessage();
        // The message has been kept in a variable for the checks below and is cleared here because
        // expectCreated demands that there is none.
        model.setErrorMessage(std::nullopt);
        const ZoduzeProjectV1 written = expectCreated(model, *id, package);
        EXPECT_EQ(written.song.title, QStringLiteral("New Title"));
        if (!oldPackageRemains) {
            // One song, registered at its new package.
            EXPECT_EQ(*id, song.id);
            EXPECT_EQ(TestAccess::repository(model)->song(song.id).result()->title, QStringLiteral("New Title"));
            EXPECT_EQ(TestAccess::repository(model)->contributors(song.id).result(), handoff.contributors);
            // Still one location: the new path has replaced the vanished one. In the other case
            // below there are two, one for each song.
            EXPECT_EQ(TestAccess::repository(model)->projectLocations().result().size(), 1);
            EXPECT_FALSE(told);
            continue;
        }
        // The library's song keeps its package and its title; the import is a song of its own, and says so.
        EXPECT_NE(*id, song.id);
        EXPECT_EQ(TestAccess::repository(model)->song(song.id).result()->title, QStringLiteral("Old Title"));
        EXPECT_EQ(TestAccess::repository(model)->projectPath(song.id).result(), oldPackage);
        EXPECT_EQ(TestAccess::repository(model)->projectPath(*id).result(), package);
        EXPECT_EQ(TestAccess::repository(model)->projectLocations().result().size(), 2);
        // The catalogue's title was checked above; this reads the old package itself, since an
        // import could leave the catalogue alone and still write over the files.
        EXPECT_EQ(TestAccess::projectStore(model)->read(oldPackage).result().song.title, QStringLiteral("Old Title"));
        const QList<SongTake> takes = TestAccess::repository(model)->takes(*id).result();
        ASSERT_EQ(takes.size(), 1);
        // The copy's take has an id of its own, so it cannot clash with the take of the song it
        // was copied from, yet it must lead to the same bytes.
        EXPECT_NE(takes.front().id, handoff.takes.front().id);
        EXPECT_EQ(testing::contents(TestAccess::audioStore(model)->localPath(takes.front()).result()),
                  QByteArray(64, 'n'));
        ASSERT_TRUE(told);
        EXPECT_EQ(*told,
                  QStringLiteral("“New Title” is already in your library, so the import was added as a separate copy "
                                 "with its own identity."));
    }
}

// The workspace of a new song loads it from its package and saves an edit back into it.
TEST(AppModelNewSongs, TheWorkspaceOfADemoSongLoadsItAndSavesAnEditIntoItsPackage)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const QString package = fixture.home.filePath(QStringLiteral("Demo.vtr"));
    const auto id = StudioTestFixture::run(model.createDemoSong(package));
    ASSERT_TRUE(id);

    const auto workspace = model.makeWorkspaceModel(*id);
    // Loading runs on after the workspace is made, so the song may be read only once this wait is
    // over.
    ASSERT_TRUE(fixture.waitFor([&] { return !workspace->isLoading(); })) << "the workspace did not load";
    ASSERT_TRUE(workspace->song());
    EXPECT_EQ(workspace->song()->title, QStringLiteral("Northbound (Demo)"));

    // Edits a copy and hands it over whole. The copy is also what the package is compared with
    // afterwards.
    ZoduzeSongDocumentV1 edited = workspace->song()->document;
    // The demo's first block is a section, as the test of the demo maker establishes, so the path
    // down to its first segment exists. Only the lyric changes, from "last train" to "first
    // train".
    edited.blocks[0].section()->lines[0].segments[0].lyric = QStringLiteral("The first train moves like a memory");
    workspace->updateDocument(edited);
    // The save reaches the disk some time after updateDocument is called, so the package is read
    // again and again until its document equals the edited one.
    EXPECT_TRUE(fixture.waitFor([&] {
        // A read may throw, for instance when it falls in the middle of a save. That counts as not
        // yet saved and the next round tries again, so the test fails only when the wait itself
        // gives up.
        try {
            return TestAccess::projectStore(model)->read(package).result().song.document == edited;
        } catch (const std::exception&) {
            return false;
        }
    })) << "the edit did not reach the package";
}

}  // namespace
}  // namespace zoduze
