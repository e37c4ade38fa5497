/*
 * Checks the DOCX lyric sheet from single paragraphs up to the finished file. The first tests work
 * on the XML text of the main document part: its order, the properties line, escaping and text
 * direction. The later ones write real files with writeDOCX and open them again through libzip,
 * the program's own archive reader and the export validator. Expected XML is mostly put together
 * with the same paragraph() function the sheet offers, so literal strings pin down what that
 * function itself writes.
 */
#include "Domain/Song/ChordPro.h"
#include "Exports/StudioExportValidator.h"
#include "Exports/internal/DocxLyricSheet.h"
#include "Exports/internal/ZipArchive.h"
#include "Foundation/FileError.h"
#include "LyricSheetFixtures.h"

#include <QTemporaryDir>

#include <zip.h>

namespace zoduze {
namespace {

using namespace DocxLyricSheet;
using StudioExportService::writeDOCX;

// The paragraph of one sung line: its own style and no bold, with chords left in square brackets
// in the text.
QString lyricLine(const QString& text)
{
    return paragraph(text, QStringLiteral("LyricLine"), false);
}

TEST(DocxLyricSheet, DocumentHoldsTitlePropertiesAndEachSectionInOrder)
{
    const SongRecord song = test::lyricSheetSong();
    // A section is its heading, its lines and then one unstyled empty paragraph. The last section
    // has that empty paragraph too, so it stands before the page settings.
    const QString body = paragraph(song.title, QStringLiteral("Title"), false)
        + paragraph(QStringLiteral("Key: G • Capo: 2 • Tempo: 93 BPM • Time: 4/4"), QStringLiteral("Metadata"), false)
        + paragraph(QStringLiteral("VERSE 1"), QStringLiteral("SectionHeading"), true)
        + lyricLine(QStringLiteral("[G]Headlights on the [C]river")) + lyricLine(QStringLiteral("Cold [D]coffee"))
        + paragraph(QString(), std::nullopt, false)
        + paragraph(QStringLiteral("PRE-CHORUS"), QStringLiteral("SectionHeading"), true)
        + lyricLine(QStringLiteral("Hold [Em]on")) + paragraph(QString(), std::nullopt, false)
        + paragraph(QStringLiteral("BRIDGE"), QStringLiteral("SectionHeading"), true)
        + lyricLine(QStringLiteral("[Am]Every [F]road")) + paragraph(QString(), std::nullopt, false);
    // The page measures are in twentieths of a point, 1440 to the inch: 12240 by 15840 is 8.5 by
    // 11 inches, and a margin of 1080 is 0.75 inch.
    const QString expected =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\n"
            "  <w:body>%1<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1080\" w:right=\"1080\" "
            "w:bottom=\"1080\" w:left=\"1080\"/></w:sectPr></w:body>\n"
            "</w:document>")
            .arg(body);
    EXPECT_EQ(documentXML(song), expected);
    // The comparison above uses paragraph() to build its expected body, so it would still hold if
    // that function changed its output. These two literals fix the output itself, with a style and
    // bold, and with neither.
    EXPECT_EQ(
        paragraph(QStringLiteral("PRE-CHORUS"), QStringLiteral("SectionHeading"), true),
        QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"SectionHeading\"/></w:pPr><w:r><w:rPr><w:b/><w:bCs/></w:rPr>"
                       "<w:t xml:space=\"preserve\">PRE-CHORUS</w:t></w:r></w:p>"));
    EXPECT_EQ(paragraph(QString(), std::nullopt, false),
              QStringLiteral("<w:p><w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\"></w:t></w:r></w:p>"));
}

TEST(DocxLyricSheet, PropertiesParagraphShowsOnlyWhatIsSet)
{
    const struct {
        SongProperties properties;
        QString line;
    } rows[] = {
        {{}, QString()},
        {test::properties({}, {}, 92.4, {}), QStringLiteral("Tempo: 92 BPM")},
        {test::properties({}, {}, 92.5, {}), QStringLiteral("Tempo: 93 BPM")},
        {test::properties({}, {}, -0.5, {}), QStringLiteral("Tempo: -1 BPM")},
        {test::properties(QStringLiteral("G"), 2, 92, QStringLiteral("4/4")),
         QStringLiteral("Key: G • Capo: 2 • Tempo: 92 BPM • Time: 4/4")},
        {test::properties({}, {}, {}, {}, QStringLiteral("© 2025")), QString()},
        // A blank key or time signature says nothing, and leaves no bullet beside nothing.
        {test::properties(QString(), {}, {}, QStringLiteral("4/4")), QStringLiteral("Time: 4/4")},
        {test::properties(QStringLiteral("G"), 2, {}, QStringLiteral("  ")), QStringLiteral("Key: G • Capo: 2")},
        {test::properties(QStringLiteral(" "), {}, {}, QString()), QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line.toStdString());
        SongRecord song = test::lyricSheetSong();
        song.document.properties = row.properties;
        const QString xml = documentXML(song);
        // Splitting at the closing tag makes piece 0 the document's start with the title, and
        // piece 1 the paragraph after it. The split takes the closing tag away, so it is put back
        // for the comparison.
        const QString afterTitle = xml.section(QStringLiteral("</w:p>"), 1, 1) + QStringLiteral("</w:p>");
        // With nothing to show there is no Metadata paragraph, not even an empty one, so the first
        // section's heading follows the title directly.
        if (row.line.isEmpty())
            EXPECT_EQ(afterTitle, paragraph(QStringLiteral("VERSE 1"), QStringLiteral("SectionHeading"), true));
        else EXPECT_EQ(afterTitle, paragraph(row.line, QStringLiteral("Metadata"), false));
    }
}

TEST(DocxLyricSheet, TextIsEscapedOnceAndRawBlocksAreLeftOut)
{
    // The title already holds the text "&amp;". It has to come out as "&amp;amp;", because a title
    // is plain text and what looks like an entity in it is only characters.
    SongRecord song = test::lyricSheetSong(QStringLiteral("Rock & <Roll> \"'&amp;"));
    song.document.blocks = {RawChordProBlock{Text::newUuid(), QStringLiteral("{c: only raw}")}};
    song.document.properties = {};
    const QString xml = documentXML(song);
    EXPECT_TRUE(xml.contains(QStringLiteral(">Rock &amp; &lt;Roll&gt; &quot;&apos;&amp;amp;</w:t>")));
    // The one paragraph is the title; the raw block adds neither a line nor the empty paragraph
    // that ends a section. The search text closes right after the p, so tags such as w:pPr are not
    // counted.
    EXPECT_EQ(xml.count(QStringLiteral("<w:p>")), 1);
    // A control character would make the part unreadable XML; it is left out.
    EXPECT_EQ(paragraph(QStringLiteral("a\u0001b\tc"), std::nullopt, false).count(QStringLiteral("ab\tc")), 1);
}

TEST(DocxLyricSheet, RightToLeftTextTabsAndGridsReadTheirOwnWay)
{
    // In Unicode, U+2068 opens an isolate that takes its direction from its first strong letter,
    // and U+2069 closes it. A chord inside one cannot change the order of the words around it.
    const QString fsi = QStringLiteral("\u2068"), pdi = QStringLiteral("\u2069");
    SongRecord song = test::lyricSheetSong(QStringLiteral("\u0623\u063A\u0646\u064A\u0629"));
    song.document.properties = {};
    // The verse mixes a right-to-left line with one that begins in Latin letters, and the chorus
    // has a Latin label over a Hebrew line. That way the direction of a section can differ from
    // that of its heading or of a single line in it.
    song.document.blocks = ChordPro::parse(QStringLiteral("{start_of_verse: \u0645\u0642\u0637\u0639}\n"
                                                          "[G]\u0645\u0631\u062D\u0628\u0627\n"
                                                          "[Am]Hello [G]\u0645\u0631\u062D\u0628\u0627 2026\n"
                                                          "{end_of_verse}\n"
                                                          "{start_of_chorus: Chorus}\n"
                                                          "\u05E9\u05DC\u05D5\u05DD\n"
                                                          "{end_of_chorus}\n"
                                                          "{sot: Riff}\ne|--[5]--3--|\n{title: no}\n{eot}\n# note"))
                               .document.blocks;
    const QString xml = documentXML(song);
    // The fragments hold neighbouring tags and runs together, so they check the order of
    // properties and runs as well as their presence. In the mixed line the number 2026 has to stay
    // inside the U+2067 right-to-left isolate with the Arabic words it follows. The [5] of the tab
    // is plain text there and gets no isolate as a chord would.
    const struct {
        const char* what;
        QString fragment;
    } rows[] = {
        {"the title is a right-to-left paragraph and run",
         QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Title\"/><w:bidi/></w:pPr><w:r><w:rPr><w:rtl/></w:rPr>")},
        {"the heading too, bold in complex scripts",
         QStringLiteral(
             "<w:pPr><w:pStyle w:val=\"SectionHeading\"/><w:bidi/></w:pPr><w:r><w:rPr><w:b/><w:bCs/><w:rtl/>")},
        {"a right-to-left line: the chord in an isolate, then its word",
         QStringLiteral(
             "<w:pPr><w:pStyle w:val=\"LyricLine\"/><w:bidi/></w:pPr><w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\">")
             + fsi + QStringLiteral("[G]") + pdi
             + QStringLiteral(
                 "</w:t></w:r><w:r><w:rPr><w:rtl/></w:rPr><w:t xml:space=\"preserve\">\u0645\u0631\u062D\u0628\u0627</w:t>")},
        {"a chord over words that run against the line goes in one isolate with them",
         QStringLiteral("<w:t xml:space=\"preserve\">\u2067") + fsi + QStringLiteral("[G]") + pdi
             + QStringLiteral(
                 "</w:t></w:r><w:r><w:rPr><w:rtl/></w:rPr><w:t xml:space=\"preserve\">\u0645\u0631\u062D\u0628\u0627 2026")
             + pdi + QStringLiteral("</w:t>")},
        {"a left-to-right line of a right-to-left section is aligned right with the section's other lines",
         QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"LyricLine\"/><w:jc w:val=\"right\"/></w:pPr><w:r><w:rPr></w:rPr>"
                        "<w:t xml:space=\"preserve\">")
             + fsi + QStringLiteral("[Am]") + pdi
             + QStringLiteral("</w:t></w:r><w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\">Hello </w:t>")},
        {"so is a left-to-right heading of such a section",
         QStringLiteral(
             "<w:p><w:pPr><w:pStyle w:val=\"SectionHeading\"/><w:jc w:val=\"right\"/></w:pPr><w:r><w:rPr><w:b/>"
             "<w:bCs/></w:rPr><w:t xml:space=\"preserve\">CHORUS</w:t>")},
        {"a tab is set as written in the monospaced style",
         QStringLiteral(
             "<w:p><w:pPr><w:pStyle w:val=\"TabLine\"/></w:pPr><w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\">e|--[5]--3--|</w:t>")},
        {"with its label as heading",
         QStringLiteral(
             "<w:pStyle w:val=\"SectionHeading\"/></w:pPr><w:r><w:rPr><w:b/><w:bCs/></w:rPr><w:t xml:space=\"preserve\">RIFF</w:t>")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(xml.contains(row.fragment)) << xml.toStdString();
    }
    // Inside a tab block a line that looks like a directive is content: it is printed as written
    // and does not retitle the song.
    EXPECT_TRUE(xml.contains(QStringLiteral(">{title: no}</w:t>")));
    EXPECT_FALSE(xml.contains(QStringLiteral("note")));
    // The start directive shows only through its label, as the heading RIFF.
    EXPECT_FALSE(xml.contains(QStringLiteral("{sot")));
}

TEST(DocxLyricSheet, ArchiveHoldsTheFivePartsStoredInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.docx"));
    writeDOCX(test::lyricSheetSong(), path);

    int error = 0;
    // Opened with libzip directly, because this part of the test needs the position and
    // compression method of each entry.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    // An ASSERT ends the test here, so the calls below never get a null archive.
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(zip_get_num_entries(archive, 0), 5);
    for (int index = 0; index < 5; ++index) {
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive, zip_uint64_t(index), 0, &stat), 0);
        // The index is the entry's place in the archive, so this compares the order with
        // entryPaths() as well as the names.
        EXPECT_EQ(QString::fromUtf8(stat.name), entryPaths()[index]);
        // Stored means the entry's bytes are in the archive without compression.
        EXPECT_EQ(stat.comp_method, ZIP_CM_STORE);
    }
    // Closes and frees the archive without writing anything back, which is enough after reading.
    zip_discard(archive);

    const ZipArchive::Reader reader(path);
    const QByteArray styles = reader.extract(QStringLiteral("word/styles.xml"));
    EXPECT_TRUE(styles.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles "));
    EXPECT_TRUE(styles.endsWith("\n</w:styles>"));
    // The space after the name keeps the enclosing w:styles element out of the count.
    EXPECT_EQ(styles.count("<w:style "), 7);
    // Right-to-left and other complex-script text gets the same size and weight as Latin text.
    EXPECT_EQ(styles.count("<w:sz "), styles.count("<w:szCs "));
    // WordprocessingML takes size and bold for complex scripts from elements of their own, so a
    // w:b without its w:bCs would leave Arabic or Hebrew in normal weight.
    EXPECT_EQ(styles.count("<w:b/>"), styles.count("<w:bCs/>"));
    EXPECT_TRUE(reader.extract(QStringLiteral("_rels/.rels")).contains("Id=\"rId1\""));
    EXPECT_NO_THROW(StudioExportValidator::validate(StudioExportFormat::docx, path, test::lyricSheetSong().title));
}

TEST(DocxLyricSheet, ReplacesAFileButNeverWhatItCannotReplace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.docx"));
    // The first write meets a large file that is no archive, the second meets a finished sheet, so
    // replacing is tried on both kinds of old content.
    test::writeFile(path, QByteArray(100000, 'x'));
    writeDOCX(test::lyricSheetSong(QStringLiteral("First")), path);
    writeDOCX(test::lyricSheetSong(QStringLiteral("Second")), path);
    EXPECT_NO_THROW(StudioExportValidator::validate(StudioExportFormat::docx, path, QStringLiteral("Second")));
    // One entry after two writes: the sheet kept its name and nothing used while writing is left
    // beside it.
    EXPECT_EQ(test::folderEntries(dir.path()), QStringList{QStringLiteral("sheet.docx")});

    // A folder in the way stays as it was, contents and all, and no staging file is left beside it.
    const QString folder = dir.filePath(QStringLiteral("folder.docx"));
    // Without the folder in place the export below would simply succeed, so failing to make it
    // stops the test.
    ASSERT_TRUE(QDir().mkpath(folder));
    test::writeFile(folder + QStringLiteral("/keep.txt"), "kept");
    EXPECT_THROW(writeDOCX(test::lyricSheetSong(), folder), FileError);
    EXPECT_EQ(test::readFile(folder + QStringLiteral("/keep.txt")), QByteArray("kept"));
    EXPECT_EQ(test::folderEntries(dir.path()),
              (QStringList{QStringLiteral("folder.docx"), QStringLiteral("sheet.docx")}));
}

}  // namespace
}  // namespace zoduze
