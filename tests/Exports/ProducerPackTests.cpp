/*
 * Exports producer packs into a temporary folder and checks what lands on disk: folder name, file
 * list, manifest, metadata and audio copies. The fixture holds a project, an output folder and an
 * export time; a test edits these first and then exports, and reads the result back through the
 * manifest. The later tests make exports fail and damage a finished pack, to pin which error is
 * raised and that an earlier pack survives a refused export.
 */
#include "ExportPackSupport.h"
#include "ExportSupport.h"

#include "Exports/ProducerPack.h"
#include "Foundation/Files.h"

#include <QTemporaryDir>

namespace zoduze {
namespace {

using test::addTake;
using test::expectThrowsEqual;
using test::fileBytes;
using test::putFile;

// The expected pack errors are built with this tag, so a comparison also covers which kind of pack
// raised them.
constexpr auto producerPack = ExportPackError::Pack::producer;

// Compared both with the manifest's record order and with a folder listing sorted by name; the
// number prefixes make the two agree. The manifest is left out because it holds no record of
// itself.
const QStringList documentFiles = {
    QStringLiteral("01-lyric-sheet.pdf"),          QStringLiteral("02-song.cho"),
    QStringLiteral("03-session-metadata.json"),    QStringLiteral("04-credits-and-splits.csv"),
    QStringLiteral("05-professional-handoff.txt"),
};

// The members depend on their order: audioRoot and parent are built from dir, so dir must be
// declared before them. Neither path is created here, which lets a test tell whether a refused
// export made the output folder.
struct ProducerPackFixture : ::testing::Test {
    QTemporaryDir dir;
    QString audioRoot = dir.filePath(QStringLiteral("audio"));
    QString parent = dir.filePath(QStringLiteral("out/nested"));
    ZoduzeProjectV1 project = test::packProject();
    // A whole number of seconds, so the value read back from the manifest can be compared exactly.
    QDateTime exportedAt = QDateTime::fromSecsSinceEpoch(1765400000, Qt::UTC);
    ProducerPackExporter exporter;

    // Passes the fixture's current project and exportedAt at each call, so changes made between
    // two calls reach the second. Without a versionID the working draft is exported. Returns the
    // path of the pack folder.
    QString exportPack(std::optional<QUuid> versionID, const QSet<QUuid>& takes = {})
    {
        return exporter.exportPack(project, audioRoot, parent, versionID, takes, exportedAt);
    }

    // Hidden entries are listed too, so a leftover staging or backup folder would show up even
    // under a dotted name.
    QStringList inParent() const
    {
        return QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Decodes with the export service's own date coding, which the time comparison relies on. A
    // manifest lacking a required key throws instead of giving a partial result.
    static ProducerPackManifestV1 manifest(const QString& pack)
    {
        return Json::decode<ProducerPackManifestV1>(fileBytes(pack + QStringLiteral("/00-manifest.json")),
                                                    StudioExportService::dateCoding());
    }

    // Keeps the manifest's order, so comparisons check the sequence of records as well as their
    // paths.
    static QStringList recordPaths(const ProducerPackManifestV1& manifest)
    {
        QStringList paths;
        for (const auto& record : manifest.files) paths.append(record.path);
        return paths;
    }
};

TEST(ProducerPackTexts, HandoffNoteAndIntentLabels)
{
    const QByteArray note = ProducerPack::handoffText().toUtf8();
    EXPECT_EQ(note.size(), 1039);
    // Thirteen breaks and no final newline make fourteen lines; the byte count equals the
    // character count because the text is plain ASCII.
    EXPECT_EQ(note.count('\n'), 13);
    EXPECT_FALSE(note.endsWith('\n'));
    EXPECT_TRUE(std::all_of(note.begin(), note.end(), [](char c) { return uchar(c) < 0x80; }));

    EXPECT_EQ(ProducerPack::intentLabel(TakeIntent::keeper), QStringLiteral("Keeper"));
    EXPECT_EQ(ProducerPack::intentLabel(TakeIntent::alternate), QStringLiteral("Alternate"));
    EXPECT_EQ(ProducerPack::intentLabel(TakeIntent::reference), QStringLiteral("Reference"));
    EXPECT_EQ(ProducerPack::intentLabel(std::nullopt), QStringLiteral("Take"));
}

TEST_F(ProducerPackFixture, WorkingDraftHoldsTheDocumentsAndNoVersion)
{
    // The project has a take that is not selected, while the selected id belongs to no take.
    // Neither may produce audio, so the listing below has no Audio folder.
    addTake(project, audioRoot, QStringLiteral("Unused.m4a"), exportedAt, "unused");
    const QString pack = exportPack(std::nullopt, {Text::newUuid()});
    EXPECT_EQ(pack, parent + QStringLiteral("/Northbound (Demo) - Working Draft r12"));
    EXPECT_EQ(inParent(), QStringList{QStringLiteral("Northbound (Demo) - Working Draft r12")});
    EXPECT_EQ(QDir(pack).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("00-manifest.json")} + documentFiles);

    const ProducerPackManifestV1 written = manifest(pack);
    EXPECT_EQ(recordPaths(written), documentFiles);
    EXPECT_EQ(written.format, QStringLiteral("com.zoduze.studio.producer-pack"));
    EXPECT_EQ(written.exportedAt, exportedAt);
    EXPECT_EQ(written.version,
              (ProducerPackVersionIdentity{QStringLiteral("working-draft"), std::nullopt,
                                           QStringLiteral("Working Draft r12"), 12}));
    EXPECT_EQ(written.musicalKey, QStringLiteral("G"));
    EXPECT_EQ(written.capo, 2);
    EXPECT_EQ(written.tempoBPM, 92);
    EXPECT_EQ(written.timeSignature, QStringLiteral("4/4"));
    EXPECT_EQ(written.rightsDisclaimer.size(), 147);
    EXPECT_EQ(written.files[0].sha256, sha256File(pack + QStringLiteral("/01-lyric-sheet.pdf")));

    const QByteArray manifestText = fileBytes(pack + QStringLiteral("/00-manifest.json"));
    EXPECT_TRUE(manifestText.contains("1765400000")) << manifestText.toStdString();
    EXPECT_FALSE(manifestText.contains("copyright"));
    // A working draft has no version id, and the key is left out of the JSON altogether.
    EXPECT_EQ(Json::parse(manifestText).find(u"version")->find(u"id"), nullptr);

    const QByteArray note = fileBytes(pack + QStringLiteral("/05-professional-handoff.txt"));
    EXPECT_EQ(note.size(), 1039);
    EXPECT_EQ(note, ProducerPack::handoffText().toUtf8());
    const Json::Value metadata = Json::parse(fileBytes(pack + QStringLiteral("/03-session-metadata.json")));
    // The project does hold a version, as the next test uses versions[0], yet a draft's metadata
    // gives an empty array for it, while feedback has no key at all.
    EXPECT_EQ(*metadata.find(u"versions"), Json::Value(Json::Array{}));
    EXPECT_EQ(metadata.find(u"feedback"), nullptr);
}

TEST_F(ProducerPackFixture, NamedVersionNumbersKeepersFirst)
{
    const QDateTime early = exportedAt.addDays(-2);
    SongVersion& version = project.versions[0];
    // These differ from the draft's G, capo 2 and 92 BPM, so the checks below show that the
    // manifest takes its values from the chosen version, including the missing capo.
    version.document.edit().properties = SongProperties{QStringLiteral("A"), std::nullopt, 120, QStringLiteral("6/8"),
                                                        std::nullopt};
    const QUuid alternate =
        addTake(project, audioRoot, QStringLiteral("Verse idea.m4a"), early, "alternate", TakeIntent::alternate).id;
    // The keeper is dated 60 seconds after the alternate and 30 after the plain take, yet comes
    // out as 001, so intent outranks date. It shares its file name with the alternate; number and
    // label keep the copies apart.
    const QUuid keeper = addTake(project, audioRoot, QStringLiteral("Verse idea.m4a"), early.addSecs(60), "keeper",
                                 TakeIntent::keeper)
                             .id;
    const QUuid plain = addTake(project, audioRoot, QStringLiteral("mix/final:2.wav"), early.addSecs(30), "plain").id;
    // Takes need not be listed in the version.
    project.versions[0].selectedTakeIDs.clear();

    const QString pack = exportPack(version.id, {alternate, keeper, plain});
    EXPECT_EQ(QFileInfo(pack).fileName(), QStringLiteral("Northbound (Demo) - First complete pass"));
    const ProducerPackManifestV1 written = manifest(pack);
    // A copy's name joins a three-digit number, the intent label and the original name, with slash
    // and colon turned into hyphens: "mix/final:2.wav" becomes "mix-final-2.wav".
    const QStringList audio = {QStringLiteral("Audio/001-Keeper-Verse idea.m4a"),
                               QStringLiteral("Audio/002-Alternate-Verse idea.m4a"),
                               QStringLiteral("Audio/003-Take-mix-final-2.wav")};
    EXPECT_EQ(recordPaths(written), documentFiles + audio);
    // Records 0 to 4 are the documents, so the first audio copy is at index 5.
    EXPECT_EQ(written.files[5].sourceTakeID, keeper);
    EXPECT_EQ(written.files[7].sourceTakeID, plain);
    EXPECT_EQ(fileBytes(pack + QStringLiteral("/Audio/002-Alternate-Verse idea.m4a")), "alternate");
    EXPECT_EQ(written.version,
              (ProducerPackVersionIdentity{QStringLiteral("named-version"), version.id,
                                           QStringLiteral("First complete pass"), 11}));
    EXPECT_EQ(written.musicalKey, QStringLiteral("A"));
    EXPECT_EQ(written.capo, std::nullopt);
    EXPECT_EQ(written.tempoBPM, 120);
    EXPECT_EQ(written.title, QStringLiteral("Northbound (Demo)"));

    const Json::Value metadata = Json::parse(fileBytes(pack + QStringLiteral("/03-session-metadata.json")));
    EXPECT_EQ(metadata.find(u"song")->find(u"revision")->numberText(), QStringLiteral("11"));
    EXPECT_EQ(metadata.find(u"versions")->asArray().size(), 1u);

    // Two keepers of the same instant follow their id texts.
    const QUuid second =
        addTake(project, audioRoot, QStringLiteral("b.m4a"), early.addSecs(60), "second keeper", TakeIntent::keeper).id;
    // The test does not choose the ids, so the expected order is worked out from their texts.
    const bool secondFirst = Text::uuidText(second) < Text::uuidText(keeper);
    const ProducerPackManifestV1 again = manifest(exportPack(version.id, {keeper, second}));
    EXPECT_EQ(again.files[5].sourceTakeID, secondFirst ? second : keeper);
    EXPECT_EQ(inParent(), QStringList{QStringLiteral("Northbound (Demo) - First complete pass")});
}

TEST_F(ProducerPackFixture, RefusalsLeaveTheEarlierPackAndNoStaging)
{
    // An unknown version is refused before the output folder is created.
    expectThrowsEqual([&] { exportPack(Text::newUuid()); }, ExportPackError::versionNotFound(producerPack));
    EXPECT_FALSE(QFileInfo::exists(parent));

    // The reference leads into the project, so the edits to take below are what the exporter sees.
    // Each edit is undone before the next, so that each refusal has a single cause.
    SongTake& take = addTake(project, audioRoot, QStringLiteral("Keeper.m4a"), exportedAt, "keeper",
                             TakeIntent::keeper);
    const QUuid id = take.id;
    const QString pack = exportPack(std::nullopt, {id});
    const QByteArray earlier = fileBytes(pack + QStringLiteral("/00-manifest.json"));
    // With a later time a rewritten manifest would differ from the saved bytes; with the same time
    // a replacement could go unnoticed.
    exportedAt = exportedAt.addSecs(60);

    const QString stored = take.relativeLocalPath;
    take.relativeLocalPath = QStringLiteral("takes/gone.m4a");
    expectThrowsEqual([&] { exportPack(std::nullopt, {id}); },
                      ExportPackError::missingOriginal(producerPack, QStringLiteral("Keeper.m4a")));
    EXPECT_EQ(ExportPackError::missingOriginal(producerPack, QStringLiteral("Keeper.m4a")).message(),
              QStringLiteral("The selected original audio file is missing: Keeper.m4a."));
    take.relativeLocalPath = stored;

    // An upper-case stored digest passes the source check but not the copy's record.
    const QString digest = take.sha256;
    take.sha256 = digest.toUpper();
    // The error names the copy's path inside the pack, whereas a failed source check names the
    // original file, which shows at which stage the export stopped.
    expectThrowsEqual(
        [&] { exportPack(std::nullopt, {id}); },
        ExportPackError::outputChecksumMismatch(producerPack, QStringLiteral("Audio/001-Keeper-Keeper.m4a")));
    take.sha256 = QString(64, u'0');
    expectThrowsEqual([&] { exportPack(std::nullopt, {id}); },
                      ExportPackError::originalChecksumMismatch(producerPack, QStringLiteral("Keeper.m4a")));
    take.sha256 = digest;

    EXPECT_EQ(fileBytes(pack + QStringLiteral("/00-manifest.json")), earlier);
    EXPECT_EQ(inParent(), QStringList{QStringLiteral("Northbound (Demo) - Working Draft r12")});

    // Exporting again replaces the pack and keeps no backup.
    exportPack(std::nullopt);
    // The earlier pack had an Audio folder and this export selects no takes, so its absence shows
    // that the folder is replaced as a whole, not merged.
    EXPECT_FALSE(QFileInfo::exists(pack + QStringLiteral("/Audio")));
    EXPECT_EQ(inParent(), QStringList{QStringLiteral("Northbound (Demo) - Working Draft r12")});
}

TEST_F(ProducerPackFixture, ValidationFindsChangedAndAddedFiles)
{
    const QString pack = exportPack(std::nullopt);
    // Hidden files are ignored by validation, while the visible extra file further down makes the
    // manifest invalid.
    putFile(pack + QStringLiteral("/.hidden"), "hidden");
    EXPECT_NO_THROW(exporter.validate(pack));

    const QString sheet = pack + QStringLiteral("/02-song.cho");
    const QByteArray sheetBytes = fileBytes(sheet);
    // One added byte is enough to break the recorded checksum. The sheet is restored afterwards so
    // that the next check fails for its own reason.
    putFile(sheet, sheetBytes + ' ');
    expectThrowsEqual([&] { exporter.validate(pack); },
                      ExportPackError::outputChecksumMismatch(producerPack, QStringLiteral("02-song.cho")));
    putFile(sheet, sheetBytes);

    putFile(pack + QStringLiteral("/06-extra.txt"), "extra");
    expectThrowsEqual([&] { exporter.validate(pack); }, ExportPackError::invalidManifest(producerPack));
    QFile::remove(pack + QStringLiteral("/06-extra.txt"));

    const QString manifestPath = pack + QStringLiteral("/00-manifest.json");
    const QByteArray manifestBytes = fileBytes(manifestPath);
    putFile(manifestPath,
            QByteArray(manifestBytes).replace("com.zoduze.studio.producer-pack", "com.zoduze.studio.other"));
    expectThrowsEqual([&] { exporter.validate(pack); }, ExportPackError::invalidManifest(producerPack));
    // Starts again from the untouched bytes; the copy is needed because replace edits in place.
    // Renaming a required key fails while decoding, so the error is a DecodingError and not a pack
    // error.
    putFile(manifestPath, QByteArray(manifestBytes).replace("\"rightsDisclaimer\"", "\"disclaimer\""));
    EXPECT_THROW(exporter.validate(pack), Json::DecodingError);
}

}  // namespace
}  // namespace zoduze
