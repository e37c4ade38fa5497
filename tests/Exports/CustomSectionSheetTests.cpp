/*
 * Checks how the lyric sheets print blocks that carry a custom name and blocks that open with a
 * comment. Each test writes ChordPro text, swaps its parsed blocks into the fixture song and hands
 * that song to the exporters. PDFs are made for real and read back through poppler, either as
 * running words or as words with their heights, while the DOCX side is compared as the XML of its
 * main part. The second test also compares the plain text and Markdown of two songs that differ
 * only in their comments.
 */
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Exports/StudioExportService.h"
#include "Exports/internal/DocxLyricSheet.h"
#include "LyricSheetFixtures.h"

#include <poppler-document.h>
#include <poppler-page.h>

#include <memory>

namespace zoduze {
namespace {

// Every page's text, white space runs as single spaces.
QString pdfSheetWords(const QByteArray& pdf)
{
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(pdf.constData(), int(pdf.size())));
    // Bytes that poppler cannot open give an empty string, so a heading count of 1 fails as an
    // ordinary expectation instead of a null document being used.
    if (!document) return {};
    QStringList pages;
    for (int index = 0; index < document->pages(); ++index) {
        std::unique_ptr<poppler::page> page(document->create_page(index));
        const poppler::byte_array utf8 = page->text().to_utf8();
        // A line wrapped on the page reads as one run of words here, so the caller can look for a
        // whole lyric line with contains().
        pages.append(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).simplified());
    }
    return pages.join(u' ');
}

// Every word the first page shows, with the height it stands at.
QStringList placedWords(const QByteArray& pdf)
{
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(pdf.constData(), int(pdf.size())));
    if (!document || document->pages() == 0) return {};
    // Declared after the document, so it is destroyed before the document it was created from.
    std::unique_ptr<poppler::page> page(document->create_page(0));
    QStringList words;
    for (const poppler::text_box& box : page->text_list()) {
        const poppler::byte_array utf8 = box.text().to_utf8();
        // A word becomes text such as "Hey@120", its top edge rounded to a whole number. An extra
        // empty line would leave the words alike and move the ones below it, which pdfSheetWords
        // cannot show.
        words << QStringLiteral("%1@%2")
                     .arg(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())))
                     .arg(qRound(box.bbox().top()));
    }
    return words;
}

}  // namespace

// The lines of a hook, a refrain or any block the document has no section type for are printed by every
// sheet under the block's name, once, whatever was kept inside it.
TEST(CustomSectionSheets, EverySheetPrintsTheLinesOfCustomBlocks)
{
    struct Row {
        const char* text;
        const char* heading;
        QStringList lines;
    };
    // The headings are in capitals because the sheets print them so: "Last Call" comes from the
    // label after the colon, while HOOK and REFRAIN come from the directive's own name. The
    // refrain has a comment and a note between its two lines, which must not bring the heading out
    // a second time.
    const Row rows[] = {
        {"{start_of_hook}\n[C]Hey hey now\n{end_of_hook}", "HOOK", {QStringLiteral("Hey hey now")}},
        {"{start_of_part: Last Call}\nOne more round\n{end_of_part}", "LAST CALL", {QStringLiteral("One more round")}},
        {"{start_of_refrain}\nCarry me home\n{c: softly}\n# a note\n[G]Carry me on\n{end_of_refrain}",
         "REFRAIN",
         {QStringLiteral("Carry me home"), QStringLiteral("Carry me on")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        SongRecord song = test::lyricSheetSong();
        // With no properties set, no line of key, capo, tempo or time stands between the title and
        // the blocks under test.
        song.document.properties = {};
        song.document.blocks = ChordPro::parse(QString::fromUtf8(row.text)).document.blocks;
        const QString heading = QString::fromUtf8(row.heading);

        const QString pdf = pdfSheetWords(StudioExportService::pdfData(song));
        EXPECT_EQ(pdf.count(heading), 1) << pdf.toStdString();
        for (const QString& line : row.lines) EXPECT_TRUE(pdf.contains(line)) << pdf.toStdString();
        EXPECT_FALSE(pdf.contains(QStringLiteral("softly")) || pdf.contains(QStringLiteral("start_of")));

        const QString docx = DocxLyricSheet::documentXML(song);
        // Counts the whole styled heading paragraph, so the same words in another style, or not in
        // bold, would not be taken for the heading.
        EXPECT_EQ(docx.count(DocxLyricSheet::paragraph(heading, QStringLiteral("SectionHeading"), true)), 1)
            << docx.toStdString();
        for (const QString& line : row.lines) EXPECT_TRUE(docx.contains(line)) << docx.toStdString();
        EXPECT_FALSE(docx.contains(QStringLiteral("softly")) || docx.contains(QStringLiteral("start_of")));
    }
}

// A comment right after a start line is never printed, and leaves no empty line under the heading: every
// sheet prints the block as it prints it without the comment.
TEST(CustomSectionSheets, ACommentRightAfterTheStartLineLeavesNoEmptyLine)
{
    // The %1 stands directly after the start line's line break. Filled with nothing it vanishes,
    // so the plain song has no gap of its own there.
    const char* const texts[] = {
        "{start_of_hook}\n%1[C]Hey hey now\nOne more\n{end_of_hook}",
        "{start_of_verse: Verse 1}\n%1Carry me home\n{end_of_verse}",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto sheetSong = [&](const QString& comment) {
            SongRecord song = test::lyricSheetSong();
            song.document.properties = {};
            song.document.blocks = ChordPro::parse(QString::fromUtf8(text).arg(comment)).document.blocks;
            return song;
        };
        const SongRecord commented = sheetSong(QStringLiteral("{c: softly}\n# a note\n"));
        const SongRecord plain = sheetSong(QString());
        // Shows that the comments really came through parsing as blocks of their own. Were they
        // dropped there, the two songs would be equal and the comparisons below would prove
        // nothing.
        ASSERT_GT(commented.document.blocks.size(), plain.document.blocks.size());
        EXPECT_EQ(SongDocumentLogic::plainText(commented.document, commented.title),
                  SongDocumentLogic::plainText(plain.document, plain.title));
        EXPECT_EQ(SongDocumentLogic::markdown(commented.document, commented.title),
                  SongDocumentLogic::markdown(plain.document, plain.title));
        EXPECT_EQ(DocxLyricSheet::documentXML(commented), DocxLyricSheet::documentXML(plain));
        // Heights are compared as well as words, since an empty line under the heading has no text
        // that could give it away.
        EXPECT_EQ(placedWords(StudioExportService::pdfData(commented)),
                  placedWords(StudioExportService::pdfData(plain)));
    }
}

}  // namespace zoduze
