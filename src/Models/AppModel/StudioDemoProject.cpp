/*
 * Builds the demo project in memory from fixed text, writing nothing to disk. Plain chord and
 * lyric pairs become sections, the sections fill a document, and the document moves into the song
 * record. The version and the contributor are then filled from that finished song, so the song has
 * to be made before either of them.
 */
#include "Models/AppModel/StudioDemoProject.h"

#include "Domain/Coding/Text.h"
#include "Domain/Review/Credits.h"
#include "Domain/Song/SongVersion.h"

#include <QDateTime>

#include <initializer_list>
#include <utility>

namespace zoduze::StudioDemoProject {
namespace {

// Holds bare pointers and owns nothing, which suits the string literals passed in here, as they
// live as long as the program.
struct DemoLine {
    const char* chord;
    const char* lyric;
};

// Each pair becomes a line of exactly one segment, so the chord belongs to the whole lyric and not
// to a word within it.
SongSection section(SongSectionType type, const QString& label, std::initializer_list<DemoLine> lines)
{
    QList<SongLine> made;
    for (const DemoLine& line : lines)
        made.append(SongLine::make(
            Text::newUuid(),
            {SongSegment{Text::newUuid(), QString::fromUtf8(line.chord), QString::fromUtf8(line.lyric)}}));
    return SongSection::make(Text::newUuid(), type, label, std::move(made));
}

}  // namespace

ZoduzeProjectV1 make(QUuid ownerID, const QString& ownerName)
{
    ZoduzeSongDocumentV1 document;
    document.properties.key = QStringLiteral("G");
    document.properties.capo = 2;
    document.properties.tempoBPM = 92.0;
    document.properties.timeSignature = QStringLiteral("4/4");
    document.blocks = {
        section(SongSectionType::verse, QStringLiteral("Verse 1"),
                {{"G", "The last train moves like a memory"},
                 {"Em", "Past the rooms we used to know"},
                 {"C", "I keep your name inside the melody"},
                 {"D/F#", "And let the midnight take me home"}}),
        section(SongSectionType::chorus, QStringLiteral("Chorus"),
                {{"G", "Northbound, carry this heart"},
                 {"D", "Over every mile apart"},
                 {"Em", "Leave a light in every town"},
                 {"C", "I will find my way back down"}}),
    };

    // Read once, so that the song's dates and the version's are equal to the millisecond.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    SongRecord song = SongRecord::make(Text::newUuid(), ownerID, QStringLiteral("Northbound (Demo)"),
                                       SongStatus::writing,
                                       {QStringLiteral("demo"), QStringLiteral("folk"), QStringLiteral("writing room")},
                                       SongRole::owner, now, now, now, std::move(document), 1);

    SongVersion version;
    version.id = Text::newUuid();
    version.songID = song.id;
    version.name = QStringLiteral("First complete pass");
    version.decisionNote = QStringLiteral(
        "A complete draft to explore the writing, version, credits, and handoff rooms.");
    version.sourceRevision = song.revision;
    // Copied from the song because the local document was moved into it above and no longer holds
    // the sections.
    version.document = song.document;
    version.createdBy = ownerID;
    version.createdAt = now;

    Contributor contributor;
    contributor.id = Text::newUuid();
    contributor.songID = song.id;
    contributor.linkedUserID = ownerID;
    contributor.displayName = ownerName;
    contributor.role = QStringLiteral("Writer / composer");

    // Taken out before the call below: arguments are evaluated in no fixed order, so reading the
    // id there could come after the song was moved from.
    const QUuid songID = song.id;
    return ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, songID, std::move(song), {std::move(version)}, {},
                                 {std::move(contributor)});
}

}  // namespace zoduze::StudioDemoProject
