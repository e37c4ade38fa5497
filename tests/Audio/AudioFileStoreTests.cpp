/*
 * Checks the parts of the store that need no decoded audio: hashing a file, making a safe file
 * name, finding a MIME type, and choosing and creating the root folder. Most of these are static
 * calls checked against fixed values or against the Qt or shared function that defines the right
 * answer. Only the root test builds stores, since creating the folder is the constructor's work.
 */
#include "Audio/AudioFileStore.h"
#include "Domain/Coding/FileName.h"
#include "Foundation/FileError.h"
#include "common/AudioFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

using testing::contents;
using testing::writeFile;

TEST(AudioFileHashing, StreamsTheWholeFileInChunks)
{
    QTemporaryDir folder;
    const auto hashOf = [&](const QByteArray& bytes) {
        return AudioFileStore::sha256(writeFile(folder.filePath(QStringLiteral("data")), bytes));
    };
    // Literal digests for the shortest inputs fix the lower-case hex form without relying on Qt's
    // hash, which the larger cases are compared with.
    EXPECT_EQ(hashOf({}), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(hashOf("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // Around the 1 MiB chunk size, against a one-shot digest of the same bytes.
    for (const qsizetype size : {qsizetype(1) << 20, (qsizetype(1) << 20) + 1, (qsizetype(3) << 20) - 7}) {
        // The sizes are 1048576, exactly one chunk; 1048577, which leaves a single byte for a
        // second read; and 3145721, two full chunks and a third that is seven bytes short.
        SCOPED_TRACE(size);
        QByteArray bytes(size, Qt::Uninitialized);
        // Seeding with the size gives the same bytes on every run, so a failure can be repeated.
        // Varied bytes also make a skipped or repeated chunk change the digest.
        QRandomGenerator generator{quint32(size)};
        for (auto& byte : bytes) byte = char(generator.bounded(256));
        EXPECT_EQ(hashOf(bytes),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    }
    // An unreadable file must throw; returning the digest of no bytes would look like a valid
    // empty file.
    EXPECT_THROW(AudioFileStore::sha256(folder.filePath(QStringLiteral("missing"))), FileError);
}

// The store names a file by the one rule every store and pack uses, "original" when nothing is left.
TEST(AudioFileNaming, SafeFileNamesFollowTheOneRule)
{
    for (const QString& name : {QStringLiteral("Take 1 (final)!.wav"), QStringLiteral("Café, 日本.m4a"),
                                QString(200, u'a') + QStringLiteral(".wav"), QStringLiteral("mix/final:2.wav")}) {
        SCOPED_TRACE(name.toStdString());
        // Compared with the shared function rather than with literal names, so that the two cannot
        // drift apart unnoticed.
        EXPECT_EQ(AudioFileStore::safeFileName(name), FileName::safe(name, QString()));
    }
    EXPECT_EQ(AudioFileStore::safeFileName(QStringLiteral("???")), QStringLiteral("original"));
}

TEST(AudioFileNaming, MimeTypesComeFromTheExtension)
{
    // The rows cover an upper-case extension, a dot in a folder's name, which is not an extension,
    // and unknown, absent and empty extensions, which all give the general binary type.
    const std::pair<const char*, const char*> rows[] = {
        {"/a/Take.wav", "audio/x-wav"},          {"/a/Take.M4A", "audio/mp4"},
        {"/a/b.c/Take.mp3", "audio/mpeg"},       {"/a/Take.flac", "audio/flac"},
        {"/a/Take.aiff", "audio/x-aiff"},        {"/a/Take.zzqq", "application/octet-stream"},
        {"/a/Take", "application/octet-stream"}, {"/a/Take.", "application/octet-stream"},
    };
    for (const auto& [path, type] : rows) {
        SCOPED_TRACE(path);
        EXPECT_EQ(AudioFileStore::mimeType(QString::fromUtf8(path)), QString::fromUtf8(type));
    }
}

TEST(AudioFileStoreRoot, DefaultRootAndCreation)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(AudioFileStore::defaultRootPath(), data + QStringLiteral("/Zazadu Vodoro/Audio"));
    EXPECT_TRUE(QDir(data).exists());

    QTemporaryDir folder;
    // Neither a nor b exists yet, so the constructor has to create the whole chain of folders.
    const QString root = folder.filePath(QStringLiteral("a/b/Audio"));
    AudioFileStore store(root);
    EXPECT_TRUE(QDir(root).exists());
    AudioFileStore again(root);  // an existing root is fine

    // With a plain file where a parent folder should be, the root cannot be made, and the
    // constructor throws instead of leaving a store without a folder.
    writeFile(folder.filePath(QStringLiteral("file")), "x");
    EXPECT_THROW(AudioFileStore(folder.filePath(QStringLiteral("file/Audio"))), FileError);
}

}  // namespace
}  // namespace zoduze
