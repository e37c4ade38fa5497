#include "Audio/AudioFileStore.h"
#include "Domain/Coding/Text.h"
#include "Foundation/FileError.h"
#include "common/AudioFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace zoduze {
namespace {

using testing::writeFile;

class InterruptedRecordingsTest : public ::testing::Test {
protected:
    QString folderPath() const { return m_folder.path(); }
    QString path(const QString& name) const { return m_folder.filePath(name); }

    // A file whose creation date is later than every file made before it.
    QString recording(const QString& name)
    {
        QThread::msleep(15);
        return writeFile(path(name), "audio");
    }

    QStringList listedNames(const std::optional<QString>& live = std::nullopt) const
    {
        QStringList names;
        for (const QString& file : AudioFileStore::recoverableRecordings(folderPath(), live))
            names.append(QFileInfo(file).fileName());
        return names;
    }

    QTemporaryDir m_folder;
};

TEST_F(InterruptedRecordingsTest, OnlyRecordingsThatNobodyUsesAreOffered)
{
    recording(QStringLiteral("Voice.M4A"));
    PendingRecording::write({Text::newUuid(), RecordingContext::song(Text::newUuid()), QDateTime::currentDateTimeUtc(),
                             QStringLiteral("Voice.M4A")},
                            path(QStringLiteral("Voice.M4A")));
    writeFile(path(QStringLiteral("notes.txt")), "text");
    writeFile(path(QStringLiteral(".x.m4a")), "hidden");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("y.m4a"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("Voice.M4A")), path(QStringLiteral("link.m4a"))));
    // A copy staged for an idea lies in the same folder but belongs to the idea being edited.
    writeFile(path(Text::uuidText(Text::newUuid()) + QStringLiteral("-Hum.m4a")), "staged");

    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Voice.M4A")});
    EXPECT_EQ(AudioFileStore::pendingRecordings(folderPath()).size(), 1);

    // The recording that is still running is not offered either, however its path is spelled.
    const QString live = recording(QStringLiteral("Voice Sketch 2026-12-13 10.00.00.m4a"));
    EXPECT_EQ(listedNames().size(), 2);
    const QString spelledOtherwise = m_folder.path() + QStringLiteral("/./") + QFileInfo(live).fileName();
    EXPECT_EQ(listedNames(spelledOtherwise), QStringList{QStringLiteral("Voice.M4A")});
    const QList<PendingRecording> pending = AudioFileStore::pendingRecordings(folderPath(), spelledOtherwise);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].audioFileName, QStringLiteral("Voice.M4A"));
}

TEST_F(InterruptedRecordingsTest, JournalsAndStandInsAreOrderedByTheirOwnDates)
{
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const QUuid songID = Text::newUuid();
    // Made first, but its journal says the recording began an hour from now.
    recording(QStringLiteral("a.m4a"));
    const PendingRecording journaled{Text::newUuid(), RecordingContext::song(songID),
                                     QDateTime::currentDateTimeUtc().addSecs(3600), QStringLiteral("a.m4a")};
    PendingRecording::write(journaled, path(QStringLiteral("a.m4a")));
    recording(QStringLiteral("b.m4a"));  // no journal
    recording(QStringLiteral("c.m4a"));
    // A journal copied from another recording speaks of that file, not of this one.
    PendingRecording::write(
        {Text::newUuid(), RecordingContext::idea(songID), QDateTime::currentDateTimeUtc(), QStringLiteral("a.m4a")},
        path(QStringLiteral("c.m4a")));
    recording(QStringLiteral("d.m4a"));
    writeFile(path(QStringLiteral("d.m4a.recording.json")), "{ not a journal");
    if (!QFileInfo(path(QStringLiteral("a.m4a"))).birthTime().isValid())
        GTEST_SKIP() << "This file system does not report creation dates.";

    EXPECT_EQ(listedNames(), (QStringList{"d.m4a", "c.m4a", "b.m4a", "a.m4a"}));

    const QList<PendingRecording> pending = AudioFileStore::pendingRecordings(folderPath());
    ASSERT_EQ(pending.size(), 4);
    EXPECT_EQ(pending[0], journaled);
    const QStringList standInNames{"d.m4a", "c.m4a", "b.m4a"};
    QSet<QUuid> ids;
    for (qsizetype i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        const PendingRecording& standIn = pending[i];
        EXPECT_EQ(standIn.audioFileName, standInNames[i - 1]);
        EXPECT_EQ(standIn.context, std::nullopt);
        EXPECT_EQ(standIn.createdAt, QFileInfo(path(standIn.audioFileName)).birthTime().toUTC());
        EXPECT_LE(before, standIn.createdAt);
        ids.insert(standIn.id);
    }
    EXPECT_EQ(ids.size(), 3);
    EXPECT_FALSE(ids.contains(journaled.id));
}

TEST_F(InterruptedRecordingsTest, AJournalThatIsNoPlainSmallFileIsDamagedAndKept)
{
    // Each would hang the start of the program (a pipe with no writer) or fill memory (an endless device)
    // if read as it stands; each is treated as a damaged journal: the recording gets a stand-in, the file stays.
    struct Row {
        const char* name;
        std::function<bool(const QString&)> make;
    };
    const Row rows[] = {
        {"pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"link to an endless device", [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); }},
        {"outsize file",
         [](const QString& p) {
             QFile file(p);
             return file.open(QIODevice::WriteOnly) && file.resize(64 * 1024 * 1024);
         }},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString audioName = QStringLiteral("r%1.m4a").arg(index++);
        recording(audioName);
        const QString journal = path(audioName) + QStringLiteral(".recording.json");
        ASSERT_TRUE(row.make(journal));

        const QList<PendingRecording> pending = AudioFileStore::pendingRecordings(folderPath());
        const auto found = std::ranges::find(pending, audioName, &PendingRecording::audioFileName);
        ASSERT_NE(found, pending.end());
        EXPECT_EQ(found->context, std::nullopt);
        EXPECT_TRUE(QFileInfo(journal).exists() || QFileInfo(journal).isSymLink());
    }
}

TEST_F(InterruptedRecordingsTest, MissingFoldersAndRemoval)
{
    const QString missing = path(QStringLiteral("Incoming"));
    EXPECT_TRUE(AudioFileStore::recoverableRecordings(missing).isEmpty());
    EXPECT_TRUE(AudioFileStore::pendingRecordings(missing).isEmpty());
    writeFile(path(QStringLiteral("Incoming")), "a file where the folder should be");
    EXPECT_THROW(AudioFileStore::recoverableRecordings(missing), FileError);

    const QString audio = recording(QStringLiteral("Voice.m4a"));
    PendingRecording::write(
        {Text::newUuid(), std::nullopt, QDateTime::currentDateTimeUtc(), QStringLiteral("Voice.m4a")}, audio);
    const QString journal = audio + QStringLiteral(".recording.json");
    AudioFileStore::removePendingRecordingFiles(audio);
    EXPECT_FALSE(QFileInfo::exists(audio) || QFileInfo::exists(journal));

    // A journal whose audio file is already gone is cleared too.
    writeFile(journal, "{}");
    EXPECT_NO_THROW(AudioFileStore::removePendingRecordingFiles(audio));
    EXPECT_FALSE(QFileInfo::exists(journal));

    // A deletion that fails is reported, and the journal of an audio file that could not go stays.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Busy.m4a"))));
    const QString busyJournal = writeFile(path(QStringLiteral("Busy.m4a.recording.json")), "{}");
    EXPECT_THROW(AudioFileStore::removePendingRecordingFiles(path(QStringLiteral("Busy.m4a"))), FileError);
    EXPECT_TRUE(QFileInfo::exists(busyJournal));
}

}  // namespace
}  // namespace zoduze
