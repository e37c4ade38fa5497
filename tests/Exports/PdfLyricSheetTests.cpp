#include "Exports/StudioExportValidator.h"
#include "LyricSheetFixtures.h"

#include <poppler-document.h>
#include <poppler-page.h>

#include <memory>

namespace zoduze {
namespace {

using namespace StudioExportService;

struct ReadBack {
    std::unique_ptr<poppler::document> document;
    QStringList pages;  // each page's text, white space runs as single spaces

    QString info(const char* key) const
    {
        const poppler::byte_array utf8 = document->info_key(key).to_utf8();
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    }
};

ReadBack readBack(const QByteArray& pdf)
{
    ReadBack result;
    result.document.reset(poppler::document::load_from_raw_data(pdf.constData(), int(pdf.size())));
    if (!result.document) return result;
    for (int index = 0; index < result.document->pages(); ++index) {
        std::unique_ptr<poppler::page> page(result.document->create_page(index));
        const poppler::byte_array utf8 = page->text().to_utf8();
        result.pages.append(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).simplified());
    }
    return result;
}

TEST(PdfLyricSheet, OnePageSheetWithItsTextAndDocumentInformation)
{
    SongRecord song = test::lyricSheetSong();
    song.document.properties = test::properties(QStringLiteral("C"), 3, 120.5, QStringLiteral("6/8"));
    const QByteArray pdf = pdfData(song);
    const ReadBack sheet = readBack(pdf);
    ASSERT_TRUE(sheet.document);
    ASSERT_EQ(sheet.pages.size(), 1);
    int width = 0;
    int height = 0;
    {
        std::unique_ptr<poppler::page> page(sheet.document->create_page(0));
        width = int(page->page_rect().width());
        height = int(page->page_rect().height());
    }
    EXPECT_EQ(width, 612);
    EXPECT_EQ(height, 792);
    EXPECT_EQ(sheet.info("Title"), song.title);
    EXPECT_EQ(sheet.info("Creator"), QStringLiteral("Zazadu Vodoro"));
    EXPECT_EQ(sheet.info("Subject"), QStringLiteral("Song lyric and chord sheet"));
    EXPECT_EQ(sheet.pages[0],
              QStringLiteral("Northbound (Demo) Key C • Capo 3 • 121 BPM • 6/8 VERSE 1 [G]Headlights on the [C]river "
                             "Cold [D]coffee PRE-CHORUS Hold [Em]on BRIDGE [Am]Every [F]road 1"));
}

TEST(PdfLyricSheet, LongSongsContinueOnNumberedPagesWithoutLosingALine)
{
    SongRecord song = test::lyricSheetSong(QStringLiteral("A Very Long Song"));
    QStringList lines;
    for (int number = 1; number <= 160; ++number) {
        // Every fifth line is long enough to wrap.
        lines.append(QStringLiteral("Line %1 [Am]goes on").arg(number, 3, 10, QChar(u'0'))
                     + (number % 5 == 0
                            ? QStringLiteral(" and on through the night past every town and river and field")
                            : QString()));
    }
    song.document.blocks = {test::section(SongSectionType::verse, QStringLiteral("Verse"), lines.mid(0, 80)),
                            test::section(SongSectionType::chorus, QStringLiteral("Chorus"), lines.mid(80))};
    const ReadBack sheet = readBack(pdfData(song));
    ASSERT_GE(sheet.pages.size(), 3);

    qsizetype next = 0;
    QString all;
    for (qsizetype page = 0; page < sheet.pages.size(); ++page) {
        SCOPED_TRACE(page);
        const QString& text = sheet.pages[page];
        EXPECT_TRUE(text.endsWith(u' ' + QString::number(page + 1))) << text.right(40).toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Line "))) << "a page without lyrics";
        all += text.chopped(QString::number(page + 1).size()).trimmed() + u' ';
    }
    for (const QString& line : lines) {
        const qsizetype at = all.indexOf(line, next);
        ASSERT_GE(at, 0) << line.toStdString();
        next = at + line.size();
        EXPECT_EQ(all.count(line.left(8)), 1) << line.toStdString();
    }
    EXPECT_TRUE(sheet.pages.last().contains(lines.last()));
}

TEST(PdfLyricSheet, AWrappedTitleAndAnEmptySheetStillReadBack)
{
    const SongRecord wrapped = test::lyricSheetSong(
        QStringLiteral("The Longest Title Anyone Ever Gave A Song About Rivers"));
    EXPECT_NO_THROW(StudioExportValidator::validate(StudioExportFormat::pdf, pdfData(wrapped), wrapped.title));

    SongRecord empty = test::lyricSheetSong(QString());
    empty.document.blocks.clear();
    empty.document.properties = {};
    EXPECT_EQ(readBack(pdfData(empty)).pages, QStringList{QStringLiteral("1")});
}

}  // namespace
}  // namespace zoduze
