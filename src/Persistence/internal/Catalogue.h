#pragma once

#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/SongListingRow.h"
#include "Foundation/RecentMemory.h"
#include "Persistence/internal/Database.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zoduze {

namespace CatalogueLyricParts {
struct WrittenParts;
}
namespace CatalogueRecordParts {
struct WrittenRecord;
}

// What every topic of the catalogue works on: its one connection and its clock. LocalStudioRepository
// owns it and touches it only on its executor's thread, so each topic is plain synchronous code.
struct Catalogue {
    std::unique_ptr<DatabaseConnection> database;
    // The present, as every operation that stamps or compares with the current time sees it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

    // The song rows the last full-text search found, with what the connection had seen of the file then. A
    // library listing reads a page and then every song of the same search; the second read takes these rows
    // while nothing has changed since, rather than matching the whole catalogue again.
    struct SearchHits {
        QString match;
        long long changes = 0;
        long long dataVersion = 0;
        std::vector<long long> rows;
    };
    std::optional<SearchHits> lastSearch;

    // The last listing read whole without a search (its statement, its rows in the slices they were read in
    // and each row's song row), with what the connection had seen of the file then. The same listing, or a
    // search of it, while nothing has changed takes its rows from these rather than reading every song's row
    // again.
    struct WholeListing {
        QString statement;
        long long changes = 0;
        long long dataVersion = 0;
        QList<QList<SongListingRow>> slices;
        std::vector<long long> songRows;
    };
    std::optional<WholeListing> lastListing;

    // How many songs the catalogue remembers its last save of: more than a writer keeps open in windows.
    static constexpr qsizetype songsRemembered = 8;

    // The lyric parts of the songs saved last (the latest last), each as its last save wrote them, so that the next
    // save of any song open in a window reads none of them back; each kept only once its save committed (see
    // CatalogueLyricParts::keepWritten).
    RecentMemory<QUuid, std::shared_ptr<const CatalogueLyricParts::WrittenParts>> lastLyricParts{songsRemembered};

    // The records of the songs saved last (the latest last), each as its last save wrote it, so that the next save
    // of a song open in a window reads none of its parts back (see CatalogueRecordParts::keepWritten).
    RecentMemory<QUuid, std::shared_ptr<const CatalogueRecordParts::WrittenRecord>> lastRecords{songsRemembered};

    // The documents of the songs saved last (the latest last), each as its save found it valid, so that the next save
    // of a song open in a window checks again only the blocks that changed.
    RecentMemory<QUuid, SongDocumentLogic::CheckedDocument> checkedDocuments{songsRemembered};
};

}  // namespace zoduze
