/*
 * Saves records through an in-memory LocalStudioRepository, spoils stored payloads directly in
 * SQL, and checks what later reads and saves make of them. The fixture seeds one song that nearly
 * all other records hang on, and its helpers save a record, wait for the save to finish, and
 * return the record or its id so that a test can damage that very row. The tests then cover lists
 * that must skip a bad row, saves that must get past one, and version documents that are decoded
 * late. Warnings are captured around the reads, because a skipped row is otherwise visible only as
 * a smaller count.
 */
#include "CatalogueTestSupport.h"

#include "Domain/Ideas/IdeaRecord.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zoduze;
using CatalogueTest::CapturedWarnings;
using CatalogueTest::date;

namespace {

class UnreadableRows : public ::testing::Test {
protected:
    // Both members have default initialisers, so the repository is open and the song built before
    // this body runs. Waiting here means the song's row exists before a test adds records that
    // refer to it.
    UnreadableRows() { repository.saveSong(song, false).waitForFinished(); }

    void sql(const QString& statement, const Sql::Arguments& arguments = {})
    {
        // The statement goes through the repository's own connection: the database is in memory,
        // so there is no file path that a second connection could open.
        LocalStudioRepositoryTestAccess::onConnection(
            repository, [&](SQLite::Database& db) { Sql::execute(db, statement, arguments); });
    }

    // Overwrites a stored payload with bytes that are not JSON, as a damaged write would leave them.
    void damage(const char* table, const char* keyColumn, QUuid key)
    {
        // Table and column names cannot be bound as SQL parameters, so they are spliced into the
        // text, while the key is bound. The payload becomes a single opening brace. The other
        // columns keep their values, so queries that filter or sort on them can still reach the
        // row.
        sql(QStringLiteral("UPDATE %1 SET payload = x'7b' WHERE %2 = ?")
                .arg(QLatin1String(table), QLatin1String(keyColumn)),
            {key});
    }

    QStringList rows(const char* statement) { return CatalogueTest::rows(repository, statement); }

    SongVersion version(double createdAt, const QString& name = QStringLiteral("Demo"))
    {
        const SongVersion result = CatalogueTest::version(song, createdAt, name);
        repository.saveVersion(result, false).waitForFinished();
        return result;
    }

    Contributor contributor(const QString& name)
    {
        const Contributor result{QUuid::createUuid(), song.id, std::nullopt, name, {}, {}, {}, {}, {}};
        repository.saveContributor(result, false).waitForFinished();
        return result;
    }

    // The proposal is saved without a superseded time. Saving another for the same song ends the
    // earlier one's active state, which the save test relies on when it counts the rows whose
    // superseded_at is null.
    SplitProposal activeProposal(double createdAt)
    {
        const SplitProposal result{QUuid::createUuid(), song.id,         {},           QString(64, u'a'),
                                   song.ownerID,        date(createdAt), std::nullopt, {}};
        repository.saveSplitProposal(result, false).waitForFinished();
        return result;
    }

    // A song in C whose one take is a keeper; the take's id.
    QUuid songWithKeeper(double createdAt)
    {
        const SongRecord other = CatalogueTest::song(QStringLiteral("Kept"), {}, {}, createdAt, QStringLiteral("C"));
        repository.saveSong(other, false).waitForFinished();
        SongTake take = CatalogueTest::take(other.id, createdAt);
        take.intent = TakeIntent::keeper;
        repository.saveTake(take, false).waitForFinished();
        return take.id;
    }

    // The query starts from the whole library and `refine` narrows it, so the count includes the
    // fixture's own song whenever that song matches.
    qsizetype libraryCount(const std::function<void(SongLibraryQuery&)>& refine)
    {
        SongLibraryQuery query;
        query.filter = SongLibraryFilter::all();
        refine(query);
        return repository.listSongs(query).result().size();
    }

    LocalStudioRepository repository{LocalStudioRepository::InMemory{}};
    // The key C matters: this song also answers the "library by key" query, which is why that case
    // takes one off its count.
    SongRecord song = CatalogueTest::song(QStringLiteral("Harbour"), {}, {CatalogueTest::line(QStringLiteral("la"))},
                                          100, QStringLiteral("C"));
};

}  // namespace

// Each list gets two records, one of which is then damaged: the other is still listed, and the
// damaged one is named in a warning when it was read at all.
TEST_F(UnreadableRows, OneDamagedRowLeavesTheRestOfItsListReadable)
{
    // Review links and feedback need a readable version to point at. It also shows up in the
    // versions list, so that case subtracts one: versions made at 1, 11 and 12, with 11 damaged,
    // list as two, less this one.
    const QUuid versionID = version(1).id;
    struct Row {
        const char* name;
        const char* table;
        const char* keyColumn;
        std::function<QUuid(int)> store;  // stores the n-th record and returns its key
        std::function<qsizetype()> listed;
        bool named;  // the damaged row is decoded, so its skipping is reported
    };
    // The cases share one repository and run in order, so rows left by one are still there for the
    // next. The key case must come before the take intent case, whose two songs are also in C and
    // would raise its count from 1 to 3.
    const Row rows[] = {
        {"takes", "takes", "id",
         [&](int n) {
             const SongTake take = CatalogueTest::take(song.id, n);
             repository.saveTake(take, false).waitForFinished();
             return take.id;
         },
         [&] { return repository.takes(song.id).result().size(); }, true},
        {"versions", "versions", "id", [&](int n) { return version(10 + n).id; },
         [&] { return repository.versions(song.id).result().size() - 1; }, true},
        {"contributors", "contributors", "id", [&](int n) { return contributor(QString::number(n)).id; },
         [&] { return repository.contributors(song.id).result().size(); }, true},
        {"members", "song_members", "user_id",
         [&](int n) {
             // Members are found by user rather than by an id of their own, so the user's id is
             // what the store step returns and the damage is keyed on.
             const StudioMember member{
                 song.id, QUuid::createUuid(), QStringLiteral("Bo"), QStringLiteral("bo@example.com"), SongRole::viewer,
                 date(n)};
             repository.saveMember(member).waitForFinished();
             return member.userID;
         },
         [&] { return repository.members(song.id).result().size(); }, true},
        {"split proposals", "split_proposals", "id", [&](int n) { return activeProposal(n).id; },
         [&] { return repository.splitProposals(song.id).result().size(); }, true},
        {"review links", "review_links", "id",
         [&](int n) {
             const ReviewLink link{QUuid::createUuid(), song.id, versionID,    std::nullopt,
                                   date(500),           false,   std::nullopt, date(n)};
             repository.saveReviewLink(link).waitForFinished();
             return link.id;
         },
         [&] { return repository.reviewLinks(song.id).result().size(); }, true},
        {"feedback", "feedback", "id",
         [&](int n) {
             const ReviewFeedback comment{QUuid::createUuid(),
                                          song.id,
                                          versionID,
                                          QStringLiteral("Cy"),
                                          FeedbackAnchor::general(QStringLiteral("Song")),
                                          QStringLiteral("Hi"),
                                          std::nullopt,
                                          date(n)};
             repository.saveFeedback(comment).waitForFinished();
             return comment.id;
         },
         [&] { return repository.feedback(song.id).result().size(); }, true},
        {"conflict drafts", "conflicts", "id",
         [&](int n) {
             const ConflictDraft draft{QUuid::createUuid(), song.id, 1, song.document, song.document, {}, date(n)};
             repository.saveConflict(draft).waitForFinished();
             return draft.id;
         },
         [&] { return repository.conflicts(song.id).result().size(); }, true},
        {"ideas", "ideas", "id",
         [&](int n) {
             const IdeaRecordV1 idea = IdeaRecordV1::make(zoduzeIdeaSchemaVersion, QUuid::createUuid(), date(n),
                                                          date(n), std::nullopt, QStringLiteral("hum"), {}, {},
                                                          std::nullopt, {}, IdeaSource::quickCapture);
             repository.saveIdea(idea).waitForFinished();
             return idea.id;
         },
         [&] { return repository.listIdeas(IdeaLibraryQuery{}).result().size(); }, true},
        {"library by key", "songs", "id",
         [&](int n) {
             const SongRecord other = CatalogueTest::song(QStringLiteral("In C"), {}, {}, n, QStringLiteral("C"));
             repository.saveSong(other, false).waitForFinished();
             return other.id;
         },
         [&] { return libraryCount([](SongLibraryQuery& q) { q.musicalKeys = {QStringLiteral("c")}; }) - 1; }, false},
        {"library by take intent", "takes", "id", [&](int n) { return songWithKeeper(200 + n); },
         [&] { return libraryCount([](SongLibraryQuery& q) { q.takeIntents = {TakeIntent::keeper}; }); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QUuid damaged = row.store(1);
        row.store(2);
        // Damage comes after both records are stored, so this test concerns reading alone; saving
        // past a damaged row is tested separately.
        damage(row.table, row.keyColumn, damaged);
        CapturedWarnings warnings;
        // A listing that throws leaves -1 here, which cannot be mistaken for an empty list.
        qsizetype listed = -1;
        EXPECT_NO_THROW(listed = row.listed());
        EXPECT_EQ(listed, 1);
        if (row.named) {
            EXPECT_TRUE(warnings.anyContains(Text::uuidText(damaged))) << warnings.texts().join(u'\n').toStdString();
        }
        // The captured texts are shared rather than held by the object, so they are emptied before
        // the next case looks for its own warning.
        CapturedWarnings::clear();
    }
}

// A save reads other rows (the song's credits and versions, the song itself, the active proposals);
// one of them being unreadable must not make the save fail.
TEST_F(UnreadableRows, SavesGoOnPastDamagedRowsTheyOnlyRead)
{
    CapturedWarnings warnings;
    const Contributor lost = contributor(QStringLiteral("Lost"));
    contributor(QStringLiteral("Kept"));
    damage("contributors", "id", lost.id);
    // The version is saved whole and then damaged, so the save of "Live" below already has to get
    // past it.
    damage("versions", "id", version(1, QStringLiteral("Gone")).id);
    version(2, QStringLiteral("Live"));

    EXPECT_NO_THROW(repository.saveSong(song, false).waitForFinished());
    // A version's name is kept beside its record, so it stays searchable while the record does not read.
    EXPECT_EQ(rows("SELECT contributors || ' | ' || versions FROM songs_fts"), QStringList{"Kept | Live Gone"});

    // From here the song's own row is unreadable, and saving a contributor or a version must still
    // succeed.
    damage("songs", "id", song.id);
    EXPECT_NO_THROW(contributor(QStringLiteral("Later")));
    EXPECT_NO_THROW(version(3, QStringLiteral("Later")));
    // Not throwing is not enough: the row itself has to have been written.
    EXPECT_EQ(rows("SELECT count(*) FROM contributors WHERE display_name = 'Later'"), QStringList{"1"});

    const SplitProposal unreadable = activeProposal(10);
    damage("split_proposals", "id", unreadable.id);
    SplitProposal next;
    EXPECT_NO_THROW(next = activeProposal(20));
    // The older proposal was retired through its column although its payload does not read,
    // leaving the new one as the single active proposal.
    EXPECT_EQ(rows("SELECT count(*) FROM split_proposals WHERE superseded_at IS NULL"), QStringList{"1"});
    EXPECT_EQ(repository.splitProposals(song.id).result(), QList<SplitProposal>{next});
    EXPECT_TRUE(warnings.anyContains(Text::uuidText(lost.id)));
}

// A listing neither decodes nor checks any version's document. One whose record reads but whose document no
// longer does (not a document, or not even JSON inside its brackets) is listed, and fails each time its
// document is read; one whose document runs on to the end of the record is left out, named in a warning. The
// rest of the list reads as stored.
TEST_F(UnreadableRows, AVersionsDocumentIsReadOnlyWhenAskedFor)
{
    CapturedWarnings warnings;
    const SongVersion kept = version(1, QStringLiteral("Kept"));
    const SongVersion broken = version(2, QStringLiteral("Broken"));
    const SongVersion garbled = version(3, QStringLiteral("Garbled"));
    const SongVersion cut = version(4, QStringLiteral("Cut"));
    // The payload is a blob, so it is cast to text for the JSON function and back again for
    // storage. The result is valid JSON in which `blocks` is a number instead of a list.
    sql(QStringLiteral("UPDATE versions SET payload = CAST(json_set(CAST(payload AS TEXT), '$.document.blocks', 7) "
                       "AS BLOB) WHERE id = ?"),
        {broken.id});
    // The stray comma makes the document invalid JSON but leaves its brackets balanced, so the
    // place where it ends can still be found.
    sql(QStringLiteral("UPDATE versions SET payload = CAST(replace(CAST(payload AS TEXT), '\"blocks\":', "
                       "'\"blocks\":,') AS BLOB) WHERE id = ?"),
        {garbled.id});
    // One more opening bracket than closing ones means that the document's end is never reached
    // within the record, so even the listing cannot step over it.
    sql(QStringLiteral("UPDATE versions SET payload = CAST(replace(CAST(payload AS TEXT), '\"blocks\":[', "
                       "'\"blocks\":[[') AS BLOB) WHERE id = ?"),
        {cut.id});

    const QList<SongVersion> listed = repository.versions(song.id).result();
    // The list is indexed below, so a wrong size has to stop the test. Versions come newest first:
    // with the one made at 4 left out, those made at 3, 2 and 1 take places 0, 1 and 2.
    ASSERT_EQ(listed.size(), 3);
    // This has to be checked before anything below asks for a document, since doing so is what
    // decodes it.
    for (const SongVersion& each : listed) EXPECT_FALSE(each.document.isDecoded()) << each.name.toStdString();
    EXPECT_TRUE(warnings.anyContains(Text::uuidText(cut.id)));
    EXPECT_FALSE(warnings.anyContains(Text::uuidText(garbled.id)));
    EXPECT_EQ(listed[0].name, garbled.name);
    EXPECT_EQ(listed[1].name, broken.name);
    for (const SongVersion& unreadable : {listed[0], listed[1]}) {
        SCOPED_TRACE(unreadable.name.toStdString());
        EXPECT_THROW(unreadable.document.get(), Json::DecodingError);
        // Repeated on purpose: a failed first read must not leave behind something that a second
        // read would return as a document.
        EXPECT_THROW(unreadable.document.get(), Json::DecodingError);
        // Encoding needs the document too, so it fails rather than producing a record without it.
        EXPECT_THROW(CataloguePayload::encode(unreadable), Json::DecodingError);
    }
    // `garbled` is the copy from before the damage. Comparing it with an unreadable version gives
    // unequal instead of throwing.
    EXPECT_NE(listed[0], garbled);
    EXPECT_NE(listed[1], broken);
    EXPECT_EQ(listed[2], kept);
    EXPECT_EQ(CataloguePayload::encode(listed[2]), CataloguePayload::encode(kept));
}
