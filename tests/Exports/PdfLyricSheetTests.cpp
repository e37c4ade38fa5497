#include "Domain/Song/ChordPro.h"
#include "Exports/StudioExportValidator.h"
#include "LyricSheetFixtures.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <poppler-document.h>
#include <poppler-page.h>

#include <algorithm>
#include <memory>

namespace zoduze {
namespace {

using namespace StudioExportService;

struct ReadBack {
    QByteArray bytes;  // poppler reads from these as long as the document lives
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
    result.bytes = pdf;
    result.document.reset(poppler::document::load_from_raw_data(result.bytes.constData(), int(result.bytes.size())));
    if (!result.document) return result;
    for (int index = 0; index < result.document->pages(); ++index) {
        std::unique_ptr<poppler::page> page(result.document->create_page(index));
        const poppler::byte_array utf8 = page->text().to_utf8();
        result.pages.append(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).simplified());
    }
    return result;
}

// The text layer as the command-line extractor gives it, one line of the page per line of text.
QString pdfToText(const QByteArray& pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    test::writeFile(path, pdf);
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(30000)) << "pdftotext is missing: run scripts/install-deps";
    EXPECT_EQ(process.exitCode(), 0);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The sections' lines, numbered so that each is found once: "<label> 01 <words>".
QStringList numberedLines(const QString& label, int count, const QString& words = QStringLiteral("along the road"))
{
    QStringList lines;
    for (int number = 1; number <= count; ++number)
        lines.append(QStringLiteral("%1 %2 [G]%3").arg(label).arg(number, 2, 10, QChar(u'0')).arg(words));
    return lines;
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

TEST(PdfLyricSheet, ThePropertiesLineSeparatesOnlyFactsThatSaySomething)
{
    const struct {
        SongProperties properties;
        const char* line;  // between the title and the first heading, as the extractor reads it
    } rows[] = {
        {test::properties(QStringLiteral("G"), 0, 92, QStringLiteral("4/4")), "Key G • Capo 0 • 92 BPM • 4/4"},
        {test::properties(QString(), {}, {}, QStringLiteral("4/4")), "4/4"},
        {test::properties(QStringLiteral("G"), 2, 92, QStringLiteral("   ")), "Key G • Capo 2 • 92 BPM"},
        {test::properties(QStringLiteral(" "), {}, {}, QString()), ""},
        {test::properties({}, {}, {}, {}, QStringLiteral("© 2025")), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        SongRecord song = test::lyricSheetSong();
        song.document.properties = row.properties;
        const QString text = pdfToText(pdfData(song)).simplified();
        const QString title = song.title + u' ';
        ASSERT_TRUE(text.startsWith(title)) << text.toStdString();
        const QString line = text.mid(title.size()).section(QStringLiteral("VERSE 1"), 0, 0).trimmed();
        EXPECT_EQ(line, QString::fromUtf8(row.line));
    }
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

TEST(PdfLyricSheet, AccentedAndJapaneseLinesReadBackExactly)
{
    SongRecord song = test::lyricSheetSong(QStringLiteral("Zürich Nights"));
    const QStringList lines = {QStringLiteral("[C]Zürich, café, über \u201Cthe\u201D night"),
                               QStringLiteral("\u591C\u660E\u3051\u306E[Am]\u8857\u3092\u6B69\u304F")};
    // A colour emoji is drawn as a picture; its characters still read back, a selector or a family of joined
    // emoji whole.
    const QStringList emoji = {
        QStringLiteral("Still [G]shining \u2728"),
        QStringLiteral("Love \u2764\uFE0F and \U0001F468\u200D\U0001F469\u200D\U0001F467 at [D]home"),
    };
    song.document.blocks = {test::section(SongSectionType::verse, QStringLiteral("Verse"), lines + emoji)};
    const QStringList text = pdfToText(pdfData(song)).split(u'\n');
    for (const QString& line : lines + emoji) EXPECT_TRUE(text.contains(line)) << text.join(u'|').toStdString();
}

// Whatever the room a first section leaves, the next starts where it reads well: a heading never ends a
// page, a section that fits on one page is never split, and a wrapped line stays in one piece.
TEST(PdfLyricSheet, PageBreaksKeepHeadingsSectionsAndWrappedLinesTogether)
{
    const QString wrapping = QStringLiteral("and on through the night past every town and river and field we knew");
    struct Row {
        const char* name;
        QStringList next;   // the lines of the section after the first
        bool keptTogether;  // the whole section fits a page, so it stays on one
    };
    const Row rows[] = {
        {"a heading that would end a page", numberedLines(QStringLiteral("Outro"), 70), false},
        {"a section that fits on a fresh page", numberedLines(QStringLiteral("Outro"), 9), true},
        {"a wrapped line at a page end", numberedLines(QStringLiteral("Outro"), 40, wrapping), false},
    };
    for (const Row& row : rows) {
        // The first section's length moves the next heading across the foot of page 1, one line at a time.
        QSet<qsizetype> headingPages;
        for (int filler = 24; filler <= 40; ++filler) {
            SCOPED_TRACE(::testing::Message() << row.name << ", first section of " << filler << " lines");
            SongRecord song = test::lyricSheetSong();
            song.document.blocks = {
                test::section(SongSectionType::verse, QStringLiteral("Verse"),
                              numberedLines(QStringLiteral("Verse"), filler)),
                test::section(SongSectionType::outro, QStringLiteral("Outro"), row.next),
            };
            const ReadBack sheet = readBack(pdfData(song));
            qsizetype headingPage = -1;
            for (qsizetype page = 0; page < sheet.pages.size(); ++page) {
                const QString text = sheet.pages[page].chopped(QString::number(page + 1).size()).trimmed();
                EXPECT_FALSE(text.endsWith(QStringLiteral("OUTRO"))) << text.right(60).toStdString();
                if (text.contains(QStringLiteral("OUTRO"))) headingPage = page;
            }
            ASSERT_GE(headingPage, 0);
            headingPages.insert(headingPage);
            for (qsizetype index = 0; index < row.next.size(); ++index) {
                const QString line = row.next[index];
                const auto found = std::find_if(sheet.pages.begin(), sheet.pages.end(),
                                                [&](const QString& page) { return page.contains(line); });
                ASSERT_NE(found, sheet.pages.end()) << "split or lost: " << line.toStdString();
                if (row.keptTogether || index == 0) {
                    EXPECT_EQ(found - sheet.pages.begin(), headingPage) << line.toStdString();
                }
            }
        }
        EXPECT_EQ(headingPages, (QSet<qsizetype>{0, 1})) << row.name;
    }
}

TEST(PdfLyricSheet, AWrappedLineContinuesIndentedUnderItsStart)
{
    SongRecord song = test::lyricSheetSong();
    song.document.blocks = {test::section(
        SongSectionType::verse, QStringLiteral("Verse"),
        {QStringLiteral("[A]said the morning to the river as it ran beneath the bridge and on toward the sea")})};
    const ReadBack sheet = readBack(pdfData(song));
    ASSERT_TRUE(sheet.document);
    std::unique_ptr<poppler::page> page(sheet.document->create_page(0));
    QList<poppler::rectf> words;  // the lyric line's words, in reading order
    bool inLine = false;
    for (const poppler::text_box& box : page->text_list()) {
        const poppler::byte_array utf8 = box.text().to_utf8();
        const QString word = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        inLine = inLine || word.startsWith(QStringLiteral("[A]"));
        if (inLine) words.append(box.bbox());
    }
    ASSERT_GE(words.size(), 2);
    const auto continuation = std::find_if(
        words.begin(), words.end(), [&](const poppler::rectf& word) { return word.top() > words.first().bottom(); });
    ASSERT_NE(continuation, words.end()) << "the line did not wrap";
    EXPECT_NEAR(words.first().left(), 58, 2);
    EXPECT_NEAR(continuation->left(), 58 + 24, 2);
}

// The page's lines as they stand, left to right: every character the reader finds, by where it is drawn.
QStringList visualLines(const QByteArray& pdf, QList<std::pair<double, double>>* extents = nullptr)
{
    struct Placed {
        double left, right, middle;
        QString text;
    };
    QList<Placed> placed;
    const ReadBack sheet = readBack(pdf);
    std::unique_ptr<poppler::page> page(sheet.document->create_page(0));
    for (const poppler::text_box& box : page->text_list()) {
        const poppler::byte_array utf8 = box.text().to_utf8();
        const QList<uint> characters = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUcs4();
        for (qsizetype i = 0; i < characters.size(); ++i) {
            const poppler::rectf at = box.char_bbox(std::size_t(i));
            const char32_t character = characters[i];
            placed.append({at.left(), at.right(), (at.top() + at.bottom()) / 2, QString::fromUcs4(&character, 1)});
        }
    }
    std::ranges::stable_sort(placed, {}, &Placed::middle);
    QList<QList<Placed>> lines;
    for (const Placed& character : placed) {
        if (lines.isEmpty() || character.middle - lines.last().last().middle > 8) lines.append(QList<Placed>());
        lines.last().append(character);
    }
    QStringList result;
    for (QList<Placed>& line : lines) {
        std::ranges::stable_sort(line, {}, &Placed::left);
        QString text;
        double right = 0;
        for (const Placed& character : line) {
            text += character.text;
            right = std::max(right, character.right);
        }
        result.append(text);
        if (extents) extents->append({line.first().left, right});
    }
    return result;
}

// How a right-to-left line written in inline-chord form stands on the page, left to right: its characters
// reversed, each chord kept whole and in its own order, spaces left out.
QString standingRightToLeft(const QString& line)
{
    QStringList units;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'[') {
            const qsizetype end = line.indexOf(u']', i);
            units.append(line.mid(i, end - i + 1));
            i = end;
        } else if (line[i] != u' ') {
            units.append(line.mid(i, 1));
        }
    }
    std::ranges::reverse(units);
    return units.join(QString());
}

TEST(PdfLyricSheet, RightToLeftLinesRunTheirOwnWayWithEachChordBeforeItsWord)
{
    const QStringList arabic = {
        QStringLiteral("[Am]\u0646\u063A\u0646\u064A \u0645\u0639\u0627\u064B "
                       "[Dm]\u062A\u062D\u062A \u0627\u0644\u0642\u0645\u0631"),
        QStringLiteral("\u0646\u063A\u0646\u064A \u0645\u0639\u0627\u064B [E]\u062A\u062D\u062A")};
    const QStringList hebrew = {QStringLiteral("[C]\u05D0\u05E0\u05D7\u05E0\u05D5 \u05E9\u05E8\u05D9\u05DD "
                                               "[G]\u05D9\u05D7\u05D3"),
                                QStringLiteral("\u05D0\u05E0\u05D7\u05E0\u05D5 \u05E9\u05E8\u05D9\u05DD")};
    const QString latin = QStringLiteral("[G]Hello there [C]world");
    // A right-to-left song, as a reader of the page takes it from what most of its letters are.
    SongRecord song = test::lyricSheetSong(QStringLiteral("\u05E9\u05D9\u05E8\u05D9 \u05DC\u05D9\u05DC\u05D4"));
    song.document.properties = {};
    song.document.blocks = {
        test::section(SongSectionType::verse, QStringLiteral("\u0645\u0642\u0637\u0639"), arabic),
        test::section(SongSectionType::chorus, QStringLiteral("\u05E4\u05D6\u05DE\u05D5\u05DF"), hebrew),
        test::section(SongSectionType::bridge, QStringLiteral("Bridge"), {latin})};
    const QByteArray pdf = pdfData(song);

    // On the page: each chord stands just right of the word it belongs to, which is where a right-to-left
    // reader meets it first; every line of a right-to-left section ends at the frame's right edge.
    QList<std::pair<double, double>> extents;
    const QStringList standing = visualLines(pdf, &extents);
    for (const QString& line : arabic + hebrew) {
        SCOPED_TRACE(line.toStdString());
        const qsizetype at = standing.indexOf(standingRightToLeft(line));
        ASSERT_GE(at, 0) << standing.join(u'|').toStdString();
        EXPECT_NEAR(extents[at].second, 58 + 496, 2);
    }
    const qsizetype latinAt = standing.indexOf(QString(latin).remove(u' '));
    ASSERT_GE(latinAt, 0) << standing.join(u'|').toStdString();
    EXPECT_NEAR(extents[latinAt].first, 58, 2);

    // In the text layer: the words in the order they are read.
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(pdf.constData(), int(pdf.size())));
    std::unique_ptr<poppler::page> page(document->create_page(0));
    const poppler::byte_array utf8 = page->text().to_utf8();
    QString read = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // The reader marks the direction of each run, and sets a mark drawn above its letter apart from it.
    read.remove(QRegularExpression(QStringLiteral("[\u202A-\u202E\u2066-\u2069]")));
    read.remove(QRegularExpression(QStringLiteral(" (?=\\p{Mn})")));
    const QStringList readLines = read.split(u'\n');
    for (const QString& line : arabic + hebrew) {
        SCOPED_TRACE(line.toStdString());
        // A chord's brackets are mirrored by a reader's own reordering; its words must not be.
        const QString words = QString(line).remove(QRegularExpression(QStringLiteral("\\[[^\\]]*\\]")));
        const bool found = std::ranges::any_of(readLines, [&](const QString& readLine) {
            return QString(readLine).remove(QRegularExpression(QStringLiteral("[\\[\\]A-Za-z]"))).simplified()
                == words.simplified();
        });
        EXPECT_TRUE(found) << read.toStdString();
    }
    EXPECT_TRUE(std::ranges::any_of(readLines, [&](const QString& line) { return line.trimmed() == latin; }))
        << read.toStdString();
}

TEST(PdfLyricSheet, AChordOverWordsThatRunAgainstTheLineStaysBeforeItsWord)
{
    const QString marhaba = QStringLiteral("\u0645\u0631\u062D\u0628\u0627");
    SongRecord song = test::lyricSheetSong();
    song.document.properties = {};
    song.document.blocks = {test::section(SongSectionType::verse, QStringLiteral("Verse"),
                                          {QStringLiteral("[Am]Hello [G]") + marhaba + QStringLiteral(" 2026")})};
    QString reversed = marhaba;
    std::ranges::reverse(reversed);
    // Left to right on the page: the number, then the Arabic word, then its chord just right of it.
    EXPECT_TRUE(visualLines(pdfData(song)).contains(QStringLiteral("[Am]Hello2026") + reversed + QStringLiteral("[G]")))
        << visualLines(pdfData(song)).join(u'|').toStdString();
}

TEST(PdfLyricSheet, TabsAndGridsKeepTheirColumnsAndNothingElseRawIsPrinted)
{
    SongRecord song = test::lyricSheetSong();
    song.document.properties = {};
    const ChordProParseResult read = ChordPro::parse(QStringLiteral(
        "# private note\n{comment: hum}\n{sot: Riff}\ne|-iiii-[5]-|\nB|-MMMM-[7]-|\n{eot}\n{sog}\n| Am . | G . |\n{eog}"));
    song.document.blocks = read.document.blocks;
    QList<std::pair<double, double>> extents;
    const QStringList standing = visualLines(pdfData(song), &extents);
    const qsizetype first = standing.indexOf(QStringLiteral("e|-iiii-[5]-|"));
    const qsizetype second = standing.indexOf(QStringLiteral("B|-MMMM-[7]-|"));
    ASSERT_GE(first, 0) << standing.join(u'|').toStdString();
    ASSERT_GE(second, 0) << standing.join(u'|').toStdString();
    EXPECT_NEAR(extents[first].second, extents[second].second, 0.5) << "the columns do not line up";
    EXPECT_TRUE(standing.contains(QStringLiteral("RIFF")));
    EXPECT_TRUE(standing.contains(QStringLiteral("GRID")));
    EXPECT_TRUE(standing.contains(QStringLiteral("|Am.|G.|")));
    EXPECT_FALSE(standing.join(u'\n').contains(QStringLiteral("private")));
    EXPECT_FALSE(standing.join(u'\n').contains(QStringLiteral("hum")));
}

TEST(PdfLyricSheet, AWrappedTitleAndAnEmptySheetStillReadBack)
{
    const SongRecord wrapped = test::lyricSheetSong(
        QStringLiteral("The Longest Title Anyone Ever Gave A Song About Rivers"));
    EXPECT_NO_THROW(StudioExportValidator::validate(StudioExportFormat::pdf, pdfData(wrapped), wrapped.title));

    // An empty song without a title: one page under the title every untitled song shows.
    SongRecord empty = test::lyricSheetSong(QString());
    empty.document.blocks.clear();
    empty.document.properties = {};
    EXPECT_EQ(readBack(pdfData(empty)).pages, QStringList{QStringLiteral("Untitled song 1")});
}

}  // namespace
}  // namespace zoduze
