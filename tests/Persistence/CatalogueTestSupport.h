#pragma once

#include "Domain/Song/SongRecord.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Song/SongVersion.h"
#include "Persistence/LocalStudioRepository.h"
#include "Persistence/internal/Catalogue.h"
#include "Persistence/internal/CatalogueOutbox.h"
#include "Persistence/internal/CataloguePayload.h"
#include "Persistence/internal/CatalogueSongSaves.h"
#include "Persistence/internal/CatalogueSongs.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>

#include <algorithm>
#include <limits>
#include <ostream>

// Readable failure output for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace zoduze {

// Reaches the catalogue's own connection, on its own thread, for checks that no operation offers.
class LocalStudioRepositoryTestAccess {
public:
    template <typename F>
    static void onConnection(LocalStudioRepository& repository, F work)
    {
        repository.m_executor.run([&repository, work] { repository.m_catalogue->database->access(work); })
            .waitForFinished();
    }

    // Fixes the present as the catalogue sees it.
    static void setNow(LocalStudioRepository& repository, QDateTime now)
    {
        repository.m_executor.run([&repository, now] { repository.m_catalogue->now = [now] { return now; }; })
            .waitForFinished();
    }

    // Holds the catalogue's thread until `release` is released: every call asked for meanwhile waits behind the
    // hold, so an operation that calls the catalogue is still under way when the caller looks, however the
    // machine schedules the threads.
    static void holdUntil(LocalStudioRepository& repository, QSemaphore& release)
    {
        repository.m_executor.run([&release] { release.acquire(); });
    }

    static QString ftsQuery(const QString& text) { return CatalogueSongs::ftsQuery(text); }

    // The song of the save `stamp` of a song, as a merge would start from it, when the catalogue still has it.
    static std::optional<SongRecord> savedSong(LocalStudioRepository& repository, QUuid songID, QUuid stamp)
    {
        return repository.m_executor
            .run([&repository, songID, stamp]() -> std::optional<SongRecord> {
                const std::optional<SavedSong> saved = CatalogueSongSaves::savedSong(*repository.m_catalogue, songID,
                                                                                     stamp);
                return saved ? std::optional(saved->song) : std::nullopt;
            })
            .result();
    }

    // Queues an item in a write transaction of its own.
    static void queue(LocalStudioRepository& repository, const OutboxItem& item)
    {
        repository.m_executor
            .run([&repository, item] {
                repository.m_catalogue->database->write(
                    [&](SQLite::Database& db) { CatalogueOutbox::insertItem(item, db); });
            })
            .waitForFinished();
    }
};

namespace CatalogueTest {

// Collects the warnings logged while it lives, from any thread (the catalogue logs on its own).
class CapturedWarnings {
public:
    // A capture starts empty: warnings of a capture made earlier in the same process are not its own.
    CapturedWarnings()
    {
        clear();
        s_previous = qInstallMessageHandler(&CapturedWarnings::handle);
    }
    ~CapturedWarnings() { qInstallMessageHandler(s_previous); }

    static QStringList texts()
    {
        QMutexLocker lock(&s_mutex);
        return s_texts;
    }
    static bool anyContains(const QString& part)
    {
        const QStringList all = texts();
        return std::any_of(all.begin(), all.end(), [&](const QString& text) { return text.contains(part); });
    }
    static void clear()
    {
        QMutexLocker lock(&s_mutex);
        s_texts.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type != QtWarningMsg) return;
        QMutexLocker lock(&s_mutex);
        s_texts.append(text);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_texts;
};

// Every row of a one-column query, as text ("NULL" for null).
inline QStringList column(SQLite::Database& db, const char* sql)
{
    QStringList values;
    SQLite::Statement query(db, sql);
    while (query.executeStep()) {
        values.append(query.getColumn(0).isNull() ? QStringLiteral("NULL") : Sql::text(query.getColumn(0)));
    }
    return values;
}

inline QDateTime date(double secondsSince1970)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(secondsSince1970 * 1000), Qt::UTC);
}

inline SongLine line(const QString& lyric, const QString& chord = QString())
{
    SongSegment segment{QUuid::createUuid(), chord.isEmpty() ? std::nullopt : std::optional<QString>(chord), lyric};
    return SongLine::make(QUuid::createUuid(), {segment});
}

inline SongRecord song(const QString& title, QStringList tags, QList<SongLine> lines, double createdAt,
                       std::optional<QString> key = std::nullopt, QList<SongDecisionNote> notes = {})
{
    ZoduzeSongDocumentV1 document;
    document.properties.key = std::move(key);
    document.blocks.append(
        SongSection::make(QUuid::createUuid(), SongSectionType::verse, std::nullopt, std::move(lines)));
    return SongRecord::make(QUuid::createUuid(), QUuid::createUuid(), title, SongStatus::writing, std::move(tags),
                            SongRole::owner, date(createdAt), date(createdAt + 10), date(createdAt + 20),
                            std::move(document), 1, std::nullopt,
                            notes.isEmpty() ? std::nullopt : std::optional<QList<SongDecisionNote>>(std::move(notes)));
}

// Every row of a one-column query on the catalogue's own connection.
inline QStringList rows(LocalStudioRepository& repository, const char* sql)
{
    QStringList values;
    LocalStudioRepositoryTestAccess::onConnection(repository, [&](SQLite::Database& db) { values = column(db, sql); });
    return values;
}

// The list a listing read in parts gives, each part's number of rows, and the least of the parts' bounds on
// the whole list's length: a part that restarts the list replaces the rows before it; a failure is thrown.
struct ListingInParts {
    QList<SongListingRow> rows;
    QList<qsizetype> sizes;
    qsizetype leastBound = std::numeric_limits<qsizetype>::max();
};

inline ListingInParts inParts(QFuture<SongListingPart> reading)
{
    ListingInParts listing;
    for (const SongListingPart& part : reading.results()) {
        if (part.failure) std::rethrow_exception(part.failure);
        if (part.restarts) listing.rows.clear();
        listing.rows.append(part.rows);
        listing.sizes.append(part.rows.size());
        listing.leastBound = std::min(listing.leastBound, part.listAtMost);
    }
    return listing;
}

inline SongVersion version(const SongRecord& song, double createdAt, const QString& name = QStringLiteral("Demo"))
{
    SongVersion result;
    result.id = QUuid::createUuid();
    result.songID = song.id;
    result.name = name;
    result.document = song.document;
    result.createdBy = song.ownerID;
    result.createdAt = date(createdAt);
    return result;
}

inline SongTake take(QUuid songID, double createdAt)
{
    SongTake result;
    result.id = QUuid::createUuid();
    result.songID = songID;
    result.createdBy = QUuid::createUuid();
    result.label = QStringLiteral("Take");
    result.fileName = QStringLiteral("take.m4a");
    result.relativeLocalPath = QStringLiteral("Takes/take.m4a");
    result.mimeType = QStringLiteral("audio/mp4");
    result.sha256 = QString(64, u'a');
    result.createdAt = date(createdAt);
    return result;
}

}  // namespace CatalogueTest

}  // namespace zoduze
