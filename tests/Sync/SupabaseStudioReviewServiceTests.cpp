#include "Sync/SupabaseStudioReviewService.h"

#include "common/BackendStandIn/SignedInStandIn.h"

#include <gtest/gtest.h>

// The review service and its client against the stand-in on 127.0.0.1.
namespace zoduze::testing {
namespace {

// The parse result is dereferenced unchecked, so pass only text that is a valid ISO 8601 date.
QDateTime at(const char* text)
{
    return *Json::parseIso8601(QString::fromLatin1(text));
}

class ReviewServiceTest : public ::testing::Test {
protected:
    // The parameter object of the last call of `procedure`.
    Json::Value lastParameters(const QString& procedure) const
    {
        // Stays default-constructed when the procedure was not called, so comparing it with the
        // expected object fails the test.
        Json::Value found;
        // The loop has no early exit: a later match overwrites an earlier one, which lets a test
        // check two calls of the same procedure in turn.
        for (const StandInRequest& request : standIn.backend->requests())
            if (request.path == QStringLiteral("/rest/v1/rpc/") + procedure) found = Json::parse(request.body);
        return found;
    }

    // Must stay declared before the service, whose initializer reads it; members are destroyed in
    // reverse, so the service also goes first.
    SignedInStandIn standIn;
    SupabaseStudioReviewService service{standIn.configuration, standIn.environment()};
    const QUuid songID = QUuid::fromString(QStringLiteral("6f1c2a34-9b7d-4e10-8a2b-3c4d5e6f7a8b"));
};

TEST_F(ReviewServiceTest, FeedbackDecodesTheWholeListOrNothing)
{
    const QString song = Text::uuidText(songID);
    // %3 stands without quotes because the anchor is itself a JSON object; the other places take
    // plain text.
    const QString comment = QStringLiteral(
        R"({"id":"%1","songID":"%2","versionID":"0B5E1D7A-2C3F-4A8B-9D6E-7F8091A2B3C4","authorName":"Ada",)"
        R"("anchor":%3,"body":"More chorus","createdAt":"%4"})");
    const auto twoComments = u"["_qs
        + comment.arg(QStringLiteral("1A2B3C4D-5E6F-4081-92A3-B4C5D6E7F809"), song,
                      QStringLiteral(R"({"kind":"general","label":"Overall"})"),
                      QStringLiteral("2026-03-04T05:06:07.890"))
        + u','
        + comment.arg(QStringLiteral("2B3C4D5E-6F70-4192-A3B4-C5D6E7F8091A"), song,
                      QStringLiteral(R"({"kind":"section","sectionID":"3C4D5E6F-7081-42A3-B4C5-D6E7F8091A2B",)"
                                     R"("label":"Verse"})"),
                      QStringLiteral("2026-03-04T05:06:08"))
        + u']';
    const auto unknownAnchor = u"["_qs
        + comment.arg(QStringLiteral("1A2B3C4D-5E6F-4081-92A3-B4C5D6E7F809"), song,
                      QStringLiteral(R"({"kind":"margin","label":"?"})"), QStringLiteral("2026-03-04T05:06:07"))
        + u']';

    struct Row {
        const char* name;
        QString answer;
        qsizetype count;  // -1: the call fails
    };
    const Row rows[] = {
        {"two comments", twoComments, 2}, {"empty", u"[]"_qs, 0}, {"unknown anchor", unknownAnchor, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        standIn.backend->setFault(QStringLiteral("list_studio_review_feedback"),
                                  StandInFault::answer(row.answer.toUtf8()));
        auto call = settled(service.feedback(songID));
        // The future carries the decoding error, and waiting on it rethrows the error here.
        if (row.count < 0) {
            EXPECT_THROW(call.waitForFinished(), Json::DecodingError);
            continue;
        }
        const QList<ReviewFeedback> list = call.result();
        // Ends the test on a wrong size, since the checks below index the list.
        ASSERT_EQ(list.size(), row.count);
        if (row.count == 2) {
            // The answer gives this time without a zone, so it must be read as UTC, with its 890
            // milliseconds kept; the second comment has no fraction and must parse too.
            EXPECT_EQ(list[0].createdAt, at("2026-03-04T05:06:07.890Z"));
            EXPECT_EQ(list[0].anchor, FeedbackAnchor::general(QStringLiteral("Overall")));
            EXPECT_EQ(list[1].createdAt, at("2026-03-04T05:06:08Z"));
            EXPECT_EQ(list[1].songID, songID);
            // The answer has no such key, which must decode as unresolved.
            EXPECT_FALSE(list[1].resolvedAt.has_value());
        }
    }
    EXPECT_EQ(lastParameters(QStringLiteral("list_studio_review_feedback")),
              Json::Value(Json::Object({{QStringLiteral("target_song_id"), song}})));
}

TEST_F(ReviewServiceTest, ResolvingSendsWholeSecondsInUtcAndReopeningSendsNoDate)
{
    const QUuid owner = standIn.writer;
    const QDateTime created = at("2026-03-01T10:00:00Z");
    standIn.backend->seedSong(SongRecord::make(songID, owner, QStringLiteral("Harbour Lights"), SongStatus::writing, {},
                                               SongRole::owner, created, created, created,
                                               ZoduzeSongDocumentV1::blank(), 0),
                              1);
    const ReviewFeedback comment{QUuid::createUuid(),
                                 songID,
                                 QUuid::createUuid(),
                                 QStringLiteral("Ada"),
                                 FeedbackAnchor::general(QStringLiteral("Overall")),
                                 QStringLiteral("More chorus"),
                                 std::nullopt,
                                 created};
    standIn.backend->seedFeedback(comment);
    const Json::Value feedbackID(Text::uuidText(comment.id));

    // Given in another zone and with a fraction, the time goes out in UTC, whole seconds, with "Z".
    const QDateTime resolved = at("2026-03-04T07:06:07.890+02:00");
    await(service.setFeedbackResolved(comment.id, resolved));
    // 07:06:07.890 at +02:00 is 05:06:07.890 in UTC; the fraction is cut off, not rounded up to
    // 05:06:08.
    EXPECT_EQ(lastParameters(QStringLiteral("set_studio_feedback_resolved")),
              Json::Value(Json::Object({{QStringLiteral("target_feedback_id"), feedbackID},
                                        {QStringLiteral("resolved_at"), u"2026-03-04T05:06:07Z"_qs}})));
    EXPECT_EQ(standIn.backend->state().feedback.value(comment.id).resolvedAt, at("2026-03-04T05:06:07Z"));

    await(service.setFeedbackResolved(comment.id, std::nullopt));
    // For a reopened comment the key is left out altogether, not sent as null.
    EXPECT_EQ(lastParameters(QStringLiteral("set_studio_feedback_resolved")),
              Json::Value(Json::Object({{QStringLiteral("target_feedback_id"), feedbackID}})));
    EXPECT_FALSE(standIn.backend->state().feedback.value(comment.id).resolvedAt.has_value());
}

TEST_F(ReviewServiceTest, RevokingNamesTheLinkAndPassesTheServicesRefusalOn)
{
    const QUuid linkID = QUuid::fromString(QStringLiteral("9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d"));
    // No link is seeded, so a 204 with an empty body plays the successful revocation. The test
    // relies on this fault covering one call only.
    standIn.backend->setFault(QStringLiteral("revoke_studio_review_link"), StandInFault::answer({}, 204));
    await(service.revoke(linkID));
    // The ID was parsed from lower-case text but must go out in upper case.
    EXPECT_EQ(lastParameters(QStringLiteral("revoke_studio_review_link")),
              Json::Value(Json::Object(
                  {{QStringLiteral("target_review_link_id"), u"9A8B7C6D-5E4F-4A3B-8C2D-1E0F9A8B7C6D"_qs}})));

    // Without the fault, the stand-in knows no such link.
    try {
        // Caught by hand instead of with EXPECT_THROW, because the kind and message are checked as
        // well.
        settled(service.revoke(linkID)).waitForFinished();
        ADD_FAILURE() << "the revocation of an unknown link went through";
    } catch (const BackendError& error) {
        EXPECT_EQ(error.kind(), BackendError::Kind::refused);
        EXPECT_EQ(error.message(), u"The review link does not exist.");
    }
}

}  // namespace
}  // namespace zoduze::testing
