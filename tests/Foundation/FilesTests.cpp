/*
 * Exercises the file helpers on real files in temporary folders: replacing a file as a whole,
 * reading one up to a bound, hashing in chunks, listing a folder tree, and wording errors. The
 * small functions at the top prepare and read files through Qt directly, so the results are not
 * judged by the code under test. Expected messages end in the C library's English text for the
 * error number, such as "File too large".
 */
#include "Foundation/FileError.h"
#include "Foundation/Files.h"

#include "common/FileSizeLimit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <optional>

using namespace zoduze;
using namespace zoduze::testing;

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    // A failed ASSERT leaves only this function and not the calling test, which goes on after
    // recording the failure.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one, which some tests
    // expect.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList entries(const QString& folder)
{
    // Hidden and system entries are included so that a temporary file left behind shows up even if
    // its name starts with a dot.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

TEST(WriteAtomically, ReplacesTheWholeFileAndLeavesNothingBeside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("profile.json");
    writeAtomically(path, "first, and longer");
    // Shorter than the first text, so writing over the old file in place would leave a tail of it
    // behind.
    writeAtomically(path, "second");
    EXPECT_EQ(contents(path), "second");
    writeAtomically(path, {});
    EXPECT_EQ(contents(path), "");
    EXPECT_EQ(entries(dir.path()), QStringList({"profile.json"}));
}

TEST(WriteAtomically, AShortWriteFailsWithTheSystemsReasonAndKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("profile.json");
    put(path, "previous bytes");
    const QByteArray large(64 * 1024, 'x');
    // Cut inside the first write as well as after a few whole pages.
    for (rlim_t limit : {rlim_t(10), rlim_t(16 * 1024)}) {
        SCOPED_TRACE(limit);
        // Kept outside the callback so that the expectations run once the limit no longer applies.
        std::optional<FileError> error;
        withFileSizeLimit(limit, [&] {
            try {
                writeAtomically(path, large);
            } catch (const FileError& caught) {
                error = caught;
            }
        });
        ASSERT_TRUE(error.has_value()) << "the write reported success";
        EXPECT_EQ(error->kind(), FileError::Kind::write);
        EXPECT_EQ(error->systemError(), EFBIG);
        // The error names the file the caller asked for, whatever file was being written when the
        // limit was hit.
        EXPECT_EQ(error->path(), path);
        EXPECT_EQ(error->message(), QStringLiteral("The file “profile.json” couldn’t be saved. File too large."));
        EXPECT_EQ(contents(path), "previous bytes");
        EXPECT_EQ(entries(dir.path()), QStringList({"profile.json"}));
    }
    writeAtomically(path, large);
    EXPECT_EQ(contents(path), large) << "the limit was put back";
}

TEST(WriteAtomically, AMissingFolderIsTheReason)
{
    QTemporaryDir dir;
    try {
        writeAtomically(dir.filePath("gone/profile.json"), "x");
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.systemError(), ENOENT);
        EXPECT_EQ(error.message(),
                  QStringLiteral("The file “profile.json” couldn’t be saved. No such file or directory."));
    }
}

TEST(ReadRegularFile, ReadsOnlyPlainFilesWithinTheBound)
{
    QTemporaryDir dir;
    put(dir.filePath("plain"), "0123456789");
    put(dir.filePath("empty"), "");
    // The target is a plain file well within the bound, so the refusal in its row is due to the
    // link alone.
    QFile::link(dir.filePath("plain"), dir.filePath("link-to-plain"));
    QFile::link("/dev/zero", dir.filePath("link-to-zero"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    QDir(dir.path()).mkdir("folder");

    using Kind = FileError::Kind;
    struct Row {
        QString path;
        // The bound is inclusive: the ten bytes of "plain" are read with a bound of 10 and refused
        // as too large with 9. An empty file passes with a bound of 0.
        qint64 maxBytes;
        // No value means that an error is expected, described by the next two fields. The system
        // error stays 0 where the helper refuses the file by its own rule.
        std::optional<QByteArray> bytes;
        Kind kind = Kind::read;
        int systemError = 0;
    };
    const Row rows[] = {
        {dir.filePath("plain"), 10, "0123456789"},
        {dir.filePath("empty"), 0, ""},
        {dir.filePath("plain"), 9, std::nullopt, Kind::tooLarge},
        {dir.filePath("link-to-plain"), 100, std::nullopt, Kind::notRegularFile},
        {dir.filePath("link-to-zero"), 100, std::nullopt, Kind::notRegularFile},
        {"/dev/zero", 100, std::nullopt, Kind::notRegularFile},
        {dir.filePath("fifo"), 100, std::nullopt, Kind::notRegularFile},  // must not wait for a writer
        {dir.filePath("folder"), 100, std::nullopt, Kind::notRegularFile},
        {dir.filePath("missing"), 100, std::nullopt, Kind::read, ENOENT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        try {
            const QByteArray bytes = readRegularFile(row.path, row.maxBytes);
            ASSERT_TRUE(row.bytes.has_value()) << "read " << bytes.size() << " bytes";
            EXPECT_EQ(bytes, *row.bytes);
        } catch (const FileError& error) {
            ASSERT_FALSE(row.bytes.has_value()) << error.what();
            EXPECT_EQ(error.kind(), row.kind);
            EXPECT_EQ(error.systemError(), row.systemError);
            EXPECT_TRUE(error.message().startsWith(u"The file “")) << error.what();
        }
    }
}

TEST(FileError, SaysWhatFailedOnWhichFileAndWhy)
{
    using Kind = FileError::Kind;
    // The kind selects the sentence, the last component of the path is the name shown, and the
    // error number gives the reason. The last two rows pass no number, as their kind already says
    // what is wrong.
    const struct {
        FileError error;
        const char* message;
    } rows[] = {
        {{Kind::read, "/a/song.json", EACCES}, "The file “song.json” couldn’t be read. Permission denied."},
        {{Kind::write, "/a/song.json", ENOSPC}, "The file “song.json” couldn’t be saved. No space left on device."},
        {{Kind::copy, "/a/take.m4a", ENOSPC}, "The file “take.m4a” couldn’t be copied. No space left on device."},
        {{Kind::create, "/a/Audio", EACCES}, "The folder “Audio” couldn’t be created. Permission denied."},
        {{Kind::move, "/a/Song.vtr", EXDEV}, "“Song.vtr” couldn’t be moved. Invalid cross-device link."},
        {{Kind::sync, "/a", EIO}, "“a” couldn’t be written to disk. Input/output error."},
        {{Kind::create, "/a/takes", ENOSPC}, "The folder “takes” couldn’t be created. No space left on device."},
        {{Kind::copy, "/a/take.m4a", EFBIG}, "The file “take.m4a” couldn’t be copied. File too large."},
        {{Kind::link, "/a/take.m4a", EMLINK}, "The file “take.m4a” couldn’t be linked. Too many links."},
        {{Kind::remove, "/a/Song.vtr", ENOTEMPTY}, "“Song.vtr” couldn’t be removed. Directory not empty."},
        {{Kind::list, "/a/Ideas", EACCES}, "The folder “Ideas” couldn’t be listed. Permission denied."},
        {{Kind::notRegularFile, "/a/song.json"}, "The file “song.json” couldn’t be read. It isn’t a regular file."},
        {{Kind::tooLarge, "/a/song.json"},
         "The file “song.json” couldn’t be read. It is larger than such a file can be."},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.error.message(), QString::fromUtf8(row.message));
        // Caught as any other error of the system, with the same sentence.
        EXPECT_STREQ(static_cast<const StudioError&>(row.error).what(), row.message);
    }
}

TEST(Sha256File, StreamsWholeFilesAcrossChunkBoundaries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("take.m4a");
    // Covers an empty file, a single byte, exactly one chunk, one byte more, and two full chunks
    // with a short rest, where a loop over chunks could stop too early or run once too often.
    for (qint64 size : {qint64(0), qint64(1), fileChunkBytes, fileChunkBytes + 1, 2 * fileChunkBytes + 5}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, Qt::Uninitialized);
        // The values run 0, 31, 62 and so on and repeat only after 251 bytes, so bytes that are
        // lost or out of place normally change the hash.
        for (qint64 i = 0; i < size; ++i) bytes[i] = char(i * 31 % 251);
        put(path, bytes);
        // The counter runs on across calls, so the difference is taken; it must equal the size,
        // which means that each byte is read once.
        const qint64 before = sha256BytesRead();
        EXPECT_EQ(sha256File(path),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        EXPECT_EQ(sha256BytesRead() - before, size);
    }
    put(path, {});
    // The fixed SHA-256 of no bytes, a check that does not rely on Qt's hash as the rows above do.
    EXPECT_EQ(sha256File(path), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    try {
        sha256File(dir.filePath("absent"));
        ADD_FAILURE() << "an absent file was hashed";
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), FileError::Kind::read);
        EXPECT_EQ(error.path(), dir.filePath("absent"));
        EXPECT_EQ(error.systemError(), ENOENT);
    }
}

TEST(RegularFiles, ListsVisibleRegularFilesInCodePointOrderWithoutFollowingLinks)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("root");
    ASSERT_TRUE(QDir().mkpath(root + "/sub/deeper"));
    ASSERT_TRUE(QDir().mkpath(root + "/.cache"));
    ASSERT_TRUE(QDir().mkpath(root + "/empty"));
    for (const char* name :
         {"a.json", "B.json", ".hidden", "sub/.hidden", "sub/x.bin", "sub/deeper/y.bin", ".cache/z.bin"})
        put(root + '/' + QString::fromUtf8(name), "x");
    put(dir.filePath("outside.bin"), "o");
    ASSERT_TRUE(QFile::link("a.json", root + "/link.json"));
    // If this link were followed, the files below sub would be listed a second time under
    // linked-folder.
    ASSERT_TRUE(QFile::link(root + "/sub", root + "/linked-folder"));
    ASSERT_TRUE(QFile::link(dir.filePath("outside.bin"), root + "/sub/outside.bin"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/pipe").constData(), 0600), 0);

    // Capital B (0x42) sorts before small a (0x61), and sub/deeper comes before sub/x because d
    // precedes x. Hidden files, everything below a hidden folder, links and the pipe are left out.
    EXPECT_EQ(regularFiles(root), QStringList({"B.json", "a.json", "sub/deeper/y.bin", "sub/x.bin"}));
    // Paths are relative to the folder given, and a trailing slash on it changes nothing.
    EXPECT_EQ(regularFiles(root + "/sub/"), QStringList({"deeper/y.bin", "x.bin"}));
    EXPECT_TRUE(regularFiles(root + "/missing").isEmpty());
    // A path that is a file, like one that does not exist, gives an empty list and no error.
    EXPECT_TRUE(regularFiles(root + "/a.json").isEmpty());
}
