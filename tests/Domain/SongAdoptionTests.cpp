#include "Domain/Coding/Text.h"
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongAdoption.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

// A song of one section whose lines are named a, b, c... with the same identifiers in every record of the test.
const QUuid adoptedSongID = QUuid::createUuidV5(QUuid(), QStringLiteral("song"));
const QUuid adoptedSectionID = QUuid::createUuidV5(QUuid(), QStringLiteral("verse"));

QUuid lineNamed(const QString& name)
{
    return QUuid::createUuidV5(QUuid(), QStringLiteral("line ") + name);
}

// "a=one|b=two": the lines in order, each as its name and text.
SongRecord adoptedSong(const char* lines, long long revision = 3, const char* title = "Harbour")
{
    QList<SongLine> parsed;
    for (const QString& line : QString::fromUtf8(lines).split(u'|', Qt::SkipEmptyParts)) {
        const QString name = line.section(u'=', 0, 0);
        SongLine read = ChordPro::parseInlineLine(line.section(u'=', 1), lineNamed(name));
        // Equal texts give equal lines, whichever record holds them.
        for (qsizetype index = 0; index < read.segments.size(); ++index)
            read.segments[index].id = lineNamed(name + u'#' + QString::number(index));
        parsed.append(std::move(read));
    }
    ZoduzeSongDocumentV1 document;
    document.blocks.append(
        SongSection::make(adoptedSectionID, SongSectionType::verse, QStringLiteral("Verse"), parsed));
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    return SongRecord::make(adoptedSongID, adoptedSongID, QString::fromUtf8(title), SongStatus::writing, {},
                            SongRole::owner, at, at, at, document, revision);
}

// The song's lines as "a=one|b=two".
QString linesOf(const ZoduzeSongDocumentV1& document)
{
    QHash<QUuid, QString> names;
    for (const char* name : {"a", "b", "c", "d"}) names.insert(lineNamed(QString::fromLatin1(name)), name);
    QStringList lines;
    for (const SongSection& section : document.sections()) {
        for (const SongLine& line : section.lines)
            lines.append(names.value(line.id, QStringLiteral("?")) + u'=' + line.inlineChordText());
    }
    return lines.join(u'|');
}

// Four saves one after the other, the held song's last one first, each with the song it held.
const QUuid save0 = QUuid::createUuid(), save1 = QUuid::createUuid(), save2 = QUuid::createUuid();
const QUuid otherSave = QUuid::createUuid();

struct Held {
    SongRecord song;
    QList<QUuid> lineage = {save2, save1, save0};
    QHash<QUuid, SavedSong> saved;
    bool shown = false;

    HeldSong held() const
    {
        const QHash<QUuid, SavedSong> known = saved;
        return HeldSong{song, SongSaveMark{lineage, QStringLiteral("digest of ") + Text::uuidText(lineage.value(0))},
                        [known](const QUuid& saveID) -> std::optional<SavedSong> {
                            const auto found = known.constFind(saveID);
                            return found == known.cend() ? std::nullopt : std::optional(*found);
                        },
                        shown};
    }
};

SavedSong savedAs(const char* lines, const QUuid& saveID)
{
    return SavedSong{adoptedSong(lines), QStringLiteral("digest of ") + Text::uuidText(saveID)};
}

// The saves' songs: the line a was "one" at the first save and "uno" since the second; b was added at the last.
Held heldAt(const char* lines)
{
    Held held{adoptedSong(lines), {save2, save1, save0}, {}, false};
    held.saved = {
        {save0, savedAs("a=one", save0)}, {save1, savedAs("a=uno", save1)}, {save2, savedAs("a=uno|b=two", save2)}};
    return held;
}

ArrivingSong arrivingAs(const char* lines, QList<QUuid> lineage, QString digest = {}, long long revision = 3)
{
    return ArrivingSong{adoptedSong(lines, revision), SongSaveMark{std::move(lineage), std::move(digest)}};
}

QString digestOf(const QUuid& saveID)
{
    return QStringLiteral("digest of ") + Text::uuidText(saveID);
}

// Every line text either side of the draft holds, and the song's.
QSet<QString> linesKept(const SongAdoption& adoption)
{
    QSet<QString> kept;
    const auto add = [&](const ZoduzeSongDocumentV1& document) {
        for (const QString& line : linesOf(document).split(u'|', Qt::SkipEmptyParts)) kept.insert(line);
    };
    add(adoption.song().document);
    if (adoption.draft()) {
        add(adoption.draft()->localDocument);
        add(adoption.draft()->remoteDocument);
    }
    return kept;
}

}  // namespace

// How each copy stands to the song held, by the saves each comes from, and what is kept: revisions and clocks never
// decide, and no line either side holds is dropped unless the copy went on from the held song's last save.
TEST(SongAdoption, EachCopyIsTakenMergedOrKeptBesideTheHeldSongByItsSaves)
{
    const QUuid newSave = QUuid::createUuid();
    struct Row {
        const char* name;
        std::optional<Held> held;
        ArrivingSong arriving;
        SongDescent descent;
        const char* song;  // the lines kept in the song
        bool writesBack;
        bool drafted;
        bool keepsEveryLine = true;  // every line of either side is in the song or the draft
    };
    const Row rows[] = {
        {"nothing held", std::nullopt, arrivingAs("a=one", {save0}), SongDescent::notHeld, "a=one", false, false},
        {"the last save itself", heldAt("a=uno|b=two"), arrivingAs("a=uno|b=two", {save2, save1}, digestOf(save2)),
         SongDescent::same, "a=uno|b=two", false, false},
        {"the last save, the held song gone on beyond it", heldAt("a=uno|b=two|c=typed"),
         arrivingAs("a=uno|b=two", {save2, save1}, digestOf(save2)), SongDescent::same, "a=uno|b=two|c=typed", true,
         false},
        // Taken at the held song's revision, and written back at it: revisions only go up.
        {"made from the last save, at a lower revision", heldAt("a=uno|b=two"),
         arrivingAs("a=uno|b=theirs", {newSave, save2, save1}, {}, 1), SongDescent::newer, "a=uno|b=theirs", true,
         false, false},
        {"made from the last save while the held song went on", heldAt("a=mine|b=two"),
         arrivingAs("a=uno|b=theirs", {newSave, save2, save1}), SongDescent::newer, "a=mine|b=theirs", true, false,
         false},
        {"a save the held song went on from, put back", heldAt("a=uno|b=two"),
         arrivingAs("a=uno", {save1, save0}, digestOf(save1)), SongDescent::older, "a=uno|b=two", true, false},
        {"written apart from the save both know", heldAt("a=uno|b=mine"), arrivingAs("a=theirs", {newSave, save1}),
         SongDescent::apart, "a=theirs|b=mine", true, false, false},
        {"written apart, both changing one line", heldAt("a=mine|b=two"),
         arrivingAs("a=theirs|b=two", {newSave, save1}), SongDescent::apart, "a=theirs|b=two", false, true},
        {"written apart from no save held", heldAt("a=uno|b=mine"), arrivingAs("a=uno|b=theirs", {newSave, otherSave}),
         SongDescent::apart, "a=uno|b=theirs", false, true},
        {"the last save named, something else held", heldAt("a=uno|b=two"),
         arrivingAs("a=uno", {save2, save1}, QStringLiteral("another digest")), SongDescent::forged, "a=uno", false,
         true},
        {"an older save named, something else held", heldAt("a=uno|b=two"),
         arrivingAs("a=one|c=new", {save1, save0}, QStringLiteral("another digest")), SongDescent::forged,
         "a=one|c=new", false, true},
        {"no history, a lower revision", heldAt("a=uno|b=two"), arrivingAs("a=uno|c=new", {}, {}, 1),
         SongDescent::unknown, "a=uno|c=new", true, true},
        {"no history, a higher revision", heldAt("a=uno|b=two"), arrivingAs("a=uno|c=new", {}, {}, 90),
         SongDescent::unknown, "a=uno|c=new", false, true},
        {"no history, holding the last save's text", heldAt("a=uno|b=two|c=typed"), arrivingAs("a=uno|b=two", {}),
         SongDescent::unknown, "a=uno|b=two|c=typed", true, false},
        {"no history, holding the held text", heldAt("a=uno|b=two"), arrivingAs("a=uno|b=two", {}),
         SongDescent::unknown, "a=uno|b=two", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<HeldSong> held = row.held ? std::optional(row.held->held()) : std::nullopt;
        const SongAdoption adoption = SongAdoption::decide(held, row.arriving, QDateTime::currentDateTimeUtc());
        EXPECT_EQ(adoption.descent(), row.descent);
        EXPECT_EQ(linesOf(adoption.song().document).toStdString(), row.song);
        EXPECT_EQ(adoption.writesBack(), row.writesBack);
        EXPECT_EQ(adoption.draft().has_value(), row.drafted);
        // Nothing either side held is lost, unless the copy went on from the held song as it stands.
        if (row.held && row.keepsEveryLine) {
            const QSet<QString> kept = linesKept(adoption);
            for (const SongRecord& side : {row.held->song, row.arriving.song}) {
                for (const QString& line : linesOf(side.document).split(u'|'))
                    EXPECT_TRUE(kept.contains(line)) << line.toStdString();
            }
        }
        // Revisions never go back, whichever side is kept.
        if (row.held) {
            EXPECT_EQ(adoption.song().revision, std::max(row.held->song.revision, row.arriving.song.revision));
        }
    }
}

// A copy written apart is merged from the latest save both come from: taking an earlier one would undo what the copy
// changed back since (here the line a, "uno" since the second save, which the copy made "one" again). Here the held
// song went on with two saves of its own, the copy with one from the second save.
TEST(SongAdoption, ACopyWrittenApartIsMergedFromTheLatestSaveBothKnow)
{
    const Held held = heldAt("a=uno|b=two|c=mine");
    const ArrivingSong arriving = arrivingAs("a=one", {otherSave, save1, save0});
    const SongAdoption adoption = SongAdoption::decide(held.held(), arriving, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(adoption.descent(), SongDescent::apart);
    EXPECT_EQ(linesOf(adoption.song().document).toStdString(), "a=one|b=two|c=mine");
    EXPECT_FALSE(adoption.draft());

    // A save whose song is no longer kept is passed over for the next one both know.
    Held forgetting = held;
    forgetting.saved.remove(save1);
    const SongAdoption older = SongAdoption::decide(forgetting.held(), arriving, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(linesOf(older.song().document).toStdString(), "a=uno|b=two|c=mine");
}

// Where both changed one line, the song takes the package's (the song's source of truth) and the held side's waits in
// the draft; an open window keeps its own instead, the package's in the draft. A section the other side deleted is
// missing from its side of the draft, while the song keeps it.
TEST(SongAdoption, TheSideThatStaysInTheSongIsTheOpenWindowsOrElseThePackages)
{
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "an open window" : "the catalogue");
        Held held = heldAt("a=mine|b=two");
        held.shown = shown;
        const ArrivingSong arriving = arrivingAs("a=theirs|b=two", {otherSave, save2});
        const SongAdoption adoption = SongAdoption::decide(held.held(), arriving, QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(adoption.draft());
        const ConflictDraft& draft = *adoption.draft();
        EXPECT_EQ(linesOf(adoption.song().document), shown ? u"a=mine|b=two"_qs : u"a=theirs|b=two"_qs);
        EXPECT_EQ(linesOf(draft.localDocument), u"a=mine|b=two"_qs);
        EXPECT_EQ(linesOf(draft.remoteDocument), u"a=theirs|b=two"_qs);
        EXPECT_EQ(adoption.writesBack(), shown);

        // The other side deleted the section the held side typed in.
        Held typing = heldAt("a=uno|b=two|c=typed");
        typing.shown = shown;
        ArrivingSong deleted = arrivingAs("", {otherSave, save2});
        deleted.song.document.blocks = {SongSection::make(QUuid::createUuid(), SongSectionType::chorus,
                                                          QStringLiteral("Chorus"), QList{SongLine::empty()})};
        const SongAdoption kept = SongAdoption::decide(typing.held(), deleted, QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(kept.draft());
        EXPECT_TRUE(linesOf(kept.song().document).startsWith(u"a=uno|b=two|c=typed"_qs));
        EXPECT_FALSE(linesOf(kept.draft()->remoteDocument).contains(u"a=uno"_qs))
            << "the deletion does not show on the other side";
        EXPECT_TRUE(linesOf(kept.draft()->localDocument).contains(u"c=typed"_qs));
    }
}

// However long the lineages, telling the copy's descent is linear: each is looked up in as a set.
TEST(SongAdoption, ALineageIsBoundedToItsNewestSaves)
{
    QList<QUuid> lineage;
    for (int n = 0; n < 100; ++n) lineage.append(QUuid::createUuid());
    const QList<QUuid> bounded = SongSaveMark::bounded(lineage);
    ASSERT_EQ(bounded.size(), SongSaveMark::lineageLength);
    EXPECT_EQ(bounded, lineage.first(SongSaveMark::lineageLength)) << "the newest saves are the ones kept";
    const QUuid next = QUuid::createUuid();
    const QList<QUuid> extended = SongSaveMark::extended(next, lineage);
    ASSERT_EQ(extended.size(), SongSaveMark::lineageLength);
    EXPECT_EQ(extended.first(), next);
    EXPECT_EQ(extended.mid(1), lineage.first(SongSaveMark::lineageLength - 1));
}

// A line one side moved to another section and the other side edited is no removal: where something else clashed,
// both sides of the draft hold the moved line with its edit, as the song does, and no conflict names it.
TEST(SongAdoption, ALineMovedOnOneSideAndEditedOnTheOtherIsInBothSidesOfTheDraft)
{
    const QUuid chorusID = QUuid::createUuidV5(QUuid(), QStringLiteral("chorus"));
    // "a=one|b=two/d=four": the verse's lines, then the chorus's.
    const auto twoSections = [&](const char* lines, long long revision) {
        const QStringList parts = QString::fromUtf8(lines).split(u'/');
        SongRecord song = adoptedSong(parts[0].toUtf8().constData(), revision);
        const SongRecord chorus = adoptedSong(parts[1].toUtf8().constData(), revision);
        song.document.blocks.append(SongSection::make(chorusID, SongSectionType::chorus, QStringLiteral("Chorus"),
                                                      chorus.document.sections().first().lines));
        return song;
    };
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "an open window" : "the catalogue");
        Held held{twoSections("b=two/d=four mine|a=one", 3), {save2, save1, save0}, {}, shown};
        held.saved = {{save2, SavedSong{twoSections("a=one|b=two/d=four", 3), digestOf(save2)}}};
        const ArrivingSong arriving{twoSections("a=one more|b=two/d=four theirs", 4),
                                    SongSaveMark{{otherSave, save2}, QString()}};
        const SongAdoption adoption = SongAdoption::decide(held.held(), arriving, QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(adoption.draft());
        EXPECT_TRUE(linesOf(adoption.song().document).endsWith(u"|a=one more"_qs))
            << linesOf(adoption.song().document).toStdString();
        for (const ZoduzeSongDocumentV1& side : {adoption.draft()->localDocument, adoption.draft()->remoteDocument}) {
            EXPECT_TRUE(linesOf(side).startsWith(u"b=two|d=four "_qs)) << linesOf(side).toStdString();
            EXPECT_TRUE(linesOf(side).endsWith(u"|a=one more"_qs)) << linesOf(side).toStdString();
        }
        for (const MergeConflict& conflict : adoption.draft()->conflicts)
            EXPECT_NE(conflict.kind, MergeConflictKind::deletedAndEdited);
    }
}

}  // namespace zoduze
