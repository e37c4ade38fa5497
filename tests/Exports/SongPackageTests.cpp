#include "ExportSupport.h"

#include "Domain/FileDigest.h"
#include "Exports/SongPackage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace zoduze {
namespace {

using namespace StudioExportService;
using test::expectThrowsEqual;
using test::sampleHandoff;

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray get(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void expectSameBundle(const StudioHandoff& a, const StudioHandoff& b)
{
    EXPECT_EQ(a.song, b.song);
    EXPECT_EQ(a.versions, b.versions);
    EXPECT_EQ(a.takes, b.takes);
    EXPECT_EQ(a.contributors, b.contributors);
    EXPECT_EQ(a.splitProposals, b.splitProposals);
    EXPECT_EQ(a.feedback, b.feedback);
}

struct PackageFixture : ::testing::Test {
    QTemporaryDir dir;
    QString audioRoot = dir.filePath(QStringLiteral("audio"));
    QString package = dir.filePath(QStringLiteral("out/Song.zoduzesong"));
    StudioHandoff handoff = sampleHandoff();

    void SetUp() override { put(audioRoot + QStringLiteral("/takes/take1.m4a"), QByteArray(3000, 'a')); }

    void writePackage(bool originals = true, bool feedback = true)
    {
        write(StudioExportFormat::zoduzeSong, handoff, audioRoot, package, originals, feedback);
    }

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
    const QString original =
        package + QStringLiteral("/originals/") + Text::uuidText(handoff.takes[0].id) + QStringLiteral("-Take 1.m4a");
    EXPECT_EQ(get(original), QByteArray(3000, 'a'));
    EXPECT_EQ(besideThePackage(), QStringList{QStringLiteral("Song.zoduzesong")});

    const auto checksums = Json::decode<ZoduzeSongPackageChecksums>(get(package + QStringLiteral("/checksums.json")));
    EXPECT_EQ(checksums.algorithm, QStringLiteral("sha256"));
    EXPECT_EQ(checksums.files.value(QStringLiteral("song.cho")), FileDigest::sha256(package + QStringLiteral("/song.cho")));
    EXPECT_FALSE(checksums.files.contains(QStringLiteral("checksums.json")));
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
    handoff.feedback.clear();
    expectSameBundle(read, handoff);
    for (const char* name : {"versions", "takes", "contributors", "split-proposals"}) {
        EXPECT_EQ(Json::parse(get(package + QStringLiteral("/metadata/%1.json").arg(QLatin1StringView(name)))),
                  Json::Value(Json::Array{}));
    }
    EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/metadata/feedback.json")));
    EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/originals")));
    const auto manifest = Json::decode<ZoduzeSongPackageManifest>(get(package + QStringLiteral("/manifest.json")));
    EXPECT_FALSE(manifest.includesReviewFeedback);
    EXPECT_EQ(manifest.format, QStringLiteral("com.zoduze.studio.song-package"));
}

TEST_F(PackageFixture, ReplacingLeavesNoBackupOrStagingAndRemovesAStaleBackup)
{
    writePackage();
    put(dir.filePath(QStringLiteral("out/.Song.zoduzesong.backup/stale.txt")), "old");
    handoff.song.title = QStringLiteral("Second");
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
    put(dir.filePath(QStringLiteral("secret.m4a")), "secret");
    for (const auto& [fileName, relativePath] : {std::pair{QStringLiteral("../x.m4a"), QStringLiteral("takes/take1.m4a")},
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
        for (const bool originals : {false, true}) {
            writePackage(originals, false);
            EXPECT_EQ(readZoduzeSongPackage(package).takes, handoff.takes);
        }
        EXPECT_EQ(get(package + QStringLiteral("/originals/") + Text::uuidText(handoff.takes[0].id) + u'-' + fileName),
                  QByteArray(3000, 'a'));
    }
}

// Each entry spoils a freshly written package in one way.
TEST_F(PackageFixture, TamperedPackagesGiveTheirExactErrors)
{
    const auto rewriteManifest = [this](const std::function<void(ZoduzeSongPackageManifest&)>& change) {
        auto manifest = Json::decode<ZoduzeSongPackageManifest>(get(package + QStringLiteral("/manifest.json")));
        change(manifest);
        put(package + QStringLiteral("/manifest.json"), Json::encode(manifest, dateCoding(), writeOptions()));
        // The checksums would catch the changed manifest first; keep them out of the way.
        if (!QFileInfo::exists(package + QStringLiteral("/checksums.json"))) return;
        auto sums = Json::decode<ZoduzeSongPackageChecksums>(get(package + QStringLiteral("/checksums.json")));
        sums.files[QStringLiteral("manifest.json")] = FileDigest::sha256(package + QStringLiteral("/manifest.json"));
        put(package + QStringLiteral("/checksums.json"), Json::encode(sums));
    };
    const struct {
        const char* name;
        std::function<void()> spoil;
        std::optional<ExportError> expected;
    } cases[] = {
        {"changed byte in song.cho", [&] { put(package + "/song.cho", get(package + "/song.cho") + " "); },
         ExportError::checksumMismatch(QStringLiteral("song.cho"))},
        {"song.cho and song.json changed", [&] {
             put(package + "/song.cho", get(package + "/song.cho") + " ");
             put(package + "/song.json", get(package + "/song.json") + " ");
         }, ExportError::checksumMismatch(QStringLiteral("song.cho"))},
        {"extra file", [&] { put(package + "/originals/notes.txt", "x"); }, ExportError::invalidPackage()},
        {"hidden file", [&] { put(package + "/originals/.DS_Store", "x"); }, std::nullopt},
        {"upper-case digests", [&] {
             auto sums = Json::decode<ZoduzeSongPackageChecksums>(get(package + "/checksums.json"));
             for (auto& digest : sums.files) digest = digest.toUpper();
             put(package + "/checksums.json", Json::encode(sums));
         }, ExportError::checksumMismatch(QStringLiteral("manifest.json"))},
        {"feedback flag mismatch", [&] { rewriteManifest([](auto& m) { m.includesReviewFeedback = false; }); },
         ExportError::invalidPackage()},
        {"feedback file without flag", [&] {
             QFile::remove(package + "/metadata/feedback.json");
             rewriteManifest([](auto& m) { m.checksumsPath.reset(); });
         }, ExportError::invalidPackage()},
        {"wrong format", [&] { rewriteManifest([](auto& m) { m.format = QStringLiteral("com.zoduze.studio.project"); }); },
         ExportError::unsupportedPackageVersion()},
        {"wrong format version", [&] { rewriteManifest([](auto& m) { m.formatVersion = 2; }); },
         ExportError::unsupportedPackageVersion()},
        {"checksum path leading outside", [&] {
             put(dir.filePath("out/checksums.json"), get(package + "/checksums.json"));
             rewriteManifest([](auto& m) { m.checksumsPath = QStringLiteral("../checksums.json"); });
         }, ExportError::invalidPackage()},
        {"unchecked take path leading outside", [&] {
             auto takes = Json::decode<QList<SongTake>>(get(package + "/metadata/takes.json"), dateCoding());
             takes[0].relativeLocalPath = QStringLiteral("../../secret.m4a");
             put(package + "/metadata/takes.json", Json::encode(takes, dateCoding()));
             rewriteManifest([](auto& m) { m.checksumsPath.reset(); });
         }, ExportError::invalidPackage()},
        {"reordered versions without checksums", [&] {
             QFile::remove(package + "/checksums.json");
             rewriteManifest([](auto& m) { m.checksumsPath.reset(); m.includedVersionIDs.append(QUuid()); });
         }, ExportError::invalidPackage()},
        {"without checksums a wrong checksum file is not looked at", [&] {
             put(package + "/song.cho", "changed");
             rewriteManifest([](auto& m) { m.checksumsPath.reset(); });
         }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(package).removeRecursively();
        writePackage();
        c.spoil();
        if (c.expected) {
            expectThrowsEqual([&] { readZoduzeSongPackage(package); }, *c.expected);
        } else {
            EXPECT_NO_THROW(readZoduzeSongPackage(package));
        }
    }
}

TEST_F(PackageFixture, APlainFileIsNoPackage)
{
    put(dir.filePath(QStringLiteral("plain.zoduzesong")), "x");
    expectThrowsEqual([&] { readZoduzeSongPackage(dir.filePath(QStringLiteral("plain.zoduzesong"))); },
                      ExportError::invalidPackage());
    expectThrowsEqual([&] { readZoduzeSongPackage(dir.filePath(QStringLiteral("none"))); }, ExportError::invalidPackage());
}

}  // namespace
}  // namespace zoduze
