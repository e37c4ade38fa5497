#include "Audio/AudioErrors.h"
#include "Audio/AudioFileStore.h"
#include "Domain/Coding/Text.h"
#include "Foundation/Files.h"
#include "common/AudioFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace zoduze {
namespace {

using testing::contents;
using testing::digest;

// Writes the file, making its folder first.
QString writeOriginalFile(const QString& path, const QByteArray& bytes)
{
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    return testing::writeFile(path, bytes);
}

// Which file a path names: a replaced file gets a new one even when its bytes are the same.
ino_t fileIdentity(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_ino;
}

// The error a restore fails with; a restore that goes through fails the test.
std::optional<AudioStoreError> refusal(const std::function<void()>& restore)
{
    try {
        restore();
    } catch (const AudioStoreError& error) {
        return error;
    }
    ADD_FAILURE() << "the restore went through";
    return std::nullopt;
}

// The take as a restore gives it back when neither the package nor the store has its audio.
SongTake withoutOriginal(SongTake take)
{
    take.relativeLocalPath.clear();
    return take;
}

// A store, a song package and a project package side by side in a fresh folder.
class OriginalsRestoreTest : public ::testing::Test {
protected:
    QString rootPath() const { return m_folder.filePath(QStringLiteral("Audio")); }
    QString packagePath() const { return m_folder.filePath(QStringLiteral("Song.zoduzesong")); }
    QString projectPath() const { return m_folder.filePath(QStringLiteral("Song.vtr")); }
    QString storedPath(const SongTake& take) const
    {
        return rootPath() + u'/' + Text::uuidText(take.songID) + u'/' + Text::uuidText(take.id) + u'-'
            + AudioFileStore::safeFileName(take.fileName);
    }

    SongTake take(const QByteArray& original, const QString& fileName = QStringLiteral("Take 1.wav")) const
    {
        SongTake take;
        take.id = Text::newUuid();
        take.songID = m_songID;
        take.createdBy = Text::newUuid();
        take.label = QStringLiteral("Verse");
        take.fileName = fileName;
        take.relativeLocalPath = QStringLiteral("originals/") + Text::uuidText(take.id) + QStringLiteral(".wav");
        take.mimeType = QStringLiteral("audio/x-wav");
        take.byteCount = 1;
        take.durationSeconds = 2.5;
        take.sha256 = digest(original);
        take.waveform = {0.5f, 1.0f};
        return take;
    }

    // Puts the take's original into the song package as the package writer names it.
    void packOriginal(const SongTake& take, const QByteArray& bytes, const QString& name = {}) const
    {
        writeOriginalFile(packagePath() + QStringLiteral("/originals/")
                              + (name.isEmpty() ? Text::uuidText(take.id) + u'-' + take.fileName : name),
                          bytes);
    }

    QList<SongTake> restorePackage(const QList<SongTake>& takes)
    {
        return m_store.restorePackageOriginals(packagePath(), takes).result();
    }

    QList<SongTake> restoreProject(const QList<SongTake>& takes)
    {
        return m_store.restoreProjectOriginals(projectPath(), takes).result();
    }

    // The files the store holds for the song, hidden leftovers included.
    QStringList songFiles() const
    {
        return QDir(rootPath() + u'/' + Text::uuidText(m_songID)).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir m_folder;
    AudioFileStore m_store{rootPath()};
    QUuid m_songID = Text::newUuid();
};

TEST_F(OriginalsRestoreTest, SongPackageOriginalsComeBackUnderTheStoresNames)
{
    const SongTake first = take("first original");
    const SongTake second = take("second original", QStringLiteral("Bridge.m4a"));
    const SongTake absent = take("never packed");
    packOriginal(first, "first original");
    // Two entries with the take's prefix: the first by name is the original.
    packOriginal(second, "second original", Text::uuidText(second.id) + QStringLiteral("-a.m4a"));
    packOriginal(second, "other bytes", Text::uuidText(second.id) + QStringLiteral("-b.m4a"));

    const QList<SongTake> restored = restorePackage({first, absent, second});

    ASSERT_EQ(restored.size(), 3);
    SongTake expected = first;
    expected.fileName = QStringLiteral("Take 1.wav");
    expected.relativeLocalPath = Text::uuidText(m_songID) + u'/' + Text::uuidText(first.id)
        + QStringLiteral("-Take 1.wav");
    expected.byteCount = 14;
    EXPECT_EQ(restored[0], expected);
    EXPECT_EQ(contents(rootPath() + u'/' + expected.relativeLocalPath), QByteArray("first original"));
    EXPECT_EQ(restored[1], withoutOriginal(absent));
    EXPECT_EQ(contents(storedPath(second)), QByteArray("second original"));
    EXPECT_EQ(songFiles().size(), 2);
}

TEST_F(OriginalsRestoreTest, SongPackageTakesWithoutAFindableOriginalAreNotRestored)
{
    const SongTake lowerCased = take("bytes");
    packOriginal(lowerCased, "bytes", Text::uuidText(lowerCased.id).toLower() + QStringLiteral("-Take-1.wav"));
    EXPECT_EQ(restorePackage({lowerCased}), QList<SongTake>{withoutOriginal(lowerCased)});

    // Only regular files are originals: a link in the package must not read a file elsewhere.
    const SongTake linked = take("secret");
    const QString outside = writeOriginalFile(m_folder.filePath(QStringLiteral("secret.wav")), "secret");
    ASSERT_TRUE(QFile::link(
        outside, packagePath() + QStringLiteral("/originals/") + Text::uuidText(linked.id) + QStringLiteral("-x.wav")));
    EXPECT_EQ(restorePackage({linked}), QList<SongTake>{withoutOriginal(linked)});

    ASSERT_TRUE(QDir(packagePath() + QStringLiteral("/originals")).removeRecursively());
    EXPECT_EQ(restorePackage({lowerCased, linked}),
              (QList<SongTake>{withoutOriginal(lowerCased), withoutOriginal(linked)}));
    EXPECT_TRUE(songFiles().isEmpty());
}

// A take that the package carries no original for keeps pointing at audio only when the store already
// holds that very file; a path to nothing would make every later save of the song fail.
TEST_F(OriginalsRestoreTest, SongPackageTakesWithoutAnOriginalKeepTheirPathOnlyForTheStoresOwnFile)
{
    const QString outside = writeOriginalFile(m_folder.filePath(QStringLiteral("outside.wav")), "original");
    writeOriginalFile(rootPath() + QStringLiteral("/folder.wav/inside.wav"), "original");
    ASSERT_TRUE(QFile::link(outside, rootPath() + QStringLiteral("/link.wav")));
    const struct {
        const char* name;
        QString relativePath;
        QByteArray local;  // written at the path below the root when not empty
        bool kept;
    } rows[] = {
        {"the store holds it", QStringLiteral("held/Take-1.wav"), "original", true},
        {"nothing there", QStringLiteral("gone/Take-1.wav"), {}, false},
        {"other bytes there", QStringLiteral("other/Take-1.wav"), "other bytes", false},
        {"outside the store", QStringLiteral("../outside.wav"), {}, false},
        {"a link out of the store", QStringLiteral("link.wav"), {}, false},
        {"a folder", QStringLiteral("folder.wav"), {}, false},
        {"no path", QString(), {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SongTake packed = take("original");
        packed.relativeLocalPath = row.relativePath;
        if (!row.local.isEmpty()) writeOriginalFile(rootPath() + u'/' + row.relativePath, row.local);
        EXPECT_EQ(restorePackage({packed}), QList<SongTake>{row.kept ? packed : withoutOriginal(packed)});
    }
}

TEST_F(OriginalsRestoreTest, ADamagedPackageOriginalNeverReplacesTheStoresFile)
{
    struct Row {
        const char* name;
        QByteArray local;  // empty: nothing in the store yet
        bool upperCaseDigest;
    };
    const Row rows[] = {
        {"damaged copy over a good local file", "good original", false},
        {"damaged copy, nothing local", {}, false},
        {"digest in upper case", {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_songID = Text::newUuid();
        SongTake damaged = take("good original");
        if (row.upperCaseDigest) damaged.sha256 = damaged.sha256.toUpper();
        packOriginal(damaged, row.upperCaseDigest ? "good original" : "bit rot");
        if (!row.local.isEmpty()) writeOriginalFile(storedPath(damaged), row.local);
        const SongTake fine = take("fine");
        packOriginal(fine, "fine");

        EXPECT_EQ(refusal([&] {
                      restorePackage({fine, damaged});
                  }),
                  AudioStoreError::packageOriginalHashMismatch(damaged.id));
        EXPECT_EQ(QFileInfo::exists(storedPath(damaged)), !row.local.isEmpty());
        EXPECT_EQ(contents(storedPath(damaged)), row.local);
        // A refused package leaves nothing of its own: the take restored before the damaged one goes again, with
        // its digest and its song's folder when nothing else is in it; no partial copy is left anywhere.
        EXPECT_FALSE(QFileInfo::exists(storedPath(fine)));
        EXPECT_EQ(songFiles().size(), row.local.isEmpty() ? 0 : 1);
        EXPECT_EQ(QFileInfo::exists(QFileInfo(storedPath(fine)).path()), !row.local.isEmpty());
        EXPECT_FALSE(
            contents(rootPath() + QStringLiteral("/.audio-store-digests")).contains(digest("fine").toLatin1()));
    }
}

// A removed original leaves nothing behind: not its digest in the store's record, nor its song's folder once
// that is empty.
TEST_F(OriginalsRestoreTest, ARemovedOriginalLeavesNothingBehind)
{
    const SongTake first = take("first");
    const SongTake second = take("second");
    packOriginal(first, "first");
    packOriginal(second, "second");
    const QList<SongTake> restored = restorePackage({first, second});
    const QString record = rootPath() + QStringLiteral("/.audio-store-digests");
    const QString songFolder = QFileInfo(storedPath(first)).path();
    ASSERT_TRUE(contents(record).contains(digest("first").toLatin1()));

    m_store.remove(restored[0]).waitForFinished();
    EXPECT_FALSE(contents(record).contains(digest("first").toLatin1()));
    EXPECT_TRUE(contents(record).contains(digest("second").toLatin1()));
    EXPECT_TRUE(QFileInfo::exists(songFolder));

    m_store.remove(restored[1]).waitForFinished();
    EXPECT_FALSE(contents(record).contains(digest("second").toLatin1()));
    EXPECT_FALSE(QFileInfo::exists(songFolder));
}

TEST_F(OriginalsRestoreTest, ProjectOriginalsAreCopiedOnceAndRepaired)
{
    const SongTake first = take("first original");
    const SongTake second = take("second original", QStringLiteral("Hum: 2.m4a"));
    writeOriginalFile(projectPath() + u'/' + first.relativeLocalPath, "first original");
    writeOriginalFile(projectPath() + u'/' + second.relativeLocalPath, "second original");

    const QList<SongTake> restored = restoreProject({first, second});
    ASSERT_EQ(restored.size(), 2);
    EXPECT_EQ(restored[1].fileName, QStringLiteral("Hum- 2.m4a"));
    EXPECT_EQ(restored[1].relativeLocalPath,
              Text::uuidText(m_songID) + u'/' + Text::uuidText(second.id) + QStringLiteral("-Hum- 2.m4a"));
    EXPECT_EQ(restored[1].byteCount, 15);
    EXPECT_EQ(contents(storedPath(second)), QByteArray("second original"));

    // A second restore finds both files in place and copies nothing.
    const ino_t firstFile = fileIdentity(storedPath(first));
    const ino_t secondFile = fileIdentity(storedPath(second));
    EXPECT_EQ(restoreProject({first, second}), restored);
    EXPECT_EQ(fileIdentity(storedPath(first)), firstFile);
    EXPECT_EQ(fileIdentity(storedPath(second)), secondFile);

    // A damaged file in the store is replaced by the package's original.
    writeOriginalFile(storedPath(first), "damaged in the store");
    EXPECT_EQ(restoreProject({first}), QList<SongTake>{restored[0]});
    EXPECT_EQ(contents(storedPath(first)), QByteArray("first original"));
    EXPECT_EQ(songFiles().size(), 2);
}

TEST_F(OriginalsRestoreTest, ProjectOriginalsMustBeInsideThePackageAndIntact)
{
    const QString outside = writeOriginalFile(m_folder.filePath(QStringLiteral("outside.wav")), "outside");
    const QString secretFolder = m_folder.filePath(QStringLiteral("elsewhere"));
    writeOriginalFile(secretFolder + QStringLiteral("/secret.wav"), "outside");
    ASSERT_TRUE(QDir().mkpath(projectPath() + QStringLiteral("/originals")));
    ASSERT_TRUE(QFile::link(outside, projectPath() + QStringLiteral("/originals/link.wav")));
    ASSERT_TRUE(QFile::link(secretFolder, projectPath() + QStringLiteral("/originals/linked")));
    ASSERT_TRUE(QDir().mkpath(projectPath() + QStringLiteral("/originals/folder.wav")));

    for (const QString& path :
         {QStringLiteral("../outside.wav"), QStringLiteral("originals/../../outside.wav"), QString(),
          QStringLiteral("."), QStringLiteral("originals/link.wav"), QStringLiteral("originals/linked/secret.wav")}) {
        SCOPED_TRACE(path.toStdString());
        SongTake escaping = take("outside");
        escaping.relativeLocalPath = path;
        EXPECT_EQ(refusal([&] { restoreProject({escaping}); }), AudioStoreError::unsafeProjectOriginalPath(path));
    }

    for (const QString& path : {QStringLiteral("originals/gone.wav"), QStringLiteral("originals/folder.wav")}) {
        SCOPED_TRACE(path.toStdString());
        SongTake missing = take("anything");
        missing.relativeLocalPath = path;
        EXPECT_EQ(refusal([&] { restoreProject({missing}); }), AudioStoreError::projectOriginalMissing(missing.id));
    }

    // A damaged package copy fails and leaves what the store held, even a file that does not match either.
    const SongTake damaged = take("good original");
    writeOriginalFile(projectPath() + u'/' + damaged.relativeLocalPath, "bit rot");
    writeOriginalFile(storedPath(damaged), "older local copy");
    EXPECT_EQ(refusal([&] { restoreProject({damaged}); }), AudioStoreError::packageOriginalHashMismatch(damaged.id));
    EXPECT_EQ(contents(storedPath(damaged)), QByteArray("older local copy"));
    EXPECT_EQ(songFiles(), QStringList{QFileInfo(storedPath(damaged)).fileName()});
}

TEST_F(OriginalsRestoreTest, ReopeningTrustsTheStoresRecordOnlyWhileAFileIsUnchanged)
{
    const QByteArray audio(300000, 'a');
    const SongTake original = take(audio);
    writeOriginalFile(projectPath() + u'/' + original.relativeLocalPath, audio);
    const auto bytesHashedByRestart = [&] {
        AudioFileStore restarted(rootPath());
        const qint64 before = sha256BytesRead();
        EXPECT_EQ(restarted.restoreProjectOriginals(projectPath(), {original}).result().value(0).relativeLocalPath,
                  QFileInfo(storedPath(original)).absoluteFilePath().mid(rootPath().size() + 1));
        return sha256BytesRead() - before;
    };
    // A file copied in the same clock tick as the record was written is read once more; a restore a few
    // ticks later writes a record that outdates it.
    const auto restoreLater = [&] {
        QThread::msleep(25);
        restoreProject({original});
    };
    restoreProject({original});
    restoreLater();
    EXPECT_EQ(bytesHashedByRestart(), 0);

    const QString record = rootPath() + QStringLiteral("/.audio-store-digests");
    const struct {
        const char* name;
        std::function<void()> change;
    } rows[] = {
        {"rewritten in place with its size and modification time kept",
         [&] {
             struct stat before {};
             ASSERT_EQ(::stat(QFile::encodeName(storedPath(original)).constData(), &before), 0);
             QFile file(storedPath(original));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_EQ(file.write(QByteArray(audio.size(), 'x')), audio.size());
             file.close();
             const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(storedPath(original)).constData(), times, 0), 0);
         }},
        {"damaged record", [&] { testing::writeFile(record, "zoduze-file-digests 2\n1 2 3"); }},
        {"record missing", [&] { ASSERT_TRUE(QFile::remove(record)); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        EXPECT_GE(bytesHashedByRestart(), audio.size());
        EXPECT_EQ(contents(storedPath(original)), audio);
        restoreLater();
        EXPECT_EQ(bytesHashedByRestart(), 0);
    }
}

}  // namespace
}  // namespace zoduze
