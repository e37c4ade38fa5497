/*
 * Exercises the song library over SQLite: how songs are stored, listed, searched and queued for
 * sync, and what reads and writes that costs. Most tests save records through a fixture with an
 * in-memory repository and a fixed clock, then compare decoded songs, listings and raw table rows.
 * Some put attachments in by SQL, past the repository's saves, and save the song again so that its
 * search row takes them in. Later tests hang SQLite's trace and update callbacks on the connection
 * to look at query plans and count statements, and one opens two repositories on the same file.
 */
#include "CatalogueTestSupport.h"

#include "Domain/Contracts/SyncExchange.h"
#include "Domain/Review/Credits.h"
#include "Domain/Song/SongDocumentEditor.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Song/SongVersion.h"
#include "Domain/StudioDomainError.h"
#include "Persistence/internal/CataloguePayload.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

using namespace zoduze;
using CatalogueTest::column;
using CatalogueTest::date;
using CatalogueTest::line;

namespace {

// The fixture's clock in seconds. The 30 and 90 day windows of the listings are counted back from
// it, so results do not depend on the day the tests run.
constexpr double catalogueNowSeconds = 1'800'000'000;
constexpr double day = 86'400;

class SongCatalogue : public ::testing::Test {
protected:
    SongCatalogue() { LocalStudioRepositoryTestAccess::setNow(repository, date(catalogueNowSeconds)); }

    // A writing song owned by the writer, last touched a day ago, with one lyric line.
    static SongRecord song(const QString& title, const std::function<void(SongRecord&)>& change = {})
    {
        SongRecord record = CatalogueTest::song(title, {}, {line(QStringLiteral("la la"))}, catalogueNowSeconds - day);
        record.updatedAt = record.lastOpenedAt = date(catalogueNowSeconds - day);
        // Runs after the defaults are set, so a test's change wins over them, for example when it
        // puts updatedAt further back.
        if (change) change(record);
        return record;
    }

    // Gives back the record it was handed and not one read from the database, so comparing it with
    // repository.song() is a real check. A refused save throws out of the wait, which the
    // EXPECT_THROW tests rely on.
    SongRecord save(const SongRecord& record, bool queueForSync = false)
    {
        repository.saveSong(record, queueForSync).waitForFinished();
        return record;
    }

    // Keeps the order the repository lists in; use sortedTitles where only the choice of songs
    // matters and not their order.
    QStringList titles(const SongLibraryQuery& query)
    {
        QStringList titles;
        for (const SongRecord& record : repository.listSongs(query).result()) titles.append(record.title);
        return titles;
    }

    QStringList sortedTitles(const SongLibraryQuery& query)
    {
        QStringList list = titles(query);
        list.sort();
        return list;
    }

    // Writes on the repository's own connection but past its save logic. A search row is not
    // expected to notice such a change until the song is saved again.
    void sql(const QString& statement, const Sql::Arguments& arguments = {})
    {
        LocalStudioRepositoryTestAccess::onConnection(
            repository, [&](SQLite::Database& db) { Sql::execute(db, statement, arguments); });
    }

    // The callback fills a local by reference, which works because onConnection has run it by the
    // time it returns.
    QStringList rows(const char* statement)
    {
        QStringList values;
        LocalStudioRepositoryTestAccess::onConnection(repository,
                                                      [&](SQLite::Database& db) { values = column(db, statement); });
        return values;
    }

    LocalStudioRepository repository{LocalStudioRepository::InMemory{}};
};

SongLibraryQuery query(SongLibraryFilter filter, const std::function<void(SongLibraryQuery&)>& change = {})
{
    SongLibraryQuery result;
    result.filter = std::move(filter);
    if (change) change(result);
    return result;
}

// Only builds the record; the tests write its row themselves, with the display name once in its
// column and once in the encoded payload.
Contributor contributor(const SongRecord& song, const QString& name)
{
    return Contributor{QUuid::createUuid(), song.id,      std::nullopt, name,        std::nullopt,
                       std::nullopt,        std::nullopt, std::nullopt, std::nullopt};
}

}  // namespace

TEST_F(SongCatalogue, ConvertsSearchTextIntoQuotedPrefixPhrases)
{
    // Words are cut at anything that is not part of a word, so the double space and the "!" of the
    // first case vanish and two words remain. Each is quoted, given a * for prefix search and
    // joined with AND. An apostrophe inside a word stays, as in "don't", while one standing alone
    // leaves nothing. A letter followed by a combining mark comes out as one composed character.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("Blue  moon!"), QStringLiteral("\"Blue\"* AND \"moon\"*")},
        {QStringLiteral("indie-pop"), QStringLiteral("\"indie\"* AND \"pop\"*")},
        {QStringLiteral("don't\nstop"), QStringLiteral("\"don't\"* AND \"stop\"*")},
        // Quotes and operators never reach the expression as syntax.
        {QStringLiteral("a\"b OR c*"), QStringLiteral("\"a\"* AND \"b\"* AND \"OR\"* AND \"c\"*")},
        // A combining mark stays with its letter.
        {QStringLiteral("re\u0301ve 42"), QStringLiteral("\"r\u00e9ve\"* AND \"42\"*")},
        {QStringLiteral(" ' -- !? \t"), QString()},
        {QString(), QString()},
    };
    // An empty expression is a valid result, and the listing treats it as no search at all: the
    // test below expects the full list for punctuation only.
    for (const auto& c : cases)
        EXPECT_EQ(LocalStudioRepositoryTestAccess::ftsQuery(c.text), c.expected) << c.text.toStdString();
}

TEST_F(SongCatalogue, ListsByFilterRefinementAndSearch)
{
    const SongRecord sale = save(song(QStringLiteral("Sale"), [](SongRecord& s) {
        s.tags = {QStringLiteral("50%_off")};
        s.document.properties.key = QStringLiteral("G");
    }));
    // Bait for the tag filter: read as a LIKE pattern, "50%_off" would also match "50 cents off",
    // since % takes any run of characters and _ takes one.
    save(song(QStringLiteral("Cents"), [](SongRecord& s) {
        s.tags = {QStringLiteral("50 cents off")};
        s.document.properties.key = QStringLiteral("Am");
    }));
    // One tag begins with "rock", so a search for part of a tag finds it. The review status must
    // not bring the song into the reviews filter, which is expected to find Dream alone.
    save(song(QStringLiteral("Rockabilly"), [](SongRecord& s) {
        s.tags = {QStringLiteral("Rockabilly"), QStringLiteral("indie pop")};
        s.status = SongStatus::review;
    }));
    // Shares a tag part and the key G with other songs, so a filter that forgot to leave archived
    // songs out would list it too.
    save(song(QStringLiteral("Archived"), [](SongRecord& s) {
        s.tags = {QStringLiteral("rock")};
        s.status = SongStatus::archived;
        s.document.properties.key = QStringLiteral("G");
    }));
    const SongRecord dream = save(song(QStringLiteral("Dream"), [](SongRecord& s) {
        // Only the document is taken from the helper's song, so its creation time of 0 does not
        // matter. The accented word is there for the search without diacritics.
        s.document = CatalogueTest::song(s.title, {}, {line(QStringLiteral("un r\u00eave lovely"))}, 0).document;
        // A role other than the owner's is what the shared filter finds; the other songs belong to
        // the writer.
        s.currentRole = SongRole::editor;
    }));
    // Exactly on both bounds: 30 days still counts as recently developed, and 90 days does not yet
    // count as not opened recently.
    save(song(QStringLiteral("Love"), [](SongRecord& s) {
        s.updatedAt = date(catalogueNowSeconds - 30 * day);
        s.lastOpenedAt = date(catalogueNowSeconds - 90 * day);
    }));
    // One second past both bounds, so each of the two refinements gives the opposite answer from
    // the song before.
    save(song(QStringLiteral("Old"), [](SongRecord& s) {
        s.updatedAt = date(catalogueNowSeconds - 30 * day - 1);
        s.lastOpenedAt = date(catalogueNowSeconds - 90 * day - 1);
    }));

    // Attachments the filters and refinements look at.
    const auto takePayload = [](const QString& intentJson) { return intentJson.toUtf8(); };
    sql(QStringLiteral("INSERT INTO takes VALUES (?, ?, 0, 'local', ?)"),
        {QUuid::createUuid(), sale.id, takePayload(QStringLiteral(R"({"intent":"keeper"})"))});
    // A take without an intent: it must match none of the intents asked for and must not make the
    // query fail.
    sql(QStringLiteral("INSERT INTO takes VALUES (?, ?, 0, 'local', ?)"),
        {QUuid::createUuid(), dream.id, takePayload(QStringLiteral("{}"))});
    for (const auto& [songRecord, name] :
         {std::pair{sale, QStringLiteral("Ann Lee")}, std::pair{dream, QStringLiteral("\u00c9mile Roux")}}) {
        const Contributor credit = contributor(songRecord, name);
        sql(QStringLiteral("INSERT INTO contributors VALUES (?, ?, ?, ?)"),
            {credit.id, credit.songID, credit.displayName, CataloguePayload::encode(credit)});
    }
    // The pinned filter finds a song through its project location, not through the song's own
    // record.
    sql(QStringLiteral(
            "INSERT INTO project_locations(song_id, package_path, bookmark, is_pinned, last_seen_at) VALUES (?, '/songs/sale', NULL, 1, 0)"),
        {sale.id});
    const SongVersion version{QUuid::createUuid(),
                              dream.id,
                              QStringLiteral("Rough"),
                              std::nullopt,
                              1,
                              dream.document,
                              {},
                              QUuid::createUuid(),
                              date(catalogueNowSeconds)};
    sql(QStringLiteral("INSERT INTO versions VALUES (?, ?, 0, ?, ?)"),
        {version.id, dream.id, CataloguePayload::encode(version), version.name});
    // The feedback names the version inserted just before, so that row has to exist first. With it
    // Dream is listed under reviews.
    sql(QStringLiteral("INSERT INTO feedback VALUES (?, ?, ?, NULL, 0, x'7b7d')"),
        {QUuid::createUuid(), dream.id, version.id});
    // The search row takes in credits when the song is saved again.
    save(sale);
    save(dream);

    // The songs that are not archived, in alphabetical order. It is also the expected answer when
    // a refinement is blank and so asks for nothing.
    const QStringList live{"Cents", "Dream", "Love", "Old", "Rockabilly", "Sale"};
    using F = SongLibraryFilter;
    using Q = SongLibraryQuery;
    // Results are compared sorted, so order plays no part here. "lov" finds Love by its title and
    // Dream by the lyric "lovely", which shows both prefix matching and a search over several
    // fields. "lovely emile" needs both words, yet one stands in Dream's lyrics and the other in
    // its credits, so they need not share a field.
    const struct {
        const char* name;
        SongLibraryQuery query;
        QStringList expected;
    } cases[] = {
        {"all", query(F::all()), live},
        {"archived", query(F::archived()), {"Archived"}},
        {"tag taken literally", query(F::tag(QStringLiteral("50%_off"))), {"Sale"}},
        {"tag by part, any case, archived left out", query(F::tag(QStringLiteral("ROCK"))), {"Rockabilly"}},
        {"pinned", query(F::pinned()), {"Sale"}},
        {"shared", query(F::shared()), {"Dream"}},
        {"reviews", query(F::reviews()), {"Dream"}},
        {"developed within 30 days",
         query(F::all(), [](Q& q) { q.resurfacing = SongLibraryResurfacing::recentlyDeveloped; }),
         {"Cents", "Dream", "Love", "Rockabilly", "Sale"}},
        {"not opened for 90 days",
         query(F::all(), [](Q& q) { q.resurfacing = SongLibraryResurfacing::notOpenedRecently; }),
         {"Old"}},
        {"statuses",
         query(F::all(),
               [](Q& q) {
                   // No song here has the idea status, so matching one of the listed statuses is
                   // enough.
                   q.statuses = {SongStatus::review, SongStatus::idea};
               }),
         {"Rockabilly"}},
        {"keys",
         query(F::all(),
               [](Q& q) {
                   // Asked for in another case than stored ("G" and "Am"). Archived is in G too
                   // and stays out, because the filter is still the one for all live songs.
                   q.musicalKeys = {QStringLiteral("g"), QStringLiteral("AM")};
               }),
         {"Cents", "Sale"}},
        {"intents",
         query(F::all(),
               [](Q& q) {
                   q.takeIntents = {TakeIntent::keeper, TakeIntent::alternate};
               }),
         {"Sale"}},
        {"collaborator, trimmed", query(F::all(), [](Q& q) { q.collaborator = QStringLiteral("  aNN \n"); }), {"Sale"}},
        {"collaborator beyond A to Z",
         query(F::all(), [](Q& q) { q.collaborator = QStringLiteral("\u00c9mile"); }),
         {"Dream"}},
        {"collaborator in another case",
         query(F::all(), [](Q& q) { q.collaborator = QStringLiteral("\u00e9MILE r"); }),
         {"Dream"}},
        {"collaborator blank", query(F::all(), [](Q& q) { q.collaborator = QStringLiteral(" \t"); }), live},
        {"search by prefix", query(F::all(), [](Q& q) { q.search = QStringLiteral("lov"); }), {"Dream", "Love"}},
        {"search without diacritics", query(F::all(), [](Q& q) { q.search = QStringLiteral("reve"); }), {"Dream"}},
        {"search across a hyphen",
         query(F::all(), [](Q& q) { q.search = QStringLiteral("indie-pop"); }),
         {"Rockabilly"}},
        {"search every word", query(F::all(), [](Q& q) { q.search = QStringLiteral("lovely emile"); }), {"Dream"}},
        {"search status", query(F::all(), [](Q& q) { q.search = QStringLiteral("review"); }), {"Rockabilly"}},
        {"search of punctuation only", query(F::all(), [](Q& q) { q.search = QStringLiteral(" !? -- "); }), live},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the name tells
    // which one failed.
    for (const auto& c : cases) {
        EXPECT_EQ(sortedTitles(c.query), c.expected) << c.name;
    }
}

TEST_F(SongCatalogue, CapsTheUnrefinedRecentViewAndOrdersIt)
{
    // With the two ties below this makes 105 songs, five over the recent view's limit. As i grows
    // updatedAt falls and createdAt rises, so sorting by the wrong column would turn the order
    // round.
    for (int i = 0; i < 103; ++i) {
        // Padding to three digits makes the order of the titles the order of the numbers.
        save(song(QStringLiteral("Song %1").arg(i, 3, 10, QLatin1Char('0')), [&](SongRecord& s) {
            s.updatedAt = date(catalogueNowSeconds - i);
            s.createdAt = date(catalogueNowSeconds - 1000 + i);
        }));
    }
    // Equal times fall back on the title, whatever its case.
    save(song(QStringLiteral("b tie"), [](SongRecord& s) { s.updatedAt = date(catalogueNowSeconds + 5); }));
    // Saved after "b tie" but listed before it, so the order of saving cannot explain the result.
    // Both lie five seconds past the clock and therefore come ahead of Song 000.
    save(song(QStringLiteral("A tie"), [](SongRecord& s) { s.updatedAt = date(catalogueNowSeconds + 5); }));

    const QStringList recent = titles(query(SongLibraryFilter::recent()));
    ASSERT_EQ(recent.size(), 100);
    EXPECT_EQ(recent.mid(0, 3), (QStringList{"A tie", "b tie", "Song 000"}));
    // The two ties take two of the 100 places, which leaves 98 for the numbered songs, 000 to 097.
    EXPECT_EQ(recent.last(), QStringLiteral("Song 097"));

    using Q = SongLibraryQuery;
    // A search keeps the limit although 103 titles match. A status refinement lifts it, and so
    // does the filter for all songs: both give the full 105.
    EXPECT_EQ(titles(query(SongLibraryFilter::recent(), [](Q& q) { q.search = QStringLiteral("song"); })).size(), 100);
    EXPECT_EQ(titles(query(SongLibraryFilter::recent(), [](Q& q) { q.statuses = {SongStatus::writing}; })).size(), 105);
    EXPECT_EQ(titles(query(SongLibraryFilter::all())).size(), 105);

    const QStringList byCreation = titles(
        query(SongLibraryFilter::all(), [](Q& q) { q.sort = SongLibrarySort::created; }));
    // Song 102 has the latest creation time of the numbered songs. The ties keep the default of a
    // day ago, which is earlier than any of them.
    EXPECT_EQ(byCreation.mid(0, 2), (QStringList{"Song 102", "Song 101"}));
    const QStringList byName = titles(query(SongLibraryFilter::all(), [](Q& q) { q.sort = SongLibrarySort::name; }));
    EXPECT_EQ(byName.mid(0, 3), (QStringList{"A tie", "b tie", "Song 000"}));
}

TEST_F(SongCatalogue, SavesRowSearchRowAndQueuedSaveTogether)
{
    SongRecord record = song(QStringLiteral("First"), [](SongRecord& s) { s.revision = 4; });
    save(record, true);
    EXPECT_EQ(repository.song(record.id).result(), record);
    // Moved on by a second so that the two queue items carry different times and each can be
    // matched to its save.
    LocalStudioRepositoryTestAccess::setNow(repository, date(catalogueNowSeconds + 1));

    SongRecord edited = record;
    edited.title = QStringLiteral("Second");
    edited.revision = 5;
    edited.document.properties.key = QStringLiteral("D");
    save(edited, true);

    // The song has no tags, so nothing stands between the two bars. The time is written with one
    // decimal because SQLite prints a real number that way.
    EXPECT_EQ(rows("SELECT title || '|' || tags_text || '|' || created_at FROM songs"),
              QStringList{QStringLiteral("Second||%1").arg(catalogueNowSeconds - day, 0, 'f', 1)});
    // There is one search row after two saves, with the new title and key, and the status is kept
    // as a word that can be searched for.
    EXPECT_EQ(rows("SELECT title || '|' || musical_key || '|' || status FROM songs_fts"),
              QStringList{"Second|D|Writing"});

    const auto items = repository.pendingOutbox(10).result();
    ASSERT_EQ(items.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(items[i].aggregateID, record.id);
        EXPECT_EQ(items[i].operation, OutboxOperation::saveDocument);
        EXPECT_EQ(items[i].attempts, 0);
        EXPECT_EQ(items[i].createdAt, date(catalogueNowSeconds + i));
        // A new item may be tried at once: its next attempt is set to the moment it was queued.
        EXPECT_EQ(items[i].nextAttemptAt, date(catalogueNowSeconds + i));
    }
    // A new song is its own base; a stored one hands on what was stored.
    const auto first = CataloguePayload::decode<PendingSongSave>(items[0].payload);
    const auto second = CataloguePayload::decode<PendingSongSave>(items[1].payload);
    EXPECT_EQ(first, (PendingSongSave{record, record.document, 4}));
    // The edited song is at revision 5, but its base is the first save's document and revision 4,
    // the state the edit started from.
    EXPECT_EQ(second, (PendingSongSave{edited, record.document, 4}));
}

TEST_F(SongCatalogue, ASongSavedBeforeIsCheckedAgainWhereItChanged)
{
    const SongRecord saved = save(song(QStringLiteral("Checked")));
    SongRecord record = saved;
    // The reference points into record.document, which the next statement replaces, so section
    // must not be used after that.
    const SongSection& section = *record.document.blocks.first().section();
    // One character more than a lyric may have. The edit stands outside EXPECT_THROW, so the
    // refusal has to come from the save, even though an earlier form of the song was already
    // accepted.
    record.document = SongDocumentEditor::replacingLineText(record.document, section.id, section.lines.first().id,
                                                            QString(SongDocumentLogic::maximumLyricLength + 1, u'x'));
    record.revision += 1;
    EXPECT_THROW(save(record), StudioDomainError);
    EXPECT_EQ(repository.song(record.id).result(), saved);
}

TEST_F(SongCatalogue, AFailedSaveLeavesNoTrace)
{
    // The check's refusal reads in the writer's words.
    for (const QString& title : {QString(181, u'x'), QString()}) {
        try {
            repository.saveSong(song(title), true).waitForFinished();
            ADD_FAILURE() << "saved";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("The library cannot keep this song: its title must be 1 to 180 characters long."));
        }
    }

    SongRecord unsupported = song(QStringLiteral("Future"));
    // An unsupported schema is refused with a StudioDomainError, where a bad title gives a
    // DatabaseError, so callers have to expect both types.
    unsupported.document.schemaVersion = 2;
    EXPECT_THROW(repository.saveSong(unsupported, true).waitForFinished(), StudioDomainError);

    // The three counts are joined as text, so "000" means no song, no search row and no queue
    // item. All the refused saves asked for queueing, so a half-finished one would show here.
    EXPECT_EQ(rows("SELECT (SELECT count(*) FROM songs) || (SELECT count(*) FROM songs_fts) || "
                   "(SELECT count(*) FROM outbox)"),
              QStringList{"000"});
    // The longest title allowed is accepted, which fixes the bound from the inside as well.
    save(song(QString(180, u'x')));
    EXPECT_EQ(rows("SELECT count(*) FROM songs"), QStringList{"1"});
}

TEST_F(SongCatalogue, SearchRowCarriesCreditsAndVersionNames)
{
    const SongRecord record = save(song(QStringLiteral("Credited")));
    const Contributor credit = contributor(record, QStringLiteral("Zoe Quill"));
    sql(QStringLiteral("INSERT INTO contributors VALUES (?, ?, ?, ?)"),
        {credit.id, record.id, credit.displayName, CataloguePayload::encode(credit)});
    SongVersion version{QUuid::createUuid(),
                        record.id,
                        QStringLiteral("Demo mix"),
                        std::nullopt,
                        1,
                        record.document,
                        {},
                        QUuid::createUuid(),
                        date(catalogueNowSeconds)};
    sql(QStringLiteral("INSERT INTO versions VALUES (?, ?, 0, ?, ?)"),
        {version.id, record.id, CataloguePayload::encode(version), version.name});
    // The credit and the version were inserted behind the repository's back; saving the unchanged
    // song again is what brings their names into the search row.
    save(record);

    EXPECT_EQ(rows("SELECT contributors || '|' || versions FROM songs_fts"), QStringList{"Zoe Quill|Demo mix"});
    // "quill" stands in the credits and "demo" in a version name, so a song is found when its
    // words are spread over different fields.
    EXPECT_EQ(
        titles(query(SongLibraryFilter::all(), [](SongLibraryQuery& q) { q.search = QStringLiteral("quill demo"); })),
        QStringList{"Credited"});
}

// A save given the song's bytes as its package coded them stores those, and writes the search row again only
// when what it holds changed: each save below must leave a row that decodes to the song saved and a search that
// finds the song by its words of now and not by those it lost.
TEST_F(SongCatalogue, SavesOfTheCodedSongKeepItsRowAndSearchInStep)
{
    // Changes a copy of the first section and puts it back as the song's only block, so the
    // previous lyric is gone completely and should no longer be found.
    const auto lyric = [](SongRecord& record, const QString& text, const QString& chord = QString()) {
        SongSection section = record.document.sections().first();
        section.lines = {line(text, chord)};
        record.document.blocks = {section};
    };
    // The words in found must lead to the song after the step and those in lost must not, which
    // catches a search row that was not written when it should have been.
    struct Step {
        const char* name;
        std::function<void(SongRecord&)> change;
        QStringList found;
        QStringList lost;
    };
    // The steps build on one another, since one record goes through all of them. After the chord
    // is added "restless" must still be found from the step before, and after the title changes
    // "harbour" must be gone while the lyric stays.
    const Step steps[] = {
        {"first save", [](SongRecord&) {}, {"quiet", "harbour lights"}, {"restless"}},
        {"a lyric changed",
         [&](SongRecord& s) { lyric(s, QStringLiteral("restless ocean")); },
         {"restless"},
         {"quiet"}},
        {"nothing indexed changed",
         [&](SongRecord& s) { lyric(s, QStringLiteral("restless ocean"), "Am"); },
         {"restless", "harbour"},
         {}},
        {"the title changed",
         [](SongRecord& s) { s.title = QStringLiteral("Open Water"); },
         {"open water", "restless"},
         {"harbour"}},
        {"a tag added", [](SongRecord& s) { s.tags = {QStringLiteral("ballad")}; }, {"ballad"}, {}},
    };
    SongRecord record = song(QStringLiteral("Harbour Lights"));
    lyric(record, QStringLiteral("quiet nights"));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(record);
        record.revision += 1;
        // The bytes are encoded after the change and the new revision, because the record and its
        // coded form passed together must describe the same song.
        repository.saveCodedSong(record, false, CataloguePayload::encode(record)).waitForFinished();
        EXPECT_EQ(repository.song(record.id).result(), record);
        // A later save must replace the song's search row; a second row would leave the old words
        // to be found.
        EXPECT_EQ(rows("SELECT count(*) FROM songs_fts"), QStringList{"1"});
        for (const QString& words : step.found) {
            EXPECT_EQ(titles(query(SongLibraryFilter::all(), [&](SongLibraryQuery& q) { q.search = words; })),
                      QStringList{record.title})
                << words.toStdString();
        }
        for (const QString& words : step.lost) {
            EXPECT_TRUE(
                titles(query(SongLibraryFilter::all(), [&](SongLibraryQuery& q) { q.search = words; })).isEmpty())
                << words.toStdString();
        }
    }
}

TEST_F(SongCatalogue, AnUnreadableStoredSongIsLeftOutAndReplacedOnSave)
{
    const SongRecord damaged = save(song(QStringLiteral("Damaged"), [](SongRecord& s) { s.revision = 9; }));
    save(song(QStringLiteral("Healthy")));
    // Only the payload is damaged. The row's columns and its search row stay in place, so the
    // listing still comes across the song and has to pass over it.
    sql(QStringLiteral("UPDATE songs SET payload = x'7b' WHERE id = ?"), {damaged.id});

    EXPECT_EQ(titles(query(SongLibraryFilter::all())), QStringList{"Healthy"});
    // Asking for the one song reports the damage as an exception, whereas the listing above leaves
    // it out so that the healthy songs can still be shown.
    EXPECT_THROW(repository.song(damaged.id).waitForFinished(), Json::DecodingError);

    save(damaged, true);
    EXPECT_EQ(sortedTitles(query(SongLibraryFilter::all())), (QStringList{"Damaged", "Healthy"}));
    const auto items = repository.pendingOutbox(10).result();
    ASSERT_EQ(items.size(), 1);
    // The stored song cannot be decoded to serve as a base, yet the save goes through and queues
    // revision 9, which is that of the record being saved. The earlier saves were not queued, so
    // this is the only item.
    EXPECT_EQ(CataloguePayload::decode<PendingSongSave>(items[0].payload).expectedRevision, 9);
}

TEST_F(SongCatalogue, DeletesTheSongWithItsAttachmentsButNotItsQueuedSaves)
{
    const SongRecord record = save(song(QStringLiteral("Gone")), true);
    const Contributor credit = contributor(record, QStringLiteral("Ann"));
    sql(QStringLiteral("INSERT INTO contributors VALUES (?, ?, ?, ?)"),
        {credit.id, record.id, credit.displayName, CataloguePayload::encode(credit)});

    repository.deleteSong(record.id).waitForFinished();
    // Deleting an id that was never stored is not an error.
    repository.deleteSong(QUuid::createUuid()).waitForFinished();

    // A song that is not there gives an empty optional, not the exception that a damaged one
    // gives.
    EXPECT_EQ(repository.song(record.id).result(), std::nullopt);
    // Read digit by digit: no song, no search row, no credit, and one queue item, the save queued
    // before the deletion.
    EXPECT_EQ(rows("SELECT (SELECT count(*) FROM songs) || (SELECT count(*) FROM songs_fts) || "
                   "(SELECT count(*) FROM contributors) || (SELECT count(*) FROM outbox)"),
              QStringList{"0001"});
}

TEST_F(SongCatalogue, SearchesKeepTheListingsOrderAndLimit)
{
    // Enough songs for a search matching all of them to reach the recent view's limit, and one matching a
    // few: the catalogue finds the two by different paths, and both must list as the unsearched view does.
    const QSet<int> rare{3, 57, 98};
    for (int i = 0; i < 110; ++i) {
        const QString lyric = rare.contains(i) ? QStringLiteral("common rare") : QStringLiteral("common");
        // The remainders cause many ties, so the order within equal keys is tested as well. Songs
        // 0 and 37, for example, become "B song 0" and "b song 0", titles that differ only in
        // case.
        save(song(QStringLiteral("%1 song %2").arg(i % 2 ? u'b' : u'B').arg(i % 37), [&](SongRecord& s) {
            s.document = CatalogueTest::song(s.title, {}, {line(lyric)}, 0).document;
            s.updatedAt = date(catalogueNowSeconds - (i % 13));
            s.createdAt = date(catalogueNowSeconds - 1000 + (i % 7));
        }));
    }
    // Holds both search words but is archived, so it must turn up in neither search.
    save(song(QStringLiteral("Archived"), [](SongRecord& s) {
        s.document = CatalogueTest::song(s.title, {}, {line(QStringLiteral("common rare"))}, 0).document;
        s.status = SongStatus::archived;
    }));

    const auto lyricsOf = [](const SongRecord& record) {
        return record.document.sections().front().lines.front().plainText();
    };
    // Compares ids and not titles, because titles repeat among these songs and could hide a wrong
    // order.
    const auto ids = [&](const SongLibraryQuery& q) {
        QList<QUuid> list;
        for (const SongRecord& record : repository.listSongs(q).result()) list.append(record.id);
        return list;
    };
    using Q = SongLibraryQuery;
    for (const SongLibrarySort sort :
         {SongLibrarySort::recentlyModified, SongLibrarySort::created, SongLibrarySort::name}) {
        // The unsearched listing is the reference: everything holds its order, and withRare picks
        // the rare songs out of it without changing that order.
        QList<QUuid> everything;
        QList<QUuid> withRare;
        for (const SongRecord& record :
             repository.listSongs(query(SongLibraryFilter::all(), [&](Q& q) { q.sort = sort; })).result()) {
            everything.append(record.id);
            if (lyricsOf(record).contains(QStringLiteral("rare"))) withRare.append(record.id);
        }
        // Stops here if the reference is not complete, so that the comparisons below cannot
        // succeed on lists that lack songs.
        ASSERT_EQ(withRare.size(), rare.size());
        for (const auto& filter : {SongLibraryFilter::all(), SongLibraryFilter::recent()}) {
            const bool limited = filter.kind == SongLibraryFilter::Kind::recent;
            SCOPED_TRACE(::testing::Message() << "sort " << int(sort) << (limited ? " recent" : " all"));
            EXPECT_EQ(ids(query(filter,
                                [&](Q& q) {
                                    q.sort = sort;
                                    q.search = QStringLiteral("common");
                                })),
                      limited ? everything.mid(0, 100) : everything);
            // The limit of the recent view counts matches, not the songs looked through, so all
            // three are expected wherever they stand in the full order.
            EXPECT_EQ(ids(query(filter,
                                [&](Q& q) {
                                    q.sort = sort;
                                    q.search = QStringLiteral("rare");
                                })),
                      withRare);
        }
    }
}

TEST_F(SongCatalogue, ListingsWalkAnIndexInTheirOwnOrder)
{
    // Every statement that chooses the library's rows, as the catalogue runs it.
    static QStringList statements;
    // The trace callback is a plain function pointer and cannot capture, so it reaches the list as
    // a static. A static outlives the test, hence the clearing in case the test is repeated in one
    // process.
    statements.clear();
    LocalStudioRepositoryTestAccess::onConnection(repository, [](SQLite::Database& db) {
        // SQLite calls this as each statement starts and passes its SQL text with the placeholders
        // unfilled. That text can be explained later without the original arguments.
        sqlite3_trace_v2(
            db.getHandle(), SQLITE_TRACE_STMT,
            [](unsigned, void*, void*, void* sql) {
                const QString text = QString::fromUtf8(static_cast<const char*>(sql));
                if (text.startsWith(QStringLiteral("SELECT songs.rowid FROM songs"))) statements.append(text);
                return 0;
            },
            nullptr);
    });
    using F = SongLibraryFilter;
    for (const auto& filter : {F::recent(), F::all(), F::pinned(), F::shared(), F::reviews(), F::archived(),
                               F::tag(QStringLiteral("rock"))}) {
        for (const SongLibrarySort sort :
             {SongLibrarySort::recentlyModified, SongLibrarySort::created, SongLibrarySort::name}) {
            repository.listSongs(query(filter, [&](SongLibraryQuery& q) { q.sort = sort; })).waitForFinished();
        }
    }
    // Seven filters times three sorts, with one row-choosing statement for each listing.
    ASSERT_EQ(statements.size(), 21);

    // Asks SQLite how it would run a statement, without running it; column 3 holds the text of
    // each step. It also switches the trace off, so it may be called only after the listings have
    // been recorded.
    const auto plan = [&](const QString& statement) {
        QStringList steps;
        LocalStudioRepositoryTestAccess::onConnection(repository, [&](SQLite::Database& db) {
            sqlite3_trace_v2(db.getHandle(), 0, nullptr, nullptr);
            auto explained = Sql::prepare(db, QStringLiteral("EXPLAIN QUERY PLAN ") + statement);
            while (explained.executeStep()) steps.append(Sql::text(explained.getColumn(3)));
        });
        return steps;
    };
    // The first statement is the recent view by last change. A covering index holds all the
    // columns the statement needs, so the songs table itself is not read.
    EXPECT_EQ(plan(statements.front()), QStringList{"SCAN songs USING COVERING INDEX songs_listing_updated_idx"});
    for (const QString& statement : statements) {
        SCOPED_TRACE(statement.toStdString());
        const QStringList steps = plan(statement);
        // contains() compares whole entries, so this rejects a scan of the bare table and still
        // lets through a step that goes on with "USING" and an index.
        EXPECT_FALSE(steps.contains(QStringLiteral("SCAN songs")));
        // Only the archived songs, found through their status, are sorted: the other listings come in order.
        if (!statement.contains(QStringLiteral("songs.status = 'archived'"))) {
            // SQLite reports a separate sort as a temporary B-tree; its absence means the rows
            // already leave the index in the order asked for.
            EXPECT_TRUE(steps.filter(QStringLiteral("TEMP B-TREE")).isEmpty());
        }
    }
}

namespace {

// Counts the rows each save inserts into and deletes from a table of the catalogue (the lyric parts' texts live in
// the rows of their full-text table's content).
class TableWrites {
public:
    // A connection has one update hook, so a second counter on the same repository would replace
    // the first. SQLite keeps this object's address, so it has to stay where it is until the
    // destructor takes the hook off.
    TableWrites(LocalStudioRepository& repository, const char* table)
        : m_repository(repository)
        , m_table(table)
    {
        LocalStudioRepositoryTestAccess::onConnection(m_repository, [this](SQLite::Database& db) {
            sqlite3_update_hook(db.getHandle(), &TableWrites::written, this);
        });
    }
    // Without this the connection would go on calling back with the address of a destroyed object.
    // The repository must still exist here, so declare the counter after it.
    ~TableWrites()
    {
        LocalStudioRepositoryTestAccess::onConnection(
            m_repository, [](SQLite::Database& db) { sqlite3_update_hook(db.getHandle(), nullptr, nullptr); });
    }

    // The inserts and deletes since the last call, as "inserted/deleted"; read after the save was waited for.
    QString taken()
    {
        // Reads and resets in one go, so each step of a test sees its own writes alone.
        return QStringLiteral("%1/%2").arg(std::exchange(m_inserted, 0)).arg(std::exchange(m_deleted, 0));
    }

private:
    // The hook reports changes to other tables of the connection as well, so they are sorted out
    // by name. A row updated in place counts neither as an insert nor as a delete.
    static void written(void* context, int operation, const char*, const char* table, sqlite3_int64)
    {
        auto* self = static_cast<TableWrites*>(context);
        if (self->m_table != table) return;
        if (operation == SQLITE_INSERT) ++self->m_inserted;
        if (operation == SQLITE_DELETE) ++self->m_deleted;
    }

    LocalStudioRepository& m_repository;
    std::string m_table;
    int m_inserted = 0;
    int m_deleted = 0;
};

}  // namespace

// A long song's lyrics are indexed in parts of a few lines: a save writes again the parts whose text it changed and
// no other, and every word stays found where it is and is no longer found where it was taken out.
TEST_F(SongCatalogue, ASaveWritesAgainOnlyTheLyricPartsWhoseTextChanged)
{
    SongRecord record = song(QStringLiteral("Long Song"));
    record.document.blocks.clear();
    for (int s = 0; s < 3; ++s) {
        QList<SongLine> lines;
        for (int l = 0; l < 40; ++l) lines.append(line(QStringLiteral("word%1x%2 and more").arg(s).arg(l)));
        record.document.blocks.append(
            SongSection::make(QUuid::createUuid(), SongSectionType::verse, std::nullopt, lines));
    }
    save(record);
    // True only when the song is listed exactly once. Words such as "more" stand in many parts,
    // and a song listed once for each matching part would fail this.
    const auto found = [&](const QString& words) {
        return titles(query(SongLibraryFilter::all(), [&](SongLibraryQuery& q) { q.search = words; })).size() == 1;
    };
    ASSERT_TRUE(found(QStringLiteral("word0x0")));
    ASSERT_TRUE(found(QStringLiteral("word2x39 more")));
    const int partCount = rows("SELECT count(*) FROM song_lyrics_fts").first().toInt();
    // Only a lower bound, so the number of lines in a part can change without breaking the test.
    EXPECT_GE(partCount, 3);
    EXPECT_EQ(rows("SELECT lyrics FROM songs_fts"), QStringList{""}) << "the lyrics are kept in their parts alone";

    // Created after the first save, so the parts written for the new song are not counted.
    TableWrites writes(repository, "song_lyrics_fts_content");
    // Looks the section up by its present position on each call. After the move step section(0) is
    // the one with the word2 lines, and the line is then added there.
    const auto section = [&](int index) -> SongSection& { return *record.document.blocks[index].section(); };
    struct Step {
        const char* name;
        std::function<void()> change;
        QStringList found;
        QStringList lost;
        std::function<void(const QString&)> written;
    };
    // The returned check keeps just the pointer, which is fine for the string literals passed here
    // because they last as long as the program.
    const auto exactly = [](const char* expected) {
        return [expected](const QString& written) { EXPECT_EQ(written, QString::fromLatin1(expected)); };
    };
    // The steps build on one another. A changed word costs one part out and one in ("1/1"), and
    // the neighbouring lines must survive that. A chord is not part of the indexed text, and
    // moving a section changes no part's text, so both cost nothing ("0/0").
    const Step steps[] = {
        {"a word of one line changed",
         [&] { section(1).lines[20].segments.first().lyric = QStringLiteral("tidewater and more"); },
         {"tidewater", "word1x19", "word1x21", "word0x5"},
         {"word1x20"},
         exactly("1/1")},
        {"a chord added",
         [&] { section(1).lines[3].segments.first().chord = QStringLiteral("Am"); },
         {"word1x3"},
         {},
         exactly("0/0")},
        {"a section moved to the front",
         [&] { record.document.blocks.move(2, 0); },
         {"word2x0", "tidewater"},
         {},
         exactly("0/0")},
        {"a line added",
         [&] { section(0).lines.insert(7, line(QStringLiteral("lighthouse"))); },
         {"lighthouse", "word2x6", "word2x7"},
         {},
         [](const QString& written) {
             // The new line's part, and the part it may split off, written; at most the part it was in taken
             // out (how the parts are matched depends on whether another connection wrote since): the rest of
             // the song is not written.
             const int inserted = written.section(u'/', 0, 0).toInt();
             const int deleted = written.section(u'/', 1, 1).toInt();
             EXPECT_TRUE(inserted >= 1 && inserted <= 2 && deleted <= 1) << written.toStdString();
         }},
        {"a decision note added",
         [&] {
             // The note adds a part and leaves the stored ones alone, hence one insert and no
             // delete.
             record.decisionNotes = QList<SongDecisionNote>{
                 SongDecisionNote{QUuid::createUuid(), QStringLiteral("shorten the bridge"), date(1e9), {}, {}, {}}};
         },
         {"bridge", "lighthouse"},
         {},
         exactly("1/0")},
        {"a section taken out",
         [&] { record.document.blocks.removeAt(1); },
         {"word2x0", "word1x0", "bridge"},
         {"word0x1"},
         [](const QString& written) { EXPECT_TRUE(written.startsWith(u"0/")) << written.toStdString(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        record.revision += 1;
        save(record);
        // Must come after the save was waited for and be called once for each step, since reading
        // the counts also sets them back to zero.
        step.written(writes.taken());
        for (const QString& words : step.found) EXPECT_TRUE(found(words)) << words.toStdString();
        for (const QString& words : step.lost) EXPECT_FALSE(found(words)) << words.toStdString();
    }
    // FTS5 takes commands as inserts into a column named like the table. This one raises an error
    // if the index and the stored text do not agree, which the word searches alone might not
    // reveal.
    EXPECT_NO_THROW(rows("INSERT INTO song_lyrics_fts(song_lyrics_fts) VALUES ('integrity-check')"));

    repository.deleteSong(record.id).waitForFinished();
    EXPECT_EQ(rows("SELECT count(*) FROM song_lyrics_fts"), QStringList{"0"});
    EXPECT_FALSE(found(QStringLiteral("tidewater")));
}

// A catalogue goes on from the lyric parts it wrote last only while no other connection has written since: a save
// after another program's save of the same song reads the parts back, and leaves none of the other's words behind.
TEST(SongCatalogueParts, ASaveAfterAnotherConnectionsSaveLeavesNoneOfItsWordsBehind)
{
    // Two repositories can only share a catalogue through a file. The directory is declared first
    // so that it is removed last, after the repository on it has been destroyed.
    QTemporaryDir temporary;
    const QString path = temporary.filePath(QStringLiteral("studio.sqlite"));
    LocalStudioRepository repository(path);
    SongRecord record = CatalogueTest::song(QStringLiteral("Shared"), {},
                                            {line(QStringLiteral("harbour")), line(QStringLiteral("anchor"))}, 1e9);
    // Replaces the first line only; "anchor" in the second line is left alone and must be found at
    // the end.
    const auto setLyric = [](SongRecord& song, const QString& text) {
        song.document.blocks.first().section()->lines.first().segments.first().lyric = text;
    };
    repository.saveSong(record, false).waitForFinished();
    {
        // The inner scope destroys the second repository before the first one saves again, so its
        // save is complete by then.
        LocalStudioRepository other(path);
        SongRecord elsewhere = record;
        setLyric(elsewhere, QStringLiteral("lighthouse"));
        // The note gives the other connection's save a lyric part that the first repository never
        // wrote. If that repository trusted its memory of the parts, this one would be left
        // behind.
        elsewhere.decisionNotes = QList<SongDecisionNote>{
            SongDecisionNote{QUuid::createUuid(), QStringLiteral("tidewater"), CatalogueTest::date(1e9), {}, {}, {}}};
        other.saveSong(elsewhere, false).waitForFinished();
    }
    // The local record has seen neither the other lyric nor the note. Saving it replaces the song
    // as a whole, and the index has to follow.
    setLyric(record, QStringLiteral("beacon"));
    repository.saveSong(record, false).waitForFinished();

    const auto found = [&](const QString& words) {
        SongLibraryQuery query;
        query.filter = SongLibraryFilter::all();
        query.search = words;
        return repository.listSongs(query).result().size();
    };
    // "beacon" and "anchor" are the two lines of the last save. "harbour" was overwritten by it,
    // and "lighthouse" and "tidewater" belong to the save it replaced.
    EXPECT_EQ(found(QStringLiteral("beacon")), 1);
    EXPECT_EQ(found(QStringLiteral("anchor")), 1);
    EXPECT_EQ(found(QStringLiteral("lighthouse")), 0);
    EXPECT_EQ(found(QStringLiteral("harbour")), 0);
    EXPECT_EQ(found(QStringLiteral("tidewater")), 0);
}

namespace {

// Counts the reads back of a song's stored lyric parts on the repository's connection.
void countPartReads(LocalStudioRepository& repository, int& reads)
{
    // The address of reads is handed to SQLite, so the count goes on for later statements of this
    // connection and the caller can set it back to zero between saves.
    LocalStudioRepositoryTestAccess::onConnection(repository, [&reads](SQLite::Database& db) {
        sqlite3_trace_v2(
            db.getHandle(), SQLITE_TRACE_STMT,
            [](unsigned, void* context, void* statement, void*) {
                // Gives the text as it was prepared, with placeholders, so the match does not
                // depend on the row ids bound to it. The fragment below has to stay in step with
                // the catalogue's own wording of that statement.
                const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
                if (sql
                    && std::string_view(sql).find("FROM song_lyrics_fts WHERE rowid BETWEEN") != std::string_view::npos)
                    ++*static_cast<int*>(context);
                return 0;
            },
            &reads);
    });
}

}  // namespace

// Two songs saved in turn (a letter typed in each of two windows): each save goes on from the parts the catalogue
// wrote last of its own song, without reading them back, however recently the other song was saved.
TEST(SongCatalogueParts, SongsSavedInTurnEachGoOnFromTheirOwnParts)
{
    LocalStudioRepository repository{LocalStudioRepository::InMemory{}};
    int reads = 0;
    countPartReads(repository, reads);
    QList<SongRecord> songs{CatalogueTest::song(QStringLiteral("Harbour"), {}, {line(QStringLiteral("tide"))}, 1e9),
                            CatalogueTest::song(QStringLiteral("Lanterns"), {}, {line(QStringLiteral("glow"))}, 1e9)};
    // The first saves are not measured: with nothing written yet for either song, the catalogue
    // has no parts of its own to go on from.
    for (const SongRecord& song : songs) repository.saveSong(song, false).waitForFinished();
    for (int round = 0; round < 2; ++round) {
        // By reference, because the edits have to add up over the rounds: "tide" becomes "tides"
        // and then "tidess".
        for (SongRecord& song : songs) {
            SCOPED_TRACE(song.title.toStdString());
            song.document.blocks.first().section()->lines.first().segments.first().lyric += QStringLiteral("s");
            // Reset just before the measured save, so that the count belongs to this song alone
            // and not to the other one saved before it.
            reads = 0;
            repository.saveSong(song, false).waitForFinished();
            EXPECT_EQ(reads, 0) << "the parts the catalogue wrote last of this song are taken as they are";
        }
    }
    SongLibraryQuery query;
    query.filter = SongLibraryFilter::all();
    // The word as it stands after both rounds. Searching for "tides" would prove less, because the
    // index as it was after the first round would match it too.
    query.search = QStringLiteral("tidess");
    EXPECT_EQ(repository.listSongs(query).result().size(), 1);
}
