/*
 * Runs the package helpers against real files in temporary folders: hashing, inventory, path and
 * name rules, JSON reading and writing, folder making and verification of a whole package. The
 * inventory supplies the digests for the checksum record, and verification compares that record
 * with what is on disk. SmallPackage holds a sealed package that a test damages and then checks
 * through failure(), which turns the raised error into a value. Broken package rules arrive as
 * RaisedPackageError with a kind and a payload, while file system failures arrive as FileError
 * with the system's reason.
 */
#include "PackageTestSupport.h"

#include "Domain/Coding/FileName.h"
#include "Foundation/FileError.h"
#include "ProjectFiles/internal/PackageFolder.h"
#include "ProjectFiles/internal/PackageStaging.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include "common/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zoduze;
using namespace zoduze::testing;

namespace {

QString hexDigest(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A minimal package: a manifest the test describes itself, two files and their checksum record.
struct SmallPackage {
    // Declared first because root is built from its path, and the constructor writes below root.
    QTemporaryDir dir;
    QString root = dir.path() + "/Pack.pkg";
    // The fields are format, format version, schema version, content path and checksums path. The
    // format has to equal the one in kind, whose second text becomes the payload when it does not.
    PackageFolder::ManifestEnvelope manifest{"com.example.kind", 1, 1, "content.json", "checksums.json"};
    PackageFolder::PackageKind kind{"com.example.kind", "Unexpected format."};

    SmallPackage()
    {
        writeFile(root + "/content.json", "{}");
        writeFile(root + "/media/a b.bin", QByteArray(3000, 'x'));
        seal();
    }
    // Records the digests of the files as they are now. The inventory leaves out the root's
    // checksums.json, so sealing again does not list the record in itself. A change made after
    // sealing is what verification has to notice.
    void seal()
    {
        PackageFolder::writeRecord(root + "/checksums.json",
                                   ZoduzeProjectChecksumsV1::make(PackageFolder::checksumInventory(root, nullptr)));
    }
    // Gives the kind "none" when verification passes, so intact and damaged packages can be
    // compared the same way. An exception of another type is not caught here and fails the test.
    RaisedPackageError failure() const
    {
        try {
            PackageFolder::verifyPackageFiles<RaisedPackageError>(root, manifest, kind);
        } catch (const RaisedPackageError& error) {
            return error;
        }
        return {"none", {}};
    }
};

}  // namespace

// The flag in Hashing decides whether a digest on record may replace reading. With false the bytes
// are read even if a digest is known; with true a known digest is returned as long as the file's
// identity still matches.
TEST(PackageHashing, ReusesOnlyDigestsOfTheSameUnchangedFile)
{
    QTemporaryDir dir;
    const QString original = dir.path() + "/take.m4a";
    const QString linked = dir.path() + "/linked.m4a";
    const QByteArray first(100000, 'a');
    const QByteArray second(100000, 'b');
    writeFile(original, first);
    PackageFolder::VerifiedDigests digests;
    const PackageFolder::Hashing remembering{&digests, false};
    const PackageFolder::Hashing reusing{&digests, true};
    EXPECT_EQ(remembering.sha256(original), hexDigest(first));
    ASSERT_TRUE(PackageStaging::linkFile(original, linked));

    // A link is the same file: its digest is known without reading it. Prove it by lying to the record.
    const auto identity = PackageFolder::FileIdentity::of(linked);
    ASSERT_TRUE(identity);
    digests.remember(*identity, "remembered");
    EXPECT_EQ(reusing.sha256(linked), "remembered");
    EXPECT_EQ(remembering.sha256(linked), hexDigest(first)) << "without reuse the bytes are read";

    // Any change of size or modification time makes the record useless for that file.
    digests.remember(*PackageFolder::FileIdentity::of(linked), "remembered");
    // Both contents are 100000 bytes long, so the size gives nothing away and only the
    // modification time can. The null times argument of utimensat sets it to the present moment.
    // The write goes through one name and is checked through the other, which works because both
    // names share one file.
    writeFile(original, second);
    ::utimensat(AT_FDCWD, QFile::encodeName(original).constData(), nullptr, 0);
    EXPECT_EQ(reusing.sha256(linked), hexDigest(second));
    EXPECT_THROW(remembering.sha256(dir.path() + "/absent"), FileError);
}

TEST(PackageInventory, CoversEveryListedFileButTheRootsChecksumRecord)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    writeFile(root + "/a.json", "a");
    writeFile(root + "/B.json", "b");
    writeFile(root + "/.hidden", "h");
    writeFile(root + "/sub/x.bin", "x");
    // The target is a plain file inside the root that is itself listed, so the link is left out
    // for being a link and not for where it leads.
    ASSERT_EQ(::symlink("a.json", QFile::encodeName(root + "/link.json").constData()), 0);
    writeFile(root + "/checksums.json", "{}");
    writeFile(root + "/sub/checksums.json", "{}");
    const auto inventory = PackageFolder::checksumInventory(root, nullptr);
    // Capital B (66) sorts before small a (97), so the order goes by character code and not by
    // alphabet. The hidden file and the link are absent. Only the root's own checksums.json is
    // skipped; the one in sub is an ordinary file and must be covered.
    EXPECT_EQ(inventory.keys(), QStringList({"B.json", "a.json", "sub/checksums.json", "sub/x.bin"}));
    EXPECT_EQ(inventory.value("a.json"), hexDigest("a"));
}

// Which paths are safe is the shared rule's business (tested with it); a store raises its own error.
TEST(PackageRelativePaths, BrokenRuleRaisesTheStoresUnsafePath)
{
    EXPECT_NO_THROW(PackageFolder::validateRelativePath<RaisedPackageError>("takes/A/original/x.m4a"));
    // An empty path, an absolute one, and one that climbs out: a/../../x goes down one level and
    // up two, which ends one level above the package.
    for (const QString& path : {QString(), QString("/etc"), QString("a/../../x")}) {
        SCOPED_TRACE(path.toStdString());
        try {
            PackageFolder::validateRelativePath<RaisedPackageError>(path);
            ADD_FAILURE() << "accepted";
        } catch (const RaisedPackageError& error) {
            EXPECT_EQ(error.kind, "unsafePath");
            EXPECT_EQ(error.payload, path);
        }
    }
}

// A package names a file by the one rule every store and pack uses; each store has its own name for one
// whose name leaves nothing.
TEST(PackageSafeNames, FollowTheOneRuleWithEachStoresFallback)
{
    // The expected value comes from the shared rule itself with an empty fallback, so this checks
    // that both styles agree with it, not what a safe name looks like. The style matters only once
    // nothing of the name is left, as in the two checks after the loop.
    for (const QString& name : {QStringLiteral("Take 1 (final).m4a"), QStringLiteral("Grüße aus Köln.wav"),
                                QString(170, 'b'), QStringLiteral("éte.m4a")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(PackageFolder::safeFileName(name, PackageFolder::SafeNameStyle::project),
                  FileName::safe(name, QString()));
        EXPECT_EQ(PackageFolder::safeFileName(name, PackageFolder::SafeNameStyle::idea),
                  FileName::safe(name, QString()));
    }
    EXPECT_EQ(PackageFolder::safeFileName(QStringLiteral("???"), PackageFolder::SafeNameStyle::project),
              QStringLiteral("original"));
    EXPECT_EQ(PackageFolder::safeFileName(QStringLiteral(".."), PackageFolder::SafeNameStyle::idea),
              QStringLiteral("original-audio"));
}

TEST(PackageJson, WritesSortedIndentedUnescapedAndReportsMissingFiles)
{
    QTemporaryDir dir;
    // The entries are given with b/c.json first, so finding a.json first in the text shows that
    // the order is not the one they were passed in.
    const auto record = ZoduzeProjectChecksumsV1::make({{"b/c.json", "00"}, {"a.json", "11"}});
    PackageFolder::writeRecord(dir.path() + "/checksums.json", record);
    const QByteArray text = readFile(dir.path() + "/checksums.json");
    EXPECT_LT(text.indexOf("\"algorithm\""), text.indexOf("\"files\""));
    EXPECT_LT(text.indexOf("\"a.json\""), text.indexOf("\"b/c.json\""));
    EXPECT_TRUE(text.contains('\n'));
    EXPECT_EQ(
        (PackageFolder::decodeJSON<ZoduzeProjectChecksumsV1, RaisedPackageError>(dir.path(), "checksums.json", 1000)),
        record);
    try {
        PackageFolder::loadJsonFile<RaisedPackageError>(dir.path(), "song.json", 1000);
        ADD_FAILURE();
    } catch (const RaisedPackageError& error) {
        EXPECT_EQ(error.payload, "Missing song.json.");
    }
    // A file that is not the record it should be, or no JSON at all, is refused naming the file and what is
    // wrong in it.
    const struct {
        const char* text;
        // The last text is cut off after 14 bytes, so offset 14 is its very end, where the value
        // should have begun. The other two are valid JSON with a key absent or of the wrong type,
        // and the refusal names that key.
        const char* refusal;
    } unreadable[] = {
        {"{\"algorithm\": \"sha256\"}", "In bad.json, missing key \"files\"."},
        {"{\"algorithm\": 7, \"files\": {}}", "In bad.json, \"algorithm\": expected a string."},
        {"{\"algorithm\": ", "In bad.json, invalid JSON at offset 14: Invalid value."},
    };
    for (const auto& row : unreadable) {
        SCOPED_TRACE(row.text);
        writeFile(dir.path() + "/bad.json", row.text);
        try {
            PackageFolder::decodeJSON<ZoduzeProjectChecksumsV1, RaisedPackageError>(dir.path(), "bad.json", 1000);
            ADD_FAILURE();
        } catch (const RaisedPackageError& error) {
            EXPECT_EQ(error.payload, QString::fromUtf8(row.refusal));
        }
    }
}

TEST(PackageJson, ReadsOnlyPlainFilesWithinTheirBound)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/record.json", "{\"a\": 1}");
    // The text is exactly 8 bytes long, so the bound is inclusive: 8 accepts it and the 7 in the
    // first row below refuses it.
    EXPECT_TRUE(PackageFolder::loadJsonFile<RaisedPackageError>(dir.path(), "record.json", 8).isObject());
    // Opening a pipe for reading can wait forever for a writer, and a device has no meaningful
    // size to hold against the bound. Both have to be turned away for what they are, hence
    // unsafePath and not the message about size.
    replaceWithPipe(dir.path() + "/pipe.json");
    replaceWithDeviceLink(dir.path() + "/zero.json");
    const struct {
        const char* path;
        qint64 maxBytes;
        const char* kind;
        const char* payload;
    } rows[] = {
        {"record.json", 7, "invalidPackage", "record.json is too large."},
        {"pipe.json", 1000, "unsafePath", "pipe.json"},
        {"zero.json", 1000, "unsafePath", "zero.json"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        try {
            PackageFolder::loadJsonFile<RaisedPackageError>(dir.path(), row.path, row.maxBytes);
            ADD_FAILURE();
        } catch (const RaisedPackageError& error) {
            EXPECT_EQ(error.kind, row.kind);
            EXPECT_EQ(error.payload, row.payload);
        }
    }
}

TEST(PackageJson, AFullDiskFailsTheWriteWithItsReasonAndKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/checksums.json";
    const auto previous = ZoduzeProjectChecksumsV1::make({{"a.json", "00"}});
    PackageFolder::writeRecord(path, previous);
    const QByteArray before = readFile(path);
    try {
        // The record holds at least its algorithm and files keys and so exceeds 16 bytes, which
        // makes the write itself fail. The limit takes the place of a full disk, and the system's
        // reason for it ends the expected message.
        withFileSizeLimit(16, [&] {
            PackageFolder::writeRecord(path, ZoduzeProjectChecksumsV1::make({{"b.json", "11"}}));
        });
        ADD_FAILURE() << "the write reported success";
    } catch (const FileError& error) {
        EXPECT_EQ(error.message(), "The file “checksums.json” couldn’t be saved. File too large.");
    }
    EXPECT_EQ(readFile(path), before);
    // Nothing but the old record may remain, so a half-written temporary file left in the folder
    // would fail here.
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"checksums.json"}));
}

TEST(PackageFolders, AFolderThatCannotBeMadeSaysWhy)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/song.json";
    PackageFolder::writeRecord(file, ZoduzeProjectChecksumsV1::make({{"a.json", "00"}}));
    // A file where a folder should go, right in the way or further up.
    for (const QString& path : {file, file + "/takes", file + "/takes/one"}) {
        try {
            PackageFolder::makeFolder(path);
            ADD_FAILURE() << "made " << qPrintable(path);
        } catch (const FileError& error) {
            // The system reports EEXIST when the name itself is taken and ENOTDIR when a parent on
            // the way is a file. Either is accepted for each path, since the code depends on which
            // level is tried first.
            EXPECT_TRUE(error.systemError() == EEXIST || error.systemError() == ENOTDIR)
                << qPrintable(path) << ": " << qPrintable(error.message());
        }
    }
    // Neither takes nor one exists yet, so missing parents have to be made along the way.
    PackageFolder::makeFolder(dir.path() + "/takes/one/two");
    EXPECT_TRUE(PackageFolder::isDirectory(dir.path() + "/takes/one/two"));
}

TEST(PackageVerification, RefusesEveryKindOfDamage)
{
    {
        // The untouched package has to pass first, or the refusals below would prove nothing about
        // the damage.
        SmallPackage package;
        EXPECT_EQ(package.failure().kind, "none");
        writeFile(package.root + "/.folder-view", "hidden files neither break nor enter verification");
        EXPECT_EQ(package.failure().kind, "none");
    }
    const struct {
        const char* name;
        // Receives a freshly sealed package and changes its manifest, its files or its record. It
        // does not seal again, so the record keeps describing the files as they were before.
        std::function<void(SmallPackage&)> damage;
        QString kind;
        // An inventory mismatch carries no payload, while a checksum mismatch names the file
        // concerned.
        QString payload;
    } rows[] = {
        {"foreign format", [](SmallPackage& p) { p.manifest.format = "com.example.other"; }, "invalidPackage",
         "Unexpected format."},
        {"format version", [](SmallPackage& p) { p.manifest.formatVersion = 2; }, "formatVersion", "2"},
        {"schema version", [](SmallPackage& p) { p.manifest.schemaVersion = 0; }, "schemaVersion", "0"},
        {"content path", [](SmallPackage& p) { p.manifest.contentPath = "../x"; }, "unsafePath", "../x"},
        {"checksums path", [](SmallPackage& p) { p.manifest.checksumsPath = "/etc/passwd"; }, "unsafePath",
         "/etc/passwd"},
        {"no record", [](SmallPackage& p) { QFile::remove(p.root + "/checksums.json"); }, "invalidPackage",
         "Missing checksums.json."},
        {"algorithm case",
         [](SmallPackage& p) {
             auto record = PackageFolder::decodeJSON<ZoduzeProjectChecksumsV1, RaisedPackageError>(
                 p.root, "checksums.json", 1000);
             // The digests stay correct, so the spelling of the algorithm is the only thing left
             // to refuse: the comparison is case-sensitive.
             record.algorithm = "SHA256";
             PackageFolder::writeRecord(p.root + "/checksums.json", record);
         },
         "invalidPackage", "Unsupported checksum algorithm."},
        {"extra file", [](SmallPackage& p) { writeFile(p.root + "/exports/note.txt", "x"); }, "fileInventoryMismatch",
         ""},
        {"missing file", [](SmallPackage& p) { QFile::remove(p.root + "/media/a b.bin"); }, "fileInventoryMismatch",
         ""},
        {"renamed file", [](SmallPackage& p) { QFile::rename(p.root + "/media/a b.bin", p.root + "/media/a.bin"); },
         "fileInventoryMismatch", ""},
        {"symbolic link listed",
         [](SmallPackage& p) {
             QFile::remove(p.root + "/media/a b.bin");
             // The outside file has the same 3000 bytes as the one it replaces, so a digest taken
             // through the link would match. The refusal comes from the link not counting as a
             // file, which leaves a recorded path without its file.
             writeFile(p.dir.path() + "/outside.bin", QByteArray(3000, 'x'));
             QFile::link(p.dir.path() + "/outside.bin", p.root + "/media/a b.bin");
         },
         "fileInventoryMismatch", ""},
        {"flipped byte",
         [](SmallPackage& p) {
             QByteArray bytes(3000, 'x');
             // The length stays at 3000 bytes and the path is unchanged, so only the digest can
             // tell.
             bytes[1500] = 'y';
             writeFile(p.root + "/media/a b.bin", bytes);
         },
         "checksumMismatch", "media/a b.bin"},
        {"upper-case digest",
         [](SmallPackage& p) {
             auto record = PackageFolder::decodeJSON<ZoduzeProjectChecksumsV1, RaisedPackageError>(
                 p.root, "checksums.json", 1000);
             // It is the same digest in capital letters, and it still counts as a mismatch because
             // the text is compared exactly.
             record.files["content.json"] = record.files["content.json"].toUpper();
             PackageFolder::writeRecord(p.root + "/checksums.json", record);
         },
         "checksumMismatch", "content.json"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new package for each row keeps one kind of damage from hiding behind another.
        SmallPackage package;
        row.damage(package);
        const auto error = package.failure();
        EXPECT_EQ(error.kind, row.kind);
        EXPECT_EQ(error.payload, row.payload);
    }
}

TEST(PackageVerification, ContentOutsideTheVerifiedFilesIsRefused)
{
    SmallPackage package;
    // Neither the hidden file nor the link enters the inventory, so verification still succeeds
    // although both were added after sealing. Reading them as content must then fail, because no
    // digest vouches for them.
    writeFile(package.root + "/.sneaky.json", "{}");
    QFile::link(package.dir.path() + "/elsewhere.json", package.root + "/linked.json");
    writeFile(package.dir.path() + "/elsewhere.json", "{}");
    const auto verified = PackageFolder::verifyPackageFiles<RaisedPackageError>(package.root, package.manifest,
                                                                                package.kind);
    EXPECT_TRUE(PackageFolder::hasVerified<RaisedPackageError>(package.root, "content.json", verified));
    // A path without a verified digest gives false here and raises nothing, unlike decodeVerified
    // below.
    EXPECT_FALSE(PackageFolder::hasVerified<RaisedPackageError>(package.root, "absent.json", verified));
    for (const QString path : {".sneaky.json", "linked.json"}) {
        SCOPED_TRACE(path.toStdString());
        try {
            PackageFolder::decodeVerified<ZoduzeProjectChecksumsV1, RaisedPackageError>(package.root, path, verified);
            ADD_FAILURE();
        } catch (const RaisedPackageError& error) {
            // The text {} would not decode as a checksum record either, as it lacks the keys.
            // Checking the kind and the path shows that the refusal is about the file and not
            // about its content.
            EXPECT_EQ(error.kind, "unsafePath");
            EXPECT_EQ(error.payload, path);
        }
    }
}
