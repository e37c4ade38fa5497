/*
 * Takes songs with difficult titles through the song exporters and both pack exporters, and checks
 * the names and titles that come out. The first test covers scripts, directions and greatest
 * length, and looks at how many entries are written and how long their names are. The second reads
 * the title back out of the sheets and both manifests. The third compares suggested file names and
 * pack names with expected ones, using isNamed for names that end in a digest. Each title gets a
 * temporary folder of its own, so entries can be counted without leftovers from the title before.
 */
#include "ExportPackSupport.h"
#include "LyricSheetFixtures.h"

#include "Domain/Coding/FileName.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/SongTitle.h"
#include "Exports/ExportNames.h"
#include "Exports/LocalReviewPack.h"
#include "Exports/ProducerPack.h"
#include "Exports/SongExporter.h"
#include "Exports/internal/LyricSheetText.h"
#include "Exports/internal/ZipArchive.h"
#include "common/TitleCases.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <poppler-document.h>

#include <memory>

namespace zoduze {
namespace {

// The longest title a song may have, made of `words` over and over.
QString longestTitleOf(const QString& words)
{
    // Repeating the words as many times as a title may have characters gives more than enough
    // text, and fitted() cuts it to the limit. The trim comes last because the cut can fall right
    // after a space, as it may with the Arabic words, which end in one.
    return Text::trimmedWhiteSpace(SongTitle::fitted(words.repeated(SongTitle::maximumLength)));
}

struct TitleCase {
    const char* name;
    QString title;
};

// The longest titles matter for their bytes more than their characters: a Cyrillic letter takes
// two bytes in UTF-8, most CJK characters three and a guitar emoji four, so a title within the
// character limit can be far over a file name's byte limit.
const TitleCase titleCases[] = {
    {"Hebrew and a year", QStringLiteral("\u05E9\u05D9\u05E8 2026")},
    {"Arabic and a digit", QStringLiteral("\u0623\u063A\u0646\u064A\u0629 2")},
    {"Hebrew in brackets", QStringLiteral("(\u05D0\u05D4\u05D1\u05D4)")},
    {"Hebrew and punctuation", QStringLiteral("\u05D0\u05D4\u05D1\u05D4!")},
    {"Arabic then Latin", QStringLiteral("\u0627\u0644\u062D\u0628 Love")},
    {"Latin around Arabic", QStringLiteral("Summer (\u0635\u064A\u0641) Song")},
    {"right-to-left override", QStringLiteral("\u202EgnoS evoL")},
    {"override inside a Latin title", QStringLiteral("Demo \u202Eevil.exe\u202C take 2")},
    {"longest CJK", longestTitleOf(QStringLiteral("\u591C\u660E\u3051\u306E\u8857\u3092\u6B69\u304F"))},
    {"longest Cyrillic",
     longestTitleOf(QStringLiteral("\u041F\u0435\u0441\u043D\u044F\u043B\u044E\u0431\u0432\u0438"))},
    {"longest Arabic",
     longestTitleOf(QStringLiteral("\u0623\u063A\u0646\u064A\u0629 \u0627\u0644\u0644\u064A\u0644 "))},
    {"longest emoji", longestTitleOf(QStringLiteral("\U0001F3B8\U0001F3B6\u2764\uFE0F"))},
};

// Every name below `folder`, hidden ones included, that is longer than a file system takes.
QStringList namesTooLong(const QString& folder)
{
    QStringList tooLong;
    // Goes into subfolders as well, so the names inside the packs are measured along with the
    // packs' own.
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        // Measured in UTF-8 bytes, not characters: 100 CJK characters of three bytes each already
        // make 300. The full path is kept so that a failure shows where the name stands.
        if (entries.fileName().toUtf8().size() > ExportNames::maximumNameBytes) tooLong.append(entries.filePath());
    }
    return tooLong;
}

// A song of any script and direction goes out in every format and in both packs, under the names the
// program suggests for it, each of which the file system takes; nothing is left behind in staging.
TEST(EveryTitleExport, EveryScriptAndDirectionExportsInEveryFormatAndPack)
{
    for (const TitleCase& titleCase : titleCases) {
        SCOPED_TRACE(titleCase.name);
        QTemporaryDir dir;
        const QString audioRoot = dir.filePath(QStringLiteral("audio"));
        const QString out = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        ZoduzeProjectV1 project = test::packProject();
        project.song.title = titleCase.title;
        // A take named as long as the audio store lets a name be, after the title.
        const SongTake take = test::addTake(
            project, audioRoot, FileName::safe(titleCase.title, QStringLiteral("Take")) + QStringLiteral(".m4a"),
            project.song.createdAt, QByteArray(2048, 'a'), TakeIntent::alternate);

        SerialExecutor worker(QStringLiteral("every title"));
        for (const StudioExportFormat format : allCases<StudioExportFormat>()) {
            SCOPED_TRACE(ExportFormat::id(format).toStdString());
            // The name is the one the program would suggest, so title, format and extension
            // together have to fit the limit.
            const QString destination = out + u'/' + StudioExportService::suggestedFileName(titleCase.title, format);
            try {
                DefaultSongExporter(format, worker).exportNow(project, audioRoot, destination, true, false);
            } catch (const StudioError& error) {
                // Records the failure and goes on, so one run shows each format that fails for
                // this title.
                ADD_FAILURE() << error.message().toStdString();
            }
        }
        // One fixed moment serves all the packs, which keeps the run independent of the clock.
        const QDateTime exportedAt = QDateTime::fromSecsSinceEpoch(1765400000, Qt::UTC);
        // The producer pack is made twice: without a version, which packs the working draft, and
        // with the project's first version.
        for (const std::optional<QUuid>& version : {std::optional<QUuid>(), std::optional(project.versions[0].id)}) {
            try {
                ProducerPackExporter().exportPack(project, audioRoot, out, version, {take.id}, exportedAt);
            } catch (const StudioError& error) {
                ADD_FAILURE() << "producer pack: " << error.message().toStdString();
            }
        }
        try {
            LocalReviewPackExporter().exportPack(project, audioRoot, out, project.versions[0].id, {take.id},
                                                 exportedAt);
        } catch (const StudioError& error) {
            ADD_FAILURE() << "review pack: " << error.message().toStdString();
        }

        const QStringList written = test::folderEntries(out);
        // The 3 are the two producer packs and the review pack, which need three different names
        // although title and time are the same. The formats together leave one entry fewer than
        // there are formats.
        EXPECT_EQ(written.size(), qsizetype(allCases<StudioExportFormat>().size()) - 1 + 3)
            << written.join(u'\n').toStdString();
        // A leading dot marks a hidden entry, the form in which staging leftovers would show here.
        EXPECT_TRUE(written.filter(QRegularExpression(QStringLiteral("^\\."))).isEmpty())
            << written.join(u'\n').toStdString();
        EXPECT_EQ(namesTooLong(out), QStringList());
    }
}

// The first line of a text file.
QString firstLine(const QString& path)
{
    return QString::fromUtf8(test::readFile(path)).section(u'\n', 0, 0);
}

// Every title a song can hold is written by the one title rule in every sheet and in both packs (one line, no
// controls or overrides, right-to-left letters in an isolate, "Untitled song" when nothing of it shows), and
// every name made of it holds none of what the rule takes out.
TEST(EveryTitleExport, EveryTitleIsWrittenByTheTitleRuleInEverySheetAndPack)
{
    SerialExecutor worker(QStringLiteral("every shown title"));
    const QDateTime exportedAt = QDateTime::fromSecsSinceEpoch(1765400000, Qt::UTC);
    for (const testing::ShownTitleCase& row : testing::shownTitleCases()) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString audioRoot = dir.filePath(QStringLiteral("audio"));
        const QString out = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        ZoduzeProjectV1 project = test::packProject();
        project.song.title = row.title;
        const SongTake take = test::addTake(project, audioRoot, QStringLiteral("Take.m4a"), project.song.createdAt,
                                            QByteArray(2048, 'a'), TakeIntent::keeper);
        // Files are named after the format's id, not the title, so a check here fails over the
        // title written inside and not over a file name. The path is returned even after a failed
        // export, so the remaining formats are still tried.
        const auto exported = [&](StudioExportFormat format) {
            const QString path = out + u'/' + ExportFormat::id(format) + u'.' + ExportFormat::fileExtension(format);
            try {
                DefaultSongExporter(format, worker).exportNow(project, audioRoot, path, false, false);
            } catch (const StudioError& error) {
                ADD_FAILURE() << ExportFormat::id(format).toStdString() << ": " << error.message().toStdString();
            }
            return path;
        };
        EXPECT_EQ(firstLine(exported(StudioExportFormat::plainText)), row.shown);
        // The Markdown heading is the shown title passed through markdownTitle, since a title may
        // hold characters that mean something in Markdown.
        EXPECT_EQ(firstLine(exported(StudioExportFormat::markdown)),
                  QStringLiteral("# ") + SongDocumentLogic::markdownTitle(row.shown));
        EXPECT_EQ(firstLine(exported(StudioExportFormat::chordPro)), QStringLiteral("{title: ") + row.shown + u'}');
        // This export is a folder, and the ChordPro sheet inside it has to open with the same
        // title line as the single ChordPro file.
        EXPECT_EQ(firstLine(exported(StudioExportFormat::zoduzeSong) + QStringLiteral("/song.cho")),
                  QStringLiteral("{title: ") + row.shown + u'}');
        // Held in a variable because poppler reads from this buffer for as long as the document is
        // open.
        const QByteArray pdf = test::readFile(exported(StudioExportFormat::pdf));
        std::unique_ptr<poppler::document> document(
            poppler::document::load_from_raw_data(pdf.constData(), int(pdf.size())));
        ASSERT_TRUE(document);
        // This is the title in the PDF's document information, which viewers can show as the
        // window title, not the words drawn on the page.
        const poppler::byte_array stated = document->info_key("Title").to_utf8();
        EXPECT_EQ(QString::fromUtf8(stated.data(), qsizetype(stated.size())), row.shown);
        const QString docx = QString::fromUtf8(
            ZipArchive::Reader(exported(StudioExportFormat::docx)).extract(QStringLiteral("word/document.xml")));
        // The bracket before and the closing tag after make this match a whole text run, so a
        // title with anything added at either end is not accepted.
        EXPECT_TRUE(docx.contains(u'>' + LyricSheetText::xmlEscaped(row.shown) + QStringLiteral("</w:t>")));

        const QString producer = ProducerPackExporter().exportPack(project, audioRoot, out, std::nullopt, {take.id},
                                                                   exportedAt);
        // Each manifest is decoded with the date coding that belongs to its own kind of pack.
        EXPECT_EQ(Json::decode<ProducerPackManifestV1>(test::readFile(producer + u'/' + ProducerPack::manifestName),
                                                       StudioExportService::dateCoding())
                      .title,
                  row.shown);
        const QString review = LocalReviewPackExporter().exportPack(project, audioRoot, out, project.versions[0].id,
                                                                    {take.id}, exportedAt);
        EXPECT_EQ(Json::decode<LocalReviewPackManifestV1>(test::readFile(review + u'/' + LocalReviewPack::manifestName),
                                                          LocalReviewPack::dateCoding())
                      .title,
                  row.shown);
        // Both packs name the title alike, by the file-name rule, with nothing the title rule takes out.
        const QString titleName = QFileInfo(producer).fileName().section(QStringLiteral(" - "), 0, 0);
        // A pack's name begins with the title's part, followed by " - " and the rest, so the piece
        // before the first separator is compared.
        EXPECT_EQ(QFileInfo(review).fileName().section(QStringLiteral(" - "), 0, 0), titleName);
        for (const QString& name : test::folderEntries(out)) {
            // Going through UTF-32 checks whole code points. In UTF-16 an emoji would come as two
            // surrogate halves, neither of them a character by itself.
            for (const char32_t c : name.toUcs4()) EXPECT_TRUE(FileName::isPortable(c)) << name.toStdString();
        }
    }
}

// Whether `name` is `expected`, where an expected name ending in "#" stands for a fallback followed by the
// eight hex digits of the title's digest.
bool isNamed(const QString& name, const QString& expected)
{
    // "song-#" accepts "song-" with eight digits such as 1a2b3c4d after it. The fixed part is
    // escaped so its punctuation is taken literally, and the pattern is anchored so nothing may
    // stand before or after.
    if (!expected.endsWith(u'#')) return name == expected;
    return QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(expected.chopped(1))
                                                                  + QStringLiteral("[0-9a-f]{8}")))
        .match(name)
        .hasMatch();
}

// Each name a title gives (a file's, and the one name both packs give it) begins with a character that
// shows and never with a dot, keeps every character whole (an emoji with its selector, a family joined by
// joiners) or drops it whole, and the exports of a blank title are made like any other.
TEST(EveryTitleExport, NamesBeginWithAVisibleCharacterAndKeepCharactersWhole)
{
    struct Row {
        const char* name;
        QString title;
        QString file;
        QString pack;
    };
    // Four emoji joined by three U+200D joiners, which display as one character. Cutting anywhere
    // inside would leave a different picture or a loose joiner.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    // File names are lower case with hyphens and drop emoji, while pack names keep case, spaces,
    // commas and emoji. So the heart alone gives "song-" with a digest for the file but stays
    // itself for the pack. A title of dots or of a filler letter falls back in both with a digest,
    // and one of spaces only falls back without it.
    const Row rows[] = {
        {"emoji with a variation selector", QStringLiteral("\u2764\uFE0F"), QStringLiteral("song-#"),
         QStringLiteral("\u2764\uFE0F")},
        {"joined emoji", family + QStringLiteral(" Home"), QStringLiteral("home"), family + QStringLiteral(" Home")},
        {"a lone selector first", QStringLiteral("\uFE0FEcho"), QStringLiteral("echo"), QStringLiteral("Echo")},
        {"a leading dot", QStringLiteral(".38 Special"), QStringLiteral("38-special"), QStringLiteral("38 Special")},
        {"a comma", QStringLiteral("Love, Hate"), QStringLiteral("love-hate"), QStringLiteral("Love, Hate")},
        {"dots only", QStringLiteral("..."), QStringLiteral("song-#"), QStringLiteral("Untitled-#")},
        {"a filler letter", QStringLiteral("\u3164"), QStringLiteral("song-#"), QStringLiteral("Untitled-#")},
        {"spaces only", QStringLiteral("   "), QStringLiteral("song"), QStringLiteral("Untitled")},
    };
    const QDateTime exportedAt = QDateTime::fromSecsSinceEpoch(1765400000, Qt::UTC);
    SerialExecutor worker(QStringLiteral("every name"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ZoduzeProjectV1 project = test::packProject();
        project.song.title = row.title;

        const QString file = StudioExportService::suggestedFileName(row.title, StudioExportFormat::pdf);
        // The extension is checked first, so the four characters taken off are known to be ".pdf".
        EXPECT_TRUE(file.endsWith(u".pdf") && isNamed(file.chopped(4), row.file)) << file.toStdString();
        try {
            DefaultSongExporter(StudioExportFormat::pdf, worker)
                .exportNow(project, dir.path(), dir.filePath(file), false, false);
            const QString producer = QFileInfo(ProducerPackExporter().exportPack(project, dir.path(), dir.path(),
                                                                                 std::nullopt, {}, exportedAt))
                                         .fileName();
            // The ending is taken off by its length, so an ending of another length would leave a
            // remainder that does not match the expected name.
            EXPECT_TRUE(isNamed(producer.chopped(QStringLiteral(" - Working Draft r12").size()), row.pack))
                << producer.toStdString();
            const QString review = QFileInfo(LocalReviewPackExporter().exportPack(project, dir.path(), dir.path(),
                                                                                  project.versions[0].id, {},
                                                                                  exportedAt))
                                       .fileName();
            EXPECT_TRUE(isNamed(review.chopped(QStringLiteral(" - First complete pass - Review").size()), row.pack))
                << review.toStdString();
        } catch (const StudioError& error) {
            ADD_FAILURE() << error.message().toStdString();
        }
        // The PDF and the two packs. No takes are added in this test, so the folder, which is also
        // given as the audio root, holds nothing else.
        EXPECT_EQ(test::folderEntries(dir.path()).size(), 3)
            << test::folderEntries(dir.path()).join(u'\n').toStdString();
    }
}

}  // namespace
}  // namespace zoduze
