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

const QDateTime packedAt = QDateTime::fromSecsSinceEpoch(1765400000, Qt::UTC);

QByteArray packManifestBytes(const QString& folder)
{
    return test::fileBytes(folder + QStringLiteral("/00-manifest.json"));
}

// A producer pack of the test song's version, or of its working draft.
PackKind producerPackKind(const char* name, QString folderName, bool ofVersion)
{
    const auto version = [ofVersion](const ZoduzeProjectV1& project) {
        return ofVersion ? std::optional(project.versions[0].id) : std::nullopt;
    };
    return {name, std::move(folderName),
            [version](const ZoduzeProjectV1& project, const QString& parent) {
                return ProducerPackExporter().place(project, parent, version(project));
            },
            [version](const ZoduzeProjectV1& project, const QString& audioRoot, const QString& parent) {
                return ProducerPackExporter().exportPack(project, audioRoot, parent, version(project), {}, packedAt);
            },
            [](const QString& folder) {
                return Json::decode<ProducerPackManifestV1>(packManifestBytes(folder),
                                                            StudioExportService::dateCoding())
                    .songID;
            }};
}

QList<PackKind> packKinds()
{
    return {
        {"review pack", QStringLiteral("Northbound (Demo) - First complete pass - Review"),
         [](const ZoduzeProjectV1& project, const QString& parent) {
             return LocalReviewPackExporter().place(project, parent, project.versions[0].id);
         },
         [](const ZoduzeProjectV1& project, const QString& audioRoot, const QString& parent) {
             return LocalReviewPackExporter().exportPack(project, audioRoot, parent, project.versions[0].id, {},
                                                         packedAt);
         },
         [](const QString& folder) {
             return Json::decode<LocalReviewPackManifestV1>(packManifestBytes(folder), LocalReviewPack::dateCoding())
                 .songID;
         }},
        producerPackKind("producer pack of a version", QStringLiteral("Northbound (Demo) - First complete pass"), true),
        producerPackKind("producer pack of the working draft", QStringLiteral("Northbound (Demo) - Working Draft r12"),
                         false),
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
