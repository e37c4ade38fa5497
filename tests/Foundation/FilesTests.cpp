#include "Foundation/FileError.h"
#include "Foundation/Files.h"

#include "common/FileSizeLimit.h"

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
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

TEST(WriteAtomically, ReplacesTheWholeFileAndLeavesNothingBeside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("profile.json");
    writeAtomically(path, "first, and longer");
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
        EXPECT_EQ(error.message(), QStringLiteral("The file “profile.json” couldn’t be saved. No such file or directory."));
    }
}

TEST(ReadRegularFile, ReadsOnlyPlainFilesWithinTheBound)
{
    QTemporaryDir dir;
    put(dir.filePath("plain"), "0123456789");
    put(dir.filePath("empty"), "");
    QFile::link(dir.filePath("plain"), dir.filePath("link-to-plain"));
    QFile::link("/dev/zero", dir.filePath("link-to-zero"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    QDir(dir.path()).mkdir("folder");

    using Kind = FileError::Kind;
    struct Row {
        QString path;
        qint64 maxBytes;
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
    const struct {
        FileError error;
        const char* message;
    } rows[] = {
        {{Kind::read, "/a/song.json", EACCES}, "The file “song.json” couldn’t be read. Permission denied."},
        {{Kind::write, "/a/song.json", ENOSPC}, "The file “song.json” couldn’t be saved. No space left on device."},
        {{Kind::move, "/a/Song.vtr", EXDEV}, "“Song.vtr” couldn’t be moved. Invalid cross-device link."},
        {{Kind::sync, "/a", EIO}, "“a” couldn’t be written to disk. Input/output error."},
        {{Kind::create, "/a/takes", ENOSPC}, "The folder “takes” couldn’t be created. No space left on device."},
        {{Kind::copy, "/a/take.m4a", EFBIG}, "The file “take.m4a” couldn’t be copied. File too large."},
        {{Kind::link, "/a/take.m4a", EMLINK}, "The file “take.m4a” couldn’t be linked. Too many links."},
        {{Kind::remove, "/a/Song.vtr", ENOTEMPTY}, "“Song.vtr” couldn’t be removed. Directory not empty."},
        {{Kind::list, "/a/Ideas", EACCES}, "The folder “Ideas” couldn’t be listed. Permission denied."},
        {{Kind::notRegularFile, "/a/song.json"}, "The file “song.json” couldn’t be read. It isn’t a regular file."},
        {{Kind::tooLarge, "/a/song.json"}, "The file “song.json” couldn’t be read. It is larger than such a file can be."},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.error.message(), QString::fromUtf8(row.message));
        // Caught as any other error of the system, with the same sentence.
        EXPECT_STREQ(static_cast<const StudioError&>(row.error).what(), row.message);
    }
}
