/*
 * Runs whole song exports against temporary folders and compares the returned result, the files on
 * disk and the errors thrown. A sample song is wrapped in a project and handed to an exporter,
 * which does its work on a serial worker and answers through a future. The writing tests before
 * the last one go through a helper that waits for that future, so they read as plain calls; the
 * last one keeps the future and holds the worker back to look at the queue itself.
 */
#include "Exports/SongExporter.h"
#include "Exports/StudioExportValidator.h"
#include "Exports/internal/ZipArchive.h"
#include "LyricSheetFixtures.h"

#include "Domain/StudioDomainError.h"
#include "Foundation/FileError.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <future>

namespace zoduze {
namespace {

// The project that comes out passes the exporter's checks as it is, so a test can spoil one field
// and know that this field caused the refusal.
ZoduzeProjectV1 project()
{
    StudioHandoff h = test::sampleHandoff();
    h.song = test::lyricSheetSong();
    return ZoduzeProjectV1::make(1, std::nullopt, h.song, h.versions, h.takes, h.contributors, h.splitProposals,
                                 h.feedback);
}

// result() waits for the export and rethrows what it threw, which is why callers can put
// EXPECT_THROW around this call. The wait also ends before the local worker is destroyed.
SongExportResult exportWith(StudioExportFormat format, const ZoduzeProjectV1& p, const QString& destination)
{
    SerialExecutor worker(QStringLiteral("song exports"));
    return DefaultSongExporter(format, worker).exportProject(p, QString(), destination, false, true).result();
}

TEST(DefaultSongExporter, WritesAndChecksEveryFormat)
{
    QTemporaryDir dir;
    const ZoduzeProjectV1 p = project();
    for (const StudioExportFormat format : allCases<StudioExportFormat>()) {
        SCOPED_TRACE(ExportFormat::id(format).toStdString());
        // The id is part of the name because song JSON and metadata JSON share the extension json
        // and would otherwise overwrite each other.
        const QString destination = dir.filePath(ExportFormat::id(format) + u'.' + ExportFormat::fileExtension(format));
        const SongExportResult result = exportWith(format, p, destination);
        const QFileInfo written(destination);
        // A package is a folder without one length of its own, so its count is expected to be 0;
        // the other formats must report the exact size on disk.
        EXPECT_EQ(result, (SongExportResult{format, destination, written.isDir() ? 0 : written.size()}));
        EXPECT_EQ(result.byteCount == 0, format == StudioExportFormat::zoduzeSong);
        EXPECT_NO_THROW(StudioExportValidator::validate(format, destination, p.song.title));
        // The same export again gives an equal result; only the metadata's export time may change its length.
        if (format != StudioExportFormat::metadataJSON) {
            // The second export goes to the same path, so this also covers replacing an earlier
            // file or package folder.
            EXPECT_EQ(exportWith(format, p, destination), result);
        }
    }
    const QByteArray csv = test::readFile(dir.filePath(QStringLiteral("creditsCSV.csv")));
    EXPECT_TRUE(csv.endsWith('"' + StudioExportService::rightsDisclaimer.toUtf8() + "\"\n"));
    EXPECT_TRUE(test::readFile(dir.filePath(QStringLiteral("metadataJSON.json"))).contains("\"feedback\""));
}

TEST(DefaultSongExporter, RefusesAProjectBeforeWritingAnything)
{
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("sheet.pdf"));

    ZoduzeProjectV1 otherID = project();
    // The song keeps its own ID, so the mismatch is the only thing wrong here.
    otherID.projectID = Text::newUuid();
    try {
        exportWith(StudioExportFormat::pdf, otherID, destination);
        ADD_FAILURE() << "exported";
    } catch (const ExportValidationError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The export could not be validated: Project and song IDs differ."));
    }

    ZoduzeProjectV1 badDocument = project();
    badDocument.song.document.schemaVersion = 2;
    SerialExecutor worker(QStringLiteral("song exports"));
    EXPECT_THROW(DefaultSongExporter(StudioExportFormat::docx, worker).validate(badDocument), StudioDomainError);
    EXPECT_THROW(exportWith(StudioExportFormat::docx, badDocument, destination), StudioDomainError);
    EXPECT_TRUE(test::folderEntries(dir.path()).isEmpty());
}

// An export that fails once written (here, a folder stands where the file goes) is not left beside its
// destination, and what was there stays. A title holding a lone surrogate, which UTF-8 cannot carry, is
// written as the title rule shows it and passes its check.
TEST(DefaultSongExporter, AnExportThatFailsIsNotLeftInPlace)
{
    QTemporaryDir dir;
    ZoduzeProjectV1 unwritable = project();
    unwritable.song.title = QString(QChar(0xD800));
    const QString folder = dir.filePath(QStringLiteral("earlier.txt"));
    QDir().mkpath(folder);
    test::writeFile(folder + QStringLiteral("/inside"), "Earlier\n");
    EXPECT_THROW(exportWith(StudioExportFormat::plainText, unwritable, folder), FileError);
    // The exact list also rules out a temporary file left beside the folder.
    EXPECT_EQ(test::folderEntries(dir.path()), QStringList{QStringLiteral("earlier.txt")});
    EXPECT_EQ(test::readFile(folder + QStringLiteral("/inside")), "Earlier\n");

    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    // The same title goes through to a free path, so the failure above came from the folder.
    exportWith(StudioExportFormat::plainText, unwritable, fresh);
    EXPECT_TRUE(test::readFile(fresh).startsWith("\xEF\xBF\xBD\n"));
}

// Exporters handed the same worker run their exports there one after another, so whoever owns the worker
// can wait for every export handed in before.
TEST(DefaultSongExporter, ExportsQueueOnTheWorkerTheyAreGiven)
{
    QTemporaryDir dir;
    SerialExecutor worker(QStringLiteral("song exports"));
    std::promise<void> release;
    // Occupies the worker until the promise is set. share() gives a copyable future, so the lambda
    // that holds it can be copied too.
    worker.run([gate = release.get_future().share()] { gate.wait(); });

    const QString text = dir.filePath(QStringLiteral("sheet.txt"));
    const QString markdown = dir.filePath(QStringLiteral("sheet.md"));
    const auto exportTo = [&](StudioExportFormat format, const QString& destination) {
        return DefaultSongExporter(format, worker).exportProject(project(), QString(), destination, false, false);
    };
    const QFuture<SongExportResult> first = exportTo(StudioExportFormat::plainText, text);
    const QFuture<SongExportResult> second = exportTo(StudioExportFormat::markdown, markdown);
    EXPECT_FALSE(first.isFinished() || second.isFinished());
    EXPECT_TRUE(test::folderEntries(dir.path()).isEmpty()) << "an export ran beside the worker's earlier job";

    release.set_value();
    // This empty job is queued last, so its end means that both exports before it have ended.
    worker.run([] {}).waitForFinished();
    ASSERT_TRUE(first.isFinished() && second.isFinished());
    EXPECT_EQ(first.result().destinationPath, text);
    EXPECT_EQ(second.result().destinationPath, markdown);
}

}  // namespace
}  // namespace zoduze
