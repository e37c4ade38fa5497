/*
 * Builds one ready-made song and stores it in a library that has none to list. seedIfEmpty looks
 * first and returns without writing when a song is found; otherwise demoSong assembles the
 * document from the sections demoSection makes, and the result goes to CatalogueSongs::saveSong.
 * Ids and times are made afresh on each run, so two seeded libraries hold the same words under
 * different ids.
 */
#include "Persistence/internal/CatalogueDemo.h"

#include "Domain/Coding/Text.h"
#include "Domain/Song/ChordPro.h"
#include "Persistence/internal/CatalogueSongs.h"

namespace zoduze::CatalogueDemo {

namespace {

SongSection demoSection(SongSectionType type, const QString& label, const QStringList& lines)
{
    QList<SongLine> parsed;
    // Each line gets an id of its own while its text is read as ChordPro: "[C]Northbound" is the
    // chord C placed at the start of that word.
    for (const QString& line : lines) parsed.append(ChordPro::parseInlineLine(line, Text::newUuid()));
    return SongSection::make(Text::newUuid(), type, label, std::move(parsed));
}

SongRecord demoSong(const QUuid& ownerID, const std::function<QDateTime()>& now)
{
    ZoduzeSongDocumentV1 document;
    document.schemaVersion = 1;
    document.properties.key = QStringLiteral("G");
    document.properties.capo = 2;
    document.properties.tempoBPM = 92;
    document.properties.timeSignature = QStringLiteral("4/4");
    document.blocks = {
        demoSection(SongSectionType::verse, QStringLiteral("Verse 1"),
                    {QStringLiteral("[G]The last train moves like a memory"),
                     QStringLiteral("[Em]Past the rooms we used to know"),
                     QStringLiteral("[C]I keep your name inside the melody"),
                     QStringLiteral("[D]And let the midnight take me home")}),
        demoSection(SongSectionType::chorus, QStringLiteral("Chorus"),
                    {QStringLiteral("[C]Northbound, carry this heart"), QStringLiteral("[G]Over every mile apart")}),
    };
    // Separate statements fix the order of the clock readings, creation first; C++ leaves the
    // order in which a call's arguments are evaluated open.
    const QDateTime createdAt = now();
    const QDateTime updatedAt = now();
    const QDateTime lastOpenedAt = now();
    return SongRecord::make(Text::newUuid(), ownerID, QStringLiteral("Northbound"), SongStatus::writing, {},
                            SongRole::owner, createdAt, updatedAt, lastOpenedAt, std::move(document), 12);
}

}  // namespace

void seedIfEmpty(Catalogue& catalogue, QUuid ownerID)
{
    SongLibraryQuery everything;
    everything.filter = SongLibraryFilter::all();
    // One song is enough to settle the question, hence the limit of 1.
    const bool listsASong = !catalogue.database
                                 ->read([&](SQLite::Database& db) {
                                     return CatalogueSongs::readSongs(catalogue, db, everything, 1);
                                 })
                                 .isEmpty();
    if (listsASong) return;
    CatalogueSongs::saveSong(catalogue, demoSong(ownerID, catalogue.now));
}

}  // namespace zoduze::CatalogueDemo
