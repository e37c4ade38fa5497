/*
 * Pins the stored form of the navigation snapshot and the store that keeps it in the settings
 * file. Snapshot tests compare encoded text byte for byte, then feed altered texts to restore(),
 * which gives either a complete value or the complete default. Store tests save numbered byte
 * strings and compare two views: load(), which returns the latest save at once, and the settings
 * file, which lags behind until an interval ends, flush() is called, the application quits or the
 * store is destroyed.
 */
#include "Foundation/UserDefaults.h"
#include "Navigation/AppNavigationSnapshot.h"
#include "Navigation/NavigationStateStore.h"

#include "common/FileSizeLimit.h"
#include "common/TestHome.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

using namespace Qt::StringLiterals;

// Keys stand in sorted order. selectedSongID and libraryScrollAnchor are absent because an unset
// optional is left out and not written as null.
const QByteArray defaultStored =
    R"({"lastLibraryRoute":{"recent":{}},"librarySidebarVisible":true,"projectInspectorVisible":true,"projectRoutes":{},"projectSidebarVisible":true,"search":"","sort":"recentlyModified","version":1})";

// Every field away from its default, as the model writes it.
const QByteArray fullStored =
    R"({"lastLibraryRoute":{"tag":{"_0":"Demos"}},"libraryScrollAnchor":"0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9","librarySidebarVisible":false,"projectInspectorVisible":false,"projectRoutes":{"6F1C3E2A-0B4D-4C8E-9A7F-1E2D3C4B5A69":"takes"},"projectSidebarVisible":false,"search":"AC\/DC","selectedSongID":"6F1C3E2A-0B4D-4C8E-9A7F-1E2D3C4B5A69","sort":"name","version":1})";

// Built by position, so the order must follow the struct's members. The three closing flags share
// a type, and swapping them would compile without complaint.
AppNavigationSnapshot fullSnapshot()
{
    const QUuid songA = *Text::parseUuid(u"6F1C3E2A-0B4D-4C8E-9A7F-1E2D3C4B5A69");
    const QUuid songB = *Text::parseUuid(u"0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");
    return AppNavigationSnapshot{1,
                                 LibraryRoute::tag(u"Demos"_s),
                                 songA,
                                 u"AC/DC"_s,
                                 SongLibrarySort::name,
                                 songB,
                                 {{u"6F1C3E2A-0B4D-4C8E-9A7F-1E2D3C4B5A69"_s, ProjectRoute::takes}},
                                 false,
                                 false,
                                 false};
}

// Checks that `before` occurs, since a replacement that matched nothing would leave a row testing
// the unaltered text. The text is taken by value, so the shared constants stay as they are; if
// `before` occurs more than once, each occurrence is replaced.
QByteArray replaced(QByteArray text, const char* before, const char* after)
{
    EXPECT_TRUE(text.contains(before)) << before;
    return text.replace(before, after);
}

TEST(AppNavigationSnapshot, WritesTheDefaultByteForByte)
{
    EXPECT_EQ(AppNavigationSnapshot{}.encoded(), defaultStored);
    EXPECT_EQ(fullSnapshot().encoded(), fullStored);
    // A search that spells the map's empty form leaves the map where it belongs.
    AppNavigationSnapshot spelled = fullSnapshot();
    spelled.search = uR"("projectRoutes":{})"_s;
    EXPECT_EQ(spelled.encoded(), replaced(fullStored, R"("search":"AC\/DC")", R"("search":"\"projectRoutes\":{}")"));
    EXPECT_EQ(AppNavigationSnapshot::restore(std::nullopt), AppNavigationSnapshot{});
}

TEST(AppNavigationSnapshot, RestoresAWholeValueOrTheWholeDefault)
{
    const AppNavigationSnapshot full = fullSnapshot();
    AppNavigationSnapshot withoutSelection = full;
    // A selection stored as null and one that is absent both read as no selection, and the other
    // fields are kept.
    withoutSelection.selectedSongID.reset();
    AppNavigationSnapshot lowerCaseKey = full;
    // Keys of projectRoutes are plain text, so the lower-case spelling is kept as it stands and
    // not turned into the upper-case form.
    lowerCaseKey.projectRoutes = {{u"6f1c3e2a-0b4d-4c8e-9a7f-1e2d3c4b5a69"_s, ProjectRoute::takes}};

    struct Row {
        const char* label;
        QByteArray stored;
        AppNavigationSnapshot restored;
        // Set where encoding the restored value must give the input back. It stays false for input
        // that is accepted but normalised: a plain "AC/DC" is read correctly but is written again
        // with its slash escaped.
        bool writtenBackAsStored = false;
    };
    // Most damage costs the whole snapshot: a sort of "title" also loses the valid search and
    // selection, because the result is the default. An unknown key is ignored, and a missing or
    // null selection is allowed, but a missing librarySidebarVisible is not.
    const Row rows[] = {
        {"every field", fullStored, full, true},
        {"the default", defaultStored, {}, true},
        {"a search holding a plain slash", replaced(fullStored, R"("AC\/DC")", R"("AC/DC")"), full},
        {"version 2", replaced(fullStored, R"("version":1)", R"("version":2)"), {}},
        {"version 0", replaced(fullStored, R"("version":1)", R"("version":0)"), {}},
        {"no librarySidebarVisible", replaced(fullStored, R"("librarySidebarVisible":false,)", ""), {}},
        {"selectedSongID null",
         replaced(fullStored, R"("selectedSongID":"6F1C3E2A-0B4D-4C8E-9A7F-1E2D3C4B5A69")", R"("selectedSongID":null)"),
         withoutSelection},
        {"selectedSongID absent",
         replaced(fullStored, R"(,"selectedSongID":"6F1C3E2A-0B4D-4C8E-9A7F-1E2D3C4B5A69")", ""), withoutSelection},
        {"an unknown key", replaced(fullStored, "{\"lastLibraryRoute\"", R"({"window":[1,{}],"lastLibraryRoute")"),
         full},
        {"a sort that is no case", replaced(fullStored, R"("sort":"name")", R"("sort":"title")"), {}},
        {"a route in projectRoutes that is no case", replaced(fullStored, R"(:"takes")", R"(:"Takes")"), {}},
        {"projectRoutes null", replaced(fullStored, R"({"6F1C3E2A-0B4D-4C8E-9A7F-1E2D3C4B5A69":"takes"})", "null"), {}},
        {"a lower-case key in projectRoutes",
         replaced(fullStored, R"("6F1C3E2A-0B4D-4C8E-9A7F-1E2D3C4B5A69":"takes")",
                  R"("6f1c3e2a-0b4d-4c8e-9a7f-1e2d3c4b5a69":"takes")"),
         lowerCaseKey, true},
        {"a selection that is no UUID",
         replaced(fullStored, R"("selectedSongID":"6F1C)", R"("selectedSongID":"XF1C)"),
         {}},
        {"a library route with two cases",
         replaced(fullStored, R"({"tag":{"_0":"Demos"}})", R"({"tag":{"_0":"Demos"},"recent":{}})"),
         {}},
        {"a text that is no JSON", "{\"version\":1", {}},
        {"an array", "[]", {}},
        {"nothing but the version", R"({"version":1})", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const auto restored = AppNavigationSnapshot::restore(row.stored);
        EXPECT_EQ(restored, row.restored) << restored.encoded().toStdString();
        if (row.writtenBackAsStored) {
            EXPECT_EQ(restored.encoded(), row.stored);
        }
    }
}

TEST(UserDefaultsNavigationStateStore, KeepsBytesUnderItsKeyAndNothingElse)
{
    testing::TestHome home;
    const QString key = QString::fromLatin1(UserDefaultsNavigationStateStore::primaryWindowKey);
    UserDefaultsNavigationStateStore store(key);
    EXPECT_EQ(store.load(), std::nullopt);

    store.save(fullStored);
    EXPECT_EQ(store.load(), fullStored);
    store.flush();
    // A second store object has no save of its own to return, so it shows that the bytes got
    // beyond the first one.
    EXPECT_EQ(UserDefaultsNavigationStateStore::primaryWindow()->load(), fullStored) << "read back from the file";

    // A text value under the key, as another program or a hand edit would leave it, is not a snapshot.
    UserDefaults().setString(key, QString::fromUtf8(defaultStored));
    // The text holds a valid snapshot, but it is stored as a string and not as bytes, so load()
    // refuses it by type, even in the store that saved bytes earlier.
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_EQ(UserDefaultsNavigationStateStore::primaryWindow()->load(), std::nullopt);
}

// The settings file as another process finds it, with the snapshot's bytes under the key: read from a copy,
// since this process reads what it could not store as well.
std::optional<QByteArray> inTheFile(const QString& key)
{
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("copy.conf"));
    // Copying fails while no settings file exists yet. Returning nullopt lets a waiting caller
    // simply ask again.
    if (!QFile::copy(UserDefaults().filePath(), copy)) return std::nullopt;
    const QVariant value = QSettings(copy, QSettings::IniFormat).value(key);
    // A value that is absent or of another type does not count as stored bytes.
    if (value.typeId() != QMetaType::QByteArray) return std::nullopt;
    return value.toByteArray();
}

TEST(UserDefaultsNavigationStateStore, WritesAtMostOncePerIntervalAndKeepsTheLastSaveOnQuit)
{
    testing::TestHome home;
    const QString key = QStringLiteral("navigation");
    // Numbered values show exactly which save reached the file.
    const auto snapshot = [](int n) { return QByteArray("snapshot ") + QByteArray::number(n); };
    {
        // An interval no test outlasts: only the first save of the spell is written before the store goes.
        UserDefaultsNavigationStateStore store(key, std::chrono::hours(1));
        store.save(snapshot(1));
        // Waiting runs the event loop, which is what lets the first save be written without a
        // flush. The 10000 ms are an upper limit, not a fixed delay.
        EXPECT_TRUE(QTest::qWaitFor([&] { return inTheFile(key) == snapshot(1); }, 10000));
        for (int n = 2; n <= 40; ++n) store.save(snapshot(n));  // keystrokes in the search field
        // The caller sees its newest save at once, though the file still holds number 1.
        EXPECT_EQ(store.load(), snapshot(40));
        EXPECT_EQ(inTheFile(key), snapshot(1)) << "written again within the interval";
        store.flush();
        EXPECT_EQ(inTheFile(key), snapshot(40));

        store.save(snapshot(41));
        // Neither 41 nor 42 is flushed, so the store's destructor has to write the pending value,
        // and it must be the later one.
        store.save(snapshot(42));
    }
    EXPECT_EQ(inTheFile(key), snapshot(42)) << "lost when the store went";

    {
        // The last save of a spell is written when the interval ends, without another save to prompt it.
        UserDefaultsNavigationStateStore store(key, std::chrono::milliseconds(50));
        store.save(snapshot(43));
        store.save(snapshot(44));
        EXPECT_TRUE(QTest::qWaitFor([&] { return inTheFile(key) == snapshot(44); }, 10000));

        // The application quitting writes what is due, before the store itself goes.
        UserDefaultsNavigationStateStore slow(key, std::chrono::hours(1));
        slow.save(snapshot(45));
        // Gets 45 out of the way, so that 46 is the pending value when the quit signal comes.
        slow.flush();
        slow.save(snapshot(46));
        // The signal is private to QCoreApplication, so it is invoked by name. A direct connection
        // runs the connected slots before the call returns, and the file can be checked straight
        // after.
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
        EXPECT_EQ(inTheFile(key), snapshot(46));
    }
}

TEST(UserDefaultsNavigationStateStore, AWriteThatFailsLeavesTheFileAndTheCallerAsTheyWere)
{
    testing::TestHome home;
    const QString key = QStringLiteral("navigation");
    UserDefaultsNavigationStateStore store(key, std::chrono::hours(1));
    // An earlier good value is needed to show that a failed write does not damage what the file
    // already holds.
    store.save("kept");
    store.flush();
    testing::withFileSizeLimit(64, [&] {
        // The value alone is 4096 bytes against a limit of 64, so the settings file cannot be
        // written with it.
        store.save(QByteArray(4096, 'x'));
        store.flush();
    });
    EXPECT_EQ(inTheFile(key), QByteArray("kept"));
    // The failed value is absent from the file but still returned to the caller in this process.
    EXPECT_EQ(store.load(), QByteArray(4096, 'x'));
    // With the limit lifted, the next save must go through: one failure does not stop the store
    // from writing.
    store.save("after");
    store.flush();
    EXPECT_EQ(inTheFile(key), QByteArray("after"));
}

}  // namespace
}  // namespace zoduze
