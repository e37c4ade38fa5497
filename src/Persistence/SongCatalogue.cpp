// The song operations of the catalogue: the library listing, reading, saving and deleting a song, and
// the conversion of a search text into a full-text match expression.
#include "Persistence/LocalStudioRepository.h"

#include "Domain/Contracts/SyncExchange.h"
#include "Domain/Credits.h"
#include "Domain/SongDocumentValidation.h"
#include "Domain/SongVersion.h"
#include "Domain/Text.h"

#include <QDebug>

#include <sqlite3.h>

namespace zoduze {

namespace {

// Both spans are in seconds, to be taken from a time in seconds since 1970: 30 × 86,400 =
// 2,592,000 and 90 × 86,400 = 7,776,000.
constexpr double thirtyDays = 2'592'000;
constexpr double ninetyDays = 7'776'000;
constexpr int recentLimit = 100;

// The column carries its table's name because the statement may join songs_fts.
const QString notArchived = QStringLiteral("songs.status <> 'archived'");

// Case folding and composition, so that text typed by the writer and text stored by the catalogue
// compare alike whatever their script. SQLite's own LOWER and LIKE fold only A to Z.
QString folded(const QString& text)
{
    return text.toCaseFolded().normalized(QString::NormalizationForm_C);
}

// The SQL side of folded(), called from statements as zoduze_fold. NULL stays NULL, so a
// comparison with it selects nothing.
void foldFunction(sqlite3_context* context, int /*argc*/, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text is asked for before its length: sqlite3_value_text may convert the value to UTF-8,
    // and sqlite3_value_bytes then counts the converted bytes.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray result = folded(QString::fromUtf8(bytes, sqlite3_value_bytes(argv[0]))).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes before this call returns, as the byte array
    // ends with the function.
    sqlite3_result_text(context, result.constData(), int(result.size()), SQLITE_TRANSIENT);
}

// A count of 3 gives "?, ?, ?". The callers skip empty lists, and append one argument for each
// mark.
QString placeholders(qsizetype count)
{
    QStringList marks(count, QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}

// Lower-cased, with backslash, "%" and "_" escaped for a LIKE pattern whose escape character is the
// backslash, so that the text matches only itself.
QString likeEscaped(const QString& text)
{
    QString escaped = text.toLower();
    // The backslash must be doubled first. "50%" becomes "50\%"; were backslashes doubled last, it
    // would end as "50\\%", an escaped backslash followed by a live wildcard.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'%', QStringLiteral("\\%"));
    escaped.replace(u'_', QStringLiteral("\\_"));
    return escaped;
}

// True for the three Unicode mark categories, whose characters ftsQuery does not take for the end
// of a word.
bool isMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

// One field of a table's stored payload, or NULL when the payload is not JSON: json_extract would fail
// the whole query on a single damaged row.
QString payloadField(const char* table, const char* path)
{
    // The table and path are pasted into the SQL, so they must be fixed text from this code and
    // never what a writer typed. The cast lets the JSON functions read the stored bytes as text.
    // With no ELSE the CASE yields NULL, which matches no IN list.
    const QString payload = QStringLiteral("CAST(%1.payload AS TEXT)").arg(QLatin1String(table));
    return QStringLiteral("CASE WHEN json_valid(%1) THEN json_extract(%1, '%2') END").arg(payload, QLatin1String(path));
}

// The statement of one library query, with its arguments in placeholder order.
struct LibraryStatement {
    QString sql;
    Sql::Arguments arguments;
};

// Builds the SQL by collecting conditions that are later joined with AND. A condition with
// placeholders and its arguments must be appended at the same point, since arguments are bound by
// position. Every filter kind adds a condition, so the WHERE is never left empty.
LibraryStatement libraryStatement(const SongLibraryQuery& query, const QDateTime& now, const QString& match)
{
    QStringList conditions;
    Sql::Arguments arguments;

    using Kind = SongLibraryFilter::Kind;
    switch (query.filter.kind) {
    case Kind::recent:
    case Kind::all: conditions << notArchived; break;
    case Kind::pinned:
        // EXISTS asks only whether a matching row is there; a join could list a song once for each
        // of its matching rows, as with several open feedback entries below.
        conditions << notArchived
                   << QStringLiteral("EXISTS (SELECT 1 FROM project_locations WHERE project_locations.song_id = "
                                     "songs.id AND project_locations.is_pinned = 1)");
        break;
    case Kind::shared: conditions << QStringLiteral("songs.current_role <> 'owner'") << notArchived; break;
    case Kind::reviews:
        conditions << notArchived
                   << QStringLiteral("EXISTS (SELECT 1 FROM feedback WHERE feedback.song_id = songs.id AND "
                                     "feedback.resolved_at IS NULL)");
        break;
    case Kind::archived: conditions << QStringLiteral("songs.status = 'archived'"); break;
    case Kind::tag:
        // Matches the tag text anywhere in the column. The C++ literal '\\' reaches SQLite as one
        // backslash, the escape character likeEscaped writes.
        conditions << QStringLiteral("songs.tags_text LIKE ? ESCAPE '\\'") << notArchived;
        arguments << u'%' + likeEscaped(query.filter.tagText) + u'%';
        break;
    }

    const double nowSeconds = Json::secondsSince1970(now);
    switch (query.resurfacing) {
    case SongLibraryResurfacing::all: break;
    case SongLibraryResurfacing::recentlyDeveloped:
        conditions << QStringLiteral("songs.updated_at >= ?");
        // The boundary is included: at a current time of 10,000,000 a song updated at 7,408,000 or
        // later is selected.
        arguments << nowSeconds - thirtyDays;
        break;
    case SongLibraryResurfacing::notOpenedRecently:
        conditions << QStringLiteral("songs.last_opened_at < ?");
        // The boundary itself is left out here: a song opened exactly ninety days ago is not
        // selected yet.
        arguments << nowSeconds - ninetyDays;
        break;
    }

    if (!query.statuses.isEmpty()) {
        conditions << QStringLiteral("songs.status IN (%1)").arg(placeholders(query.statuses.size()));
        for (SongStatus status : query.statuses) arguments << rawValue(status);
    }
    if (!query.musicalKeys.isEmpty()) {
        conditions << QStringLiteral("LOWER(%1) IN (%2)")
                          .arg(payloadField("songs", "$.document.properties.key"), placeholders(query.musicalKeys.size()));
        for (const QString& key : query.musicalKeys) arguments << key.toLower();
    }
    if (!query.takeIntents.isEmpty()) {
        // One take with one of the wanted intents is enough to select its song.
        conditions << QStringLiteral("EXISTS (SELECT 1 FROM takes WHERE takes.song_id = songs.id AND "
                                     "%1 IN (%2))")
                          .arg(payloadField("takes", "$.intent"), placeholders(query.takeIntents.size()));
        for (TakeIntent intent : query.takeIntents) arguments << rawValue(intent);
    }
    const QString collaborator = Text::trimmedWhiteSpace(query.collaborator);
    // A collaborator of white space alone sets no condition; otherwise the pattern "%%" would
    // demand that the song has some contributor.
    if (!collaborator.isEmpty()) {
        conditions << QStringLiteral("EXISTS (SELECT 1 FROM contributors WHERE contributors.song_id = songs.id AND "
                                     "zoduze_fold(contributors.display_name) LIKE ? ESCAPE '\\')");
        // The typed name is folded here and the stored one by zoduze_fold, so both sides have the
        // same form before LIKE compares them. Escaping comes after folding and before the
        // wildcards are put around it.
        arguments << u'%' + likeEscaped(folded(collaborator)) + u'%';
    }

    QString join;
    // An empty match means that there was no word to search for, so the search table is neither
    // joined nor asked and the other conditions decide alone. The join itself holds no
    // placeholder, which keeps the argument order intact.
    if (!match.isEmpty()) {
        conditions << QStringLiteral("songs_fts MATCH ?");
        arguments << match;
        join = QStringLiteral("JOIN songs_fts ON songs_fts.song_id = songs.id");
    }

    QString order;
    // The second column settles ties in the first, so songs with the same time come by title and
    // songs with the same title come latest changed first.
    switch (query.sort) {
    case SongLibrarySort::recentlyModified:
        order = QStringLiteral("songs.updated_at DESC, songs.title COLLATE NOCASE ASC");
        break;
    case SongLibrarySort::created: order = QStringLiteral("songs.created_at DESC, songs.title COLLATE NOCASE ASC"); break;
    case SongLibrarySort::name: order = QStringLiteral("songs.title COLLATE NOCASE ASC, songs.updated_at DESC"); break;
    }

    // Only the plain recent list stops at a hundred songs; once the query has refinements, the
    // recent filter searches every song that is not archived.
    const bool limited = query.filter.kind == Kind::recent && !query.hasRefinements();
    return {QStringLiteral("SELECT songs.rowid FROM songs ") + join + u' ' + QStringLiteral("WHERE ")
                + conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ") + order + u' '
                + (limited ? QStringLiteral("LIMIT %1").arg(recentLimit) : QString()),
            arguments};
}

// The statement must have one placeholder, for the song's id; both callers select the id and
// payload columns.
template <typename T>
QList<T> fetchAll(SQLite::Database& db, const char* what, const char* sql, const QUuid& songID)
{
    auto query = Sql::prepare(db, QString::fromLatin1(sql), {songID});
    return CataloguePayload::decodeRows<T>(query, what);
}

}  // namespace

QString LocalStudioRepository::ftsQuery(const QString& text)
{
    // A removed character ends a word rather than gluing its neighbours together: "indie-pop" must find
    // "indie pop", as the full-text tokenizer splits the stored text there too. Combining marks stay
    // with their letter (the tokenizer drops diacritics), and a piece without a letter or number is no
    // word at all: its empty phrase would match nothing and empty the whole result.
    QStringList phrases;
    // Collects the word being read. hasWord is kept apart from it because an apostrophe alone
    // fills the piece without making it a word.
    QString piece;
    bool hasWord = false;
    const auto endPiece = [&] {
        // Quotes make the piece a phrase and the star lets its end match as a prefix. "indie-pop"
        // gives "indie"* AND "pop"*. The piece never holds a double quote, since that character
        // ends a word, so nothing needs escaping inside the phrase.
        if (hasWord) phrases.append(u'"' + piece + QStringLiteral("\"*"));
        piece.clear();
        hasWord = false;
    };
    // Composing first joins a letter and its mark into one character where Unicode has one. A mark
    // still separate after that is passed over: it is not added, but the word goes on.
    for (char32_t c : text.normalized(QString::NormalizationForm_C).toUcs4()) {
        if (QChar::isLetterOrNumber(c)) {
            piece += QString::fromUcs4(&c, 1);
            hasWord = true;
        } else if (c == U'\'') {
            piece += u'\'';
        } else if (!isMark(c)) {
            endPiece();
        }
    }
    // Closes the last word, which no separator follows. Text without any letter or number returns
    // an empty string, and libraryStatement then leaves the search out.
    endPiece();
    return phrases.join(QStringLiteral(" AND "));
}

void LocalStudioRepository::registerSqlFunctions(SQLite::Database& db)
{
    // The function belongs to this connection alone, so it must be registered before a statement
    // here uses zoduze_fold; preparing one would otherwise fail. SQLITE_DETERMINISTIC holds
    // because the result depends on the argument only.
    const int result = sqlite3_create_function_v2(db.getHandle(), "zoduze_fold", 1,
                                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                                  foldFunction, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) throw SQLite::Exception(db.getHandle(), result);
}

QList<SongRecord> LocalStudioRepository::readSongs(SQLite::Database& db, const SongLibraryQuery& query,
                                                   qsizetype wanted) const
{
    const LibraryStatement statement = libraryStatement(query, m_now(), ftsQuery(query.search));
    // The rows are chosen and ordered first and their payloads read afterwards: sorting whole payloads
    // would carry every candidate's record through the sort only to keep a hundred of them.
    QList<long long> chosen;
    {
        // The block ends this statement before the payloads are read, so the row ids are all
        // gathered by then.
        auto rows = Sql::prepare(db, statement.sql, statement.arguments);
        while (rows.executeStep()) chosen.append(rows.getColumn(0).getInt64());
    }
    QList<SongRecord> songs;
    auto row = Sql::prepare(db, QStringLiteral("SELECT id, payload FROM songs WHERE rowid = ?"));
    for (long long rowid : chosen) {
        // A negative `wanted` sets no bound. Songs decoded are counted, not rows tried, so a
        // damaged row does not use up a place.
        if (wanted >= 0 && songs.size() >= wanted) break;
        // SQLite refuses new bindings on a statement that has been stepped until it is reset. One
        // prepared statement thus serves all the rows.
        row.reset();
        row.bind(1, static_cast<int64_t>(rowid));
        if (!row.executeStep()) continue;
        // Only a payload that does not decode is passed over; a database error still ends the
        // whole listing.
        try {
            songs.append(CataloguePayload::decode<SongRecord>(Sql::bytes(row.getColumn("payload"))));
        } catch (const Json::DecodingError& error) {
            qWarning().noquote() << "Song" << Sql::text(row.getColumn("id"))
                                 << "left out of the library:" << error.message();
        }
    }
    return songs;
}

QFuture<QList<SongRecord>> LocalStudioRepository::listSongs(const SongLibraryQuery& query)
{
    // The query is copied into the task, as the caller's reference may be gone by the time the
    // executor runs it.
    return m_executor.run(
        [this, query] { return m_database->read([&](SQLite::Database& db) { return readSongs(db, query); }); });
}

QFuture<std::optional<SongRecord>> LocalStudioRepository::song(QUuid id)
{
    return m_executor.run([this, id] {
        return m_database->read([&](SQLite::Database& db) -> std::optional<SongRecord> {
            auto query = Sql::prepare(db, QStringLiteral("SELECT payload FROM songs WHERE id = ?"), {id});
            if (!query.executeStep()) return std::nullopt;
            // Unlike in the listing, a decoding failure is not caught here: the caller asked for
            // this one song and must not take a damaged record for an absent one.
            return CataloguePayload::decode<SongRecord>(Sql::bytes(query.getColumn("payload")));
        });
    });
}

// Does the work of a save and must run on the executor's thread. An invalid document throws before
// anything is written. The names of contributors and versions are read from their tables, because
// the search row is built anew from them at each save; that is why a changed contributor or
// version needs its song saved again.
void LocalStudioRepository::storeSong(const SongRecord& song, bool queueForSync)
{
    SongDocumentLogic::validate(song.document);
    const QByteArray payload = CataloguePayload::encode(song);
    const QString lyrics = lyricsText(song);

    QStringList contributorNames;
    for (const Contributor& contributor : m_database->read([&](SQLite::Database& db) {
             return fetchAll<Contributor>(
                 db, "Contributor",
                 "SELECT id, payload FROM contributors WHERE song_id = ? ORDER BY display_name COLLATE NOCASE", song.id);
         }))
        contributorNames.append(contributor.displayName);
    QStringList versionNames;
    for (const SongVersion& version : m_database->read([&](SQLite::Database& db) {
             return fetchAll<SongVersion>(
                 db, "Song version", "SELECT id, payload FROM versions WHERE song_id = ? ORDER BY created_at DESC",
                 song.id);
         }))
        versionNames.append(version.name);
    const QString tags = tagsText(song.tags);

    m_database->write([&](SQLite::Database& db) {
        // Read before the upsert overwrites it: the queued item needs the document and revision
        // that this save replaces.
        std::optional<SongRecord> stored;
        {
            auto query = Sql::prepare(db, QStringLiteral("SELECT payload FROM songs WHERE id = ?"), {song.id});
            if (query.executeStep()) {
                // A stored row that cannot be read would otherwise block every later save of the song;
                // the record being saved replaces it.
                try {
                    stored = CataloguePayload::decode<SongRecord>(Sql::bytes(query.getColumn("payload")));
                } catch (const Json::DecodingError& error) {
                    qWarning().noquote() << "Replacing the unreadable stored row of song" << Text::uuidText(song.id)
                                         << "-" << error.message();
                }
            }
        }

        // An upsert changes the row in place. INSERT OR REPLACE would delete the old row first,
        // and the cascades would take the song's takes, versions and other attachments with it.
        Sql::execute(db,
                     QStringLiteral("INSERT INTO songs(id, owner_id, title, status, tags_text, current_role, created_at, "
                                    "updated_at, last_opened_at, payload) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                    "ON CONFLICT(id) DO UPDATE SET owner_id = excluded.owner_id, title = excluded.title, "
                                    "status = excluded.status, tags_text = excluded.tags_text, "
                                    "current_role = excluded.current_role, created_at = excluded.created_at, "
                                    "updated_at = excluded.updated_at, last_opened_at = excluded.last_opened_at, "
                                    "payload = excluded.payload"),
                     {song.id, song.ownerID, song.title, rawValue(song.status), tags, rawValue(song.currentRole),
                      song.createdAt, song.updatedAt, song.lastOpenedAt, payload});
        // The old search row is removed first; a second one for the same song would make the join
        // list the song twice.
        Sql::execute(db, QStringLiteral("DELETE FROM songs_fts WHERE song_id = ?"), {song.id});
        insertSearchRow(song, tags, lyrics, contributorNames.join(u' '), versionNames.join(u' '), db);

        if (queueForSync) {
            // Carries the new song with the document and revision stored before it. When revision
            // 4 is stored and 5 is saved, the item holds the new song and the document at 4. A
            // first save, or one over an unreadable row, gives the song's own document and
            // revision instead.
            const PendingSongSave pending{song, stored ? stored->document : song.document,
                                          stored ? stored->revision : song.revision};
            const QDateTime now = m_now();
            // Queued inside the same write as the song, so a failure here undoes the save too.
            insertOutbox(OutboxItem{Text::newUuid(), song.id, OutboxOperation::saveDocument,
                                    CataloguePayload::encode(pending), 0, now, now},
                         db);
        }
    });
}

QFuture<void> LocalStudioRepository::saveSong(const SongRecord& song, bool queueForSync)
{
    return m_executor.run([this, song, queueForSync] { storeSong(song, queueForSync); });
}

QFuture<void> LocalStudioRepository::deleteSong(QUuid id)
{
    return m_executor.run([this, id] {
        m_database->write([&](SQLite::Database& db) {
            // The search row needs its own statement: songs_fts is a virtual table, which foreign
            // key cascades do not reach. One write holds both deletions, so neither row outlives
            // the other.
            Sql::execute(db, QStringLiteral("DELETE FROM songs_fts WHERE song_id = ?"), {id});
            Sql::execute(db, QStringLiteral("DELETE FROM songs WHERE id = ?"), {id});
        });
    });
}

}  // namespace zoduze
