#include "ProjectPackageTestSupport.h"

#include "ProjectFiles/internal/SongFileCoder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zoduze;
using namespace zoduze::testing;

namespace {

struct CodingCounts {
    int sections = 0;
    int lines = 0;
    int placeReads = 0;

    void count(StagingStep step)
    {
        sections += step == StagingStep::sectionCoded;
        lines += step == StagingStep::lineCoded;
        placeReads += step == StagingStep::placeRead;
    }
};

SongSection& sectionAt(SongRecord& song, qsizetype index)
{
    return *song.document.blocks[index].section();
}

// The sample song with the texts a coder must escape, a second section and one without lines.
SongRecord codedSong(SongRecord song)
{
    sectionAt(song, 0).lines[1].segments[0].lyric = "a \"quoted\" back\\slash, a/slash,\ta tab\nand a break";
    song.document.blocks.append(SongSection::make(
        Text::newUuid(), SongSectionType::verse, QStringLiteral("Verse ]}\n"),
        QList{SongLine::make(Text::newUuid(), {SongSegment{Text::newUuid(), QStringLiteral("Am"), "Down"}})}));
    SongSection empty = SongSection::make(Text::newUuid(), SongSectionType::bridge);
    empty.lines.clear();
    song.document.blocks.append(empty);
    return song;
}

}  // namespace

TEST(SongFileCoder, CodesWhatChangedAndGivesTheBytesOfTheWholeSong)
{
    struct Row {
        const char* name;
        std::function<void(SongRecord&)> edit;
        int sections;
        int lines;
    };
    const Row rows[] = {
        {"the first coding", [](SongRecord&) {}, 4, 3},
        {"a new revision alone", [](SongRecord& song) { song.revision += 1; }, 0, 0},
        {"a letter typed", [](SongRecord& song) { sectionAt(song, 0).lines[0].segments[0].lyric += "s"; }, 1, 1},
        // As Transpose changes a line: its text stays, its chord alone moves.
        {"a chord alone changed", [](SongRecord& song) { sectionAt(song, 0).lines[0].segments[0].chord = "A"; }, 1, 1},
        {"a word with an accent",
         [](SongRecord& song) { sectionAt(song, 0).lines[0].segments[0].lyric = QStringLiteral("Caf\u00e9"); }, 1, 1},
        {"the same word decomposed, which reads as equal",
         [](SongRecord& song) { sectionAt(song, 0).lines[0].segments[0].lyric = QStringLiteral("Cafe\u0301"); }, 1, 1},
        {"a writing aid corrected",
         [](SongRecord& song) { sectionAt(song, 0).lines[0].writingAidOverrides->syllableCount = 4; }, 1, 1},
        {"a section renamed", [](SongRecord& song) { sectionAt(song, 2).label = "Verse 2"; }, 1, 0},
        {"lines in another order", [](SongRecord& song) { sectionAt(song, 0).lines.swapItemsAt(0, 1); }, 1, 0},
        {"a line moved to another section",
         [](SongRecord& song) { sectionAt(song, 3).lines.append(sectionAt(song, 0).lines.takeLast()); }, 2, 0},
        {"verbatim ChordPro changed",
         [](SongRecord& song) { song.document.blocks[1].raw()->content = "{comment: \"changed\"}"; }, 1, 0},
        {"sections in another order", [](SongRecord& song) { song.document.blocks.swapItemsAt(2, 3); }, 0, 0},
        {"the title and key",
         [](SongRecord& song) {
             song.title = "Night / Drive";
             song.document.properties.key = "D";
         },
         0, 0},
    };
    const fixtures::ProjectIDs ids;
    SongRecord song = codedSong(fixtures::sampleProject(ids).song);
    CodingCounts counts;
    SongFileCoder coder([&](StagingStep step) { counts.count(step); });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.edit(song);
        counts = {};
        const SongFileCoder::Coded coded = coder.code(song);
        const QByteArray whole = PackageFolder::jsonFileBytes(toJson(song, Json::DateCoding{}));
        EXPECT_EQ(coded.file, whole);
        EXPECT_EQ(coded.compact, Json::compacted(whole));
        EXPECT_EQ(counts.sections, row.sections);
        EXPECT_EQ(counts.lines, row.lines);
    }
}

namespace {

// Every place in `json` that holds a value (a key of an object, an item of an array), as the steps to reach it.
void valuePlaces(const Json::Value& json, QList<QStringList>& places, const QStringList& at = {})
{
    if (json.isObject()) {
        for (const auto& [key, value] : json.asObject()) valuePlaces(value, places, at + QStringList{key});
    } else if (json.isArray()) {
        for (std::size_t index = 0; index < json.asArray().size(); ++index)
            valuePlaces(json.asArray()[index], places, at + QStringList{QString::number(index)});
    } else {
        places.append(at);
    }
}

// `json` with the value at `place` changed into another one of the same kind.
void changeValueAt(Json::Value& json, const QStringList& place, qsizetype step = 0)
{
    if (step < place.size()) {
        Json::Value& inner = json.isObject() ? *json.asObject().find(QStringView(place[step]))
                                             : json.asArray()[std::size_t(place[step].toLongLong())];
        changeValueAt(inner, place, step + 1);
    } else if (json.isString()) {
        json = Text::parseUuid(json.asString()) ? Json::Value(Text::uuidText(Text::newUuid()))
                                                : Json::Value(json.asString() + QStringLiteral("x"));
    } else {
        json = Json::Value(Json::Number{QString::number(json.numberText().toDouble() + 1)});
    }
}

}  // namespace

// Whatever a line's coding writes, a change of it alone is coded anew: the coder knows a line unchanged by the same
// fields its coding writes.
TEST(SongFileCoder, AChangeOfAnyValueALineWritesIsCodedAgain)
{
    const fixtures::ProjectIDs ids;
    const SongRecord song = fixtures::sampleProject(ids).song;
    const SongLine line = song.document.sections().first().lines.first();
    ASSERT_TRUE(line.writingAidOverrides && line.alternatives);
    SongLine complete = line;
    complete.segments[0].chord = QStringLiteral("G");
    complete.writingAidOverrides = SongLineWritingAidOverrides{3, QStringLiteral("A"), QStringLiteral("-ay")};
    const Json::Value coded = toJson(complete, Json::DateCoding{});
    QList<QStringList> places;
    valuePlaces(coded, places);
    ASSERT_GE(places.size(), 10);
    for (const QStringList& place : places) {
        SCOPED_TRACE(place.join(u'.').toStdString());
        SongRecord before = song;
        sectionAt(before, 0).lines[0] = complete;
        SongFileCoder coder;
        coder.code(before);
        Json::Value changed = coded;
        changeValueAt(changed, place);
        SongRecord after = before;
        sectionAt(after, 0).lines[0] = Json::decode<SongLine>(changed, Json::DateCoding{});
        ASSERT_NE(toJson(sectionAt(after, 0).lines[0], Json::DateCoding{}), coded);
        EXPECT_EQ(coder.code(after).file, PackageFolder::jsonFileBytes(toJson(after, Json::DateCoding{})));
    }
}

TEST(SongFileCoder, ASaveCodesOneSectionAndKnowsThePackageItWroteWithoutReadingIt)
{
    ProjectOnDisk disk;
    disk.project.song = codedSong(disk.project.song);
    disk.project.song.document.blocks.removeLast();  // a package's sections have lines
    CodingCounts counts;
    ZoduzeProjectPackageStore store({}, [&](StagingStep step) { counts.count(step); });
    ZoduzeWrittenSong written = await(store.writeMarkedSong(disk.project, disk.audioRoot, disk.destination, {}));

    // A letter typed: the next save goes over the package the last one wrote.
    ZoduzeProjectV1 next = disk.project;
    next.song.revision += 1;
    sectionAt(next.song, 0).lines[0].segments[0].lyric += "s";
    counts = {};
    written = await(store.writeMarkedSong(next, disk.audioRoot, disk.destination, written.mark));
    EXPECT_EQ(counts.sections, 1);
    EXPECT_EQ(counts.lines, 1);
    EXPECT_EQ(counts.placeReads, 0) << "the package this store wrote is known by its files";
    EXPECT_EQ(written.compactSong, Json::encode(next.song, Json::DateCoding{}, {.indented = false}));
    EXPECT_EQ(await(store.read(disk.destination)).song, next.song);
    EXPECT_EQ(await(store.readMarked(disk.destination, next.song.id)).mark, written.mark);

    // The same package copied into its place has other files: it is read, and found to be the same.
    const QString copy = disk.dir.path() + "/Copy.vtr";
    ASSERT_EQ(QProcess::execute("cp", {"-a", disk.destination, copy}), 0);
    QDir(disk.destination).removeRecursively();
    ASSERT_TRUE(QDir().rename(copy, disk.destination));
    next.song.revision += 1;
    counts = {};
    written = await(store.writeMarkedSong(next, disk.audioRoot, disk.destination, written.mark));
    EXPECT_GE(counts.placeReads, 1);

    // Another copy put in its place after that write is read, and the write goes no further.
    const QString landed = disk.dir.path() + "/Landed.vtr";
    ZoduzeProjectV1 other = next;
    other.song.title = "The collaborator's title";
    await(ZoduzeProjectPackageStore().write(other, disk.audioRoot, landed));
    QDir(disk.destination).removeRecursively();
    ASSERT_TRUE(QDir().rename(landed, disk.destination));
    next.song.revision += 1;
    counts = {};
    EXPECT_EQ(failureText(store.writeMarkedSong(next, disk.audioRoot, disk.destination, written.mark)),
              ZoduzeProjectPackageError::packageChanged().message());
    EXPECT_GE(counts.placeReads, 1);
    EXPECT_EQ(await(store.read(disk.destination)).song.title, "The collaborator's title");
}

// Two songs saved in turn (two windows, one letter typed in each): each save goes on from that song's own last
// save, coding its one changed line and knowing its package by its files.
TEST(SongFileCoder, SongsSavedInTurnEachCodeOnlyTheirOwnChange)
{
    ProjectOnDisk first, second;
    first.project.takes.clear();
    second.project = fixtures::sampleProject(fixtures::ProjectIDs{});
    second.project.takes.clear();
    second.project.attachments.clear();
    CodingCounts counts;
    ZoduzeProjectPackageStore store({}, [&](StagingStep step) { counts.count(step); });
    ZoduzeProjectPackageMark firstMark = await(store.writeMarked(first.project, {}, first.destination, {}));
    ZoduzeProjectPackageMark secondMark = await(store.writeMarked(second.project, {}, second.destination, {}));
    for (int round = 0; round < 2; ++round) {
        for (auto [disk, mark] : {std::pair{&first, &firstMark}, std::pair{&second, &secondMark}}) {
            SCOPED_TRACE(disk == &first ? "the first song" : "the second song");
            disk->project.song.revision += 1;
            sectionAt(disk->project.song, 0).lines[0].segments[0].lyric += "s";
            counts = {};
            *mark = await(store.writeMarked(disk->project, {}, disk->destination, *mark));
            EXPECT_EQ(counts.sections, 1);
            EXPECT_EQ(counts.lines, 1);
            EXPECT_EQ(counts.placeReads, 0) << "the package this store wrote is known by its files";
            EXPECT_EQ(await(store.read(disk->destination)).song, disk->project.song);
        }
    }
}

// The package this store wrote is known by its files' stat data and its checksum record's digest together: a
// record changed within one tick of the file system's clock, which its stat data do not show, still tells the
// other copy put in its place.
TEST(SongFileCoder, ThePackageItWroteIsKnownByItsChecksumRecordAsWellAsItsStatData)
{
    ProjectOnDisk disk;
    // The stat data of each of the files a package's mark is read from as the first write left them, wherever such a
    // file lies and whatever it holds since.
    QHash<QString, FileStatus> frozen;
    bool freezing = false;
    const auto statusOf = [&](const QString& path) -> std::optional<FileStatus> {
        const QString name = QFileInfo(path).fileName();
        if (freezing && frozen.contains(name)) return frozen.value(name);
        return FileStatus::of(path);
    };
    ZoduzeProjectPackageStore store({}, {}, statusOf);
    const ZoduzeProjectPackageMark written = await(
        store.writeMarked(disk.project, disk.audioRoot, disk.destination, std::nullopt));
    for (const QString name : {"manifest.json", "song.json", "checksums.json"})
        frozen.insert(name, *FileStatus::of(disk.destination + "/" + name));

    // Another machine's copy of the same save, with other words, lands in its place.
    ZoduzeProjectV1 theirs = disk.project;
    theirs.song.title = "The other machine's title";
    const QString landed = disk.dir.path() + "/Landed.vtr";
    await(ZoduzeProjectPackageStore().write(theirs, disk.audioRoot, landed));
    QDir(disk.destination).removeRecursively();
    ASSERT_TRUE(QDir().rename(landed, disk.destination));
    freezing = true;

    ZoduzeProjectV1 next = disk.project;
    next.song.revision += 1;
    EXPECT_EQ(failureText(store.writeMarked(next, disk.audioRoot, disk.destination, written)),
              ZoduzeProjectPackageError::packageChanged().message());
    EXPECT_EQ(await(store.read(disk.destination)).song.title, "The other machine's title");
}
