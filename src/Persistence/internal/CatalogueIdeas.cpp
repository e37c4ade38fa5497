// The ideas inbox index: one row and one search row per idea. The idea packages stay the truth.
#include "Persistence/LocalStudioRepository.h"

#include "Domain/Ideas/IdeaLogic.h"

namespace zoduze {

QFuture<QList<IdeaRecordV1>> LocalStudioRepository::listIdeas(const IdeaLibraryQuery& query)
{
    QStringList conditions{query.includeArchived ? QStringLiteral("1 = 1") : QStringLiteral("ideas.archived_at IS NULL")};
    QString join;
    Sql::Arguments arguments;
    const QString match = ftsQuery(query.search);
    if (!match.isEmpty()) {
        join = QStringLiteral("JOIN ideas_fts ON ideas_fts.idea_id = ideas.id");
        conditions.append(QStringLiteral("ideas_fts MATCH ?"));
        arguments.append(match);
    }
    return fetchPayloads<IdeaRecordV1>("Idea", QStringLiteral("SELECT ideas.id, ideas.payload FROM ideas ") + join
                                           + QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "))
                                           + QStringLiteral(" ORDER BY ideas.modified_at DESC"),
                                       arguments);
}

QFuture<std::optional<IdeaRecordV1>> LocalStudioRepository::idea(QUuid id)
{
    return m_executor.run([this, id] {
        return m_database->read([&](SQLite::Database& db) -> std::optional<IdeaRecordV1> {
            auto row = Sql::prepare(db, QStringLiteral("SELECT payload FROM ideas WHERE id = ?"), {id});
            if (!row.executeStep()) return std::nullopt;
            return CataloguePayload::decode<IdeaRecordV1>(Sql::bytes(row.getColumn("payload")));
        });
    });
}

QFuture<void> LocalStudioRepository::saveIdea(const IdeaRecordV1& idea)
{
    return m_executor.run([this, idea] {
        IdeaLogic::validate(idea);
        const QByteArray payload = CataloguePayload::encode(idea);
        const QString tags = tagsText(idea.tags);
        QStringList symbols;
        for (const IdeaChordToken& chord : idea.chordSequence) symbols.append(chord.symbol);
        m_database->write([&](SQLite::Database& db) {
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
            Sql::execute(db, QStringLiteral("DELETE FROM ideas_fts WHERE idea_id = ?"), {idea.id});
            Sql::execute(db,
                         QStringLiteral("INSERT INTO ideas_fts(idea_id, title, body, tags, chords) VALUES (?, ?, ?, ?, ?)"),
                         {idea.id, idea.title.value_or(QString()), idea.text, tags, symbols.join(u' ')});
        });
    });
}

QFuture<void> LocalStudioRepository::deleteIdea(QUuid id)
{
    return m_executor.run([this, id] {
        m_database->write([&](SQLite::Database& db) {
            Sql::execute(db, QStringLiteral("DELETE FROM ideas_fts WHERE idea_id = ?"), {id});
            Sql::execute(db, QStringLiteral("DELETE FROM ideas WHERE id = ?"), {id});
        });
    });
}

}  // namespace zoduze
