/*
 * Holds the format table, the exported bytes, the file writes and the suggested file names to
 * fixed expectations. The text formats are compared with the song serialisers called directly on
 * the same handoff. A written markdown file is in turn compared with the bytes produced in memory,
 * so both ways out of the service have to agree. Failed writes are judged by the error, by the
 * earlier file and by what else lies in the folder.
 */
#include "ExportSupport.h"
#include "LyricSheetFixtures.h"

#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Foundation/FileError.h"
#include "common/FileSizeLimit.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

namespace zoduze {
namespace {

using namespace StudioExportService;
using test::expectThrowsEqual;
using test::sampleHandoff;

TEST(StudioExportFormat, CasesInPickerOrderAndExactRawValues)
{
    const QList<StudioExportFormat> all = allCases<StudioExportFormat>();
    // A new format has to change this count; one added at either end also changes the first or
    // last case below.
    ASSERT_EQ(all.size(), 9);
    EXPECT_EQ(all.first(), StudioExportFormat::zoduzeSong);
    EXPECT_EQ(all.last(), StudioExportFormat::creditsCSV);
    EXPECT_EQ(ExportFormat::fromRawValue(u"songJSON"), StudioExportFormat::songJSON);
    // Raw values are matched exactly: another letter case, or the bare file extension, finds
    // nothing.
    EXPECT_EQ(ExportFormat::fromRawValue(u"SongJSON"), std::nullopt);
    EXPECT_EQ(ExportFormat::fromRawValue(u"json"), std::nullopt);
    for (const StudioExportFormat format : all) {
        EXPECT_EQ(ExportFormat::fromRawValue(ExportFormat::id(format)), format);
        EXPECT_FALSE(ExportFormat::displayName(format).isEmpty());
    }
    EXPECT_EQ(ExportFormat::displayName(StudioExportFormat::creditsCSV), QStringLiteral("Credits & approvals"));
    EXPECT_EQ(ExportFormat::fileExtension(StudioExportFormat::zoduzeSong), QStringLiteral("zoduzesong"));
}

// A row left half filled would show a blank card or propose a name without an extension.
TEST(StudioExportFormat, EveryRowIsFilledInAndOnlyThePackageIsAFolder)
{
    for (const StudioExportFormat format : allCases<StudioExportFormat>()) {
        SCOPED_TRACE(ExportFormat::id(format).toStdString());
        const StudioExportFormatDescriptor& row = ExportFormat::descriptor(format);
        // A row names its own format, so a row looked up under the wrong format shows here.
        EXPECT_EQ(row.format, format);
        for (const char* text : {row.name, row.extension, row.symbol, row.description})
            EXPECT_NE(std::strlen(text), 0U);
        // Checks both directions: the package must be stored as a folder, and no other format may
        // be.
        EXPECT_EQ(row.storage == ExportStorage::folder, format == StudioExportFormat::zoduzeSong);
    }
}

TEST(StudioExportService, FolderAndFileFormatsNeedADestination)
{
    // The package is refused because it is a folder, but docx is refused too although it ends up
    // as one file. Bytes in memory are not available for every single-file format.
    for (const StudioExportFormat format : {StudioExportFormat::zoduzeSong, StudioExportFormat::docx}) {
        expectThrowsEqual([&] { data(format, sampleHandoff(), true); }, ExportError::requiresFileURL());
    }
    EXPECT_EQ(ExportError::requiresFileURL().message(),
              QStringLiteral("This export format must be written to a file URL."));
    EXPECT_EQ(ExportError::checksumMismatch(QStringLiteral("song.cho")).message(),
              QStringLiteral("The Zoduze Song package checksum does not match song.cho."));
}

TEST(StudioExportService, TextFormatsAreTheSongTextsAsUtf8)
{
    // The Ü takes two bytes in UTF-8, so another encoding would show in the comparisons below.
    const StudioHandoff h = sampleHandoff(QStringLiteral("Über Blau"));
    EXPECT_EQ(data(StudioExportFormat::chordPro, h, false),
              ChordPro::serialize(h.song.document, h.song.title).toUtf8());
    EXPECT_EQ(data(StudioExportFormat::plainText, h, false),
              SongDocumentLogic::plainText(h.song.document, h.song.title).toUtf8());
    EXPECT_EQ(data(StudioExportFormat::markdown, h, false),
              SongDocumentLogic::markdown(h.song.document, h.song.title).toUtf8());
    // These three bytes are the UTF-8 byte order mark. The text has to start without it.
    EXPECT_FALSE(data(StudioExportFormat::chordPro, h, false).startsWith("\xEF\xBB\xBF"));
}

TEST(StudioExportService, SongJsonHoldsOnlyTheDocument)
{
    const StudioHandoff h = sampleHandoff();
    const QByteArray bytes = data(StudioExportFormat::songJSON, h, false);
    const Json::Value json = Json::parse(bytes);
    QStringList keys;
    for (const auto& member : json.asObject()) keys.append(member.first);
    // Sorted, so that this comparison asks only which keys are there. Their order in the bytes is
    // checked separately below.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"blocks", "properties", "schemaVersion"}));
    EXPECT_TRUE(bytes.contains('\n'));
    EXPECT_LT(bytes.indexOf("\"blocks\""), bytes.indexOf("\"schemaVersion\""));
    EXPECT_EQ(Json::decode<ZoduzeSongDocumentV1>(bytes), h.song.document);
}

TEST(StudioExportService, WriteReplacesAnExistingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("song.md"));
    // With an old text longer than the new one, a write that did not cut the file would leave the
    // old ending behind.
    test::writeFile(path, "an older and much longer text than the new one will be, surely");
    const StudioHandoff h = sampleHandoff();
    write(StudioExportFormat::markdown, h, dir.path(), path, false, false);
    EXPECT_EQ(test::readFile(path), data(StudioExportFormat::markdown, h, false));
}

// A disk that fills up while an export is written: the earlier file stays as it was, and the error says why.
TEST(StudioExportService, AShortWriteFailsWithTheSystemsReasonAndKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("song.md"));
    test::writeFile(path, "earlier");
    const StudioHandoff h = sampleHandoff();
    // With files limited to 16 bytes, the markdown text fails part of the way through. The earlier
    // content is written before the limit applies. The callback hands out the error's message, or
    // nullopt if the write succeeded, and the checks follow outside it.
    const std::optional<QString> failure = zoduze::testing::withFileSizeLimit(16, [&]() -> std::optional<QString> {
        try {
            write(StudioExportFormat::markdown, h, dir.path(), path, false, false);
        } catch (const FileError& error) {
            return error.message();
        }
        return std::nullopt;
    });
    ASSERT_TRUE(failure.has_value()) << "the write went through";
    // The reason is taken from the system for EFBIG, so the test does not depend on how a platform
    // words it.
    EXPECT_EQ(*failure, QStringLiteral("The file “song.md” couldn’t be saved. %1.").arg(qt_error_string(EFBIG)));
    EXPECT_EQ(test::readFile(path), QByteArray("earlier"));
    // Only the earlier file may remain; a half-written temporary file would be a second entry.
    EXPECT_EQ(test::folderEntries(dir.path()), QStringList{QStringLiteral("song.md")});
}

TEST(StudioExportService, SuggestedFileNames)
{
    // The rows show the rule at work. "Northbound (Demo)" is put in lower case, the space and
    // bracket between its words become one dash, and the closing bracket leaves none at the end.
    // Accents go from Latin letters, underscores stay, and a blank title becomes "song".
    const struct {
        QString title;
        StudioExportFormat format;
        QString expected;
    } cases[] = {
        {QStringLiteral("Northbound (Demo)"), StudioExportFormat::pdf, QStringLiteral("northbound-demo.pdf")},
        {QString(), StudioExportFormat::pdf, QStringLiteral("song.pdf")},
        {QStringLiteral("  "), StudioExportFormat::plainText, QStringLiteral("song.txt")},
        {QStringLiteral("Über Blau"), StudioExportFormat::markdown, QStringLiteral("uber-blau.md")},
        {QStringLiteral("Café Noir"), StudioExportFormat::chordPro, QStringLiteral("cafe-noir.cho")},
        // Letters of every script stay, so songs in other languages get names of their own.
        {QStringLiteral("Песня"), StudioExportFormat::docx, QStringLiteral("песня.docx")},
        {QStringLiteral("أغنية الحب"), StudioExportFormat::pdf, QStringLiteral("أغنية-الحب.pdf")},
        {QStringLiteral("שיר ישן"), StudioExportFormat::chordPro, QStringLiteral("שיר-ישן.cho")},
        {QStringLiteral("夜の歌 (Demo)"), StudioExportFormat::pdf, QStringLiteral("夜の歌-demo.pdf")},
        {QStringLiteral("नमस्ते"), StudioExportFormat::plainText, QStringLiteral("नमस्ते.txt")},
        // Names some systems refuse.
        {QStringLiteral("CON"), StudioExportFormat::pdf, QStringLiteral("con_.pdf")},
        // The title as it shows: the override that would turn its letters around goes.
        {QStringLiteral("a\u202Egpj.exe"), StudioExportFormat::pdf, QStringLiteral("agpj-exe.pdf")},
        {QStringLiteral("a_b-c"), StudioExportFormat::metadataJSON, QStringLiteral("a_b-c.json")},
        {QStringLiteral("a_b-c"), StudioExportFormat::songJSON, QStringLiteral("a_b-c.json")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(suggestedFileName(c.title, c.format), c.expected) << c.title.toStdString();
    }
}

TEST(StudioExportService, TitlesThatFoldToNothingStillTellSongsApart)
{
    // Neither title leaves a character to build a name from, so the name is "song-" followed by a
    // part that depends on the title.
    const QString guitar = suggestedFileName(QStringLiteral("🎸🔥"), StudioExportFormat::pdf);
    const QString dashes = suggestedFileName(QStringLiteral("--"), StudioExportFormat::pdf);
    EXPECT_TRUE(guitar.startsWith(u"song-") && guitar.endsWith(u".pdf")) << guitar.toStdString();
    // Only the length of this sample counts: eight characters stand between the dash and the
    // extension.
    EXPECT_EQ(guitar.size(), QStringLiteral("song-12345678.pdf").size());
    EXPECT_NE(guitar, dashes);
    // The same title has to give the same name again, so the added part cannot be random.
    EXPECT_EQ(guitar, suggestedFileName(QStringLiteral("🎸🔥"), StudioExportFormat::pdf));
    // A very long title still fits a file system's name limit, cut between whole characters.
    const QString name = suggestedFileName(QString(300, QChar(0x6F22)), StudioExportFormat::docx);
    // The character takes three bytes in UTF-8, so 300 of them would need 900. Beside the five
    // bytes of ".docx" there is room for at most 83 whole ones, 249 bytes.
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_TRUE(name.endsWith(u"\u6F22.docx"));
}

TEST(StudioExportService, SuggestedFileNamesDoNotDependOnTheSystemLocale)
{
    // Keeps the current default locale, so that it can be put back.
    const QLocale before;
    // Turkish maps "I" to a dotless "ı", which the name then drops.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const QString name = suggestedFileName(QStringLiteral("INTRO IDEA"), StudioExportFormat::pdf);
    // Restored before the check, as the default holds for the whole process and would reach the
    // tests that run later.
    QLocale::setDefault(before);
    EXPECT_EQ(name, QStringLiteral("intro-idea.pdf"));
}

TEST(StudioExportService, RightsDisclaimerIsTheFixedSentence)
{
    // The length catches an edit that adds or drops characters without repeating the sentence
    // here.
    EXPECT_EQ(rightsDisclaimer.size(), 147);
    // The credits CSV puts the sentence between quotes as it is; a quote inside it would have to
    // be doubled there.
    EXPECT_FALSE(rightsDisclaimer.contains(u'"'));
}

}  // namespace
}  // namespace zoduze
