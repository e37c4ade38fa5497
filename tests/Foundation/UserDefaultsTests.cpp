/*
 * Checks typed settings kept in one file, including what happens when the file cannot be written.
 * Several UserDefaults objects on the same path are expected to agree, so the tests often write
 * through one and read through a fresh temporary. A failed write returns false, but the change
 * still holds for the session, gives a reason and goes out with the next write that succeeds.
 * Where the stored bytes matter, the tests read the file directly, because the object would also
 * answer with changes not yet saved.
 */
#include "Foundation/UserDefaults.h"

#include "Foundation/NotificationCenter.h"

#include "common/FileSizeLimit.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    // Writes the settings file as a person or another version might have left it.
    void writeFile(const QByteArray& contents) const { testing::writeFile(UserDefaults().filePath(), contents); }

    // Each test has its own home folder, and the settings path lies inside it, so the tests do not
    // share stored values.
    testing::TestHome home;
};

TEST_F(UserDefaultsTest, OneFileUnderTheConfigurationLocationTakenWhenMade)
{
    UserDefaults defaults;
    EXPECT_EQ(defaults.filePath(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  + QStringLiteral("/Zazadu Vodoro.conf"));
    EXPECT_TRUE(defaults.filePath().startsWith(home.path() + u'/'));

    // Moving HOME afterwards does not move the file of an object already made.
    const QString firstPath = defaults.filePath();
    {
        // While this object lives, new UserDefaults objects resolve to another path. After the
        // block they find the first file again, as the last check of the test relies on.
        testing::TestHome elsewhere;
        // Written through the older object, so it lands in the first file, and an object made now
        // must not see it.
        defaults.setString(QStringLiteral("com.zoduze.studio.local-writer-id"), QStringLiteral("A"));
        EXPECT_NE(UserDefaults().filePath(), firstPath);
        EXPECT_FALSE(UserDefaults().string(QStringLiteral("com.zoduze.studio.local-writer-id")));
    }
    EXPECT_EQ(defaults.filePath(), firstPath);
    EXPECT_TRUE(QFile::exists(firstPath));
    EXPECT_EQ(UserDefaults().string(QStringLiteral("com.zoduze.studio.local-writer-id")), QStringLiteral("A"));
}

TEST_F(UserDefaultsTest, TypedValuesSurviveANewObjectAndRemoval)
{
    const QByteArray navigation = R"({"version":1,"route":"library"})";
    {
        // The writing object is gone before the reading one is made, so nothing can be answered
        // from its own members.
        UserDefaults defaults;
        defaults.setString(QStringLiteral("text"), QStringLiteral("Zoë, \"quoted\" = @at"));
        defaults.setBoolean(QStringLiteral("com.zoduze.studio.local-profile-onboarding-seen-v1"), true);
        // The smallest qint64 is written as a subtraction because 9223372036854775808 does not fit
        // a long long literal, even with a minus sign in front.
        defaults.setInteger(QStringLiteral("count"), -9'223'372'036'854'775'807LL - 1);
        defaults.setData(QStringLiteral("com.zoduze.studio.primary-navigation-v1"), navigation);
    }
    UserDefaults defaults;
    EXPECT_EQ(defaults.string(QStringLiteral("text")), QStringLiteral("Zoë, \"quoted\" = @at"));
    // Compared with true instead of tested with EXPECT_TRUE, which for an optional would only tell
    // that a value is present.
    EXPECT_EQ(defaults.boolean(QStringLiteral("com.zoduze.studio.local-profile-onboarding-seen-v1")), true);
    EXPECT_EQ(defaults.integer(QStringLiteral("count")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(defaults.data(QStringLiteral("com.zoduze.studio.primary-navigation-v1")), navigation);

    defaults.remove(QStringLiteral("text"));
    EXPECT_FALSE(defaults.string(QStringLiteral("text")));
    EXPECT_FALSE(UserDefaults().string(QStringLiteral("text")));
    EXPECT_EQ(UserDefaults().integer(QStringLiteral("count")), std::numeric_limits<qint64>::min());
}

TEST_F(UserDefaultsTest, AWriteThatCannotReachTheFileIsReportedAndLeavesTheFileAsItWas)
{
    UserDefaults defaults;
    ASSERT_TRUE(defaults.setString(QStringLiteral("kept"), QStringLiteral("before")));
    // Reads the disk itself, since a UserDefaults object would also return changes that never
    // reached the file.
    const auto fileText = [&] {
        QFile file(defaults.filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = fileText();

    // A write past the limit fails as one on a full disk does.
    const QByteArray large(8192, 'x');
    // Either value alone, at 8192 bytes or just over 4096, is larger than the limit of 1024 bytes
    // used below.
    const QString longer = QStringLiteral("after") + QString(4096, u'y');
    // The second write runs only if the first one returns false, so a false result here means that
    // both were tried and both failed.
    const bool written = testing::withFileSizeLimit(1024, [&] {
        return defaults.setData(QStringLiteral("large"), large) || defaults.setString(QStringLiteral("kept"), longer);
    });
    EXPECT_FALSE(written);
    // Comparing all the bytes also rules out a file that was cut short or partly written.
    EXPECT_EQ(fileText(), before);
    ASSERT_TRUE(defaults.unsavedReason());
    EXPECT_TRUE(defaults.unsavedReason()->contains(defaults.filePath())) << defaults.unsavedReason()->toStdString();
    // The changes hold for the session, for every object on the file.
    EXPECT_EQ(UserDefaults().data(QStringLiteral("large")), large);
    EXPECT_EQ(UserDefaults().string(QStringLiteral("kept")), longer);

    // Once the disk has room again, the next write goes through, with the held changes.
    EXPECT_TRUE(defaults.setData(QStringLiteral("data"), "kept"));
    EXPECT_FALSE(defaults.unsavedReason());
    EXPECT_TRUE(fileText().contains("large=") && fileText().contains("kept=after")) << fileText().left(80).data();

    // A failed write of a value that was there already leaves the file's value in the file.
    const QByteArray stored = fileText();
    // The key already has a stored value this time. The file must keep the old one while the
    // object answers with the new one.
    EXPECT_FALSE(testing::withFileSizeLimit(64, [&] { return defaults.setData(QStringLiteral("data"), large); }));
    EXPECT_EQ(fileText(), stored);
    EXPECT_EQ(defaults.data(QStringLiteral("data")), large);
    // A later write of the same key takes the place of the held value, so the large one never
    // reaches the file.
    EXPECT_TRUE(defaults.setData(QStringLiteral("data"), "after"));
    EXPECT_EQ(UserDefaults().data(QStringLiteral("data")), QByteArray("after"));
    EXPECT_FALSE(UserDefaults().unsavedReason());
}

// Settings are checked where they are written: a temporary folder that cannot be used does not stop them.
TEST_F(UserDefaultsTest, WritesDoNotDependOnTheTemporaryFolder)
{
    const QByteArray previous = qgetenv("TMPDIR");
    // qgetenv returns an empty array both for an unset variable and for an empty one, so this is
    // asked separately to restore the right state.
    const bool hadPrevious = qEnvironmentVariableIsSet("TMPDIR");
    // The folder is never created, so anything that tried to use the temporary location would
    // fail.
    qputenv("TMPDIR", QFile::encodeName(home.filePath(QStringLiteral("no such folder"))));
    UserDefaults defaults;
    const bool written = defaults.setString(QStringLiteral("kept"), QStringLiteral("value"));
    // Restored before the checks, so the environment is right again whatever they find.
    if (hadPrevious) qputenv("TMPDIR", previous);
    else qunsetenv("TMPDIR");
    EXPECT_TRUE(written);
    EXPECT_EQ(UserDefaults().string(QStringLiteral("kept")), QStringLiteral("value"));
    // Hidden files count too, so one entry means the settings file alone, with no lock or trial
    // file beside it.
    EXPECT_TRUE(QDir(QFileInfo(defaults.filePath()).path()).entryList(QDir::Hidden | QDir::Files).size() == 1)
        << "the check leaves no file behind";
}

// A file that cannot be written at all: every change holds for the session and is posted with the reason,
// and all of them reach the file at the first write once it can be written.
TEST_F(UserDefaultsTest, ChangesThatCannotBeStoredHoldForTheSessionUntilTheFileTakesWrites)
{
    UserDefaults defaults;
    ASSERT_TRUE(defaults.setString(QStringLiteral("gone"), QStringLiteral("stored")));
    ASSERT_TRUE(QFile::remove(defaults.filePath()));
    // A folder at this path makes writing fail whatever rights the tests run with, which taking
    // away permissions would not do for root.
    ASSERT_TRUE(QDir().mkpath(defaults.filePath()));  // a folder where the file belongs

    QStringList posted;
    // Declared after posted, so it is destroyed first and the observer is gone before the list it
    // writes to. This matters because the center outlives the test.
    QObject context;
    NotificationCenter::defaultCenter().observe(QString::fromLatin1(NotificationName::settingsNotSaved), &context,
                                                [&](const QVariant& reason) { posted.append(reason.toString()); });
    // Three changes of different kinds go through different objects. Each reports failure, yet the
    // reads below find all of them through any object.
    EXPECT_FALSE(defaults.setString(QStringLiteral("writer"), QStringLiteral("one id")));
    EXPECT_FALSE(UserDefaults().remove(QStringLiteral("gone")));
    EXPECT_FALSE(UserDefaults().setBoolean(QStringLiteral("seen"), true));
    EXPECT_EQ(UserDefaults().string(QStringLiteral("writer")), QStringLiteral("one id"));
    EXPECT_EQ(UserDefaults().string(QStringLiteral("gone")), std::nullopt);
    EXPECT_EQ(defaults.boolean(QStringLiteral("seen")), true);
    // One notice per failed change, already delivered because the posts came from the main thread.
    ASSERT_EQ(posted.size(), 3);
    EXPECT_EQ(posted[0], defaults.unsavedReason());
    EXPECT_TRUE(posted[0].contains(QStringLiteral("a folder stands where the file"))) << posted[0].toStdString();

    ASSERT_TRUE(QDir(defaults.filePath()).removeRecursively());
    // Writing count alone has to store the held writer and seen values too, and clear the reason
    // for every object.
    EXPECT_TRUE(UserDefaults().setInteger(QStringLiteral("count"), 3));
    EXPECT_FALSE(defaults.unsavedReason());
    QFile file(defaults.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The removal was held as well: a key removed while the file could not be written must not
    // come back.
    EXPECT_TRUE(text.contains("writer=one id") && text.contains("seen=true") && text.contains("count=3")
                && !text.contains("gone"))
        << text.data();
}

TEST_F(UserDefaultsTest, AValueOfTheWrongTypeReadsAsAbsent)
{
    // Written as raw text, because the typed setters would not produce most of these lines.
    writeFile("[General]\n"
              "text=hello\n"
              "yes=true\n"
              "no=false\n"
              "capital=True\n"
              "number=-42\n"
              "plus=+7\n"
              "signs=+-7\n"
              "spaced=4 2\n"
              "exponent=1e3\n"
              "largest=9223372036854775807\n"
              "beyond=9223372036854775808\n"
              "arabic=\xd9\xa4\xd9\xa2\n"
              "bytes=@ByteArray(abc)\n"
              "list=a, b\n"
              "empty=\n");
    // An empty optional means that the reader must report the key as absent, so each row states
    // the answer of all four readers for one stored value.
    struct Row {
        const char* key;
        std::optional<const char*> text;
        std::optional<bool> boolean;
        std::optional<qint64> integer;
        std::optional<const char*> data;
    };
    // A boolean has to be exactly "true" or "false", so "True" is only text. An integer may have
    // one sign and must fit a qint64: 9223372036854775807 is read, one more is absent. QSettings
    // reads the unquoted comma in "a, b" as a list, which none of the readers accepts.
    const Row rows[] = {
        {"text", "hello", {}, {}, {}},
        {"yes", "true", true, {}, {}},
        {"no", "false", false, {}, {}},
        {"capital", "True", {}, {}, {}},
        {"number", "-42", {}, -42, {}},
        {"plus", "+7", {}, 7, {}},
        {"signs", "+-7", {}, {}, {}},
        {"spaced", "4 2", {}, {}, {}},
        {"exponent", "1e3", {}, {}, {}},
        {"largest", "9223372036854775807", {}, std::numeric_limits<qint64>::max(), {}},
        {"beyond", "9223372036854775808", {}, {}, {}},
        {"arabic", "\xd9\xa4\xd9\xa2", {}, {}, {}},
        {"bytes", {}, {}, {}, "abc"},
        {"list", {}, {}, {}, {}},
        {"empty", "", {}, {}, {}},
        {"missing", {}, {}, {}, {}},
    };
    const UserDefaults defaults;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        const QString key = QString::fromLatin1(row.key);
        // An optional keeps two cases apart: the key empty gives a present string of length zero,
        // while missing gives no value at all.
        EXPECT_EQ(defaults.string(key), row.text ? std::optional(QString::fromUtf8(*row.text)) : std::nullopt);
        EXPECT_EQ(defaults.boolean(key), row.boolean);
        EXPECT_EQ(defaults.integer(key), row.integer);
        EXPECT_EQ(defaults.data(key), row.data ? std::optional(QByteArray(*row.data)) : std::nullopt);
    }
}

}  // namespace
}  // namespace zoduze
