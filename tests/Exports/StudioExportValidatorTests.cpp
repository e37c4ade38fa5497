/*
 * Builds exports of a sample song with the application's own writers, hands them to the validator
 * as bytes or as a file path, and compares the outcome with the expected error. Most tests are
 * tables whose rows pair an export with an optional message, where no message means that the check
 * must pass. Damaged DOCX files come from taking a written sheet apart into its parts, changing
 * them and packing them again, either stored or deflated. Files go into a temporary folder that a
 * test makes for itself, so the tests share nothing but the constant title.
 */
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/SongTitle.h"
#include "Exports/StudioExportValidator.h"
#include "Exports/internal/DocxLyricSheet.h"
#include "Exports/internal/SongPackage.h"
#include "Exports/internal/ZipArchive.h"
#include "Foundation/FileError.h"
#include "LyricSheetFixtures.h"

#include "Domain/StudioDomainError.h"

#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <array>

namespace zoduze {
namespace {

using StudioExportValidator::validate;

// Some rows spell this title out by hand, such as the upper-case text and the sheet with its
// header further down, so a change here has to be repeated there.
const QString title = QStringLiteral("Northbound (Demo)");

// Runs a check and gives the message it fails with, or nothing when it passes.
std::optional<QString> failure(const std::function<void()>& check)
{
    // Only StudioError and types derived from it become a message. Any other exception passes
    // through to GoogleTest, which reports it as a failure of the running test.
    try {
        check();
    } catch (const StudioError& error) {
        return error.message();
    }
    return std::nullopt;
}

TEST(StudioExportValidator, ChecksExportBytesByFormat)
{
    const StudioHandoff h = test::sampleHandoff(title);
    // Holds the handoff by reference, so it may be called only while that is alive; the rows call
    // it while the table is being built.
    const auto bytes = [&h](StudioExportFormat format) { return StudioExportService::data(format, h, false); };
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is an opening bracket and no continuation
    // byte. The bytes are therefore malformed even though the title follows in plain ASCII.
    const QByteArray notUtf8("\xC3\x28 Northbound (Demo)");
    QByteArray schemaTwo = bytes(StudioExportFormat::songJSON);
    // Both spellings of the pair are tried, with and without a blank before the colon, and the one
    // that does not occur leaves the bytes as they are. If neither occurred, the row would hold a
    // version 1 document and its expected message would not come.
    schemaTwo.replace("\"schemaVersion\" : 1", "\"schemaVersion\" : 2");
    schemaTwo.replace("\"schemaVersion\": 1", "\"schemaVersion\": 2");
    // Opens the messages about wrong content. The ones about UTF-8, the schema version, an
    // unreadable PDF or a needed file URL come without it.
    const QString content = QStringLiteral("The export could not be validated: ");

    // The DOCX and package rows expect to be sent to the file check whether the bytes hold text or
    // nothing. The credits row with a stray 0xFF at its end expects the disclaimer message, unlike
    // ChordPro and Markdown, where malformed bytes are reported as invalid UTF-8.
    const struct {
        const char* name;
        StudioExportFormat format;
        QByteArray data;
        std::optional<QString> message;
    } rows[] = {
        {"docx bytes", StudioExportFormat::docx, bytes(StudioExportFormat::plainText),
         "This export validator requires a file URL."},
        {"package bytes", StudioExportFormat::zoduzeSong, {}, "This export validator requires a file URL."},
        {"chordpro", StudioExportFormat::chordPro, bytes(StudioExportFormat::chordPro), std::nullopt},
        {"chordpro of another song", StudioExportFormat::chordPro, "{title: Southbound}\n[C]Hello\n",
         content + "ChordPro did not round-trip its title and content."},
        {"chordpro not utf-8", StudioExportFormat::chordPro, notUtf8, "The export is not valid UTF-8."},
        {"plain text", StudioExportFormat::plainText, bytes(StudioExportFormat::plainText), std::nullopt},
        {"markdown", StudioExportFormat::markdown, bytes(StudioExportFormat::markdown), std::nullopt},
        {"title in other case", StudioExportFormat::plainText, "NORTHBOUND (DEMO)\n",
         content + "The text export is empty or missing its title."},
        {"markdown not utf-8", StudioExportFormat::markdown, notUtf8, "The export is not valid UTF-8."},
        {"song json", StudioExportFormat::songJSON, bytes(StudioExportFormat::songJSON), std::nullopt},
        {"song json schema 2", StudioExportFormat::songJSON, schemaTwo, "Unsupported song schema version 2."},
        {"metadata", StudioExportFormat::metadataJSON, bytes(StudioExportFormat::metadataJSON), std::nullopt},
        {"metadata array", StudioExportFormat::metadataJSON, "[1, 2]", content + "Metadata is not a JSON object."},
        {"credits", StudioExportFormat::creditsCSV, bytes(StudioExportFormat::creditsCSV), std::nullopt},
        {"credits not utf-8", StudioExportFormat::creditsCSV, bytes(StudioExportFormat::creditsCSV) + "\xFF",
         content + "Credits export is missing its workflow disclaimer."},
        {"pdf", StudioExportFormat::pdf, bytes(StudioExportFormat::pdf), std::nullopt},
        {"pdf garbage", StudioExportFormat::pdf, "%PDF-1.5 nothing else", "The generated PDF could not be parsed."},
        {"pdf of another song", StudioExportFormat::pdf,
         StudioExportService::pdfData(test::lyricSheetSong(QStringLiteral("Southbound"))),
         content + "PDF text does not contain the project title."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Comparing optionals covers both directions at once: a check that passes where a message
        // was expected fails the row just as a wrong message does.
        EXPECT_EQ(failure([&] { validate(row.format, row.data, title); }), row.message);
    }
    // Bytes that are not JSON fail with the parser's own error.
    EXPECT_THROW(validate(StudioExportFormat::metadataJSON, QByteArray("{nope"), title), Json::DecodingError);
}

// An empty title is written, and looked for, as "Untitled song"; a sheet of another title does not carry it.
TEST(StudioExportValidator, AnEmptyTitleIsFoundOnlyAsUntitledSong)
{
    // The two handoffs differ only in the title they are given, so the outcome below depends on
    // the title alone.
    const StudioHandoff untitled = test::sampleHandoff(QString());
    const StudioHandoff titled = test::sampleHandoff(title);
    for (const StudioExportFormat format : {StudioExportFormat::chordPro, StudioExportFormat::pdf,
                                            StudioExportFormat::plainText, StudioExportFormat::markdown}) {
        SCOPED_TRACE(ExportFormat::id(format).toStdString());
        EXPECT_NO_THROW(validate(format, StudioExportService::data(format, untitled, false), QString()));
        // The titled sheet says "Northbound (Demo)" and nowhere "Untitled song". An empty expected
        // title must therefore not be taken as text that any sheet contains.
        EXPECT_THROW(validate(format, StudioExportService::data(format, titled, false), QString()),
                     ExportValidationError);
    }
}

// The writer's text of a song read back is not always the song: surrounding blanks of the title are
// trimmed, and a kept directive that is a title directive reads as one. Neither is a damaged export.
TEST(StudioExportValidator, ChordProCheckAcceptsWhatReadingBackExplains)
{
    // The document holds no title here; serialize() takes it as a separate argument, which lets
    // the rows combine one document with many titles.
    const auto withBlocks = [](QList<SongBlock> blocks) {
        ZoduzeSongDocumentV1 document;
        document.blocks = std::move(blocks);
        return document;
    };
    const ZoduzeSongDocumentV1 plain = withBlocks(
        {test::section(SongSectionType::verse, QStringLiteral("Verse 1"), {QStringLiteral("[C]Hello")})});
    // The first lyric has the form of a title directive. The header above it still gives the
    // song's real title, so the line must not count as a second, conflicting one.
    const ZoduzeSongDocumentV1 titleLyric = withBlocks(
        {test::section(SongSectionType::verse, QStringLiteral("Verse 1"),
                       {QStringLiteral("{title: Other}"), QStringLiteral("Hello")})});
    // {t: ...} is the short form of the ChordPro title directive, kept here as raw text instead of
    // as a lyric.
    const ZoduzeSongDocumentV1 titleRaw = withBlocks({RawChordProBlock{Text::newUuid(), QStringLiteral("{t: Other}")}});
    // Starting point for the rows that keep the bytes and change the expected title, or cut the
    // first line off the bytes.
    const QByteArray written = ChordPro::serialize(plain, title).toUtf8();
    const QString mismatch = QStringLiteral(
        "The export could not be validated: ChordPro did not round-trip its title and content.");
    // The offending line follows this text as it stands in the sheet, so the row with the bare
    // backslash expects the message to end in {title: back\slash}.
    const QString unread = QStringLiteral(
        "The export could not be validated: ChordPro readers would not read this line as written: ");

    const struct {
        const char* name;
        QByteArray data;
        // The title as the song stores it, which need not be what the sheet carries.
        // "North\nbound" is accepted for a sheet that says "North bound", while "Northbound
        // (Demo)" with two blanks is refused for a sheet that has one. Blanks inside a title
        // count; a line break is expected as a blank.
        QString expectedTitle;
        std::optional<QString> message;
    } rows[] = {
        {"trailing space", ChordPro::serialize(plain, title + u' ').toUtf8(), title + u' ', std::nullopt},
        {"blanks around", ChordPro::serialize(plain, QStringLiteral("\t Northbound  ")).toUtf8(),
         QStringLiteral("\t Northbound  "), std::nullopt},
        // The sheet carries the title as the title rule shows it.
        {"only blanks", ChordPro::serialize(plain, SongTitle::untitled).toUtf8(), QStringLiteral("   "), std::nullopt},
        {"title over two lines", ChordPro::serialize(plain, QStringLiteral("North bound")).toUtf8(),
         QStringLiteral("North\nbound"), std::nullopt},
        {"title over two lines, as stored", ChordPro::serialize(plain, QStringLiteral("North\nbound")).toUtf8(),
         QStringLiteral("North\nbound"), mismatch},
        {"lyric shaped as a title directive", ChordPro::serialize(titleLyric, title).toUtf8(), title, std::nullopt},
        {"raw block reads as a title", ChordPro::serialize(titleRaw, title).toUtf8(), title, std::nullopt},
        {"other song's title", written, QStringLiteral("Southbound"), mismatch},
        {"title with blanks inside changed", written, QStringLiteral("Northbound  (Demo)"), mismatch},
        {"header gone", written.mid(written.indexOf('\n') + 1), title, mismatch},
        {"header of another song, ours further down",
         "{title: Southbound}\n\n{start_of_verse: Verse 1}\n{title: Northbound (Demo)}\n{end_of_verse}\n", title,
         mismatch},
        {"empty", QByteArray(), title, mismatch},
        // Read as other ChordPro readers read escapes: what the writer escapes passes, a bare backslash or brace
        // outside comments and tabs does not.
        {"a title of backslashes and braces",
         ChordPro::serialize(titleLyric, QStringLiteral(R"(back\slash {x})")).toUtf8(),
         QStringLiteral(R"(back\slash {x})"), std::nullopt},
        {"a bare backslash in the title", "{title: back\\slash}\n\n{sov}\nla\n{eov}\n", QStringLiteral(R"(back\slash)"),
         unread + QStringLiteral(R"({title: back\slash})")},
        {"a bare brace in a lyric", "{title: T}\n\n{sov}\n[C]a {x} b\n{eov}\n", QStringLiteral("T"),
         unread + QStringLiteral("[C]a {x} b")},
        {"a comment and a tab hold what they like", "{title: T}\n# a\\b {\n{sot}\ne|\\{|\n{eot}\n{sov}\nla\n{eov}\n",
         QStringLiteral("T"), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(failure([&] { validate(StudioExportFormat::chordPro, row.data, row.expectedTitle); }), row.message);
    }
}

// The written sheet's parts, to be rebuilt into damaged archives.
QList<std::pair<QString, QByteArray>> docxParts(const QString& path)
{
    const ZipArchive::Reader reader(path);
    QList<std::pair<QString, QByteArray>> parts;
    // The parts keep the order of entryPaths(), and the tests pick them by position (1, 2 and 3).
    // A change of that order would make them damage a different part.
    for (const QString& entry : DocxLyricSheet::entryPaths()) parts.append({entry, reader.extract(entry)});
    return parts;
}

// The sheet is written once and packed anew for each row. The unchanged row shows that repacking
// alone does no harm, so the other rows fail for what was changed in them.
TEST(StudioExportValidator, ChecksDocxPartsStylesAndTheEscapedTitle)
{
    QTemporaryDir dir;
    // XML has to escape the ampersand and the angle brackets, so the raw title does not occur in
    // the document part; the check must look for its escaped form.
    const QString ampersand = QStringLiteral("Salt & <Smoke>");
    const QString sheet = dir.filePath(QStringLiteral("sheet.docx"));
    StudioExportService::writeDOCX(test::lyricSheetSong(ampersand), sheet);
    const auto parts = docxParts(sheet);
    // Keeps the remaining parts in their order. A name that matches no part is ignored, so a
    // misspelt one would leave the sheet whole.
    const auto without = [&parts](const QStringList& names) {
        QList<std::pair<QString, QByteArray>> kept;
        for (const auto& part : parts) {
            if (!names.contains(part.first)) kept.append(part);
        }
        return kept;
    };
    auto brokenRels = parts;
    // Losing its last three bytes leaves the part's closing tag incomplete, so it is no longer
    // well-formed XML.
    brokenRels[1].second.chop(3);
    auto noStyleIDs = parts;
    // The part stays well-formed and only the identifier changes, so the row reaches the style
    // check instead of failing in the parser.
    noStyleIDs[3].second.replace("w:styleId=\"LyricLine\"", "w:styleId=\"Lyric\"");

    const struct {
        const char* name;
        QList<std::pair<QString, QByteArray>> parts;
        QString expectedTitle;
        // With two parts missing, the message names _rels/.rels although the row lists the other
        // one first: a single part is reported, and the row's order does not choose it. "Salt"
        // passes because the title is searched for inside the text, and "Salt & <Smoke>" contains
        // it.
        std::optional<QString> message;
    } rows[] = {
        {"as written", parts, ampersand, std::nullopt},
        {"no styles", without({QStringLiteral("word/styles.xml")}), ampersand,
         QStringLiteral("The generated DOCX is invalid: Missing word/styles.xml.")},
        {"two parts missing", without({QStringLiteral("word/_rels/document.xml.rels"), QStringLiteral("_rels/.rels")}),
         ampersand, QStringLiteral("The generated DOCX is invalid: Missing _rels/.rels.")},
        {"style gone", noStyleIDs, ampersand,
         QStringLiteral("The generated DOCX is invalid: Expected title or paragraph styles are missing.")},
        {"other title", parts, QStringLiteral("Salt"), std::nullopt},
        {"title not in the document", parts, QStringLiteral("Pepper"),
         QStringLiteral("The generated DOCX is invalid: Expected title or paragraph styles are missing.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The row's name becomes the file's name, so names must be unique and free of slashes.
        const QString path = dir.filePath(QString::fromLatin1(row.name) + QStringLiteral(".docx"));
        test::writeFile(path, ZipArchive::stored(row.parts));
        EXPECT_EQ(failure([&] { validate(StudioExportFormat::docx, path, row.expectedTitle); }), row.message);
    }

    // Damaged XML fails with the parser's error before the title is looked at.
    const QString broken = dir.filePath(QStringLiteral("broken.docx"));
    test::writeFile(broken, ZipArchive::stored(brokenRels));
    // "Pepper" is not in the sheet either, so this file has two faults, and the type of the error
    // tells which one was met first.
    EXPECT_THROW(validate(StudioExportFormat::docx, broken, QStringLiteral("Pepper")), XmlPartError);
    // A file that is no archive fails with the archive reader's error.
    const QString text = dir.filePath(QStringLiteral("text.docx"));
    test::writeFile(text, "not a zip");
    EXPECT_THROW(validate(StudioExportFormat::docx, text, ampersand), ZipArchiveError);
}

// Computes the CRC-32 that ZIP headers carry, one byte at a time through a table, starting from
// all ones and inverting at the end. Empty input gives 0, because the start value is XORed with
// itself.
quint32 crc32(const QByteArray& bytes)
{
    // Built on the first call and kept for later ones; the initialization of a local static runs
    // once.
    static const auto table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            // Eight steps, one for each bit, lowest first. For i = 128, seven shifts bring c down
            // to 1, and the eighth finds the low bit set and leaves 0xEDB88320 as the entry.
            for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
        return entries;
    }();
    quint32 crc = 0xFFFFFFFFu;
    // The low byte of the running value, mixed with the next input byte, selects the entry; the
    // other three bytes move down and are mixed into it.
    for (const char byte : bytes) crc = table[(crc ^ quint8(byte)) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// A ZIP archive with compressed entries, as other programs write DOCX files; the writer here only stores.
// An entry named in `statedSizes` gives that size in its headers instead of its own.
QByteArray deflatedArchive(const QList<std::pair<QString, QByteArray>>& entries,
                           const QHash<QString, quint32>& statedSizes = {})
{
    // Appends the lowest count bytes of value, least significant first, as ZIP stores its numbers.
    // 0x04034b50 with a count of 4 becomes 50 4B 03 04, which reads "PK" followed by 3 and 4.
    const auto little = [](QByteArray& out, quint32 value, int count) {
        for (int i = 0; i < count; ++i) out.append(char((value >> (8 * i)) & 0xFFu));
    };
    QByteArray archive;
    // Collected beside the entries and appended after the last one, since the central directory
    // has to follow all the data it describes.
    QByteArray directory;
    for (const auto& [path, bytes] : entries) {
        const QByteArray name = path.toUtf8();
        // qCompress() puts a four-byte length before a zlib stream, which has a two-byte header
        // and ends in a four-byte checksum. Dropping 6 bytes in front and 4 behind leaves what a
        // ZIP entry holds. A part must not be empty, as qCompress() then gives the length alone.
        const QByteArray data = qCompress(bytes).mid(6).chopped(4);  // the bare deflate stream
        // Shared by both headers: version 2.0, no flags, deflate, 1980-01-01, CRC, sizes, name, no extra.
        QByteArray fields;
        // These ten fields take 26 bytes, and their order is fixed by the format. Only the
        // uncompressed size can be replaced by a stated one. The CRC and the compressed size stay
        // true, so a reader still finds the whole data.
        for (const auto& [value, count] : {std::pair<quint32, int>{20, 2},
                                           {0, 2},
                                           {8, 2},
                                           {0, 2},
                                           {0x21, 2},
                                           {crc32(bytes), 4},
                                           {quint32(data.size()), 4},
                                           {statedSizes.value(path, quint32(bytes.size())), 4},
                                           {quint32(name.size()), 2},
                                           {0, 2}})
            little(fields, value, count);
        // Taken before the local header is appended, because the directory entry must point at
        // that header's first byte. It is 0 for the first entry.
        const quint32 offset = quint32(archive.size());
        little(archive, 0x04034b50u, 4);
        archive += fields + name + data;
        little(directory, 0x02014b50u, 4);
        // The directory entry has one more version field, for the program that made the archive,
        // ahead of the fields both headers share.
        little(directory, 20, 2);
        directory += fields;
        directory.append(10, '\0');  // comment length, disk, attributes
        little(directory, offset, 4);
        directory += name;
    }
    // Taken before the directory is appended, so it marks where the directory starts; the end
    // record needs it to lead a reader there.
    const quint32 directoryOffset = quint32(archive.size());
    archive += directory;
    little(archive, 0x06054b50u, 4);
    // Two disk numbers of two bytes each, both zero for an archive in one piece. The entry count
    // then appears twice, for this disk and in total, and the last field says that no archive
    // comment follows.
    little(archive, 0, 4);
    little(archive, quint32(entries.size()), 2);
    little(archive, quint32(entries.size()), 2);
    little(archive, quint32(directory.size()), 4);
    little(archive, directoryOffset, 4);
    little(archive, 0, 2);
    return archive;
}

// A few kilobytes of archive can inflate to gigabytes; the check must stop long before memory runs out.
TEST(StudioExportValidator, DocxPartsAreInflatedOnlyUpToALimit)
{
    QTemporaryDir dir;
    const QString sheet = dir.filePath(QStringLiteral("sheet.docx"));
    StudioExportService::writeDOCX(test::lyricSheetSong(title), sheet);
    auto parts = docxParts(sheet);

    const QString compressed = dir.filePath(QStringLiteral("compressed.docx"));
    test::writeFile(compressed, deflatedArchive(parts));
    // Shows that deflated parts are accepted as such, so the refusal further down cannot come from
    // the compression or from the way this archive is built.
    EXPECT_NO_THROW(validate(StudioExportFormat::docx, compressed, title));

    // Well-formed all the way, with the title at the end: only its size is wrong, and the archive states
    // the size the part had before.
    QByteArray& document = parts[2].second;
    // Has to be read before the insertion: document refers to the part inside parts, so its size
    // changes along with it.
    const quint32 statedSize = quint32(document.size());
    // Adds 65 MiB of blanks in front of the body element, where XML allows white space, so the
    // part still parses and keeps its title.
    document.insert(document.indexOf("<w:body>"), QByteArray(65 * 1024 * 1024, ' '));
    const QString bomb = dir.filePath(QStringLiteral("bomb.docx"));
    test::writeFile(bomb, deflatedArchive(parts, {{parts[2].first, statedSize}}));
    // Makes sure that the file itself is small, below 1 MiB, so that the refusal must come from
    // what it inflates to.
    ASSERT_LT(QFileInfo(bomb).size(), 1024 * 1024);
    EXPECT_THROW(validate(StudioExportFormat::docx, bomb, title), ZipArchiveError);
}

// Every title the sheets can be given passes their own check, whatever the layout does to it on the page: a
// word wider than the line is broken inside, a picture leaves no text, a right-to-left title is read back in
// its reading order.
TEST(StudioExportValidator, AcceptsEverySheetThePdfAndDocxWritersMakeOfAValidTitle)
{
    // Beyond the cases named above, the list has Japanese and Korean text, accents written as
    // separate combining marks, several marks stacked on one letter, and emoji joined by U+200D.
    // Entries 0, 1 and 3 are used again by position after the loop, so new titles belong at the
    // end.
    const QString titles[] = {
        QStringLiteral("Donaudampfschifffahrtsgesellschaftskapitaenswitwenrentenversicherung"),
        QStringLiteral("New Title ") + QStringLiteral("Abcdefghij").repeated(4),
        QStringLiteral("Sunrise \U0001F305 Again"),
        QStringLiteral("\U0001F3B8\U0001F3B6"),
        QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467 Family \u2764\uFE0F \U0001F44D\U0001F3FD"),
        QStringLiteral("\u591C\u660E\u3051\u306E\u8857\u3092\u6B69\u304F"),
        QStringLiteral("\uC544\uCE68\uC758 \uB178\uB798"),
        QStringLiteral("\u05E9\u05D9\u05E8 \u05DC\u05D9\u05DC\u05D4"),
        QStringLiteral("\u0623\u063A\u0646\u064A\u0629 \u0627\u0644\u0644\u064A\u0644 \u0645\u0639\u0627\u064B"),
        QStringLiteral("Cre\u0300me bru\u0302le\u0301e"),
        QStringLiteral("Z\u0301\u0302\u0303a\u0308\u0304lgo office flow"),
        QStringLiteral("Ti\u1EBFng Vi\u1EC7t \u2014 \u201Cca kh\u00FAc\u201D"),
        QStringLiteral("Mixed \u05E9\u05DC\u05D5\u05DD and \u0633\u0644\u0627\u0645 ")
            + QStringLiteral("\u05D0").repeated(70),
    };
    QTemporaryDir dir;
    for (const QString& written : titles) {
        SCOPED_TRACE(written.toStdString());
        const SongRecord song = test::lyricSheetSong(written);
        EXPECT_EQ(failure([&] { validate(StudioExportFormat::pdf, StudioExportService::pdfData(song), written); }),
                  std::nullopt);
        const QString docx = dir.filePath(QStringLiteral("sheet.docx"));
        // The same path is used for every title, so the writer also has to replace the sheet left
        // by the round before.
        StudioExportService::writeDOCX(song, docx);
        EXPECT_EQ(failure([&] { validate(StudioExportFormat::docx, docx, written); }), std::nullopt);
        EXPECT_EQ(failure([&] {
                      validate(StudioExportFormat::markdown,
                               SongDocumentLogic::markdown(song.document, written).toUtf8(), written);
                  }),
                  std::nullopt);
    }
    // The Markdown sheet escapes its title, and its check looks for the title as written there.
    const QString markup = QStringLiteral("Song for <Ana> ## $1$");
    EXPECT_EQ(failure([&] {
                  validate(StudioExportFormat::markdown,
                           SongDocumentLogic::markdown(test::lyricSheetSong(markup).document, markup).toUtf8(), markup);
              }),
              std::nullopt);
    // The check still reads the page: another title is not found there.
    const SongRecord song = test::lyricSheetSong(titles[0]);
    EXPECT_NE(failure([&] { validate(StudioExportFormat::pdf, StudioExportService::pdfData(song), titles[1]); }),
              std::nullopt);
    // This title consists of pictures alone and leaves no text on a page to compare. It must still
    // not be accepted for a page that belongs to another song.
    EXPECT_NE(failure([&] { validate(StudioExportFormat::pdf, StudioExportService::pdfData(song), titles[3]); }),
              std::nullopt);
}

TEST(StudioExportValidator, ChecksThePackageTitle)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("song.zoduzesong"));
    SongPackage::write(test::sampleHandoff(title), dir.path(), package, false, false);
    EXPECT_NO_THROW(validate(StudioExportFormat::zoduzeSong, package, title));
    // The package is the one that has just passed, so only the expected title can cause the
    // failure.
    EXPECT_EQ(failure([&] { validate(StudioExportFormat::zoduzeSong, package, QStringLiteral("Other")); }),
              QStringLiteral("The export could not be validated: The handoff package title does not match."));
    // Text formats can be checked by path as well. A file that is not there gives the error of
    // reading it, not a message about its content.
    EXPECT_THROW(validate(StudioExportFormat::plainText, dir.filePath(QStringLiteral("absent.txt")), title), FileError);
}

}  // namespace
}  // namespace zoduze
