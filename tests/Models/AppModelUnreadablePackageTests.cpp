// A song whose package turns unreadable in its place (a sync that emptied or half-wrote it, a tool that damaged its
// manifest) loses no typed word: the window's save keeps the text in the catalogue and says what is wrong with the
// package, the program's ending finds every edit on disk, and the next start offers where to put the song.
#include "Domain/Coding/Json.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/WorkspaceTestSupport.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "common/StudioTestFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace zoduze {
namespace {

using testing::documentWithLyric;
using testing::firstLyric;
using testing::StudioTestFixture;

// A failed ASSERT here returns from this helper only: the test is marked failed, but the caller
// goes on. The bytes are on disk once the file closes at the end of the scope, so a caller may
// read them back straight away.
void overwrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Writes the package's checksum record anew for the files it holds now, as a tool that rewrites a package does.
void sealAsItIs(const QString& package)
{
    Json::Object files;
    QDirIterator found(package, QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QString path = found.next();
        // The keys are paths from the package's root, such as "song.json", so the record doesn't
        // depend on where the package lies.
        const QString relative = QDir(package).relativeFilePath(path);
        // The record can't hold its own hash, since writing the hash would change it.
        if (relative == QStringLiteral("checksums.json")) continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        files.set(relative,
                  QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));
    }
    Json::Object record;
    record.set(QStringLiteral("algorithm"), QStringLiteral("sha256"));
    record.set(QStringLiteral("files"), Json::Value(std::move(files)));
    overwrite(package + QStringLiteral("/checksums.json"), Json::write(Json::Value(std::move(record)), {}));
}

// Edits the package's manifest as JSON and seals the package again.
void editManifest(const QString& package, const std::function<void(Json::Object&)>& edit)
{
    QFile file(package + QStringLiteral("/manifest.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Json::Value manifest = Json::parse(file.readAll());
    // Closed before overwrite opens the same path through a second QFile and truncates it; the
    // name stays readable after closing.
    file.close();
    edit(manifest.asObject());
    overwrite(file.fileName(), Json::write(manifest, {}));
    // The record must match the edited manifest, so that a row fails for what the manifest says
    // and not for a checksum that no longer fits.
    sealAsItIs(package);
}

// One way to damage a package on disk. The reason is compared as part of a whole message, so its
// wording and closing full stop must match exactly.
struct DamagedInPlace {
    const char* name;
    std::function<void(const QString& package)> damage;
    QString reason;  // what the writer is told is wrong with the package
};

// The first two rows edit the manifest and seal the package again; the last two leave it without a
// valid set of files.
const DamagedInPlace damagedInPlace[] = {
    {"a title of numbers",
     [](const QString& package) {
         editManifest(package,
                      [](Json::Object& manifest) { manifest.set(QStringLiteral("title"), Json::Value::integer(7)); });
     },
     "In manifest.json, \"title\": expected a string."},
    {"manifest of 8.8 MB",
     [](const QString& package) {
         editManifest(package, [](Json::Object& manifest) {
             // 8800 * 1024 is 9,011,200 characters of one byte each. The JSON stays well formed
             // and sealed, which leaves its size as the only fault.
             manifest.set(QStringLiteral("notes"), QString(8800 * 1024, u'x'));
         });
     },
     "manifest.json is too large."},
    {"emptied by a sync",
     [](const QString& package) {
         // The directory goes too, so it is made again: the package's path still exists but holds
         // nothing.
         QDir(package).removeRecursively();
         QDir().mkpath(package);
     },
     "Missing manifest.json."},
    {"half written by a sync",
     [](const QString& package) {
         QFile::remove(package + QStringLiteral("/checksums.json"));
         // The JSON breaks off inside a string. The reason expected is still the missing checksum
         // record, which is reported ahead of the broken song.
         overwrite(package + QStringLiteral("/song.json"), "{\"id\": \"");
     },
     "Missing checksums.json."},
};

TEST(AppModelUnreadablePackage, TypedTextIsKeptInTheCatalogueAndTheNextStartOffersWhereToPutIt)
{
    for (const DamagedInPlace& row : damagedInPlace) {
        SCOPED_TRACE(row.name);
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
        const QString path = fixture.writeSongPackage(song);
        std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
        // Waits until the window is idle and in the given state at the same moment. It reads
        // `workspace` by reference, so it can't be called once that is reset.
        const auto settledAs = [&](LocalSaveState::Kind kind) {
            return fixture.waitFor([&] { return workspace->isIdle() && workspace->saveState().kind == kind; });
        };
        ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        // This save succeeds before the damage, so "typed after", when found later, can only come
        // from the edit made on the damaged package.
        workspace->updateDocument(documentWithLyric(workspace->song()->document, QStringLiteral("saved before")));
        ASSERT_TRUE(settledAs(LocalSaveState::Kind::saved));

        row.damage(path);
        workspace->updateDocument(documentWithLyric(workspace->song()->document, QStringLiteral("typed after")));
        ASSERT_TRUE(settledAs(LocalSaveState::Kind::failed));

        const QString told = workspace->saveState().message;
        // For the emptied package the middle reads "incomplete or damaged: Missing manifest.json.
        // Your latest text is kept".
        EXPECT_EQ(told,
                  "The project package at " + path + " could not be read. The Zoduze project is incomplete or damaged: "
                      + row.reason + " Your latest text is kept in the library until it can be saved there.");
        EXPECT_EQ(workspace->errorMessage(), std::nullopt) << "no alert takes the keys the writer types";
        EXPECT_EQ(firstLyric(*workspace->song()), QStringLiteral("typed after"));
        EXPECT_EQ(firstLyric(*TestAccess::repository(model)->song(song.id).result()), QStringLiteral("typed after"));
        // The ending finds every edit on disk, and the damaged package is left as it was found.
        EXPECT_EQ(StudioTestFixture::run(model.saveOpenWorkspaces()), std::nullopt);
        EXPECT_TRUE(QFileInfo(path).isDir());

        // The window's model is let go before the restart, and from here on the checks use `next`,
        // not `model`.
        workspace.reset();
        StudioAppModel& next = fixture.restartAppModel();
        EXPECT_TRUE(next.unavailableProjectSongIDs().contains(song.id)) << "the library offers where to put it";
        ASSERT_TRUE(next.errorMessage());
        EXPECT_TRUE(next.errorMessage()->contains(path)) << next.errorMessage()->toStdString();
        EXPECT_EQ(firstLyric(*TestAccess::repository(next)->song(song.id).result()), QStringLiteral("typed after"));
        // Clears the message from the start, so that the one checked below can only come from
        // opening the song.
        next.setErrorMessage(std::nullopt);
        EXPECT_EQ(StudioTestFixture::run(next.openIndexedProject(song.id)), std::nullopt);
        ASSERT_TRUE(next.errorMessage());
        EXPECT_TRUE(next.errorMessage()->startsWith("The project package at " + path + " could not be read."));
        EXPECT_TRUE(next.errorMessage()->contains(QStringLiteral("Save as .vtr Project")));

        const QString moved = fixture.home.filePath(QStringLiteral("Rescued/Harbour.vtr"));
        // Makes the parent folder only; the package itself is left for the save to create.
        QDir().mkpath(QFileInfo(moved).path());
        ASSERT_EQ(StudioTestFixture::run(next.saveLegacyProject(song.id, moved)), song.id);
        // Read from the new package on disk, not from the catalogue, which held the line already.
        EXPECT_EQ(firstLyric(TestAccess::projectStore(next)->read(moved).result().song), QStringLiteral("typed after"));
        EXPECT_FALSE(next.unavailableProjectSongIDs().contains(song.id));
        // The same call that gave nothing before the rescue now gives the song.
        EXPECT_EQ(StudioTestFixture::run(next.openIndexedProject(song.id)), song.id);
    }
}

}  // namespace
}  // namespace zoduze
