/*
 * Exports review packs into a temporary folder and reads them back from disk: manifest, page,
 * read-me and audio. The fixture holds a project and the export arguments; a test changes these,
 * exports, and compares files or decoded data with what it put in. Further tests cover refused
 * exports, replacing an earlier pack, validating a pack altered by hand, and the install step by
 * itself, which runs without the fixture.
 */
#include "ExportPackSupport.h"
#include "ExportSupport.h"

#include "Domain/Coding/FileName.h"
#include "Domain/StudioDomainError.h"
#include "Exports/LocalReviewPack.h"
#include "Exports/internal/ExportPackFolder.h"
#include "Exports/internal/ReviewPage.h"
#include "Foundation/Files.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

namespace zoduze {
namespace {

using test::addTake;
using test::expectThrowsEqual;
using test::fileBytes;
using test::putFile;

constexpr auto reviewPack = ExportPackError::Pack::review;

// The title is named as the producer pack names it.
const QString packName = QStringLiteral("Northbound (Demo) - First complete pass - Review");

// The temporary folder is declared first because the two paths after it are built from it, and
// members are initialised in order of declaration. Neither path exists at the start: addTake
// creates folders under the audio root, and the parent comes into being with the first export.
struct ReviewPackFixture : ::testing::Test {
    QTemporaryDir dir;
    QString audioRoot = dir.filePath(QStringLiteral("audio"));
    QString parent = dir.filePath(QStringLiteral("out"));
    ZoduzeProjectV1 project = test::packProject();
    QDateTime exportedAt = QDateTime::fromSecsSinceEpoch(1765400000, Qt::UTC);
    LocalReviewPackExporter exporter;

    // Looked up in the project on each call, so it follows a test that assigns a new project. A
    // reference kept across such an assignment would dangle.
    const SongVersion& version() const { return project.versions[0]; }

    // Reads the fixture's fields at the time of the call, so a test changes the project or the
    // date first and then exports. With no argument the pack gets no takes, not the whole list.
    QString exportPack(const QSet<QUuid>& takes = {})
    {
        return exporter.exportPack(project, audioRoot, parent, version().id, takes, exportedAt);
    }

    QSet<QUuid> allTakes() const
    {
        QSet<QUuid> ids;
        for (const SongTake& take : project.takes) ids.insert(take.id);
        return ids;
    }

    // Hidden entries count, so a staging or backup folder whose name starts with a dot would show
    // up as a leftover.
    QStringList inParent() const
    {
        return QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Decodes with the pack's own date coding, so dates in the manifest compare directly with the
    // QDateTime values of the test.
    LocalReviewPackManifestV1 manifest(const QString& pack) const
    {
        return Json::decode<LocalReviewPackManifestV1>(fileBytes(pack + QStringLiteral("/00-manifest.json")),
                                                       LocalReviewPack::dateCoding());
    }
};

TEST_F(ReviewPackFixture, WritesTheVersionWithItsTakesInTakeOrder)
{
    const QDateTime early = exportedAt.addDays(-3);
    // Two takes made at the same instant follow their id texts; a later one comes last.
    addTake(project, audioRoot, QStringLiteral("Late take.wav"), early.addSecs(10), "late");
    addTake(project, audioRoot, QStringLiteral("Take 1 (final).m4a"), early, "first");
    addTake(project, audioRoot, QStringLiteral("Café.m4a"), early, "second");
    // The late take was added first, so the order of the project's list differs from the order
    // expected in the pack. Ids are random, so which of the two equal-dated takes leads changes
    // from run to run and has to be worked out here.
    QList<SongTake> expectedOrder = {project.takes[1], project.takes[2]};
    if (Text::uuidText(expectedOrder[1].id) < Text::uuidText(expectedOrder[0].id)) expectedOrder.swapItemsAt(0, 1);
    expectedOrder.append(project.takes[0]);

    const QString pack = exportPack(allTakes());
    EXPECT_EQ(pack, parent + u'/' + packName);
    EXPECT_EQ(inParent(), QStringList{packName});

    const LocalReviewPackManifestV1 written = manifest(pack);
    QStringList paths;
    for (const auto& record : written.files) paths.append(record.path);
    QStringList audio;
    // The number starts at one and has three digits, so the first take gets "Audio/001-" before
    // its name. The fixed "00" serves up to nine takes.
    for (qsizetype i = 0; i < expectedOrder.size(); ++i)
        audio.append(QStringLiteral("Audio/00%1-").arg(i + 1) + FileName::safe(expectedOrder[i].fileName, QString()));
    // Audio comes first, then the page and the read-me. The manifest does not list itself.
    EXPECT_EQ(paths, (audio + QStringList{QStringLiteral("Open Review.html"), QStringLiteral("README.txt")}));
    EXPECT_EQ(written.format, QStringLiteral("com.zoduze.studio.local-review-pack"));
    EXPECT_EQ(written.exportedAt, exportedAt);
    EXPECT_EQ(written.title, QStringLiteral("Northbound (Demo)"));
    EXPECT_EQ(written.versionName, QStringLiteral("First complete pass"));
    // This is the revision the version was made from; the song itself has moved on to 12.
    EXPECT_EQ(written.sourceRevision, 11);
    EXPECT_EQ(written.feedbackFileExtension, QStringLiteral("zuvezidozirari"));
    QList<QUuid> orderIDs;
    for (const SongTake& take : expectedOrder) orderIDs.append(take.id);
    EXPECT_EQ(written.selectedTakeIDs, orderIDs);
    // The audio records lead the file list in take order, so one index serves both lists.
    for (qsizetype i = 0; i < expectedOrder.size(); ++i) {
        const auto& record = written.files[i];
        EXPECT_EQ(record.sourceTakeID, expectedOrder[i].id);
        EXPECT_EQ(record.sourceOriginalSHA256, expectedOrder[i].sha256);
        EXPECT_EQ(fileBytes(pack + u'/' + record.path),
                  fileBytes(audioRoot + u'/' + expectedOrder[i].relativeLocalPath));
        EXPECT_EQ(record.byteCount, expectedOrder[i].byteCount);
    }
    // The last record is the read-me, which comes from no take.
    EXPECT_FALSE(written.files.last().sourceTakeID.has_value());
    EXPECT_EQ(written.files.last().sha256, sha256File(pack + QStringLiteral("/README.txt")));

    // The fixture's 1765400000 seconds are 20:53:20 UTC on 10 December 2025. Either spacing before
    // the colon is accepted, since only the date's form matters.
    const QByteArray manifestText = fileBytes(pack + QStringLiteral("/00-manifest.json"));
    EXPECT_TRUE(manifestText.contains("\"exportedAt\" : \"2025-12-10T20:53:20Z\"")
                || manifestText.contains("\"exportedAt\": \"2025-12-10T20:53:20Z\""))
        << manifestText.toStdString();
    EXPECT_TRUE(manifestText.contains("\"Audio/001-"));  // slashes are not escaped

    const QByteArray readMe = fileBytes(pack + QStringLiteral("/README.txt"));
    EXPECT_TRUE(readMe.startsWith("Zazadu Vodoro local review pack\n\n1. Keep this folder together and open "
                                  "\xe2\x80\x9cOpen Review.html\xe2\x80\x9d in a modern browser.\n"));
    EXPECT_TRUE(readMe.endsWith("It cannot edit the Song Project."));
    // Seven line breaks make eight lines; the text ends on its last sentence without a final
    // break.
    EXPECT_EQ(readMe.count('\n'), 7);

    const auto payload = ReviewPage::embeddedPayload(fileBytes(pack + QStringLiteral("/Open Review.html")));
    // Stops the test here if the page holds no readable payload, as the lines below dereference
    // it.
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->songID, project.song.id);
    EXPECT_EQ(payload->version, version());
    ASSERT_EQ(payload->takes.size(), 3);
    // The page is given the take's original file name to show, while the path beside it is the
    // numbered name inside the pack.
    EXPECT_EQ(payload->takes[0].fileName, expectedOrder[0].fileName);
    EXPECT_EQ(payload->takes[0].relativePath, audio[0]);
    EXPECT_EQ(payload->takes[0].durationSeconds, 180);
}

TEST_F(ReviewPackFixture, WithoutTakesThePackHoldsPageReadMeAndManifest)
{
    // The take is listed in the version but not chosen for export, so it must not reach the pack,
    // and no Audio folder is made for it.
    addTake(project, audioRoot, QStringLiteral("Unused.m4a"), exportedAt, "unused");
    const QString pack = exportPack();
    EXPECT_EQ(QDir(pack).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("00-manifest.json"), QStringLiteral("Open Review.html"),
                           QStringLiteral("README.txt")}));
    EXPECT_TRUE(manifest(pack).selectedTakeIDs.isEmpty());
    EXPECT_EQ(manifest(pack).files.size(), 2);

    // A title of blanks only falls back to "Untitled" in the folder name.
    project.song.title = QStringLiteral(" ");
    EXPECT_TRUE(QFileInfo(exportPack()).fileName().startsWith(QStringLiteral("Untitled - ")));
}

// The embedded data cannot end its script: no title or lyric reaches the page as markup.
TEST_F(ReviewPackFixture, PageEmbedsTheDataAsBase64Only)
{
    // Tries to close the script, open another, break out of quotes and start a comment. It is used
    // as lyric, song title and version name.
    const QString hostile = QStringLiteral("</script><script>alert(1)</script>\"' &amp; <!--");
    project = test::packProject(hostile);
    project.song.title = hostile;
    project.versions[0].name = hostile;
    const QByteArray page = fileBytes(exportPack() + QStringLiteral("/Open Review.html"));

    // Both halves must be in place before the middle is cut out by their sizes.
    ASSERT_TRUE(page.startsWith(ReviewPage::firstHalf()));
    ASSERT_TRUE(page.endsWith(ReviewPage::secondHalf()));
    const QByteArray embedded = page.mid(
        ReviewPage::firstHalf().size(), page.size() - ReviewPage::firstHalf().size() - ReviewPage::secondHalf().size());
    // The Base64 alphabet has no angle bracket, quote or ampersand, so nothing in the data can end
    // the script element.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[A-Za-z0-9+/]+={0,2}$")).match(QString::fromLatin1(embedded)).hasMatch());
    // The one closing tag belongs to the page's own halves.
    EXPECT_EQ(page.count("</script>"), 1);
    EXPECT_FALSE(page.contains("alert"));
    EXPECT_FALSE(page.contains("innerHTML"));
    EXPECT_FALSE(page.contains("http://"));
    EXPECT_FALSE(page.contains("https://"));
    EXPECT_TRUE(page.endsWith("</html>"));
    // The title comes back unchanged, which shows the text was encoded and not stripped.
    EXPECT_EQ(ReviewPage::embeddedPayload(page)->title, hostile);
}

// Every refusal before the pack exists leaves the parent folder as it was.
TEST_F(ReviewPackFixture, RefusalsLeaveNothingBehind)
{
    SongTake& kept = addTake(project, audioRoot, QStringLiteral("Kept.m4a"), exportedAt, "kept");
    // The id is copied because `kept` refers to an element of the project's list and holds only as
    // long as that list is left alone.
    const QUuid keptID = kept.id;
    const QString pack = exportPack({keptID});
    const QByteArray earlierManifest = fileBytes(pack + QStringLiteral("/00-manifest.json"));
    // With a later date, a manifest written by a refused export would differ from the earlier one,
    // so the byte comparison below would notice it.
    exportedAt = exportedAt.addSecs(3600);

    // Lies beside the audio root, where "../secret.m4a" leads. Its true digest goes into the row
    // below, so the location is the only reason left to refuse it.
    putFile(dir.filePath(QStringLiteral("secret.m4a")), "secret");
    const QString secretDigest = sha256File(dir.filePath(QStringLiteral("secret.m4a")));
    using Change = std::function<void(ZoduzeProjectV1&, QUuid&, QSet<QUuid>&)>;
    // `change` spoils one of the export's arguments. `expectError` receives the export as an
    // action, so a row can ask for an exact error or, like the last one, just for a type.
    struct Row {
        const char* name;
        Change change;
        std::function<void(const std::function<void()>&)> expectError;
    };
    const auto error = [](ExportPackError expected) {
        return [expected](const std::function<void()>& action) { expectThrowsEqual(action, expected); };
    };
    const Row rows[] = {
        {"unknown version", [](auto&, QUuid& version, auto&) { version = Text::newUuid(); },
         error(ExportPackError::versionNotFound(reviewPack))},
        {"version of another song", [](ZoduzeProjectV1& p, auto&, auto&) { p.versions[0].songID = Text::newUuid(); },
         error(ExportPackError::invalidManifest(reviewPack))},
        {"take not in the version", [](auto&, auto&, QSet<QUuid>& takes) { takes.insert(Text::newUuid()); },
         error(ExportPackError::takeNotInVersion())},
        {"take gone from the project",
         [](ZoduzeProjectV1& p, auto&, QSet<QUuid>& takes) {
             // The version lists this id but no take in the project has it, which sets this row
             // apart from the one before.
             const QUuid gone = Text::newUuid();
             p.versions[0].selectedTakeIDs.append(gone);
             takes.insert(gone);
         },
         error(ExportPackError::takeUnavailable())},
        {"missing original",
         [](ZoduzeProjectV1& p, auto&, auto&) { p.takes[0].relativeLocalPath = QStringLiteral("takes/none.m4a"); },
         error(ExportPackError::missingOriginal(reviewPack, QStringLiteral("Kept.m4a")))},
        {"original outside the audio root",
         [&](ZoduzeProjectV1& p, auto&, auto&) {
             p.takes[0].relativeLocalPath = QStringLiteral("../secret.m4a");
             p.takes[0].sha256 = secretDigest;
         },
         error(ExportPackError::missingOriginal(reviewPack, QStringLiteral("Kept.m4a")))},
        {"changed original", [](ZoduzeProjectV1& p, auto&, auto&) { p.takes[0].sha256 = QString(64, u'0'); },
         error(ExportPackError::originalChecksumMismatch(reviewPack, QStringLiteral("Kept.m4a")))},
        {"document beyond its limits",
         [](ZoduzeProjectV1& p, auto&, auto&) { p.versions[0].document.edit().schemaVersion = 2; },
         [](const std::function<void()>& action) { EXPECT_THROW(action(), StudioDomainError); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row works on fresh copies, so its change cannot leak into the next. The export
        // therefore calls the exporter directly, as the fixture's helper would use the unchanged
        // project.
        ZoduzeProjectV1 changed = project;
        QUuid versionID = version().id;
        QSet<QUuid> takes{keptID};
        row.change(changed, versionID, takes);
        row.expectError([&] { exporter.exportPack(changed, audioRoot, parent, versionID, takes, exportedAt); });
        EXPECT_EQ(inParent(), QStringList{packName});
        EXPECT_EQ(fileBytes(pack + QStringLiteral("/00-manifest.json")), earlierManifest);
    }
}

TEST_F(ReviewPackFixture, ExportingAgainReplacesThePackWithoutLeftovers)
{
    const QUuid id = addTake(project, audioRoot, QStringLiteral("Take.m4a"), exportedAt, "take").id;
    exportPack({id});
    // A backup folder such as an interrupted export could leave behind. The export must clear it
    // away as well, or the last check finds a second entry.
    putFile(dir.filePath(QStringLiteral("out/.") + packName + QStringLiteral(".backup/stale")), "stale");
    exportedAt = exportedAt.addSecs(60);
    const QString pack = exportPack();
    EXPECT_EQ(manifest(pack).exportedAt, exportedAt);
    // The first pack had audio and the second has none, so an Audio folder here would mean the new
    // pack was merged into the old one.
    EXPECT_FALSE(QFileInfo::exists(pack + QStringLiteral("/Audio")));
    EXPECT_EQ(inParent(), QStringList{packName});
}

TEST_F(ReviewPackFixture, ValidationFindsEveryChange)
{
    const QUuid id = addTake(project, audioRoot, QStringLiteral("Take.m4a"), exportedAt, "take audio").id;
    const QString pack = exportPack({id});
    const QString page = pack + QStringLiteral("/Open Review.html");
    const QString audio = pack + QStringLiteral("/Audio/001-Take.m4a");
    const QString manifestPath = pack + QStringLiteral("/00-manifest.json");
    // Kept to undo each change, so that a later refusal has a single cause.
    const QByteArray pageBytes = fileBytes(page);
    const QByteArray manifestBytes = fileBytes(manifestPath);

    // Hidden files, also those inside a hidden folder, do not count as additions to the pack.
    putFile(pack + QStringLiteral("/.DS_Store"), "hidden");
    putFile(pack + QStringLiteral("/Audio/.hidden/x"), "hidden");
    EXPECT_NO_THROW(exporter.validate(pack));

    QByteArray flipped = pageBytes;
    // Flipping one bit keeps the size the same, so only the hash can give the change away.
    flipped[100] = char(flipped[100] ^ 1);
    putFile(page, flipped);
    expectThrowsEqual([&] { exporter.validate(pack); },
                      ExportPackError::outputChecksumMismatch(reviewPack, QStringLiteral("Open Review.html")));
    putFile(page, pageBytes);

    // No record names this file, so the manifest as a whole is at fault and the error carries no
    // path.
    putFile(pack + QStringLiteral("/notes.txt"), "added");
    expectThrowsEqual([&] { exporter.validate(pack); }, ExportPackError::invalidManifest(reviewPack));
    QFile::remove(pack + QStringLiteral("/notes.txt"));

    // A listed file that is gone is reported like a changed one, under its path in the pack.
    QFile::remove(audio);
    expectThrowsEqual([&] { exporter.validate(pack); },
                      ExportPackError::outputChecksumMismatch(reviewPack, QStringLiteral("Audio/001-Take.m4a")));
    putFile(audio, "take audio");
    EXPECT_NO_THROW(exporter.validate(pack));

    const std::pair<QByteArray, QByteArray> manifestEdits[] = {
        {"com.zoduze.studio.local-review-pack", "com.zoduze.studio.other-pack"},
        {"\"zuvezidozirari\"", "\"json\""},
    };
    for (const auto& [from, to] : manifestEdits) {
        // Starts from the original bytes each time, so the edits do not add up.
        // QByteArray::replace changes its object, hence the copy.
        putFile(manifestPath, QByteArray(manifestBytes).replace(from, to));
        expectThrowsEqual([&] { exporter.validate(pack); }, ExportPackError::invalidManifest(reviewPack));
    }
    // Renaming a required key fails in decoding, before any comparison with the folder, so the
    // error is of another type.
    putFile(manifestPath, QByteArray(manifestBytes).replace("\"versionName\"", "\"name\""));
    EXPECT_THROW(exporter.validate(pack), Json::DecodingError);
    // A record may only name a file inside the pack.
    putFile(manifestPath, QByteArray(manifestBytes).replace("\"README.txt\"", "\"../README.txt\""));
    expectThrowsEqual([&] { exporter.validate(pack); },
                      ExportPackError::outputChecksumMismatch(reviewPack, QStringLiteral("../README.txt")));
}

TEST(ExportPackInstall, FailedCheckOfTheInstalledCopyBringsTheEarlierBack)
{
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("Pack"));
    const QString staging = dir.filePath(QStringLiteral(".Pack.staging"));
    putFile(destination + QStringLiteral("/a.txt"), "earlier");
    putFile(staging + QStringLiteral("/a.txt"), "later");

    // A type local to this test, so catching it proves that the exception of the check itself came
    // through install.
    struct Refused {};
    EXPECT_THROW(ExportPackFolder::install(staging, destination, [](const QString&) { throw Refused(); }), Refused);
    EXPECT_EQ(fileBytes(destination + QStringLiteral("/a.txt")), "earlier");
    // Neither the staging folder nor a backup of the earlier pack is left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Pack")});
}

}  // namespace
}  // namespace zoduze
