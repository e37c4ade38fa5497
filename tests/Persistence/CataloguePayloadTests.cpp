/*
 * Pins down how records become catalogue payload bytes and how they are read back. A two-field
 * record defined here shows the payload rules in isolation, then a full song and an idea go
 * through the same encode and decode calls. The tests compare exact bytes as well as values, since
 * equal records must give equal payloads. The last test puts payloads into an in-memory SQLite
 * table and reads them through fetchPayloads, where a row that cannot be decoded is dropped with a
 * warning and the rest still arrive.
 */
#include "CatalogueTestSupport.h"

#include "Domain/Ideas/IdeaRecord.h"
#include "Persistence/internal/CataloguePayload.h"

#include <gtest/gtest.h>

using namespace zoduze;

namespace zoduze {
namespace {

// The smallest record with a date and a text: enough to see the payload rules on their own.
struct Stamp {
    QString label;
    QDateTime at;
};

// Sits beside Stamp in its namespace so that argument-dependent lookup can find it from a
// template. It writes label before at, while the expected bytes have at first, so the key order
// comes from the encoding and not from here.
Json::Value toJson(const Stamp& stamp, const Json::DateCoding& dates = {})
{
    return ObjectWriter(dates).field("label", stamp.label).field("at", stamp.at).done();
}

void fromJson(const Json::Value& json, Stamp& out, const Json::DateCoding& dates)
{
    // The reader puts the field's name in front of a failure, which is why the failures below
    // start with "at" in quotes.
    ObjectReader reader(json, dates);
    out.label = reader.required<QString>("label");
    out.at = reader.required<QDateTime>("at");
}

}  // namespace
}  // namespace zoduze

TEST(CataloguePayload, WritesCompactSortedJsonWithNumericDatesAndPlainSlashes)
{
    // 1.5 seconds is 1500 ms and has an exact binary form, so the number prints as 1.5 with no
    // rounding tail.
    const Stamp stamp{QStringLiteral("demo/take 1"), CatalogueTest::date(1.5)};
    EXPECT_EQ(CataloguePayload::encode(stamp), QByteArray(R"({"at":1.5,"label":"demo/take 1"})"));
    EXPECT_EQ(CataloguePayload::decode<Stamp>(CataloguePayload::encode(stamp)).at, stamp.at);
}

TEST(CataloguePayload, ReadsDatesAsNumbersOrIso8601Strings)
{
    // The ISO rows are measured from this instant: 12:00 at +02:00 is 10:00 UTC, hence noon minus
    // two hours in milliseconds.
    const qint64 noon = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    struct Row {
        const char* at;
        // Each row sets either msecs or failure; an empty msecs sends the row to the failure
        // branch, which reads the other pointer.
        std::optional<qint64> msecs;
        const char* failure;
    };
    const Row rows[] = {
        {"1.5", 1500, nullptr},
        {R"("2024-05-01T12:00:00.250Z")", noon + 250, nullptr},
        {R"("2024-05-01T12:00:00+02:00")", noon - 2 * 3600 * 1000, nullptr},
        {R"("2024-05-01")", std::nullopt, "Invalid date"},
        // Neither a number nor a string: the failure is the type, not the date.
        {"true", std::nullopt, "expected a string"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.at);
        const QByteArray payload = QByteArray(R"({"label":"x","at":)") + row.at + "}";
        if (row.msecs) {
            EXPECT_EQ(CataloguePayload::decode<Stamp>(payload).at.toMSecsSinceEpoch(), *row.msecs);
            continue;
        }
        try {
            CataloguePayload::decode<Stamp>(payload);
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "decoded";
        } catch (const Json::DecodingError& error) {
            EXPECT_EQ(error.detail(), QStringLiteral("\"at\": ") + QLatin1String(row.failure));
        }
    }
}

TEST(CataloguePayload, EqualSongsGiveIdenticalBytes)
{
    using namespace CatalogueTest;
    // The title holds a slash and the time a fraction, so slash escaping or lost milliseconds
    // would show in the bytes.
    const SongRecord song = CatalogueTest::song(
        QStringLiteral("River / Road"), {QStringLiteral("Folk")},
        {line(QStringLiteral("Down by the "), QStringLiteral("G")), line(QStringLiteral("water"))}, 1700000000.125,
        QStringLiteral("G"));
    // Copied rather than built again, because song() draws new ids on each call and the bytes
    // would then differ.
    const SongRecord copy = song;
    const QByteArray payload = CataloguePayload::encode(song);
    EXPECT_EQ(CataloguePayload::encode(copy), payload);
    EXPECT_FALSE(payload.contains('\n'));
    EXPECT_FALSE(payload.contains("\\/"));

    const auto decoded = CataloguePayload::decode<SongRecord>(payload);
    EXPECT_EQ(decoded, song);
    EXPECT_EQ(CataloguePayload::encode(decoded), payload);
}

TEST(CataloguePayload, ReadsIdeasWrittenWithIso8601DatesByOtherWriters)
{
    // The quarter and half seconds would be lost if the ISO form or its reader dropped fractions.
    const IdeaRecordV1 idea = IdeaRecordV1::make(zoduzeIdeaSchemaVersion, QUuid::createUuid(),
                                                 CatalogueTest::date(1700000000.25), CatalogueTest::date(1700000100.5),
                                                 QStringLiteral("Verse/chorus"), QStringLiteral("Late train"), {}, {},
                                                 96.0, {QStringLiteral("Night")}, IdeaSource::quickCapture,
                                                 std::nullopt, std::nullopt, CatalogueTest::date(1700000200));
    const QByteArray isoDated = Json::encode(idea, Json::DateCoding{Json::DateForm::Iso8601Fractional, false});
    const auto decoded = CataloguePayload::decode<IdeaRecordV1>(isoDated);
    EXPECT_EQ(decoded, idea);
    EXPECT_EQ(CataloguePayload::encode(decoded), CataloguePayload::encode(idea));
}

TEST(CataloguePayload, FetchesRowsInQueryOrderAndSkipsACorruptRow)
{
    auto connection = DatabaseConnection::openInMemory({});
    connection->access([](SQLite::Database& db) {
        db.exec("CREATE TABLE stamps (position INTEGER NOT NULL, payload BLOB NOT NULL)");
        for (int i = 0; i < 3; ++i) {
            const Stamp stamp{QString::number(i), CatalogueTest::date(i)};
            // Label 0 goes to position 2 and label 2 to position 0, so query order is the reverse
            // of insertion order and the two cannot be confused.
            Sql::execute(db, QStringLiteral("INSERT INTO stamps VALUES (?, ?)"),
                         {2 - i, CataloguePayload::encode(stamp)});
        }
    });
    // The position is selected as id, and that number is what the warning for a bad row names.
    const QString sql = QStringLiteral(
        "SELECT position AS id, payload FROM stamps WHERE position >= ? ORDER BY position");
    const auto stamps = CataloguePayload::fetchPayloads<Stamp>(*connection, "Stamp", sql, {0});
    ASSERT_EQ(stamps.size(), 3);
    EXPECT_EQ(stamps[0].label, QStringLiteral("2"));
    EXPECT_EQ(stamps[2].label, QStringLiteral("0"));

    // Spoils the middle row, so the fetch has to carry on past it to deliver the last one.
    connection->access(
        [](SQLite::Database& db) { db.exec("UPDATE stamps SET payload = X'7B226C6162656C223A' WHERE position = 1"); });
    CatalogueTest::CapturedWarnings warnings;
    const auto rest = CataloguePayload::fetchPayloads<Stamp>(*connection, "Stamp", sql, {0});
    ASSERT_EQ(rest.size(), 2);
    EXPECT_EQ(rest[0].label, QStringLiteral("2"));
    EXPECT_EQ(rest[1].label, QStringLiteral("0"));
    // value(0) gives an empty string when nothing was logged, so a missing warning fails the
    // comparison instead of indexing out of range.
    EXPECT_EQ(warnings.texts().value(0).left(8), QStringLiteral("Stamp 1 "));
}
