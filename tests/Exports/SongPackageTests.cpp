/*
 * Writes song packages to real folders, reads them back and compares the bundle or the exact
 * error. A fixture supplies the sample handoff, an audio folder and a destination; tests change
 * the handoff before writing or the package after it. A package changed by hand fails on its
 * checksums first, so tests aimed at later checks must seal it again. The last two tests are a
 * pair: one starts this program again as a child that kills itself during a write, and then checks
 * what is left on disk.
 */
#include "ExportSupport.h"

#include "Exports/internal/SongPackage.h"
#include "Foundation/Files.h"
#include "Foundation/FolderReplacement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zoduze {
namespace {

using namespace StudioExportService;
using test::expectThrowsEqual;
using test::sampleHandoff;

// Missing parent folders are created, and an existing file is emptied before the new bytes go in.
// A failed ASSERT returns from this helper only: the test is marked as failed but its caller goes
// on.
void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened gives an empty array, the same as an empty file. Tests that care
// about existence ask QFileInfo.
QByteArray get(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares part by part, so that a failure names the part that differs.
void expectSameBundle(const StudioHandoff& a, const StudioHandoff& b)
{
    EXPECT_EQ(a.song, b.song);
    EXPECT_EQ(a.versions, b.versions);
    EXPECT_EQ(a.takes, b.takes);
    EXPECT_EQ(a.contributors, b.contributors);
    EXPECT_EQ(a.splitProposals, b.splitProposals);
    EXPECT_EQ(a.feedback, b.feedback);
}

// Each test gets a fixture of its own, so it may change the handoff and the folders freely.
// Members are initialised in the order they are declared, and the paths are built from dir, so dir
// has to stay first.
struct PackageFixture : ::testing::Test {
    QTemporaryDir dir;
    QString audioRoot = dir.filePath(QStringLiteral("audio"));
    QString package = dir.filePath(QStringLiteral("out/Song.zoduzesong"));
    StudioHandoff handoff = sampleHandoff();

    // Puts a file where the tests expect the sample take's audio, under the audio root. The 3000
    // equal bytes are what a copied original is compared with later.
    void SetUp() override { put(audioRoot + QStringLiteral("/takes/take1.m4a"), QByteArray(3000, 'a')); }

    // Writes the handoff as it stands at the time of the call, so changes to it have to come
    // first. The first flag asks for the audio originals, the second for the review feedback.
    void writePackage(bool originals = true, bool feedback = true)
    {
        write(StudioExportFormat::zoduzeSong, handoff, audioRoot, package, originals, feedback);
    }

    // Writes the checksum record that the writer would write for what is in the package now.
    void resealPackage() const
    {
        QMap<QString, QString> files;
        for (const QString& path : regularFiles(package)) {
            // The record cannot list itself: writing its own digest into it would change the
            // digest.
            if (path != QStringLiteral("checksums.json")) files.insert(path, sha256File(package + u'/' + path));
        }
        QFile::remove(package + QStringLiteral("/checksums.json"));
        put(package + QStringLiteral("/checksums.json"), Json::encode(ZoduzeSongPackageChecksums::make(files)));
    }

    // Hidden entries count, because a backup such as .Song.zoduzesong.backup starts with a dot and
    // would otherwise go unnoticed. A folder that does not exist gives an empty list as well.
    QStringList besideThePackage() const
    {
        return QDir(QFileInfo(package).absolutePath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(PackageFixture, RoundTripWithOriginalsAndFeedback)
{
    writePackage();
    expectSameBundle(readZoduzeSongPackage(package), handoff);
    // An original is named after the take's ID, a dash and its file name, so two takes with equal
    // file names keep separate files.
    const QString original = package + QStringLiteral("/originals/") + Text::uuidText(handoff.takes[0].id)
        + QStringLiteral("-Take 1.m4a");
    EXPECT_EQ(get(original), QByteArray(3000, 'a'));
    EXPECT_EQ(besideThePackage(), QStringList{QStringLiteral("Song.zoduzesong")});

    const auto checksums = Json::decode<ZoduzeSongPackageChecksums>(get(package + QStringLiteral("/checksums.json")));
    EXPECT_EQ(checksums.algorithm, QStringLiteral("sha256"));
    EXPECT_EQ(checksums.files.value(QStringLiteral("song.cho")), sha256File(package + QStringLiteral("/song.cho")));
    EXPECT_FALSE(checksums.files.contains(QStringLiteral("checksums.json")));
    // Searches the raw bytes, since decoding would hide whether the slash was written as it is or
    // in its escaped form.
    EXPECT_TRUE(get(package + QStringLiteral("/checksums.json")).contains("\"metadata/split-proposals.json\""));
}

TEST_F(PackageFixture, EmptyBundleWithoutFeedbackReadsBack)
{
    handoff.versions.clear();
    handoff.takes.clear();
    handoff.contributors.clear();
    handoff.splitProposals.clear();
    writePackage(true, false);
    StudioHandoff read = readZoduzeSongPackage(package);
    // Cleared only after the write: the flag has to keep the feedback out, not an empty list.
    handoff.feedback.clear();
    expectSameBundle(read, handoff);
    for (const char* name : {"versions", "takes", "contributors", "split-proposals"}) {
        // An empty list still gets its file, holding an empty array. Feedback that was not asked
        // for has no file at all.
        EXPECT_EQ(Json::parse(get(package + QStringLiteral("/metadata/%1.json").arg(QLatin1StringView(name)))),
                  Json::Value(Json::Array{}));
    }
    EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/metadata/feedback.json")));
    // Originals were asked for, but without takes there is nothing to copy and no folder is made.
    EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/originals")));
    const auto manifest = Json::decode<ZoduzeSongPackageManifest>(get(package + QStringLiteral("/manifest.json")));
    EXPECT_FALSE(manifest.includesReviewFeedback);
    EXPECT_EQ(manifest.format, QStringLiteral("com.zoduze.studio.song-package"));
}

TEST_F(PackageFixture, ReplacingLeavesNoBackupOrStagingAndRemovesAStaleBackup)
{
    writePackage();
    // Stands for a backup that an earlier, interrupted write left beside the package.
    put(dir.filePath(QStringLiteral("out/.Song.zoduzesong.backup/stale.txt")), "old");
    handoff.song.title = QStringLiteral("Second");
    // This write leaves the originals out, so their absence below shows that the package was
    // replaced as a whole and not merged into the old one.
    writePackage(false, false);
    EXPECT_EQ(readZoduzeSongPackage(package).song.title, QStringLiteral("Second"));
    EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/originals")));
    EXPECT_EQ(besideThePackage(), QStringList{QStringLiteral("Song.zoduzesong")});
}

TEST_F(PackageFixture, MissingOriginalFailsNamingTheTakeAndLeavesTheDestinationAlone)
{
    writePackage();
    const QByteArray before = get(package + QStringLiteral("/song.json"));
    QFile::remove(audioRoot + QStringLiteral("/takes/take1.m4a"));
    // With a new title, even a partly replaced package would differ from the bytes kept above.
    handoff.song.title = QStringLiteral("Changed");
    expectThrowsEqual([&] { writePackage(); }, ExportError::missingOriginalTake(QStringLiteral("Take 1.m4a")));
    EXPECT_EQ(get(package + QStringLiteral("/song.json")), before);
    EXPECT_EQ(besideThePackage(), QStringList{QStringLiteral("Song.zoduzesong")});

    // A take without a stored audio path has no original to copy.
    handoff.takes[0].relativeLocalPath.clear();
    writePackage();
    EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/originals")));
}

TEST_F(PackageFixture, TakePathsLeadingOutsideAreRefused)
{
    // The file exists just above the audio root, where ../secret.m4a leads, so the refusal cannot
    // come from a missing source.
    put(dir.filePath(QStringLiteral("secret.m4a")), "secret");
    // Covers a file name that climbs out, a relative path that climbs out and an absolute path. In
    // each row only one of the two fields is wrong, so each is refused on its own account.
    for (const auto& [fileName, relativePath] :
         {std::pair{QStringLiteral("../x.m4a"), QStringLiteral("takes/take1.m4a")},
          std::pair{QStringLiteral("Take 1.m4a"), QStringLiteral("../secret.m4a")},
          std::pair{QStringLiteral("Take 1.m4a"), QStringLiteral("/etc/passwd")}}) {
        handoff.takes[0].fileName = fileName;
        handoff.takes[0].relativeLocalPath = relativePath;
        expectThrowsEqual([&] { writePackage(); }, ExportError::invalidPackage());
    }
    EXPECT_EQ(besideThePackage(), QStringList{});
}

// The audio store can leave a take's file name empty; with the take id in front it is still a name.
TEST_F(PackageFixture, TakeFileNamesThatAreNoPathOfTheirOwnStillNameTheirOriginal)
{
    for (const QString& fileName : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        SCOPED_TRACE(fileName.toStdString());
        handoff.takes[0].fileName = fileName;
        // The package is written without originals first, because the take record carries the file
        // name in that case too and must still read back.
        for (const bool originals : {false, true}) {
            writePackage(originals, false);
            EXPECT_EQ(readZoduzeSongPackage(package).takes, handoff.takes);
        }
        // The inner loop ends with originals switched on, so the copy is there. For the name ".."
        // the file is called by the take's ID followed by "-..", which is a plain name and leads
        // nowhere else.
        EXPECT_EQ(get(package + QStringLiteral("/originals/") + Text::uuidText(handoff.takes[0].id) + u'-' + fileName),
                  QByteArray(3000, 'a'));
    }
}

// Each entry spoils a freshly written package in one way; most then seal it again, as someone who
// edits a package on purpose would, so that the later checks are the ones that must catch it.
TEST_F(PackageFixture, TamperedPackagesGiveTheirExactErrors)
{
    const auto file = [this](const char* relative) { return package + u'/' + QLatin1StringView(relative); };
    const auto outside = [this](const char* name) { return dir.filePath(QLatin1StringView(name)); };
    const auto reseal = [this] { resealPackage(); };
    // Seals the package after the change, so that the checksums fit again and the reader has to
    // judge the changed field itself.
    const auto rewriteManifest = [&](const std::function<void(ZoduzeSongPackageManifest&)>& change) {
        auto manifest = Json::decode<ZoduzeSongPackageManifest>(get(file("manifest.json")), dateCoding());
        change(manifest);
        put(file("manifest.json"), Json::encode(manifest, dateCoding(), writeOptions()));
        reseal();
    };
    // Puts a link to a copy of the item outside the package in the item's place.
    const auto linkOut = [&](const char* relative, const char* copyName) {
        // The moved item reads the same through the link, which leaves the link itself as the
        // reason for refusal.
        ASSERT_TRUE(QDir().rename(file(relative), outside(copyName)));
        ASSERT_TRUE(QFile::link(outside(copyName), file(relative)));
        reseal();
    };
    // A row without an expected error must still read without throwing. Each spoil function runs
    // later, on a package written just before it. The last row puts 17 MiB of spaces, 17,825,792
    // bytes, in front of the record: JSON ignores them and the digests still fit, so only the size
    // is left to refuse.
    const struct {
        const char* name;
        std::function<void()> spoil;
        std::optional<ExportError> expected;
    } cases[] = {
        {"changed byte in song.cho", [&] { put(file("song.cho"), get(file("song.cho")) + " "); },
         ExportError::checksumMismatch(QStringLiteral("song.cho"))},
        {"song.cho and song.json changed",
         [&] {
             // Both files are wrong but the error names one. The expected one is first in path
             // order: song.cho comes before song.json.
             put(file("song.cho"), get(file("song.cho")) + " ");
             put(file("song.json"), get(file("song.json")) + " ");
         },
         ExportError::checksumMismatch(QStringLiteral("song.cho"))},
        {"extra file", [&] { put(file("originals/notes.txt"), "x"); }, ExportError::invalidPackage()},
        {"hidden file", [&] { put(file("originals/.DS_Store"), "x"); }, std::nullopt},
        {"upper-case digests",
         [&] {
             auto sums = Json::decode<ZoduzeSongPackageChecksums>(get(file("checksums.json")));
             // Digests are compared with their letter case. As all of them change, the error names
             // the first path in order, and manifest.json sorts before metadata/, originals/ and
             // the song files.
             for (auto& digest : sums.files) digest = digest.toUpper();
             put(file("checksums.json"), Json::encode(sums));
         },
         ExportError::checksumMismatch(QStringLiteral("manifest.json"))},
        {"resealed after a change",
         [&] {
             // Sealing makes the changed file count as correct again. The package reads although
             // this text no longer fits song.json.
             put(file("song.cho"), "changed");
             reseal();
         },
         std::nullopt},
        {"feedback flag without its file",
         [&] {
             // After sealing, the record no longer lists the file, so the flag in the manifest is
             // all that still announces it.
             QFile::remove(file("metadata/feedback.json"));
             reseal();
         },
         ExportError::invalidPackage()},
        {"feedback file without its flag", [&] { rewriteManifest([](auto& m) { m.includesReviewFeedback = false; }); },
         ExportError::invalidPackage()},
        {"wrong format",
         [&] { rewriteManifest([](auto& m) { m.format = QStringLiteral("com.zoduze.studio.project"); }); },
         ExportError::unsupportedPackageVersion()},
        {"wrong format version", [&] { rewriteManifest([](auto& m) { m.formatVersion = 2; }); },
         ExportError::unsupportedPackageVersion()},
        {"checksum path leading outside",
         [&] {
             // Puts a record where the path will lead, so that the path is refused for leaving the
             // package and not because nothing is there.
             put(dir.filePath("out/checksums.json"), get(file("checksums.json")));
             rewriteManifest([](auto& m) { m.checksumsPath = QStringLiteral("../checksums.json"); });
         },
         ExportError::invalidPackage()},
        {"take path leading outside",
         [&] {
             auto takes = Json::decode<QList<SongTake>>(get(file("metadata/takes.json")), dateCoding());
             takes[0].relativeLocalPath = QStringLiteral("../../secret.m4a");
             put(file("metadata/takes.json"), Json::encode(takes, dateCoding()));
             reseal();
         },
         ExportError::invalidPackage()},
        {"version ids differ", [&] { rewriteManifest([](auto& m) { m.includedVersionIDs.append(QUuid()); }); },
         ExportError::invalidPackage()},
        // This system always writes a checksum record; a package without one is not one of its own.
        {"manifest without a checksum record",
         [&] {
             QFile::remove(file("checksums.json"));
             rewriteManifest([](auto& m) { m.checksumsPath.reset(); });
             // Removed a second time because rewriteManifest seals the package and so writes the
             // record anew.
             QFile::remove(file("checksums.json"));
         },
         ExportError::invalidPackage()},
        // Nothing outside the package is read, whatever a link inside it points at.
        {"song record a link", [&] { linkOut("song.json", "song.json"); }, ExportError::invalidPackage()},
        {"manifest a link", [&] { linkOut("manifest.json", "manifest.json"); }, ExportError::invalidPackage()},
        {"checksum record a link",
         [&] {
             // Does not use linkOut, whose sealing would remove the link and put a regular file in
             // its place.
             ASSERT_TRUE(QDir().rename(file("checksums.json"), outside("checksums.json")));
             ASSERT_TRUE(QFile::link(outside("checksums.json"), file("checksums.json")));
         },
         ExportError::invalidPackage()},
        {"metadata folder a link", [&] { linkOut("metadata", "metadata"); }, ExportError::invalidPackage()},
        {"checksum record below a linked folder",
         [&] {
             ASSERT_TRUE(QDir().mkpath(outside("metadata")));
             ASSERT_TRUE(QFile::link(outside("metadata"), file("linked")));
             rewriteManifest([](auto& m) { m.checksumsPath = QStringLiteral("linked/checksums.json"); });
             // Moved only now, since rewriteManifest has just written the record at its usual
             // place. From here linked/checksums.json can be reached, but only through the linked
             // folder.
             ASSERT_TRUE(QDir().rename(file("checksums.json"), outside("metadata/checksums.json")));
         },
         ExportError::invalidPackage()},
        {"checksum record larger than any this system writes",
         [&] { put(file("checksums.json"), QByteArray(17 * 1024 * 1024, ' ') + get(file("checksums.json"))); },
         ExportError::invalidPackage()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts without a package and without the copies that an earlier case moved
        // out. A rename does not replace an existing target, so a leftover copy would make linkOut
        // fail.
        QDir(package).removeRecursively();
        for (const char* name : {"song.json", "manifest.json", "checksums.json", "metadata"}) {
            // Of the names, metadata can be a folder and the others files. The call that does not
            // fit the kind has no effect, so both can be made for each.
            QFile::remove(outside(name));
            QDir(outside(name)).removeRecursively();
        }
        writePackage();
        c.spoil();
        if (c.expected) {
            expectThrowsEqual([&] { readZoduzeSongPackage(package); }, *c.expected);
        } else {
            EXPECT_NO_THROW(readZoduzeSongPackage(package));
        }
    }
}

// A pipe in a package must not keep the reader waiting for a writer that never comes.
TEST_F(PackageFixture, APipeInAPackageIsRefusedWithoutWaiting)
{
    for (const char* name : {"manifest.json", "checksums.json", "song.json", "metadata/takes.json"}) {
        SCOPED_TRACE(name);
        QDir(package).removeRecursively();
        writePackage();
        const QByteArray pipe = QFile::encodeName(package + u'/' + QLatin1StringView(name));
        ASSERT_TRUE(QFile::remove(QFile::decodeName(pipe)));
        ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
        // When the pipe is the checksum record itself, sealing would remove it and write a regular
        // file instead.
        if (QLatin1StringView(name) != u"checksums.json") resealPackage();
        // Opening a pipe for reading normally blocks until someone opens it for writing. The read
        // therefore runs on a thread of its own, where this test can notice that it hangs.
        auto read = std::async(std::launch::async, [this]() -> std::optional<ExportError> {
            try {
                readZoduzeSongPackage(package);
            } catch (const ExportError& error) {
                return error;
            } catch (const StudioError&) {
            }
            // Reached without an error and after an error of another kind. Either way the
            // comparison with invalidPackage below fails.
            return std::nullopt;
        });
        // On a timeout the pipe has to be opened for writing before get() is called, as get()
        // would otherwise wait without end.
        if (read.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
            ADD_FAILURE() << "the read waits on the pipe";
            ::close(::open(pipe.constData(), O_WRONLY | O_NONBLOCK));  // a writer that leaves at once ends the wait
        }
        EXPECT_EQ(read.get(), ExportError::invalidPackage());
    }
}

// The catalogue stores at most 180 code points: a package from elsewhere may hold a title that is longer
// in code points than in characters.
TEST_F(PackageFixture, ReadingFitsTheTitleToWhatTheCatalogueTakes)
{
    // Each letter is an e with a combining accent, two code points. 180 letters make 360 code
    // points, twice what is stored, so 90 whole letters remain and no accent is cut from its e.
    handoff.song.title = QString(QStringLiteral("e\u0301")).repeated(180);
    writePackage(false, false);
    EXPECT_EQ(readZoduzeSongPackage(package).song.title, QString(QStringLiteral("e\u0301")).repeated(90));
}

// A package from elsewhere may hold a letter with thousands of marks, which no window could lay out: its song
// reads with the letter and 30 of them, as a typed one would hold.
TEST_F(PackageFixture, ReadingBoundsEveryCharacterOfTheSong)
{
    SongSection* verse = nullptr;
    // Keeps a pointer to the first section found in the handoff itself, so the edit below is part
    // of what gets written.
    for (SongBlock& block : handoff.song.document.blocks) {
        if (!verse) verse = block.section();
    }
    ASSERT_TRUE(verse);
    // One letter with 5,000 marks makes 5,001 code points; 31 are left after reading, the letter
    // and 30 marks.
    verse->lines[0].segments[0].lyric = u'a' + QString(5'000, QChar(0x0301));
    writePackage(false, false);
    const SongRecord read = readZoduzeSongPackage(package).song;
    EXPECT_EQ(read.document.sections().front().lines[0].segments[0].lyric, u'a' + QString(30, QChar(0x0301)));
}

// The right extension does not make a package, and a path where nothing exists gives the same
// error as a plain file.
TEST_F(PackageFixture, APlainFileIsNoPackage)
{
    put(dir.filePath(QStringLiteral("plain.zoduzesong")), "x");
    expectThrowsEqual([&] { readZoduzeSongPackage(dir.filePath(QStringLiteral("plain.zoduzesong"))); },
                      ExportError::invalidPackage());
    expectThrowsEqual([&] { readZoduzeSongPackage(dir.filePath(QStringLiteral("none"))); },
                      ExportError::invalidPackage());
}

}  // namespace
}  // namespace zoduze

namespace zoduze {
namespace {

// The parent passes its orders to the child through these two variables. The first switches the
// child test on and also selects the kind of replacement; the second holds the destination.
const char* const replacementVariable = "ZV_KILL_SONG_PACKAGE_WRITE";
const char* const destinationVariable = "ZV_KILL_SONG_PACKAGE_DESTINATION";

// Runs only inside the child process that the test below starts: writes a package titled "Second" over
// the one at the destination and kills itself, without any chance to clean up, inside the replacement.
TEST(SongPackageKilledWrite, ChildWritesUntilKilled)
{
    const QByteArray replacement = qgetenv(replacementVariable);
    // In an ordinary run the variable is not set and the test skips, so the kill below does not
    // hit the main test program.
    if (replacement.isEmpty()) GTEST_SKIP() << "started by the test of killed writes";
    // The text must match what the parent sets. Any other value that is not empty, such as
    // "exchange", leaves the two renames unforced.
    FolderReplacementTesting::forceTwoRenames(replacement == "two renames");
    FolderReplacementTesting::setInterruption([] { ::kill(::getpid(), SIGKILL); });
    const QString destination = qEnvironmentVariable(destinationVariable);
    write(StudioExportFormat::zoduzeSong, sampleHandoff(QStringLiteral("Second")), QString(), destination, false,
          false);
    // Reached only if the interruption did not end the process. The child then exits normally, and
    // the parent's check for a crash fails too.
    ADD_FAILURE() << "the write ran to its end";
}

// Where the file system cannot exchange two names, a write killed between its two renames leaves no
// package in place, only the previous one parked beside it: the next read and the next write put it
// back first. With the exchange the new package is whole in place at once.
TEST(SongPackageKilledWrite, KilledInsideTheReplacementLeavesAWholePackage)
{
    for (const bool twoRenames : {false, true}) {
        // Reading and writing both have to repair what the kill left behind, so each gets a run in
        // which it comes first.
        for (const bool readFirst : {true, false}) {
            SCOPED_TRACE(std::string(twoRenames ? "two renames" : "exchange")
                         + (readFirst ? ", read first" : ", write first"));
            QTemporaryDir dir;
            const QString destination = dir.filePath(QStringLiteral("Song.zoduzesong"));
            write(StudioExportFormat::zoduzeSong, sampleHandoff(QStringLiteral("First")), dir.path(), destination,
                  false, false);

            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(replacementVariable, twoRenames ? "two renames" : "exchange");
            environment.insert(destinationVariable, destination);
            child.setProcessEnvironment(environment);
            // Starts this same program with a filter for the child test alone. The filter must
            // follow any renaming of that test, or nothing would run.
            child.start(QCoreApplication::applicationFilePath(),
                        {"--gtest_filter=SongPackageKilledWrite.ChildWritesUntilKilled"});
            ASSERT_TRUE(child.waitForFinished(60000));
            // QProcess reports a process ended by a signal as a crash. A child that skipped or
            // finished would not have left the state that the checks below are about.
            ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
            // After two renames the destination is empty at the moment of the kill, because the
            // old package has moved away and the new one has not yet moved in. After an exchange a
            // package stands there.
            EXPECT_EQ(QFileInfo::exists(destination), !twoRenames);

            if (readFirst) {
                // With two renames the read has to bring back "First". With the exchange "Second"
                // is already in place.
                EXPECT_EQ(readZoduzeSongPackage(destination).song.title, twoRenames ? u"First" : u"Second");
            }
            // When nothing was read before, this write is the first to meet what the kill left.
            write(StudioExportFormat::zoduzeSong, sampleHandoff(QStringLiteral("Third")), dir.path(), destination,
                  false, false);
            EXPECT_EQ(readZoduzeSongPackage(destination).song.title, QStringLiteral("Third"));
            // The previous package is parked under a name ending in .previous, so none may be left
            // once the third write is done.
            const QStringList parked =
                QDir(dir.path()).entryList({QStringLiteral("*.previous")}, QDir::AllEntries | QDir::Hidden);
            EXPECT_TRUE(parked.isEmpty()) << parked.join(u' ').toStdString();
        }
    }
}

}  // namespace
}  // namespace zoduze
