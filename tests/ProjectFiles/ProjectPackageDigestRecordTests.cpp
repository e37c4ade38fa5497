#include "ProjectPackageTestSupport.h"

#include "Foundation/Files.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace zoduze;
using namespace zoduze::testing;

namespace {

// Large enough originals that a store remembers their digests.
const QByteArray firstAudio(200000, 'a');
const QByteArray secondAudio(300000, 'b');

// A song saved once, with the record its store left beside the audio.
struct SavedSong : ProjectOnDisk {
    QString record = audioRoot + "/.project-package-digests.json";

    SavedSong()
    {
        setOriginal(0, "Take 1 (final).m4a", firstAudio);
        setOriginal(1, "second.m4a", secondAudio);
        ZoduzeProjectPackageStore store;
        await(store.write(project, audioRoot, destination));
        await(store.write(project, audioRoot, destination));  // the record now outdates the copies
    }

    void saveWith(ZoduzeProjectPackageStore& store) { await(store.write(project, audioRoot, destination)); }
};

qint64 bytesHashedDuring(const std::function<void()>& action)
{
    const qint64 before = sha256BytesRead();
    action();
    return sha256BytesRead() - before;
}

struct stat statusOf(const QString& path)
{
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status;
}

void setModificationTime(const QString& path, const timespec& time)
{
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

}  // namespace

TEST(ProjectPackageDigestRecord, AFreshStoreSavesAsCheaplyAsTheStoreThatVerified)
{
    SavedSong song;
    ZoduzeProjectPackageStore session;
    song.saveWith(session);
    const qint64 inSession = bytesHashedDuring([&] { song.saveWith(session); });

    ZoduzeProjectPackageStore restarted;
    const qint64 afterRestart = bytesHashedDuring([&] { song.saveWith(restarted); });
    EXPECT_EQ(afterRestart, inSession);
    EXPECT_LT(afterRestart, firstAudio.size()) << "only the package's records are read";
    EXPECT_TRUE(await(restarted.read(song.destination)) == asStored(song.project, song.destination));

    // A read takes nothing on trust, not even from the store that has just verified every file.
    const qint64 read = bytesHashedDuring([&] { await(restarted.read(song.destination)); });
    EXPECT_GE(read, firstAudio.size() + secondAudio.size());
}

TEST(ProjectPackageDigestRecord, HashesAgainWhatTheRecordNoLongerVouchesFor)
{
    const struct {
        const char* name;
        std::function<void(SavedSong&)> change;
    } rows[] = {
        {"modification time moved",
         [](SavedSong& song) {
             // Moved back, not forward: a time after the record's own write would make the entry racy,
             // and the last save below could then not trust it either.
             timespec earlier = statusOf(song.originalInPackage(0)).st_mtim;
             earlier.tv_sec -= 1;
             setModificationTime(song.originalInPackage(0), earlier);
         }},
        {"rewritten in place with its times put back",
         [](SavedSong& song) {
             const struct stat before = statusOf(song.originalInPackage(0));
             QFile file(song.originalInPackage(0));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_EQ(file.write(QByteArray(firstAudio.size(), 'x')), firstAudio.size());
             file.close();
             setModificationTime(song.originalInPackage(0), before.st_mtim);
             ASSERT_EQ(statusOf(song.originalInPackage(0)).st_size, before.st_size);
             ASSERT_EQ(statusOf(song.originalInPackage(0)).st_ino, before.st_ino);
         }},
        {"grown", [](SavedSong& song) { writeFile(song.originalInPackage(0), firstAudio + "more"); }},
        {"racy: modified no earlier than the record was written",
         [](SavedSong& song) { setModificationTime(song.record, statusOf(song.originalInPackage(0)).st_mtim); }},
        {"damaged record", [](SavedSong& song) { writeFile(song.record, "{\"files\": [{\"device\": "); }},
        {"record of another shape", [](SavedSong& song) { writeFile(song.record, "{\"files\": {}, \"format\": 1}"); }},
        {"record missing", [](SavedSong& song) { ASSERT_TRUE(QFile::remove(song.record)); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavedSong song;
        row.change(song);

        ZoduzeProjectPackageStore restarted;
        EXPECT_GE(bytesHashedDuring([&] { song.saveWith(restarted); }), firstAudio.size());
        EXPECT_EQ(readFile(song.originalInPackage(0)), firstAudio);
        EXPECT_EQ(failureText(restarted.validate(song.destination)), QString());

        // The save wrote the record anew: a later run trusts the package again.
        song.saveWith(restarted);
        ZoduzeProjectPackageStore later;
        EXPECT_LT(bytesHashedDuring([&] { song.saveWith(later); }), firstAudio.size());
    }
}

// What start-up asks of every registered package: read it only when it changed, take the originals the
// record vouches for without hashing them again, and never take a package for another song.
TEST(ProjectPackageDigestRecord, AStartUpCheckReadsOnlyChangedPackagesAndTrustsTheRecord)
{
    using Outcome = ZoduzeProjectCheckResult::Outcome;
    SavedSong song;
    const QUuid songID = song.project.song.id;
    ZoduzeProjectPackageStore restarted;
    const auto check = [&](ZoduzeProjectCheck asked) {
        const QList<ZoduzeProjectCheckResult> results = await(restarted.checkPackages({asked}, song.audioRoot));
        EXPECT_EQ(results.size(), 1);
        return results.value(0);
    };

    ZoduzeProjectCheckResult read;
    const qint64 hashed = bytesHashedDuring([&] { read = check({songID, song.destination, std::nullopt}); });
    ASSERT_EQ(read.outcome, Outcome::read) << read.failure.toStdString();
    EXPECT_TRUE(read.project == asStored(song.project, song.destination));
    EXPECT_LT(hashed, firstAudio.size()) << "only the package's records are read";

    const std::optional<QString> stamp = ZoduzeProjectPackageStore::packageStamp(song.destination);
    ASSERT_TRUE(stamp);
    const qint64 unchanged = bytesHashedDuring([&] {
        EXPECT_EQ(check({songID, song.destination, stamp}).outcome, Outcome::unchanged);
    });
    EXPECT_EQ(unchanged, 0);

    const ZoduzeProjectCheckResult another = check({Text::newUuid(), song.destination, std::nullopt});
    EXPECT_EQ(another.outcome, Outcome::failed);
    EXPECT_FALSE(another.project.has_value());
    EXPECT_FALSE(another.failure.isEmpty());

    EXPECT_EQ(check({songID, song.dir.path() + "/Gone.vtr", stamp}).outcome, Outcome::missing);

    // Saved again: a new stamp, so read again.
    song.saveWith(restarted);
    EXPECT_NE(ZoduzeProjectPackageStore::packageStamp(song.destination), stamp);
    EXPECT_EQ(check({songID, song.destination, stamp}).outcome, Outcome::read);
}

// Opening a song after a restart hashes no original the record vouches for, and a package still as the
// catalogue took it in is not read again: only its mark is, which a marked write then accepts.
TEST(ProjectPackageDigestRecord, OpeningReadsOncePerChangeAndTrustsTheRecord)
{
    SavedSong song;
    const QUuid songID = song.project.song.id;
    ZoduzeProjectPackageStore restarted;
    const auto open = [&](std::optional<QUuid> matching, std::optional<QString> knownStamp) {
        return await(restarted.readForOpening(song.destination, matching, knownStamp, song.audioRoot));
    };

    ZoduzeOpenedProject read;
    const qint64 hashed = bytesHashedDuring([&] { read = open(std::nullopt, std::nullopt); });
    ASSERT_TRUE(read.project.has_value());
    EXPECT_TRUE(*read.project == asStored(song.project, song.destination));
    EXPECT_LT(hashed, firstAudio.size()) << "only the package's records are read";
    const ZoduzeMarkedProject marked = await(restarted.readMarked(song.destination, songID));
    EXPECT_EQ(read.mark, marked.mark);
    // Written moments ago, when a change in the same clock tick could hide from the stat data: the stamp to
    // remember also names the checksum record's digest, and matches only while the record keeps it.
    const std::optional<QString> stamp = ZoduzeProjectPackageStore::packageStamp(song.destination);
    ASSERT_TRUE(stamp.has_value());
    const auto isStampOfRead = [&](const std::optional<QString>& given) {
        return given == *stamp || given == *stamp + u'#' + read.mark.recordDigest;
    };
    EXPECT_TRUE(isStampOfRead(read.stamp));
    EXPECT_FALSE(open(songID, read.stamp).project.has_value());
    // An earlier run remembered the package's lineage after the stamp; it has no part in the match.
    ASSERT_FALSE(read.mark.lineage.isEmpty());
    EXPECT_FALSE(open(songID, *read.stamp + u'|' + Text::uuidText(read.mark.lineage.first())).project.has_value());
    EXPECT_TRUE(open(songID, *stamp + QStringLiteral("#0123")).project.has_value());

    ZoduzeOpenedProject unchanged;
    EXPECT_EQ(bytesHashedDuring([&] { unchanged = open(songID, stamp); }), 0);
    EXPECT_FALSE(unchanged.project.has_value());
    EXPECT_EQ(unchanged.mark, marked.mark);
    EXPECT_EQ(unchanged.stamp, stamp);
    {
        // The song's document damaged behind the same size and modification time: its stat data tell, and the
        // whole read refuses it before anything of it is used.
        const QString songFile = song.destination + QStringLiteral("/song.json");
        QFile file(songFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray kept = file.readAll();
        file.close();
        const struct stat before = statusOf(songFile);
        QByteArray damaged = kept;
        const qsizetype document = damaged.indexOf('{', damaged.indexOf("\"document\""));
        ASSERT_GT(document, 0);
        damaged[document] = '[';
        const auto rewrite = [&](const QByteArray& bytes) {
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_EQ(file.write(bytes), bytes.size());
            file.close();
            setModificationTime(songFile, before.st_mtim);
        };
        rewrite(damaged);
        EXPECT_THROW(open(songID, stamp), ZoduzeProjectPackageError);
        rewrite(kept);
    }
    ZoduzeProjectV1 next = song.project;
    next.song.revision += 1;
    EXPECT_NO_THROW(await(restarted.writeMarked(next, song.audioRoot, song.destination, unchanged.mark)));

    // Written since: read again, whatever stamp was remembered; another song's package is refused.
    const ZoduzeOpenedProject again = open(songID, stamp);
    ASSERT_TRUE(again.project.has_value());
    EXPECT_EQ(again.project->song.revision, next.song.revision);
    EXPECT_NE(again.mark, marked.mark);
    EXPECT_THROW(open(Text::newUuid(), again.stamp), ZoduzeProjectPackageError);
}

// A package this machine never wrote (copied in, or its record lost) is hashed in full by its first read;
// that read leaves the record, so the next run's open and start-up check take its originals on trust.
TEST(ProjectPackageDigestRecord, AReadRecordsTheOriginalsItVerifiedForTheNextRun)
{
    SavedSong song;
    ASSERT_TRUE(QFile::remove(song.record));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the originals predate the record to come
    const qint64 audioBytes = firstAudio.size() + secondAudio.size();

    ZoduzeProjectPackageStore first;
    EXPECT_GE(bytesHashedDuring(
                  [&] { await(first.readForOpening(song.destination, std::nullopt, std::nullopt, song.audioRoot)); }),
              audioBytes);

    ZoduzeProjectPackageStore restarted;
    ZoduzeOpenedProject opened;
    EXPECT_LT(bytesHashedDuring([&] {
                  opened = await(
                      restarted.readForOpening(song.destination, std::nullopt, std::nullopt, song.audioRoot));
              }),
              firstAudio.size());
    ASSERT_TRUE(opened.project.has_value());
    EXPECT_TRUE(*opened.project == asStored(song.project, song.destination));
    ZoduzeProjectPackageStore checking;
    EXPECT_LT(
        bytesHashedDuring([&] {
            await(checking.checkPackages({{song.project.song.id, song.destination, std::nullopt}}, song.audioRoot));
        }),
        firstAudio.size());

    // An original changed since is not trusted: hashed again, and the package refused.
    writeFile(song.originalInPackage(0), QByteArray(firstAudio.size(), 'x'));
    ZoduzeProjectPackageStore later;
    EXPECT_THROW(await(later.readForOpening(song.destination, std::nullopt, std::nullopt, song.audioRoot)),
                 ZoduzeProjectPackageError);
}

// Opening a song whose versions the catalogue holds leaves them undecoded, yet their files are still checked
// against the package's record.
TEST(ProjectPackageDigestRecord, AnOpeningReadLeavesHeldVersionsOutButStillChecksTheirFiles)
{
    SavedSong song;
    ASSERT_EQ(song.project.versions.size(), 1);
    const QUuid held = song.project.versions.first().id;
    const QString file = song.destination + "/versions/" + Text::uuidText(held) + ".json";
    ZoduzeProjectPackageStore store;
    const auto open = [&] {
        return await(store.readForOpening(song.destination, std::nullopt, std::nullopt, song.audioRoot, {held}));
    };

    const ZoduzeOpenedProject opened = open();
    ASSERT_TRUE(opened.project.has_value());
    ZoduzeProjectV1 expected = asStored(song.project, song.destination);
    expected.versions.clear();
    EXPECT_TRUE(*opened.project == expected);

    writeFile(file, readFile(file) + " ");
    EXPECT_THROW(open(), ZoduzeProjectPackageError);
    ASSERT_TRUE(QFile::remove(file));
    reseal(song.destination);
    EXPECT_THROW(open(), ZoduzeProjectPackageError);
}

// A version never changes once made: after a save or a read has hashed its file, a later run takes it on the
// record's word while its stat data stay as they were. A file changed since is hashed again, and one whose bytes
// changed under the same size and times is refused.
TEST(ProjectPackageDigestRecord, VersionFilesAreTakenOnTrustUntilTheyChange)
{
    SavedSong song;
    ASSERT_EQ(song.project.versions.size(), 1);
    const QString file = song.destination + "/versions/" + Text::uuidText(song.project.versions.first().id) + ".json";
    const qint64 versionBytes = QFileInfo(file).size();
    const auto hashedByAFreshOpen = [&] {
        ZoduzeProjectPackageStore restarted;
        return bytesHashedDuring(
            [&] { await(restarted.readForOpening(song.destination, std::nullopt, std::nullopt, song.audioRoot)); });
    };

    const qint64 afterSave = hashedByAFreshOpen();
    timespec earlier = statusOf(file).st_mtim;
    earlier.tv_sec -= 1;
    setModificationTime(file, earlier);
    EXPECT_EQ(hashedByAFreshOpen(), afterSave + versionBytes) << "a moved modification time is not trusted";
    EXPECT_EQ(hashedByAFreshOpen(), afterSave) << "the read that hashed it recorded it";

    const QByteArray bytes = readFile(file);
    QByteArray changed = bytes;
    const qsizetype name = changed.indexOf(song.project.versions.first().name.toUtf8());
    ASSERT_GE(name, 0);
    changed[name] = changed[name] == 'X' ? 'Y' : 'X';
    ASSERT_NE(changed, bytes);
    writeFile(file, changed);
    setModificationTime(file, earlier);
    ASSERT_EQ(statusOf(file).st_size, versionBytes);
    ZoduzeProjectPackageStore later;
    EXPECT_THROW(await(later.readForOpening(song.destination, std::nullopt, std::nullopt, song.audioRoot)),
                 ZoduzeProjectPackageError);
}

// A file of the package changed behind its checksum record, with its size and modification time kept, still
// tells by its change time or its inode: start-up and opening read the package again and refuse it.
TEST(ProjectPackageDigestRecord, AFileChangedBehindItsSizeAndModificationTimeIsVerifiedAgain)
{
    const auto versionFile = [](const SavedSong& song) {
        return song.destination + "/versions/" + Text::uuidText(song.project.versions.first().id) + ".json";
    };
    const struct {
        const char* name;
        std::function<QString(const SavedSong&)> file;
        bool inPlace;
    } rows[] = {
        {"an original written over in place", [](const SavedSong& song) { return song.originalInPackage(0); }, true},
        {"an original replaced by another file", [](const SavedSong& song) { return song.originalInPackage(0); },
         false},
        {"a version replaced by another file", versionFile, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavedSong song;
        const QUuid songID = song.project.song.id;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));  // no stamp of a change moments ago
        const std::optional<QString> stamp = ZoduzeProjectPackageStore::packageStamp(song.destination);
        ASSERT_TRUE(stamp.has_value());

        const QString path = row.file(song);
        const struct stat before = statusOf(path);
        QByteArray bytes = readFile(path);
        bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'x' ? 'y' : 'x';
        if (row.inPlace) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_EQ(file.write(bytes), bytes.size());
        } else {
            writeFile(path + ".new", bytes);
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QFile::rename(path + ".new", path));
        }
        setModificationTime(path, before.st_mtim);
        const struct stat after = statusOf(path);
        ASSERT_EQ(after.st_size, before.st_size);
        ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        ASSERT_EQ(after.st_ino == before.st_ino, row.inPlace);

        ZoduzeProjectPackageStore restarted;
        const QList<ZoduzeProjectCheckResult> results = await(
            restarted.checkPackages({{songID, song.destination, stamp}}, song.audioRoot));
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results.first().outcome, ZoduzeProjectCheckResult::Outcome::failed);
        EXPECT_THROW(await(restarted.readForOpening(song.destination, songID, stamp, song.audioRoot)),
                     ZoduzeProjectPackageError);
    }
}

// A stamp taken moments after a save names the checksum record's digest and has the files written then hashed
// again when it is matched; the first start after those moments gives a plain stamp in its place, and with that
// one a start or an open hashes nothing.
TEST(ProjectPackageDigestRecord, AStampTakenRightAfterASaveIsTakenAgainOnceItsMomentsPassed)
{
    using Outcome = ZoduzeProjectCheckResult::Outcome;
    SavedSong song;
    const QUuid songID = song.project.song.id;
    ZoduzeProjectPackageStore store;
    // "Moments" are a tenth of a second: on a loaded machine the opening may come later than that, so the song
    // is saved again until one opening comes close enough after its save.
    std::optional<QString> written;
    for (int attempt = 0; attempt < 20 && !(written && written->contains(u'#')); ++attempt) {
        if (attempt > 0) song.saveWith(store);
        written = await(store.readForOpening(song.destination, std::nullopt, std::nullopt, song.audioRoot)).stamp;
    }
    ASSERT_TRUE(written.has_value());
    ASSERT_TRUE(written->contains(u'#')) << "taken moments after the save";
    std::this_thread::sleep_for(std::chrono::milliseconds(150));

    ZoduzeProjectPackageStore restarted;
    const auto check = [&](const std::optional<QString>& stamp) {
        const QList<ZoduzeProjectCheckResult> results = await(
            restarted.checkPackages({{songID, song.destination, stamp}}, song.audioRoot));
        EXPECT_EQ(results.size(), 1);
        return results.value(0);
    };
    const ZoduzeProjectCheckResult first = check(written);
    EXPECT_EQ(first.outcome, Outcome::unchanged);
    ASSERT_TRUE(first.stamp.has_value());
    EXPECT_FALSE(first.stamp->contains(u'#'));

    ZoduzeProjectCheckResult again;
    EXPECT_EQ(bytesHashedDuring([&] { again = check(first.stamp); }), 0);
    EXPECT_EQ(again.outcome, Outcome::unchanged);
    EXPECT_FALSE(again.stamp.has_value()) << "nothing better to remember";

    // Opening the song trades it the same way, and opens with the plain stamp hash nothing either.
    const auto open = [&](const std::optional<QString>& stamp) {
        return await(restarted.readForOpening(song.destination, songID, stamp, song.audioRoot));
    };
    const ZoduzeOpenedProject opened = open(written);
    EXPECT_FALSE(opened.project.has_value());
    EXPECT_EQ(opened.stamp, first.stamp);
    ZoduzeOpenedProject reopened;
    EXPECT_EQ(bytesHashedDuring([&] { reopened = open(opened.stamp); }), 0);
    EXPECT_FALSE(reopened.project.has_value());
    EXPECT_EQ(reopened.stamp, first.stamp);
    EXPECT_EQ(reopened.mark, opened.mark);
}
