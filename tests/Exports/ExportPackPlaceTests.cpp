#include "ExportPackSupport.h"

#include "Exports/LocalReviewPack.h"
#include "Exports/ProducerPack.h"
#include "Exports/StudioExportService.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace zoduze {
namespace {

// One kind of pack, with what tells its packs apart: the song and the version or state each holds.
struct PackKind {
    const char* name;
    // The pack's folder name for the test song's version.
    QString folderName;
    std::function<ExportPackPlace(const ZoduzeProjectV1&, const QString& parent)> place;
    std::function<QString(const ZoduzeProjectV1&, const QString& audioRoot, const QString& parent)> write;
    // The song the pack in `folder` holds, from its manifest.
    std::function<QUuid(const QString& folder)> songOf;
};

QList<PackKind> packKinds()
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1765400000, Qt::UTC);
    const auto manifestBytes = [](const QString& folder) {
        return test::fileBytes(folder + QStringLiteral("/00-manifest.json"));
    };
    return {
        {"review pack", QStringLiteral("Northbound (Demo) - First complete pass - Review"),
         [](const ZoduzeProjectV1& project, const QString& parent) {
             return LocalReviewPackExporter().place(project, parent, project.versions[0].id);
         },
         [at](const ZoduzeProjectV1& project, const QString& audioRoot, const QString& parent) {
             return LocalReviewPackExporter().exportPack(project, audioRoot, parent, project.versions[0].id, {}, at);
         },
         [manifestBytes](const QString& folder) {
             return Json::decode<LocalReviewPackManifestV1>(manifestBytes(folder), LocalReviewPack::dateCoding())
                 .songID;
         }},
        {"producer pack of a version", QStringLiteral("Northbound (Demo) - First complete pass"),
         [](const ZoduzeProjectV1& project, const QString& parent) {
             return ProducerPackExporter().place(project, parent, project.versions[0].id);
         },
         [at](const ZoduzeProjectV1& project, const QString& audioRoot, const QString& parent) {
             return ProducerPackExporter().exportPack(project, audioRoot, parent, project.versions[0].id, {}, at);
         },
         [manifestBytes](const QString& folder) {
             return Json::decode<ProducerPackManifestV1>(manifestBytes(folder), StudioExportService::dateCoding())
                 .songID;
         }},
        {"producer pack of the working draft", QStringLiteral("Northbound (Demo) - Working Draft r12"),
         [](const ZoduzeProjectV1& project, const QString& parent) {
             return ProducerPackExporter().place(project, parent, std::nullopt);
         },
         [at](const ZoduzeProjectV1& project, const QString& audioRoot, const QString& parent) {
             return ProducerPackExporter().exportPack(project, audioRoot, parent, std::nullopt, {}, at);
         },
         [manifestBytes](const QString& folder) {
             return Json::decode<ProducerPackManifestV1>(manifestBytes(folder), StudioExportService::dateCoding())
                 .songID;
         }},
    };
}

// A song of the same title as the test song, as a second song of one name is.
ZoduzeProjectV1 anotherSongOfTheTitle(const QString& title)
{
    ZoduzeProjectV1 project = test::packProject();
    project.song.title = title;
    return project;
}

}  // namespace

// Two songs of one title packed into one folder keep both packs, and so do titles that only an invisible
// character or a character no file name holds sets apart: a pack never takes the place of another song's pack,
// nor of a folder it did not make, and takes the next free name as a single exported file does. Exporting the
// same song's version again replaces its own pack, which its place says before.
TEST(ExportPackPlace, APackNeverTakesThePlaceOfAnotherSongsPack)
{
    for (const PackKind& kind : packKinds()) {
        SCOPED_TRACE(kind.name);
        QTemporaryDir dir;
        const QString audioRoot = dir.filePath(QStringLiteral("audio"));
        const QString parent = dir.filePath(QStringLiteral("out"));
        const QString name = kind.folderName;
        const auto at = [&](const QString& folder) { return QDir(parent).filePath(folder); };

        const ZoduzeProjectV1 first = test::packProject();
        EXPECT_EQ(kind.place(first, parent), (ExportPackPlace{at(name), false}));
        EXPECT_EQ(kind.write(first, audioRoot, parent), at(name));

        const ZoduzeProjectV1 second = anotherSongOfTheTitle(first.song.title);
        EXPECT_EQ(kind.place(second, parent), (ExportPackPlace{at(name + QStringLiteral("-2")), false}));
        EXPECT_EQ(kind.write(second, audioRoot, parent), at(name + QStringLiteral("-2")));

        // A folder of the next name that no export made, and a file: both stay as they are.
        ASSERT_TRUE(test::putFile(at(name + QStringLiteral("-3/notes.txt")), "mine"));
        ASSERT_TRUE(test::putFile(at(name + QStringLiteral("-4")), "a file"));
        // The same title but for a right-to-left override, which no title shows.
        const ZoduzeProjectV1 third = anotherSongOfTheTitle(QStringLiteral("North\u202Ebound (Demo)"));
        EXPECT_EQ(kind.write(third, audioRoot, parent), at(name + QStringLiteral("-5")));

        EXPECT_EQ(kind.songOf(at(name)), first.song.id);
        EXPECT_EQ(kind.songOf(at(name + QStringLiteral("-2"))), second.song.id);
        EXPECT_EQ(kind.songOf(at(name + QStringLiteral("-5"))), third.song.id);
        EXPECT_EQ(test::fileBytes(at(name + QStringLiteral("-3/notes.txt"))), "mine");
        EXPECT_EQ(test::fileBytes(at(name + QStringLiteral("-4"))), "a file");

        // The second song's version exported again goes over its own pack, and says so first.
        EXPECT_EQ(kind.place(second, parent), (ExportPackPlace{at(name + QStringLiteral("-2")), true}));
        EXPECT_EQ(kind.write(second, audioRoot, parent), at(name + QStringLiteral("-2")));
        EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 5);
    }
}

}  // namespace zoduze
