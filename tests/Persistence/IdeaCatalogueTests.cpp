/*
 * Checks how ideas are saved, listed, searched and deleted, against a repository held in memory
 * that starts empty for each test. Every save and delete is waited for before the next call, so
 * the checks that follow see its result. Outcomes are read in two ways: through the repository's
 * own queries, and through SQL on its tables, where a stale or doubled search row shows up even if
 * no listing would reveal it. Listings are compared as lists of texts, with modification dates
 * spread apart so that the order, newest first, is definite.
 */
#include "CatalogueTestSupport.h"

#include "Domain/Ideas/IdeaLogic.h"

#include <gtest/gtest.h>

using namespace zoduze;
using CatalogueTest::date;

namespace {

// Each call gives the idea a new id, so a second save replaces the first only if the test keeps
// the record and saves it again.
IdeaRecordV1 idea(std::optional<QString> title, QString text, double modifiedAt, QList<QString> tags = {},
                  QStringList chords = {})
{
    QList<IdeaChordToken> sequence;
    for (const QString& chord : chords) sequence.append(IdeaChordToken{QUuid::createUuid(), chord, std::nullopt});
    return IdeaRecordV1::make(zoduzeIdeaSchemaVersion, QUuid::createUuid(), date(1), date(modifiedAt), std::move(title),
                              std::move(text), {}, std::move(sequence), std::nullopt, std::move(tags),
                              IdeaSource::quickCapture);
}

class IdeaCatalogue : public ::testing::Test {
protected:
    // The order of the listing is kept, so a comparison checks the sorting as well as which ideas
    // were found.
    QStringList listed(const QString& search, bool includeArchived = false)
    {
        QStringList texts;
        for (const IdeaRecordV1& found : repository.listIdeas(IdeaLibraryQuery{search, includeArchived}).result())
            texts.append(found.text);
        return texts;
    }

    QStringList rows(const char* sql) { return CatalogueTest::rows(repository, sql); }

    // GoogleTest builds a new fixture object for each test, so no idea carries over from one test
    // to another.
    LocalStudioRepository repository{LocalStudioRepository::InMemory{}};
};

}  // namespace

TEST_F(IdeaCatalogue, ArchivedIdeasAreListedOnlyWhenIncluded)
{
    // Dated 30, the archived idea is the newest of the three. If the default listing let it
    // through, it would stand first.
    IdeaRecordV1 archived = idea(std::nullopt, QStringLiteral("archived"), 30);
    archived.archivedAt = date(31);
    IdeaRecordV1 converted = idea(std::nullopt, QStringLiteral("converted"), 10);
    // Conversion into a song does not hide an idea: this one stays in both listings, last because
    // its date is 10.
    converted.convertedSongID = QUuid::createUuid();
    converted.convertedAt = date(11);
    for (const auto& record : {archived, converted, idea(std::nullopt, QStringLiteral("plain"), 20)})
        repository.saveIdea(record).waitForFinished();

    EXPECT_EQ(listed({}), (QStringList{"plain", "converted"}));
    EXPECT_EQ(listed({}, true), (QStringList{"archived", "plain", "converted"}));
    EXPECT_EQ(repository.idea(converted.id).result(), converted);
    // An unknown id gives an empty optional, not an error.
    EXPECT_EQ(repository.idea(QUuid::createUuid()).result(), std::nullopt);
}

TEST_F(IdeaCatalogue, SearchFindsWordPrefixesInEveryColumn)
{
    repository.saveIdea(idea(QStringLiteral("Café Nights"), QStringLiteral("one"), 10)).waitForFinished();
    repository.saveIdea(idea(std::nullopt, QStringLiteral("Rolling river"), 20)).waitForFinished();
    repository.saveIdea(idea(std::nullopt, QStringLiteral("three"), 30, {QStringLiteral("Ballad")})).waitForFinished();
    repository
        .saveIdea(idea(std::nullopt, QStringLiteral("four"), 40, {}, {QStringLiteral("Am7"), QStringLiteral("G")}))
        .waitForFinished();

    const struct {
        const char* search;
        QStringList expected;
    } cases[] = {
        {"cafe", {"one"}},           // title, without regard to case or diacritics
        {"riv", {"Rolling river"}},  // text
        {"BALL", {"three"}},         // tag
        {"am", {"four"}},            // chord symbol
        {"roll riv", {"Rolling river"}},
        {"roll cafe", {}},                                      // every word must occur
        {"\" * -", {"four", "three", "Rolling river", "one"}},  // nothing searchable: as an empty search
        {"\"café", {"one"}},                                    // a stray quote changes nothing
    };
    for (const auto& c : cases) EXPECT_EQ(listed(QString::fromUtf8(c.search)), c.expected) << c.search;
}

TEST_F(IdeaCatalogue, SavingAgainKeepsOneSearchRowWithTheLatestTexts)
{
    IdeaRecordV1 record = idea(std::nullopt, QStringLiteral("first words"), 10, {QStringLiteral("Demo")});
    repository.saveIdea(record).waitForFinished();
    // A missing title is stored as NULL, and joining NULL with || would make the whole row NULL,
    // hence the coalesce. The tag "Demo" is stored in lower case.
    EXPECT_EQ(rows("SELECT coalesce(title, 'NULL') || '|' || tags_text || '|' || kind FROM ideas"),
              QStringList{"NULL|demo|lyricFragment"});

    record.title = QStringLiteral("Named");
    record.text = QStringLiteral("second words");
    record.chordSequence = {IdeaChordToken{QUuid::createUuid(), QStringLiteral("C"), std::nullopt},
                            IdeaChordToken{QUuid::createUuid(), QStringLiteral("F#m"), std::nullopt}};
    repository.saveIdea(record).waitForFinished();
    // Without a WHERE clause, a row left over from the first save would appear here as a second
    // entry.
    EXPECT_EQ(rows("SELECT title || '|' || body || '|' || tags || '|' || chords FROM ideas_fts"),
              QStringList{"Named|second words|demo|C F#m"});
    EXPECT_TRUE(listed(QStringLiteral("first")).isEmpty());

    // An idea that fails validation changes nothing.
    IdeaRecordV1 empty = record;
    // The tag "Demo" stays on the record, which shows that a tag alone does not make an idea
    // valid.
    empty.title.reset();
    empty.text.clear();
    empty.chordSequence.clear();
    EXPECT_THROW(repository.saveIdea(empty).waitForFinished(), IdeaValidationError);
    EXPECT_EQ(repository.idea(record.id).result(), record);
    EXPECT_EQ(rows("SELECT title FROM ideas_fts"), QStringList{"Named"});
}

TEST_F(IdeaCatalogue, DeletingRemovesTheIdeaAndItsSearchRow)
{
    const IdeaRecordV1 record = idea(QStringLiteral("Gone"), QStringLiteral("soon"), 10);
    repository.saveIdea(record).waitForFinished();
    repository.deleteIdea(record.id).waitForFinished();
    // Deleting an id that is already gone must succeed quietly; an exception here would fail the
    // test.
    repository.deleteIdea(record.id).waitForFinished();

    EXPECT_TRUE(listed({}, true).isEmpty());
    EXPECT_TRUE(listed(QStringLiteral("gone")).isEmpty());
    EXPECT_TRUE(rows("SELECT idea_id FROM ideas_fts").isEmpty());
}
