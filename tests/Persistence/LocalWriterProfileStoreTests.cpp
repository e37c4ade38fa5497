/*
 * Checks how a writer's profile is kept on disk: a JSON record, with an optional avatar picture in
 * a file beside it. The fixture tests save or hand-write files in a temporary folder of their own,
 * then compare what the store loads with the raw bytes there, which pins both the format and the
 * round trip. Saving and loading give pending results, so a test waits on them before it looks at
 * the files and catches the store's errors around that wait.
 */
#include "Persistence/LocalWriterProfileStore.h"

#include "common/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

using namespace zoduze;

namespace {

QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// Each call makes a new id, so two profiles from here differ and a test can tell which one is
// stored. The slash in the publisher is what the escaping check looks for.
LocalWriterProfileV1 profile()
{
    LocalWriterProfileV1 result;
    result.id = QUuid::createUuid();
    result.displayName = QStringLiteral("Ada Writer");
    result.companyOrPublisher = QStringLiteral("North/South Songs");
    result.createdAt = at(1'700'000'000);
    result.updatedAt = at(1'700'000'001);
    return result;
}

// An unreadable file gives the marker text instead of empty bytes, so a missing avatar cannot pass
// for one of zero length.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The handle closes on return, so the store reads complete bytes afterwards. QFile creates no
// folders, so the profile folder has to exist already. A failed ASSERT ends just this helper, not
// the calling test.
void writeProfileFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class ProfileStore : public ::testing::Test {
protected:
    QString path(const char* name) const { return QDir(store.rootPath()).filePath(QString::fromLatin1(name)); }

    // Declared before the store, whose path comes from it, so that the folder also outlives the
    // store.
    QTemporaryDir temporary;
    LocalWriterProfileStore store{temporary.filePath(QStringLiteral("made/here/Profile"))};
};

}  // namespace

TEST(LocalWriterProfileStore, DefaultFolderLiesInTheApplicationFolder)
{
    EXPECT_TRUE(LocalWriterProfileStore::defaultRootPath().endsWith(QStringLiteral("/Zazadu Vodoro/Profile/")));
}

TEST_F(ProfileStore, SavesWritesSortedIndentedJsonWithEscapedSlashesAndLoadsItBack)
{
    EXPECT_EQ(store.load().result(), std::nullopt);

    LocalWriterProfileV1 given = profile();
    // A credit name of blanks is stored as no name, and the given avatar name gives way to the
    // fixed one because picture bytes come with the save.
    given.creditName = QStringLiteral("   ");
    given.avatarFileName = QStringLiteral("other.png");
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const LocalWriterProfileSnapshot saved = store.save(given, QByteArray("PNG bytes")).result();

    // The store sets the time of change itself: the given one lies in 2023 and would fail here.
    EXPECT_GE(saved.profile.updatedAt, before);
    EXPECT_EQ(saved.profile.createdAt, given.createdAt);
    EXPECT_EQ(saved.profile.id, given.id);
    EXPECT_EQ(saved.profile.creditName, std::nullopt);
    EXPECT_EQ(saved.profile.avatarFileName, QStringLiteral("avatar.png"));
    EXPECT_EQ(saved.avatarPNGData, QByteArray("PNG bytes"));
    EXPECT_EQ(store.load().result(), saved);

    const QString json = QString::fromUtf8(readFile(path("profile.json")));
    EXPECT_TRUE(json.contains(QStringLiteral("North\\/South Songs"))) << json.toStdString();
    EXPECT_TRUE(json.contains(u'\n'));
    const QStringList keys{"avatarFileName", "companyOrPublisher", "createdAt", "displayName", "id",
                           "primaryRole",    "schemaVersion",      "updatedAt"};
    // Starting at -1 lets the first key stand anywhere, while a missing key still fails: indexOf
    // gives -1 for it, which is not greater than the last position.
    qsizetype last = -1;
    for (const QString& key : keys) {
        const qsizetype position = json.indexOf(u'"' + key + u'"');
        EXPECT_GT(position, last) << key.toStdString();
        last = position;
    }
    EXPECT_FALSE(json.contains(QStringLiteral("creditName")));
}

TEST_F(ProfileStore, SavingWithoutAvatarRemovesTheFileAndTheName)
{
    store.save(profile(), QByteArray()).waitForFinished();
    // Empty bytes count as a picture: the file exists without content, whereas std::nullopt below
    // removes it.
    EXPECT_EQ(readFile(path("avatar.png")), QByteArray());
    EXPECT_EQ(store.load().result()->avatarPNGData, QByteArray());

    LocalWriterProfileV1 named = profile();
    named.avatarFileName = QStringLiteral("avatar.png");
    const LocalWriterProfileSnapshot saved = store.save(named, std::nullopt).result();
    EXPECT_EQ(saved.profile.avatarFileName, std::nullopt);
    EXPECT_FALSE(QFile::exists(path("avatar.png")));
    EXPECT_FALSE(readFile(path("profile.json")).contains("avatarFileName"));
}

TEST_F(ProfileStore, AvatarLimitAndRecordErrorsWriteNothing)
{
    const LocalWriterProfileSnapshot first = store.save(profile(), QByteArray("old")).result();

    // The limit is 8 × 1024 × 1024 = 8,388,608 bytes and is inclusive: one byte more is refused,
    // exactly this many are saved.
    const QByteArray largest(LocalWriterProfileStore::maximumAvatarBytes, 'x');
    EXPECT_EQ(LocalWriterProfileStore::maximumAvatarBytes, 8'388'608);
    LocalWriterProfileV1 tooLate = profile();
    tooLate.schemaVersion = 2;
    const struct {
        LocalWriterProfileV1 record;
        QByteArray avatar;
        LocalWriterProfileError::Kind kind;
    } refused[] = {{profile(), largest + 'x', LocalWriterProfileError::Kind::avatarTooLarge},
                   {tooLate, QByteArray("new"), LocalWriterProfileError::Kind::unsupportedSchema}};
    for (const auto& c : refused) {
        try {
            store.save(c.record, c.avatar).waitForFinished();
            ADD_FAILURE() << "saved";
        } catch (const LocalWriterProfileError& error) {
            EXPECT_EQ(error.kind(), c.kind);
        }
        EXPECT_EQ(store.load().result(), first);
    }

    EXPECT_EQ(store.save(profile(), largest).result().avatarPNGData->size(), 8'388'608);
}

// A disk that takes only part of a file: the save fails with the system's reason and leaves the previous
// "profile.json" byte for byte (a new avatar written before it stays, unnamed, as after any failed save).
TEST_F(ProfileStore, AShortWriteFailsWithItsReasonAndKeepsThePreviousProfile)
{
    const LocalWriterProfileSnapshot first = store.save(profile(), QByteArray(100, 'a')).result();
    const QByteArray storedProfile = readFile(path("profile.json"));
    // The rows below rest on this: under a limit of 200 bytes a record of this size cannot be
    // rewritten, while avatars of 10 or 100 bytes fit.
    ASSERT_GT(storedProfile.size(), 200);

    // The rows build on one another. The first fails at the avatar, so the 100 old bytes stay; the
    // second gets its 10 bytes written before the profile fails; the third still finds those 10,
    // since a save without an avatar does not remove the old one before the profile is written.
    const struct {
        const char* name;
        std::optional<QByteArray> avatar;
        const char* failing;
        QByteArray avatarAfter;
    } rows[] = {{"avatar past the limit", QByteArray(1000, 'b'), "avatar.png", QByteArray(100, 'a')},
                {"profile past the limit", QByteArray(10, 'b'), "profile.json", QByteArray(10, 'b')},
                {"profile past the limit, no avatar", std::nullopt, "profile.json", QByteArray(10, 'b')}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            // The wait belongs inside the lambda, so that the writing takes place while the limit
            // holds.
            zoduze::testing::withFileSizeLimit(200, [&] { store.save(profile(), row.avatar).waitForFinished(); });
            ADD_FAILURE() << "saved";
        } catch (const ProfileFileError& error) {
            EXPECT_EQ(error.kind(), ProfileFileError::Kind::fileNotWritten);
            EXPECT_EQ(error.systemError(), EFBIG);
            EXPECT_EQ(error.message(),
                      QStringLiteral("The file “%1” couldn’t be saved. %2.")
                          .arg(QString::fromLatin1(row.failing), qt_error_string(EFBIG)));
        }
        EXPECT_EQ(readFile(path("profile.json")), storedProfile);
        EXPECT_EQ(readFile(path("avatar.png")), row.avatarAfter);
        EXPECT_EQ(store.load().result()->profile, first.profile);
        // Hidden files are listed too, so a partial file left by the failed write would show.
        EXPECT_EQ(QDir(store.rootPath()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (QStringList{"avatar.png", "profile.json"}));
    }
}

TEST_F(ProfileStore, LoadingReadsOnlyTheNamedAvatarAndRefusesBadFiles)
{
    // Both pictures lie in the folder, yet no picture data is expected: face.png is not the
    // store's own file name, and avatar.png is not the name recorded.
    LocalWriterProfileV1 stored = profile();
    stored.avatarFileName = QStringLiteral("face.png");
    writeProfileFile(path("face.png"), "face");
    writeProfileFile(path("avatar.png"), "avatar");
    writeProfileFile(path("profile.json"),
                     Json::encode(stored, Json::DateCoding{Json::DateForm::SecondsSince1970, false}));
    const auto loaded = store.load().result();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->profile.avatarFileName, QStringLiteral("face.png"));
    EXPECT_EQ(loaded->avatarPNGData, std::nullopt);

    writeProfileFile(path("profile.json"), "{not json");
    EXPECT_THROW(store.load().waitForFinished(), Json::DecodingError);
    // Valid JSON this time, but a blank display name fails the record's own check, hence the other
    // error type.
    stored.displayName = QStringLiteral("  ");
    writeProfileFile(path("profile.json"),
                     Json::encode(stored, Json::DateCoding{Json::DateForm::SecondsSince1970, false}));
    EXPECT_THROW(store.load().waitForFinished(), LocalWriterProfileError);
}
