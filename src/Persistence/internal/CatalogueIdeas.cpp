/*
 * Keeps a table of ideas and a full-text table in step, and answers lists and lookups from the
 * first. A save or a delete touches both tables inside one write, so a search never sees one
 * without the other. The encoded payload is what reads turn back into a record, while the
 * remaining columns serve filtering, ordering and matching.
 */
#include "Persistence/internal/CatalogueIdeas.h"

#include "Domain/Ideas/IdeaLogic.h"
#include "Persistence/internal/CataloguePayload.h"
#include "Persistence/internal/CatalogueSchema.h"
#include "Persistence/internal/CatalogueSongs.h"

namespace zoduze::CatalogueIdeas {

QList<IdeaRecordV1> listIdeas(Catalogue& catalogue, const IdeaLibraryQuery& query)
{
    // One condition is present from the start, so the WHERE clause is never empty and the search
    // condition can simply be joined on with AND.
    QStringList conditions{query.includeArchived ? QStringLiteral("1 = 1")
                                                 : QStringLiteral("ideas.archived_at IS NULL")};
    QString join;
    Sql::Arguments arguments;
    const QString match = CatalogueSongs::ftsQuery(query.search);
    // A search that yields no match expression adds neither join nor argument, and so lists ideas
    // as if nothing had been searched for.
    if (!match.isEmpty()) {
        join = QStringLiteral("JOIN ideas_fts ON ideas_fts.idea_id = ideas.id");
        conditions.append(QStringLiteral("ideas_fts MATCH ?"));
        arguments.append(match);
    }
    return CataloguePayload::fetchPayloads<IdeaRecordV1>(
        *catalogue.database, "Idea",
        QStringLiteral("SELECT ideas.id, ideas.payload FROM ideas ") + join + QStringLiteral(" WHERE ")
            + conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ideas.modified_at DESC"),
        arguments);
}

std::optional<IdeaRecordV1> idea(Catalogue& catalogue, QUuid id)
{
    return catalogue.database->read([&](SQLite::Database& db) -> std::optional<IdeaRecordV1> {
        auto row = Sql::prepare(db, QStringLiteral("SELECT payload FROM ideas WHERE id = ?"), {id});
        if (!row.executeStep()) return std::nullopt;
        return CataloguePayload::decode<IdeaRecordV1>(Sql::bytes(row.getColumn("payload")));
    });
}

void saveIdea(Catalogue& catalogue, const IdeaRecordV1& idea)
{
    IdeaLogic::validate(idea);
    // The payload, tags and chord text are made before the write begins, so the transaction holds
    // only the three statements.
    const QByteArray payload = CataloguePayload::encode(idea);
    const QString tags = CatalogueSchema::tagsText(idea.tags);
    QStringList symbols;
    for (const IdeaChordToken& chord : idea.chordSequence) symbols.append(chord.symbol);
    catalogue.database->write([&](SQLite::Database& db) {
        Sql::execute(db,
                     QStringLiteral("INSERT INTO ideas(id, schema_version, kind, title, tags_text, created_at, "
                                    "modified_at, archived_at, converted_song_id, payload) VALUES (?, ?, ?, ?, ?, ?, "
                                    "?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET schema_version = "
                                    "excluded.schema_version, kind = excluded.kind, title = excluded.title, "
                                    "tags_text = excluded.tags_text, created_at = excluded.created_at, "
                                    "modified_at = excluded.modified_at, archived_at = excluded.archived_at, "
                                    "converted_song_id = excluded.converted_song_id, payload = excluded.payload"),
                     {idea.id, idea.schemaVersion, rawValue(idea.kind()), idea.title, tags, idea.createdAt,
                      idea.modifiedAt, idea.archivedAt, idea.convertedSongID, payload});
        // A full-text table has no unique key on idea_id to update by, so the old search row is
        // taken out first. Without this, a second save would leave two rows and the join in
        // listIdeas could return the idea twice.
        Sql::execute(db, QStringLiteral("DELETE FROM ideas_fts WHERE idea_id = ?"), {idea.id});
        Sql::execute(db,
                     QStringLiteral("INSERT INTO ideas_fts(idea_id, title, body, tags, chords) VALUES (?, ?, ?, ?, ?)"),
                     {idea.id, idea.title.value_or(QString()), idea.text, tags, symbols.join(u' ')});
    });
}

void deleteIdea(Catalogue& catalogue, QUuid id)
{
    catalogue.database->write([&](SQLite::Database& db) {
        // No foreign key can reach into a full-text table, so its row has to be deleted by hand
        // along with the idea's own.
        Sql::execute(db, QStringLiteral("DELETE FROM ideas_fts WHERE idea_id = ?"), {id});
        Sql::execute(db, QStringLiteral("DELETE FROM ideas WHERE id = ?"), {id});
    });
}

}  // namespace zoduze::CatalogueIdeas
