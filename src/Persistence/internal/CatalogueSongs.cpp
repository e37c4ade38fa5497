#include "Persistence/internal/CatalogueSongs.h"

#include "Domain/Coding/Text.h"
#include "Domain/Contracts/SyncExchange.h"
#include "Domain/Review/Credits.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/SongVersion.h"
#include "Foundation/SerialExecutor.h"
#include "Persistence/internal/CatalogueLyricParts.h"
#include "Persistence/internal/CatalogueOutbox.h"
#include "Persistence/internal/CataloguePayload.h"
#include "Persistence/internal/CatalogueRecordParts.h"
#include "Persistence/internal/CatalogueSchema.h"
#include "Persistence/internal/CatalogueStoredRows.h"

#include <QDebug>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zoduze::CatalogueSongs {

namespace {

constexpr double thirtyDays = 2'592'000;
constexpr double ninetyDays = 7'776'000;
constexpr int recentLimit = 100;

const QString notArchived = QStringLiteral("songs.status <> 'archived'");

// Case folding and composition, so that text typed by the writer and text stored by the catalogue
// compare alike whatever their script. SQLite's own LOWER and LIKE fold only A to Z.
QString folded(const QString& text)
{
    return text.toCaseFolded().normalized(QString::NormalizationForm_C);
}

void foldFunction(sqlite3_context* context, int /*argc*/, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray result = folded(QString::fromUtf8(bytes, sqlite3_value_bytes(argv[0]))).toUtf8();
    sqlite3_result_text(context, result.constData(), int(result.size()), SQLITE_TRANSIENT);
}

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
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'%', QStringLiteral("\\%"));
    escaped.replace(u'_', QStringLiteral("\\_"));
    return escaped;
}

bool isMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

// The rows of one library listing before any search: its conditions with their arguments in placeholder
// order, its order and its limit.
struct LibraryStatement {
    QStringList conditions;
    Sql::Arguments arguments;
    QString order;
    std::optional<int> limit;

    // The rows' keys in the listing's order, with one more condition when one is given; its argument
    // follows `arguments`. `selection` may name other columns, and tables joined to `songs`.
    QString sql(const QString& condition = QString(), bool limited = true,
                const QString& selection = QStringLiteral("SELECT songs.rowid FROM songs")) const
    {
        QStringList all = conditions;
        if (!condition.isEmpty()) all << condition;
        return selection + QStringLiteral(" WHERE ") + all.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ")
            + order + (limited && limit ? QStringLiteral(" LIMIT %1").arg(*limit) : QString());
    }
};

LibraryStatement libraryStatement(const SongLibraryQuery& query, const QDateTime& now)
{
    QStringList conditions;
    Sql::Arguments arguments;

    using Kind = SongLibraryFilter::Kind;
    switch (query.filter.kind) {
    case Kind::recent:
    case Kind::all: conditions << notArchived; break;
    case Kind::pinned:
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
        conditions << QStringLiteral("songs.tags_text LIKE ? ESCAPE '\\'") << notArchived;
        arguments << u'%' + likeEscaped(query.filter.tagText) + u'%';
        break;
    }

    const double nowSeconds = Json::secondsSince1970(now);
    switch (query.resurfacing) {
    case SongLibraryResurfacing::all: break;
    case SongLibraryResurfacing::recentlyDeveloped:
        conditions << QStringLiteral("songs.updated_at >= ?");
        arguments << nowSeconds - thirtyDays;
        break;
    case SongLibraryResurfacing::notOpenedRecently:
        conditions << QStringLiteral("songs.last_opened_at < ?");
        arguments << nowSeconds - ninetyDays;
        break;
    }

    if (!query.statuses.isEmpty()) {
        conditions << QStringLiteral("songs.status IN (%1)").arg(placeholders(query.statuses.size()));
        for (SongStatus status : query.statuses) arguments << rawValue(status);
    }
    if (!query.musicalKeys.isEmpty()) {
        conditions << QStringLiteral("LOWER(%1) IN (%2)")
                          .arg(payloadField("songs", "$.document.properties.key"),
                               placeholders(query.musicalKeys.size()));
        for (const QString& key : query.musicalKeys) arguments << key.toLower();
    }
    if (!query.takeIntents.isEmpty()) {
        conditions << QStringLiteral("EXISTS (SELECT 1 FROM takes WHERE takes.song_id = songs.id AND "
                                     "%1 IN (%2))")
                          .arg(payloadField("takes", "$.intent"), placeholders(query.takeIntents.size()));
        for (TakeIntent intent : query.takeIntents) arguments << rawValue(intent);
    }
    const QString collaborator = Text::trimmedWhiteSpace(query.collaborator);
    if (!collaborator.isEmpty()) {
        conditions << QStringLiteral("EXISTS (SELECT 1 FROM contributors WHERE contributors.song_id = songs.id AND "
                                     "zoduze_fold(contributors.display_name) LIKE ? ESCAPE '\\')");
        arguments << u'%' + likeEscaped(folded(collaborator)) + u'%';
    }

    QString order;
    switch (query.sort) {
    case SongLibrarySort::recentlyModified:
        order = QStringLiteral("songs.updated_at DESC, songs.title COLLATE NOCASE ASC");
        break;
    case SongLibrarySort::created:
        order = QStringLiteral("songs.created_at DESC, songs.title COLLATE NOCASE ASC");
        break;
    case SongLibrarySort::name: order = QStringLiteral("songs.title COLLATE NOCASE ASC, songs.updated_at DESC"); break;
    }

    const bool limited = query.filter.kind == Kind::recent && !query.hasRefinements();
    return {conditions, arguments, order, limited ? std::optional<int>(recentLimit) : std::nullopt};
}

// What the connection has seen of the file: its own changes, and other connections' commits.
struct ChangeStamp {
    long long changes = 0;
    long long dataVersion = 0;

    static ChangeStamp of(SQLite::Database& db)
    {
        return {sqlite3_total_changes64(db.getHandle()), db.execAndGet("PRAGMA data_version").getInt64()};
    }

    template <typename Kept>
    bool stamps(const Kept& kept) const
    {
        return kept.changes == changes && kept.dataVersion == dataVersion;
    }
};

// The rows of the songs that hold every word of `match` in their search row or their lyrics' parts, in ascending
// order; what was found when `stop` answers true (it is asked every step). A song's words lie in several rows, so
// each word is looked for on its own and the songs that hold them all are kept. A whole answer is kept for the
// next search of the same text, which takes it while the file is unchanged.
std::vector<long long> searchHits(Catalogue& catalogue, SQLite::Database& db, const QString& match,
                                  const std::function<bool()>& stop)
{
    const ChangeStamp now = ChangeStamp::of(db);
    if (const auto& last = catalogue.lastSearch; last && last->match == match && now.stamps(*last)) return last->rows;
    catalogue.lastSearch.reset();
    bool stopped = false;
    std::optional<std::vector<long long>> hits;
    // A phrase holds letters, numbers and apostrophes only: the separator cannot occur inside one.
    for (const QString& phrase : match.split(QStringLiteral(" AND "))) {
        std::vector<long long> either = CatalogueLyricParts::songRowsMatching(db, phrase, stop, stopped);
        if (stopped) break;
        if (hits) {
            std::vector<long long> both;
            std::set_intersection(hits->begin(), hits->end(), either.begin(), either.end(), std::back_inserter(both));
            *hits = std::move(both);
        } else {
            hits = std::move(either);
        }
        if (hits->empty()) break;
    }
    if (!hits) return {};
    if (!stopped) catalogue.lastSearch = Catalogue::SearchHits{match, now.changes, now.dataVersion, *hits};
    return std::move(*hits);
}

// Whether a search's hits are best found by walking the listing in its own order and keeping the hits,
// rather than by reaching each hit's row and sorting them. A step along the listing's index is cheap;
// reaching a row costs a seek into the songs table, whose rows hold whole records: some sixteen steps.
// Walking passes about limit × songs / hits songs before the limit is reached, every song without one.
bool walksListing(SQLite::Database& db, const LibraryStatement& listing, std::size_t hits)
{
    constexpr double seekInSteps = 16;
    // The largest key bounds the number of songs and costs one step down the table.
    const double songs = double(db.execAndGet("SELECT ifnull(max(rowid), 0) FROM songs").getInt64());
    const double passed = listing.limit ? std::min(songs, *listing.limit * songs / double(hits)) : songs;
    return passed < seekInSteps * double(hits);
}

QString jsonArray(const std::vector<long long>& values)
{
    QStringList texts;
    texts.reserve(qsizetype(values.size()));
    for (long long value : values) texts.append(QString::number(value));
    return u'[' + texts.join(u',') + u']';
}

// Decodes songs by row, in the order they are added, until `wanted` of them are read (every one when it is
// negative). A row whose payload cannot be read is left out with a warning, so one damaged song does not
// hide the rest of the library.
class SongReader {
public:
    SongReader(SQLite::Database& db, qsizetype wanted)
        : m_db(db)
        , m_row(Sql::prepare(db, QStringLiteral("SELECT id, payload FROM songs WHERE rowid = ?")))
        , m_wanted(wanted)
    {
    }

    bool full() const { return m_wanted >= 0 && m_songs.size() >= m_wanted; }

    void add(long long rowid)
    {
        m_row.reset();
        m_row.bind(1, static_cast<int64_t>(rowid));
        if (!m_row.executeStep()) return;
        const SQLite::Column payload = m_row.getColumn("payload");
        try {
            // Decoded straight from SQLite's buffer when it lies whole in its row: a record is read once and kept once.
            const QByteArray inRow = QByteArray::fromRawData(static_cast<const char*>(payload.getBlob()),
                                                             payload.getBytes());
            SongRecord song = CataloguePayload::decode<SongRecord>(
                inRow.isEmpty() ? CatalogueRecordParts::read(m_db, rowid, inRow) : inRow);
            // A record stands for its row only when it names that row's song, as for the listing rows.
            const QUuid rowID = Sql::uuid(m_row.getColumn("id"));
            if (rowID.isNull() || song.id != rowID) {
                qWarning().noquote() << "Song" << Sql::text(m_row.getColumn("id"))
                                     << "left out of the library: its record names the song" << Text::uuidText(song.id);
                return;
            }
            m_songs.append(std::move(song));
        } catch (const Json::DecodingError& error) {
            qWarning().noquote() << "Song" << Sql::text(m_row.getColumn("id"))
                                 << "left out of the library:" << error.message();
        }
    }

    QList<SongRecord> take() { return std::move(m_songs); }

private:
    SQLite::Database& m_db;
    Sql::Statement m_row;
    qsizetype m_wanted;
    QList<SongRecord> m_songs;
};

// Adds the query's songs to `reader` in the listing's order, by row, until the reader is full. The rows
// are chosen and ordered from the listing indexes first, and only the songs returned are read: a song's
// row carries its whole record. A reader may take the unsearched listing whole, in one statement, when it
// offers `addListing`.
template <typename Reader>
void readListing(Catalogue& catalogue, SQLite::Database& db, const SongLibraryQuery& query, Reader& reader)
{
    const LibraryStatement listing = libraryStatement(query, catalogue.now());
    const auto readRows = [&](const QString& sql, const Sql::Arguments& arguments, auto keep) {
        auto rows = Sql::prepare(db, sql, arguments);
        while (!reader.full() && rows.executeStep()) {
            const long long row = rows.getColumn(0).getInt64();
            if (!keep(row)) break;
        }
    };
    const auto keepAll = [&](long long row) {
        reader.add(row);
        return true;
    };

    const QString match = ftsQuery(query.search);
    if (match.isEmpty()) {
        if constexpr (requires { reader.addListing(listing, nullptr); }) reader.addListing(listing, nullptr);
        else readRows(listing.sql(), listing.arguments, keepAll);
        return;
    }

    // A reader that no longer wants rows stops the search too: a short prefix may find every song.
    const std::vector<long long> hits = searchHits(catalogue, db, match, [&] { return reader.full(); });
    if (hits.empty() || reader.full()) return;
    if (walksListing(db, listing, hits.size())) {
        if constexpr (requires { reader.addListing(listing, &hits); }) {
            reader.addListing(listing, &hits);
            return;
        }
        // The limit counts the hits kept, so it is applied here rather than by SQLite.
        int kept = 0;
        readRows(listing.sql(QString(), false), listing.arguments, [&](long long row) {
            if (!std::binary_search(hits.begin(), hits.end(), row)) return true;
            reader.add(row);
            return !listing.limit || ++kept < *listing.limit;
        });
    } else {
        if constexpr (requires { reader.expect(hits.size()); }) reader.expect(hits.size());
        Sql::Arguments arguments = listing.arguments;
        arguments << jsonArray(hits);
        readRows(listing.sql(QStringLiteral("songs.rowid IN (SELECT value FROM json_each(?))")), arguments, keepAll);
    }
}

// Reads listing rows, each from the columns of `listingRowColumns` in its statement. A row that does not
// read as one (it was written by something else) is left out with a warning. Read in parts, each slice is
// handed on as it fills and kept as it is for the whole listing: no row is copied from one list to another.
class ListingRowReader {
public:
    ListingRowReader(Catalogue& catalogue, SQLite::Database& db, std::optional<qsizetype> limit,
                     const std::function<bool()>& stillWanted)
        : m_catalogue(catalogue)
        , m_db(db)
        , m_limit(limit)
        , m_stillWanted(stillWanted)
    {
    }

    // Hands the rows on to `handOn` `slice` at a time as they are read, and what is left by `handOnRest`.
    void handOnInParts(qsizetype slice, const std::function<void(QList<SongListingRow>, qsizetype listAtMost)>& handOn)
    {
        m_slice = slice;
        m_handOn = &handOn;
    }

    // The rows read and not handed on yet, unless the read was abandoned.
    void handOnRest()
    {
        if (m_handOn && !m_abandoned && !m_rows.isEmpty()) handOnRows();
    }

    // Full at the limit, and once the answer is no longer wanted; asked before every step of a statement.
    bool full()
    {
        if (m_limit && listed() >= *m_limit) return true;
        // Often enough that a read nobody waits for ends within milliseconds, seldom enough to cost nothing.
        constexpr int stepsBetweenAsks = 256;
        if (m_stillWanted && !m_abandoned && ++m_steps % stepsBetweenAsks == 0) m_abandoned = !m_stillWanted();
        return m_abandoned;
    }

    // Room for `count` rows at once, which the rows added one by one then take.
    void expect(std::size_t count) { makeRoom(m_limit ? std::min(*m_limit, qsizetype(count)) : qsizetype(count)); }

    void add(long long rowid)
    {
        if (!m_byRow) {
            m_byRow.emplace(m_db,
                            QStringLiteral("SELECT ") + listingRowColumns + QStringLiteral(" FROM songs")
                                + listingRowJoin + QStringLiteral(" WHERE songs.rowid = ?"));
        }
        m_byRow->rebind(rowid);
        if (m_byRow->step() && read(*m_byRow)) handOnSlice();
    }

    // The listing's rows in one statement, or with `hits` only those whose song row is among them (in
    // ascending order), read along the listing's own order: no row is looked up on its own. The listing's
    // limit counts the rows kept.
    void addListing(const LibraryStatement& listing, const std::vector<long long>* hits)
    {
        // Only a listing of every song that matches, in an order of its own, is kept whole and read or searched
        // again from what was kept.
        const QString whole = listing.arguments.isEmpty() && !listing.limit ? listing.sql(QString(), false) : QString();
        const ChangeStamp now = whole.isEmpty() ? ChangeStamp{} : ChangeStamp::of(m_db);
        if (!whole.isEmpty()) {
            const auto& last = m_catalogue.lastListing;
            if (last && last->statement == whole && now.stamps(*last)) return addKept(*last, hits);
        }
        const bool keepsWhole = !hits && !whole.isEmpty() && !m_limit;
        // A listing read whole again replaces the one kept, which is let go first.
        if (keepsWhole) m_catalogue.lastListing.reset();
        m_keepsSlices = keepsWhole;
        std::vector<long long>& songRows = m_songRows;
        songRows.clear();

        LibraryStatement statement = listing;
        if (!hits && m_limit) statement.limit = int(std::min<qsizetype>(listing.limit.value_or(INT_MAX), *m_limit));
        // Room for every row at once: a long list grown step by step copies its rows over and over.
        qsizetype expected = hits ? qsizetype(hits->size()) : -1;
        for (const std::optional<qsizetype> bound : {std::optional<qsizetype>(statement.limit), m_limit}) {
            if (bound && (expected < 0 || *bound < expected)) expected = *bound;
        }
        // Read in parts, the rows are made on a thread of their own while the statement steps on.
        const bool capturing = m_handOn != nullptr;
        if (capturing) m_listAtMost = expected >= 0 ? expected : songRowsAtMost();
        else makeRoom(expected >= 0 ? expected : songRowsAtMost());
        if (keepsWhole) songRows.reserve(std::size_t(m_listAtMost));

        RowStatement rows(m_db,
                          statement.sql(QString(), !hits,
                                        QStringLiteral("SELECT ") + listingRowColumns
                                            + QStringLiteral(", songs.rowid FROM songs") + listingRowJoin),
                          listing.arguments);
        const int rowidColumn = rows.columnCount() - 1;
        int kept = 0;
        while (!full() && rows.step()) {
            const long long songRow = rows.integer(rowidColumn);
            if (hits && !std::binary_search(hits->begin(), hits->end(), songRow)) continue;
            if (capturing) {
                if (m_captured.size() == 0) m_captured.reserve(std::min(m_slice, m_listAtMost));
                m_captured.capture(rows, songRow);
                if (qsizetype(m_captured.size()) >= m_slice) makeCapturedRows();
            } else if (read(rows)) {
                if (keepsWhole) songRows.push_back(songRow);
                handOnSlice();
            }
            if (hits && listing.limit && ++kept >= *listing.limit) break;
        }
        if (capturing) {
            if (!m_abandoned && m_captured.size() > 0) makeCapturedRows();
            waitForRows();
        }
        if (keepsWhole && !m_abandoned) {
            // Shared with the slices handed on and the rows still to be, not copied.
            QList<QList<SongListingRow>> slices = std::move(m_slices);
            if (!m_rows.isEmpty()) slices.append(m_rows);
            m_catalogue.lastListing = Catalogue::WholeListing{whole, now.changes, now.dataVersion, std::move(slices),
                                                              std::move(songRows)};
        }
        m_keepsSlices = false;
        m_slices.clear();
    }

    QList<SongListingRow> take() { return std::move(m_rows); }

private:
    qsizetype listed() const { return m_handed + m_rows.size(); }

    // Room for a listing of at most `rows` rows: for all of them at once, or for a slice when read in parts.
    void makeRoom(qsizetype rows)
    {
        m_listAtMost = rows;
        m_rows.reserve(m_handOn ? std::min(rows, m_slice) : rows);
    }

    // The rows of `kept`, or with `hits` those whose song row is among them, in its order, as far as the reader
    // takes them.
    void addKept(const Catalogue::WholeListing& kept, const std::vector<long long>* hits)
    {
        const auto total = qsizetype(kept.songRows.size());
        if (!hits) {
            // Handed on in the slices it was read in, or shared whole, not copied.
            if (m_handOn && !m_limit) {
                m_listAtMost = total;
                for (const QList<SongListingRow>& slice : kept.slices) {
                    m_rows = slice;
                    handOnRows();
                }
                return;
            }
            if (!m_limit && kept.slices.size() == 1) {
                m_rows = kept.slices.first();
                return;
            }
            const qsizetype wanted = m_limit ? std::min(*m_limit, total) : total;
            m_rows.reserve(wanted);
            for (const QList<SongListingRow>& slice : kept.slices) {
                for (qsizetype index = 0; index < slice.size() && m_rows.size() < wanted; ++index)
                    m_rows.append(slice.at(index));
            }
            return;
        }
        m_listAtMost = m_limit ? std::min(*m_limit, total) : std::min(qsizetype(hits->size()), total);
        if (!m_limit) m_rows.reserve(m_listAtMost);
        std::size_t index = 0;
        for (const QList<SongListingRow>& slice : kept.slices) {
            for (const SongListingRow& row : slice) {
                if (full()) return;
                if (std::binary_search(hits->begin(), hits->end(), kept.songRows[index++])) m_rows.append(row);
            }
        }
    }

    // Makes the rows captured so far into a slice on the reader's own thread, which hands it on, and keeps the
    // song rows of those that read with a listing kept whole. The slices are made and handed on in the order
    // captured.
    void makeCapturedRows()
    {
        if (!m_maker) m_maker = std::make_unique<SerialExecutor>(QStringLiteral("Catalogue listing"));
        m_making.append(m_maker->run([this, captured = std::exchange(m_captured, {})] {
            QList<SongListingRow> slice;
            slice.reserve(qsizetype(captured.size()));
            for (std::size_t index = 0; index < captured.size(); ++index) {
                if (make(captured[index], slice) && m_keepsSlices) m_songRows.push_back(captured[index].songRow());
            }
            m_rows = std::move(slice);
            if (!m_rows.isEmpty()) handOnRows();
        }));
    }

    // Waits until every slice captured is made and handed on; a failure to make one is thrown here.
    void waitForRows()
    {
        for (QFuture<void>& making : m_making) making.waitForFinished();
        m_making.clear();
    }

    void handOnSlice()
    {
        if (!m_handOn || m_rows.size() < m_slice) return;
        handOnRows();
        // The next slice is read into a list of its own.
        m_rows.reserve(std::min(m_slice, std::max<qsizetype>(m_listAtMost - m_handed, 0)));
    }

    void handOnRows()
    {
        // Handed on whole, and shared with the listing kept rather than copied.
        QList<SongListingRow> part = std::exchange(m_rows, {});
        m_handed += part.size();
        if (m_keepsSlices) m_slices.append(part);
        (*m_handOn)(std::move(part), std::max(m_listAtMost, m_handed));
    }

    // The largest song row bounds the number of songs, and costs one step down the table.
    qsizetype songRowsAtMost()
    {
        return qsizetype(m_db.execAndGet("SELECT ifnull(max(rowid), 0) FROM songs").getInt64());
    }

    // Whether the statement's row read as a song's row, and was added.
    bool read(const RowStatement& statement) { return make(ListingRowValues(statement), m_rows); }

    // Whether `values` read as a song's row, and it was added to `rows`.
    template <typename Row>
    bool make(const Row& values, QList<SongListingRow>& rows)
    {
        // The next opening makes such a row again from the song's record.
        const std::optional<ListingRowKeys> keys = listingRowKeys(values, m_repeats);
        if (!keys) {
            qWarning().noquote() << "Song" << values[0].text()
                                 << "left out of the library until the next opening: its listing row does not read";
            return false;
        }
        // Made in its place in the list: a row is large, and a long list has many.
        SongListingRow& row = rows.emplace_back();
        row.id = keys->id;
        row.ownerID = keys->ownerID;
        row.title = values[2].text();
        row.status = keys->status;
        row.currentRole = keys->currentRole;
        if (!values[4].isNull()) {
            row.tags = m_tags.value(values[4].bytes(), [](std::string_view stored) {
                return CatalogueSchema::listedTags(storedText(stored));
            });
        }
        row.createdAt = keys->createdAt;
        row.updatedAt = keys->updatedAt;
        row.lastOpenedAt = keys->lastOpenedAt;
        if (!values[9].isNull()) {
            row.musicalKey = m_keys.value(values[9].bytes(), storedText);
        }
        if (!values[10].isNull()) row.tempoBPM = values[10].real();
        if (!values[11].isNull()) row.nextStepNote = values[11].text();
        row.hasWriting = values[12].integer() != 0;
        return true;
    }

    Catalogue& m_catalogue;
    SQLite::Database& m_db;
    std::optional<RowStatement> m_byRow;
    std::optional<qsizetype> m_limit;
    const std::function<bool()>& m_stillWanted;
    int m_steps = 0;
    bool m_abandoned = false;
    qsizetype m_slice = 0;
    const std::function<void(QList<SongListingRow>, qsizetype)>* m_handOn = nullptr;
    // The most rows the listing can hold, and how many were handed on.
    qsizetype m_listAtMost = 0;
    qsizetype m_handed = 0;
    // The slices handed on, while the listing is read to be kept whole.
    bool m_keepsSlices = false;
    QList<QList<SongListingRow>> m_slices;
    std::vector<long long> m_songRows;
    StoredRepeats m_repeats;
    SharedValues<QStringList> m_tags;
    SharedValues<QString> m_keys;
    QList<SongListingRow> m_rows;
    // The rows captured and not yet handed to be made, and what makes them. The maker is let go first: it
    // makes every slice still queued, which uses the members above.
    CapturedRows m_captured;
    QList<QFuture<void>> m_making;
    std::unique_ptr<SerialExecutor> m_maker;
};

}  // namespace

QString payloadField(const char* table, const char* path)
{
    // A song's record may lie in parts beside its row.
    const QString payload = QStringLiteral("CAST(%1 AS TEXT)")
                                .arg(qstrcmp(table, "songs") == 0
                                         ? CatalogueRecordParts::recordSql(QStringLiteral("songs"))
                                         : QLatin1String(table) + QStringLiteral(".payload"));
    return QStringLiteral("CASE WHEN json_valid(%1) THEN json_extract(%1, '%2') END").arg(payload, QLatin1String(path));
}

QString ftsQuery(const QString& text)
{
    // A removed character ends a word rather than gluing its neighbours together: "indie-pop" must find
    // "indie pop", as the full-text tokenizer splits the stored text there too. Combining marks stay
    // with their letter (the tokenizer drops diacritics), and a piece without a letter or number is no
    // word at all: its empty phrase would match nothing and empty the whole result.
    QStringList phrases;
    QString piece;
    bool hasWord = false;
    const auto endPiece = [&] {
        if (hasWord) phrases.append(u'"' + piece + QStringLiteral("\"*"));
        piece.clear();
        hasWord = false;
    };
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
    endPiece();
    return phrases.join(QStringLiteral(" AND "));
}

void registerSqlFunctions(SQLite::Database& db)
{
    const int result = sqlite3_create_function_v2(db.getHandle(), "zoduze_fold", 1,
                                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                                  foldFunction, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) throw SQLite::Exception(db.getHandle(), result);
}

QList<SongRecord> readSongs(Catalogue& catalogue, SQLite::Database& db, const SongLibraryQuery& query, qsizetype wanted)
{
    SongReader songs(db, wanted);
    readListing(catalogue, db, query, songs);
    return songs.take();
}

QList<SongRecord> listSongs(Catalogue& catalogue, const SongLibraryQuery& query)
{
    return catalogue.database->read([&](SQLite::Database& db) { return readSongs(catalogue, db, query); });
}

QList<SongListingRow> listSongRows(Catalogue& catalogue, const SongLibraryQuery& query, std::optional<qsizetype> limit,
                                   const std::function<bool()>& stillWanted)
{
    try {
        return catalogue.database->read([&](SQLite::Database& db) {
            ListingRowReader rows(catalogue, db, limit, stillWanted);
            readListing(catalogue, db, query, rows);
            return rows.take();
        });
    } catch (const DatabaseError& error) {
        if (error.resultCode() != SQLITE_CORRUPT) throw;
    }
    // Damaged listing rows give way to the records they are made from for the rest of the run (the next opening
    // makes them again); damaged records fail here as well.
    QList<SongListingRow> rows;
    for (const SongRecord& song : listSongs(catalogue, query)) {
        if (limit && rows.size() >= *limit) break;
        rows.append(SongListingRow::of(song));
    }
    return rows;
}

void listSongRowsInParts(Catalogue& catalogue, const SongLibraryQuery& query, qsizetype slice,
                         const std::function<void(QList<SongListingRow>, qsizetype listAtMost, bool restarts)>& handOn,
                         const std::function<bool()>& stillWanted)
{
    bool handedOn = false;
    const std::function<void(QList<SongListingRow>, qsizetype)> handOnPart = [&](QList<SongListingRow> part,
                                                                                 qsizetype listAtMost) {
        handOn(std::move(part), listAtMost, false);
        handedOn = true;
    };
    try {
        catalogue.database->read([&](SQLite::Database& db) {
            ListingRowReader rows(catalogue, db, std::nullopt, stillWanted);
            rows.handOnInParts(slice, handOnPart);
            readListing(catalogue, db, query, rows);
            rows.handOnRest();
        });
        return;
    } catch (const DatabaseError& error) {
        if (error.resultCode() != SQLITE_CORRUPT) throw;
    }
    // As listSongRows, from the records; the parts already handed on are taken back.
    QList<SongListingRow> rows;
    for (const SongRecord& song : listSongs(catalogue, query)) rows.append(SongListingRow::of(song));
    const qsizetype listed = rows.size();
    if (handedOn || !rows.isEmpty()) handOn(std::move(rows), listed, handedOn);
}

void forgetUnreadableListingRows(SQLite::Database& db)
{
    QStringList unreadable;
    RowStatement rows(db,
                      QStringLiteral("SELECT ") + listingRowColumns + QStringLiteral(" FROM song_listing_rows AS r"));
    StoredRepeats repeats;
    while (rows.step()) {
        const ListingRowValues values(rows);
        if (!listingRowKeys(values, repeats)) unreadable.append(values[0].text());
    }
    for (const QString& songID : std::as_const(unreadable)) {
        qWarning().noquote() << "The listing row of song" << songID
                             << "does not read: it is made again from its record";
        Sql::execute(db, QStringLiteral("DELETE FROM song_listing_rows WHERE song_id = ?"), {songID});
    }
}

}  // namespace zoduze::CatalogueSongs
