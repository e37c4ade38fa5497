/*
 * Runs an AudioFileStore against real files in a temporary folder: importing song takes, locating
 * and removing them, and staging and inspecting idea audio. A test writes its source into the
 * outside folder, hands it to m_store, waits for the result, and compares the returned record with
 * what then lies below the root. Failures are expected from the call and its wait together, and
 * the folders are then checked for leftovers. The fixture is built anew for each test, with its
 * own folder, song and user, so the tests do not depend on one another's order.
 */
#include "Audio/AudioErrors.h"
#include "Audio/AudioFileStore.h"
#include "Domain/Coding/Text.h"
#include "Foundation/FileError.h"
#include "common/AudioFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

using testing::contents;
using testing::digest;
using testing::writeFile;

// A store in a fresh folder, with a folder beside its root for sources and for files that must never be touched.
class AudioFileStoreTest : public ::testing::Test {
protected:
    QString rootPath() const { return m_folder.filePath(QStringLiteral("Audio")); }
    QString songFolder() const { return rootPath() + u'/' + Text::uuidText(m_songID); }
    QString outsidePath(const QString& name) const { return m_folder.filePath(QStringLiteral("outside/") + name); }

    // The format alone varies. The samples are fixed at two channels and 44100 frames at 44100 Hz,
    // and 44100 / 44100 gives the one second that the import test expects.
    QString sineFile(const QString& name, const testing::AudioFormat& format = testing::wav16)
    {
        const QString path = outsidePath(name);
        testing::writeAudioFile(path, format, 44100, 2, 44100, testing::sine(441, 44100));
        return path;
    }

    // Blocks until the import ends. result() rethrows an error from the work, so a caller can wrap
    // this in EXPECT_THROW.
    SongTake import(const QString& source, const std::optional<QString>& label = std::nullopt)
    {
        return m_store.importAudio(source, m_songID, m_userID, label, TakeSource::imported).result();
    }

    // Hidden and System are included so that a partial copy under a dot name or a broken link
    // counts as a leftover. A folder that does not exist gives an empty list as well.
    static QStringList filesIn(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // Members are built in this order and destroyed in reverse: the folder must exist before the
    // two members that use its path, and must outlive the store.
    QTemporaryDir m_folder;
    // A member only so that mkpath runs during construction, before a test writes its first
    // source.
    bool m_made = QDir().mkpath(m_folder.filePath(QStringLiteral("outside")));
    AudioFileStore m_store{rootPath()};
    QUuid m_songID = Text::newUuid();
    QUuid m_userID = Text::newUuid();
};

TEST_F(AudioFileStoreTest, ImportCopiesMeasuresAndRecordsTheTake)
{
    struct Row {
        QString name;
        testing::AudioFormat format;
        const char* fileName;
        const char* mimeType;
    };
    const Row rows[] = {
        {QStringLiteral("Take 1 (final)!.wav"), testing::wav16, "Take 1 (final)!.wav", "audio/x-wav"},
        {QStringLiteral("Bridge idea.m4a"), testing::m4a, "Bridge idea.m4a", "audio/mp4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const QString source = sineFile(row.name, row.format);
        // Read before the import, so that createdAt can be held between two clock readings without
        // knowing its exact value.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const SongTake take =
            m_store.importAudio(source, m_songID, m_userID, std::nullopt, TakeSource::recording).result();

        EXPECT_FALSE(take.id.isNull());
        EXPECT_EQ(take.songID, m_songID);
        EXPECT_EQ(take.createdBy, m_userID);
        // With no label given, the name without its last extension is used: "Take 1 (final)!.wav"
        // gives "Take 1 (final)!".
        EXPECT_EQ(take.label, QFileInfo(row.name).completeBaseName());
        EXPECT_EQ(take.fileName, QString::fromUtf8(row.fileName));
        // The path is relative to the root and has the form song UUID/take UUID-file name, so two
        // takes with one file name cannot collide.
        EXPECT_EQ(take.relativeLocalPath,
                  Text::uuidText(m_songID) + u'/' + Text::uuidText(take.id) + u'-' + take.fileName);
        EXPECT_EQ(take.remotePath, std::nullopt);
        EXPECT_EQ(take.mimeType, QString::fromUtf8(row.mimeType));

        const QByteArray original = contents(source);
        EXPECT_EQ(contents(rootPath() + u'/' + take.relativeLocalPath), original);
        EXPECT_EQ(take.byteCount, original.size());
        EXPECT_EQ(take.sha256, digest(original));

        // These are optionals that are dereferenced below, so the test has to stop here if one is
        // empty.
        ASSERT_TRUE(take.durationSeconds && take.sampleRate && take.channelCount);
        EXPECT_NEAR(*take.durationSeconds, 1.0, 0.001);
        EXPECT_EQ(*take.sampleRate, 44100);
        EXPECT_EQ(*take.channelCount, 2);
        // The size is asserted first because max_element on an empty range returns end(), which
        // must not be dereferenced.
        ASSERT_EQ(take.waveform.size(), 256);
        EXPECT_EQ(*std::max_element(take.waveform.begin(), take.waveform.end()), 1.0f);

        // The helper import() passes imported; passing recording here shows that the caller's
        // value reaches the take.
        EXPECT_EQ(take.source, TakeSource::recording);
        EXPECT_EQ(take.uploadState, TakeUploadState::queued);
        EXPECT_EQ(take.intent, std::nullopt);
        EXPECT_TRUE(take.markers.isEmpty() && take.loopRegions.isEmpty());
        EXPECT_LE(before, take.createdAt);
        EXPECT_LE(take.createdAt, QDateTime::currentDateTimeUtc());
    }
}

TEST_F(AudioFileStoreTest, LabelsAndRepeatedImports)
{
    // Two dots in the name show that only the last extension is cut from the label.
    const QString source = sineFile(QStringLiteral("Verse.take.wav"));
    const SongTake trimmed = import(source, QStringLiteral(" \n Chorus idea\t\n"));
    // U+2028, the line separator, counts as white space too. A label with nothing else in it is
    // treated like an absent one.
    const SongTake blank = import(source, QStringLiteral(" \n\u2028 "));
    const SongTake absent = import(source);
    EXPECT_EQ(trimmed.label, QStringLiteral("Chorus idea"));
    EXPECT_EQ(blank.label, QStringLiteral("Verse.take"));
    EXPECT_EQ(absent.label, QStringLiteral("Verse.take"));

    // Equal bytes are not merged: each import gets a fresh id and its own file, and only the
    // digest shows that they match.
    EXPECT_NE(trimmed.id, blank.id);
    EXPECT_EQ(trimmed.sha256, blank.sha256);
    EXPECT_EQ(filesIn(songFolder()).size(), 3);
}

TEST_F(AudioFileStoreTest, StoredNamesStayWithinTheFileSystemLimit)
{
    // Nothing allowed in the name but its extension: the store's own name with it.
    const SongTake unnamed = import(sineFile(QStringLiteral("?*.wav")));
    EXPECT_EQ(unnamed.fileName, QStringLiteral("original.wav"));
    EXPECT_TRUE(QFileInfo::exists(songFolder() + u'/' + Text::uuidText(unnamed.id) + QStringLiteral("-original.wav")));

    // 244 bytes of name: with the UUID in front it would pass the 255-byte limit unless cut.
    const QString longName = QString(80, QChar(0x65E5)) + QStringLiteral(".wav");
    // Each of the 80 characters takes three bytes in UTF-8, so 80 * 3 + 4 = 244. The UUID and its
    // hyphen add 37, which makes 281.
    const SongTake take = import(sineFile(longName));
    EXPECT_LE(QFileInfo(take.relativeLocalPath).fileName().toUtf8().size(), 255);
    // The cut falls between whole characters and spares the extension: 32 * 3 + 4 = 100 bytes, or
    // 137 with the prefix.
    EXPECT_EQ(take.fileName, QString(32, QChar(0x65E5)) + QStringLiteral(".wav"));
    EXPECT_EQ(take.mimeType, QStringLiteral("audio/x-wav"));  // from the source's name, which kept its extension
    EXPECT_TRUE(QFileInfo::exists(rootPath() + u'/' + take.relativeLocalPath));
}

TEST_F(AudioFileStoreTest, AFailedImportLeavesNothingBehind)
{
    const QString text = writeFile(outsidePath(QStringLiteral("lyrics.wav")), "Not audio at all.\n");
    // The extension claims audio, but the content decides. A source that cannot be found, below,
    // is a FileError instead.
    EXPECT_THROW(import(text), AudioDecodingError);
    EXPECT_TRUE(filesIn(songFolder()).isEmpty());
    EXPECT_THROW(import(outsidePath(QStringLiteral("gone.wav"))), FileError);
    EXPECT_TRUE(QFileInfo::exists(text));
}

TEST_F(AudioFileStoreTest, LocatesAndRemovesTakeFiles)
{
    import(sineFile(QStringLiteral("b.wav")));
    SongTake take = import(sineFile(QStringLiteral("a.wav")));
    const QString stored = rootPath() + u'/' + take.relativeLocalPath;
    EXPECT_EQ(m_store.localPath(take).result(), stored);
    m_store.remove(take).waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(stored));
    EXPECT_EQ(m_store.localPath(take).result(), stored);  // existence is not checked
    // Removing a take whose file is already gone counts as success.
    EXPECT_NO_THROW(m_store.remove(take).waitForFinished());

    take.relativeLocalPath = Text::uuidText(m_songID);  // a folder is not deleted as if it were a take
    EXPECT_THROW(m_store.remove(take).waitForFinished(), FileError);
    EXPECT_TRUE(QDir(songFolder()).exists());
}

// Takes arrive in files made elsewhere: no relative path may reach a file outside the root.
TEST_F(AudioFileStoreTest, RefusesPathsThatLeaveTheRoot)
{
    const QString victim = writeFile(outsidePath(QStringLiteral("victim.wav")), "precious");
    ASSERT_TRUE(QDir().mkpath(rootPath() + QStringLiteral("/SONG")));
    // Paths through these two links look as if they stay below the root, so a check of the text
    // alone would let them pass.
    ASSERT_TRUE(QFile::link(m_folder.filePath(QStringLiteral("outside")), rootPath() + QStringLiteral("/Linked")));
    ASSERT_TRUE(QFile::link(victim, rootPath() + QStringLiteral("/SONG/victim-link.wav")));

    // From the root, "../outside/victim.wav" names the victim directly, and the second path goes
    // one folder down and two up. The later rows are malformed spellings, among them an embedded
    // null, at which C file functions would end the name, and then the two links.
    const QString paths[] = {
        QStringLiteral("../outside/victim.wav"),
        QStringLiteral("SONG/../../outside/victim.wav"),
        victim,
        QString(),
        QStringLiteral("SONG//victim.wav"),
        QStringLiteral("./SONG/x.wav"),
        QStringLiteral("SONG/x.wav/"),
        QStringLiteral("SONG/x") + QChar(u'\0') + QStringLiteral(".wav"),
        QStringLiteral("Linked/victim.wav"),
        QStringLiteral("SONG/victim-link.wav"),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        SongTake take;
        take.relativeLocalPath = path;
        // A plain EXPECT_THROW would check only the type; the caught error must also carry the
        // path that was refused.
        try {
            m_store.localPath(take).result();
            ADD_FAILURE() << "localPath accepted the path";
        } catch (const AudioStoreError& error) {
            EXPECT_EQ(error, AudioStoreError::unsafeProjectOriginalPath(path));
        }
        EXPECT_THROW(m_store.remove(take).waitForFinished(), AudioStoreError);
    }
    EXPECT_EQ(contents(victim), QByteArray("precious"));
}

TEST_F(AudioFileStoreTest, StagesAndInspectsIdeaAudio)
{
    const QString source = sineFile(QStringLiteral("Hum 3.m4a"), testing::m4a);
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const auto [asset, staged] = m_store.stageIdeaImport(source).result();
    const QString stagedName = QFileInfo(staged).fileName();
    EXPECT_EQ(QFileInfo(staged).path(), rootPath() + QStringLiteral("/Incoming"));
    EXPECT_TRUE(Text::parseUuid(QStringView(stagedName).left(36)).has_value());
    EXPECT_EQ(QStringView(stagedName).mid(36), u"-Hum 3.m4a");
    // The UUID in the staged name is not the asset's id, so neither can be derived from the other.
    EXPECT_NE(Text::parseUuid(QStringView(stagedName).left(36)), asset.id);
    EXPECT_EQ(asset.fileName, stagedName);
    // A staged asset has no relative path yet; its place is known only from the path returned
    // beside it.
    EXPECT_EQ(asset.relativePath, QString());
    EXPECT_EQ(asset.mimeType, QStringLiteral("audio/mp4"));
    EXPECT_EQ(asset.byteCount, QFileInfo(staged).size());
    EXPECT_EQ(asset.sha256, digest(contents(source)));
    EXPECT_EQ(asset.source, IdeaAudioSource::imported);
    EXPECT_EQ(asset.channelCount, 2);
    EXPECT_EQ(asset.waveform.size(), 256);
    EXPECT_LE(before, asset.createdAt);

    // A name of which nothing is left takes the store's own; naming the staged file again keeps it.
    const auto [unnamed, unnamedPath] = m_store.stageIdeaImport(sineFile(QStringLiteral("???"))).result();
    EXPECT_EQ(unnamed.fileName, QFileInfo(unnamedPath).fileName());
    EXPECT_EQ(QStringView(unnamed.fileName).mid(36), u"-original");

    const QByteArray stagedBytes = contents(staged);
    // A fixed moment in the past shows that createdAt comes from the argument and not from the
    // clock, down to the 123 milliseconds.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    const IdeaAudioAsset inspected = m_store.inspectIdeaAudio(staged, IdeaAudioSource::recording, at).result();
    // Each inspection makes a new id, while the digest and waveform follow from the bytes and so
    // repeat.
    EXPECT_NE(inspected.id, asset.id);
    EXPECT_EQ(inspected.fileName, asset.fileName);
    EXPECT_EQ(inspected.sha256, asset.sha256);
    EXPECT_EQ(inspected.waveform, asset.waveform);
    EXPECT_EQ(inspected.source, IdeaAudioSource::recording);
    EXPECT_EQ(inspected.createdAt, at);
    EXPECT_EQ(contents(staged), stagedBytes);
    // One file for each of the two stagings: inspecting reads the file in place and adds no copy.
    EXPECT_EQ(filesIn(rootPath() + QStringLiteral("/Incoming")).size(), 2);
}

TEST_F(AudioFileStoreTest, AFailedStagingLeavesNothingInIncoming)
{
    const QString text = writeFile(outsidePath(QStringLiteral("notes.m4a")), "Not audio at all.\n");
    EXPECT_THROW(m_store.stageIdeaImport(text).result(), AudioDecodingError);
    EXPECT_TRUE(filesIn(rootPath() + QStringLiteral("/Incoming")).isEmpty());
    // Inspection works on the caller's own file, so a failure must leave that file as it was,
    // unlike a staged copy, which is cleared away.
    EXPECT_THROW(m_store.inspectIdeaAudio(text, IdeaAudioSource::recording, {}).result(), AudioDecodingError);
    EXPECT_EQ(contents(text), QByteArray("Not audio at all.\n"));
}

}  // namespace
}  // namespace zoduze
