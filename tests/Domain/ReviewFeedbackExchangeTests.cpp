/*
 * Checks which files of review comments are accepted and how the others are refused. Helpers build
 * a valid exchange for one song and one version, change it either as a typed value or as JSON, and
 * outcome() reduces the result to an error kind or nothing. The current time, versions and takes
 * are passed in, so results do not depend on when the tests run. The stages are also tested apart:
 * readFile() for the kind and size of a file, decode() for its form, and decodeAndValidate() for
 * its fit with the song.
 */
#include "Domain/Review/ReviewFeedbackExchange.h"

#include "Foundation/FileError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace zoduze;
using Kind = ReviewFeedbackExchangeError::Kind;

namespace {

// The last group is n in decimal, padded to twelve digits, so uuid(1) ends in 000000000001. Fixed
// parts use 1 to 10, comments start at 1000, and 77 is an id that none of the valid data holds.
QUuid uuid(int n)
{
    return *Text::parseUuid(QStringLiteral("0000000A-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

const QUuid songID = uuid(1);
const QUuid versionID = uuid(2);
const QUuid sectionID = uuid(3);
const QUuid lineID = uuid(4);
const QUuid keeperTakeID = uuid(5);      // selected, 60 seconds long
const QUuid unselectedTakeID = uuid(6);  // in the song, not in the version
const QUuid untimedTakeID = uuid(7);     // selected, no known duration
// The version built below lacks this section, and the validator is given versions but no current
// text, so the id is simply unknown to it.
const QUuid currentOnlySectionID = uuid(8);
const QUuid otherSongID = uuid(9);

// Handed to the validator as the current time. The literal dates in the table lie close to it, so
// they have to move along if it changes.
const QDateTime now(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// Holds one section with one line and selects two of the three takes. Anchors are checked against
// this content, so adding to it widens what the anchor rows accept.
SongVersion reviewedVersion()
{
    SongVersion version;
    version.id = versionID;
    version.songID = songID;
    version.name = QStringLiteral("Demo mix");
    version.document.edit().blocks = {
        SongSection::make(sectionID, SongSectionType::verse, QStringLiteral("Verse 1"), QList{SongLine::make(lineID)})};
    version.selectedTakeIDs = {keeperTakeID, untimedTakeID};
    version.createdBy = uuid(10);
    version.createdAt = now.addDays(-2);
    return version;
}

SongTake take(QUuid id, std::optional<double> duration)
{
    SongTake take;
    take.id = id;
    take.songID = songID;
    take.durationSeconds = duration;
    take.createdAt = now.addDays(-3);
    return take;
}

// Built during static initialisation from songID, the take ids and now, so it has to stay below
// them.
const QList<SongTake> songTakes{take(keeperTakeID, 60.0), take(unselectedTakeID, 60.0),
                                take(untimedTakeID, std::nullopt)};

// Passes the checks as it stands: right song and version, unresolved, dated two minutes ago. The
// id comes from n, so using one n twice gives the duplicate case.
ReviewFeedback comment(int n, FeedbackAnchor anchor = FeedbackAnchor::general(QStringLiteral("Whole version")))
{
    return ReviewFeedback{uuid(1000 + n),    songID,
                          versionID,         QStringLiteral("Ada"),
                          std::move(anchor), QStringLiteral("Lovely chorus."),
                          std::nullopt,      now.addSecs(-120)};
}

// Ids run from 1000 upwards without a repeat, so 501 comments are refused for their number and not
// as duplicates.
QList<ReviewFeedback> comments(int count)
{
    QList<ReviewFeedback> list;
    for (int i = 0; i < count; ++i) list.append(comment(i));
    return list;
}

// A file as the review page writes it (UTC strings with milliseconds); `edit` changes the JSON first.
QByteArray file(const QList<ReviewFeedback>& feedback, const std::function<void(Json::Object&)>& edit = {})
{
    // Exported one minute before now and one minute after the date the comments carry by default.
    const ReviewFeedbackExchangeV1 exchange{zoduzeReviewFeedbackFormat, 1,       songID, versionID,
                                            now.addSecs(-60),           feedback};
    Json::Value json = toJson(exchange, {Json::DateForm::Iso8601Fractional});
    // Working on the JSON tree allows content the typed value cannot hold, such as a date given as
    // true or a missing key.
    if (edit) edit(json.asObject());
    // Keys stay in the order they were written; the test of decode() expects the file to start
    // with the format.
    return Json::write(json, {.sortedKeys = false, .escapeSlashes = false, .indented = false});
}

// The returned function keeps the pointer, not the characters, so the key has to be a string
// literal or otherwise outlive it.
std::function<void(Json::Object&)> set(const char* key, Json::Value value)
{
    return [key, value](Json::Object& object) { object.set(QString::fromLatin1(key), value); };
}

// Changes the first comment alone and needs a file that has one, since neither the look-up nor
// front() is checked.
std::function<void(Json::Object&)> setInComment(const char* key, Json::Value value)
{
    return [key, value](Json::Object& object) {
        object.find(u"feedback")->asArray().front().asObject().set(QString::fromLatin1(key), value);
    };
}

// Edits the typed comment before it is written, for values that are well formed but break a rule.
QByteArray withComment(const std::function<void(ReviewFeedback&)>& edit)
{
    ReviewFeedback single = comment(1);
    edit(single);
    return file({single});
}

QByteArray withAnchor(FeedbackAnchor anchor)
{
    return file({comment(1, std::move(anchor))});
}

// Makes texts of an exact length around a limit. With "é", 120 repeats take 240 bytes in UTF-8,
// and an author name of that size is accepted, so the limit of 120 is not counted in bytes.
QString repeatedUnit(const char* unit, int count)
{
    return QString::fromUtf8(unit).repeated(count);
}

// An empty result means the file was accepted. Only the exchange error is caught, so an exception
// of another type escapes and fails the test instead of passing for an outcome.
std::optional<Kind> outcome(const QByteArray& data, const QList<SongVersion>& versions = {reviewedVersion()})
{
    try {
        ReviewFeedbackExchangeLogic::decodeAndValidate(data, songID, versions, songTakes, now);
        return std::nullopt;
    } catch (const ReviewFeedbackExchangeError& error) {
        return error.kind();
    }
}

}  // namespace

// Limits are tested from both sides: 500 and 501 comments, 23 and 25 hours ahead, 180 and 181
// characters. Rows that break two rules at once pin the order of the checks, because only one kind
// is reported.
TEST(ReviewFeedbackExchange, EachFileGetsItsOutcome)
{
    // A date may be a JSON number as well as text: 1714561200.5 is half a second past 11:00 UTC on
    // the day of now, and -1 is one second before 1970.
    const auto seconds = [](double value) { return Json::Value::number(value); };
    const auto text = [](const char* value) { return Json::Value(QString::fromUtf8(value)); };
    const auto iso = [](const QDateTime& date) { return Json::Value(Json::formatIso8601(date, true)); };
    // For the take of 60 seconds, 61.0 passes and 61.5 does not, so a small overrun is tolerated.
    // The take without a duration accepts even 1.0e6, while a take the version does not select is
    // refused at 1.0.
    const auto audio = [](QUuid take, double at) { return FeedbackAnchor::audio(take, at, QStringLiteral("Take 1")); };

    struct Row {
        const char* name;
        QByteArray data;
        std::optional<Kind> expected;  // absent: accepted
    };
    // A line anchor needs its own section: lineID is refused under any section that does not hold
    // it. The braced id equals songID apart from the braces, so it is refused for its form, as
    // invalidFile and not wrongSong. The unknown anchor kind is swapped into the finished bytes,
    // after the typed value has been written.
    const Row rows[] = {
        {"one comment", file({comment(1)}), std::nullopt},
        {"no comments", file({}), std::nullopt},
        {"500 comments", file(comments(500)), std::nullopt},
        {"501 comments", file(comments(501)), Kind::tooManyComments},
        // The count comes before the dates and the version.
        {"501 comments, far future, unknown version",
         file(comments(501),
              [&](Json::Object& o) {
                  // Alone, this date would give invalidFile and the unknown version
                  // versionUnavailable, as later rows show.
                  o.set("exportedAt", iso(now.addSecs(25 * 3600)));
                  o.set("versionID", Text::uuidText(uuid(77)));
              }),
         Kind::tooManyComments},

        {"other format", file({}, set("format", text("com.zoduze.studio.review-notes"))), Kind::unsupportedFormat},
        {"format version 2", file({}, set("formatVersion", Json::Value::integer(2))), Kind::unsupportedFormat},
        {"format version 2 of another song",
         file({},
              [](Json::Object& o) {
                  // The other song alone gives wrongSong, so this row shows that the format is
                  // checked before the song.
                  o.set("formatVersion", Json::Value::integer(2));
                  o.set("songID", Text::uuidText(otherSongID));
              }),
         Kind::unsupportedFormat},
        {"another song", file({}, set("songID", Text::uuidText(otherSongID))), Kind::wrongSong},
        {"version gone", file({}, set("versionID", Text::uuidText(uuid(77)))), Kind::versionUnavailable},

        // Date forms anywhere in the file.
        {"Z without fraction", file({}, set("exportedAt", text("2024-05-01T11:00:00Z"))), std::nullopt},
        {"Z with fraction", file({}, set("exportedAt", text("2024-05-01T11:00:00.250Z"))), std::nullopt},
        {"numeric offset", file({}, set("exportedAt", text("2024-05-01T13:00:00+02:00"))), std::nullopt},
        {"seconds since 1970", file({}, set("exportedAt", seconds(1714561200.5))), std::nullopt},
        {"calendar date alone", file({}, set("exportedAt", text("2024-05-01"))), Kind::invalidFile},
        {"free text", file({}, set("exportedAt", text("yesterday"))), Kind::invalidFile},
        {"date as true", file({}, set("exportedAt", Json::Value(true))), Kind::invalidFile},
        {"comment date with offset", file({comment(1)}, setInComment("createdAt", text("2024-05-01T13:58:00+02:00"))),
         std::nullopt},
        {"comment date alone", file({comment(1)}, setInComment("createdAt", text("2024-05-01"))), Kind::invalidFile},

        // A reviewer's clock may run a day ahead, no more; nothing is older than 1970.
        {"exported 23 h ahead", file({}, set("exportedAt", iso(now.addSecs(23 * 3600)))), std::nullopt},
        {"exported 25 h ahead", file({}, set("exportedAt", iso(now.addSecs(25 * 3600)))), Kind::invalidFile},
        {"exported before 1970", file({}, set("exportedAt", seconds(-1))), Kind::invalidFile},
        {"comment 25 h ahead", withComment([](ReviewFeedback& c) { c.createdAt = now.addSecs(25 * 3600); }),
         Kind::invalidComment},
        {"comment before 1970",
         withComment([](ReviewFeedback& c) { c.createdAt = QDateTime(QDate(1969, 12, 31), QTime(23, 0), Qt::UTC); }),
         Kind::invalidComment},

        {"same id twice, identical", file({comment(1), comment(1)}), Kind::duplicateCommentIdentifiers},
        {"comment of another song", withComment([](ReviewFeedback& c) { c.songID = otherSongID; }),
         Kind::mismatchedComment},
        {"comment of another version", withComment([](ReviewFeedback& c) { c.versionID = uuid(77); }),
         Kind::mismatchedComment},

        {"author of 120", withComment([&](ReviewFeedback& c) { c.authorName = repeatedUnit("é", 120); }), std::nullopt},
        {"author of 121", withComment([&](ReviewFeedback& c) { c.authorName = repeatedUnit("a", 121); }),
         Kind::invalidComment},
        {"body of spaces", withComment([](ReviewFeedback& c) { c.body = QStringLiteral("  \n "); }),
         Kind::invalidComment},
        {"body of 5,000 inside spaces", withComment([&](ReviewFeedback& c) {
             // 5,003 characters in all, but trimming leaves 5,000, which is still allowed.
             c.body = QStringLiteral("  ") + repeatedUnit("b", 5000) + QStringLiteral("\n");
         }),
         std::nullopt},
        {"body of 5,001", withComment([&](ReviewFeedback& c) { c.body = repeatedUnit("b", 5001); }),
         Kind::invalidComment},
        {"already resolved", withComment([](ReviewFeedback& c) { c.resolvedAt = now.addSecs(-30); }),
         Kind::invalidComment},

        {"audio at duration + 1.0", withAnchor(audio(keeperTakeID, 61.0)), std::nullopt},
        {"audio at duration + 1.5", withAnchor(audio(keeperTakeID, 61.5)), Kind::invalidAnchor},
        {"audio at a negative time", withAnchor(audio(keeperTakeID, -0.5)), Kind::invalidAnchor},
        {"audio on a take outside the version", withAnchor(audio(unselectedTakeID, 1.0)), Kind::invalidAnchor},
        {"audio on a take of unknown length", withAnchor(audio(untimedTakeID, 1.0e6)), std::nullopt},
        {"audio on a take the song lacks", withAnchor(audio(uuid(77), 1.0)), Kind::invalidAnchor},
        {"section of the version", withAnchor(FeedbackAnchor::section(sectionID, QStringLiteral("Verse 1"))),
         std::nullopt},
        {"section only in the current text",
         withAnchor(FeedbackAnchor::section(currentOnlySectionID, QStringLiteral("Bridge"))), Kind::invalidAnchor},
        {"line of the version", withAnchor(FeedbackAnchor::line(sectionID, lineID, QStringLiteral("Verse 1, line 1"))),
         std::nullopt},
        {"line under another section",
         withAnchor(FeedbackAnchor::line(currentOnlySectionID, lineID, QStringLiteral("L"))), Kind::invalidAnchor},
        {"label of 180", withAnchor(FeedbackAnchor::snapshot(repeatedUnit("l", 180))), std::nullopt},
        {"label of 181", withAnchor(FeedbackAnchor::section(sectionID, repeatedUnit("l", 181))), Kind::invalidAnchor},
        {"label of spaces", withAnchor(FeedbackAnchor::general(QStringLiteral("   "))), Kind::invalidAnchor},

        // Anything unreadable is one error, whatever the cause.
        {"not JSON", QByteArray("{\"format\":"), Kind::invalidFile},
        {"missing key",
         file({},
              [](Json::Object& o) {
                  // The key is dropped by copying the others, and the copy replaces the object
                  // only after the loop, so the object does not change while it is being walked.
                  Json::Object copy;
                  for (const auto& [key, value] : o)
                      if (key != u"versionID") copy.set(key, value);
                  o = copy;
              }),
         Kind::invalidFile},
        {"formatVersion as text", file({}, set("formatVersion", text("1"))), Kind::invalidFile},
        {"braced song id", file({}, set("songID", text("{0000000A-0000-4000-8000-000000000001}"))), Kind::invalidFile},
        {"unknown anchor kind", file({comment(1)}).replace("\"general\"", "\"comment\""), Kind::invalidFile},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Comparing optionals makes both a wrong kind and an unexpected acceptance fail.
        EXPECT_EQ(outcome(row.data), row.expected);
    }
}

// The ids run 1003, 1001, 1002, so a list sorted by id would not match. Comparing whole comments
// also checks that anchors and dates survive being written and read.
TEST(ReviewFeedbackExchange, ReturnsEveryCommentAsReadInFileOrder)
{
    const QList<ReviewFeedback> written{
        comment(3, FeedbackAnchor::line(sectionID, lineID, QStringLiteral("Verse 1, line 1"))),
        comment(1, FeedbackAnchor::audio(keeperTakeID, 12.5, QStringLiteral("Take 1 at 0:12"))),
        comment(2, FeedbackAnchor::snapshot(QStringLiteral("  Whole page  "))),
    };
    // Text is trimmed only to be measured; what comes back is what the file holds.
    EXPECT_EQ(
        ReviewFeedbackExchangeLogic::decodeAndValidate(file(written), songID, {reviewedVersion()}, songTakes, now),
        written);
}

// decode() is given nothing but the bytes, so it has no song to compare with. The edit changes the
// file's songID but not the comment's, and decode() returns both as they stand.
TEST(ReviewFeedbackExchange, DecodeReadsOnlyTheForm)
{
    const QByteArray otherSong = file({comment(1)}, set("songID", Text::uuidText(otherSongID)));
    const ReviewFeedbackExchangeV1 read = ReviewFeedbackExchangeLogic::decode(otherSong);
    EXPECT_EQ(read.songID, otherSongID);
    EXPECT_EQ(read.feedback, QList{comment(1)});
    EXPECT_TRUE(otherSong.startsWith(R"({"format":"com.zoduze.studio.review-feedback","formatVersion":1,"songID":)"));

    // Without versions to match, even a file with no comments is refused.
    EXPECT_EQ(outcome(file({}), {}), Kind::versionUnavailable);
    try {
        // Valid JSON of the wrong shape gives the same kind as unreadable text.
        ReviewFeedbackExchangeLogic::decode("[]");
        FAIL() << "an array is no feedback file";
    } catch (const ReviewFeedbackExchangeError& error) {
        EXPECT_EQ(error.kind(), Kind::invalidFile);
        EXPECT_EQ(error.message(), QStringLiteral("This is not a readable Zazadu Vodoro review-feedback file."));
    }
}

// JSON allows white space after the value, so trailing blanks change the size and nothing else.
// Exactly maximumFileBytes passes and one byte more is refused, by decode() on its own as well.
TEST(ReviewFeedbackExchange, RefusesAnOversizedFileBeforeReadingIt)
{
    // A well-formed file padded past the limit: only its size is wrong.
    QByteArray padded = file({comment(1)});
    // Qt copies the shared buffer once padded is appended to, so this one keeps the short form.
    const QByteArray readable = padded;
    padded.append(QByteArray(ReviewFeedbackExchangeLogic::maximumFileBytes - padded.size(), ' '));
    EXPECT_EQ(outcome(padded), std::nullopt);
    padded.append(' ');
    EXPECT_EQ(outcome(padded), Kind::invalidFile);
    EXPECT_THROW(ReviewFeedbackExchangeLogic::decode(padded), ReviewFeedbackExchangeError);
    EXPECT_NO_THROW(ReviewFeedbackExchangeLogic::decode(readable));
}

// Two error types are in play: a file over the limit gives a ReviewFeedbackExchangeError, while a
// path that is missing or not a regular file gives a FileError. The content is not judged here:
// the file at the limit holds no JSON and is still returned in full.
TEST(ReviewFeedbackExchange, ReadsAFileOnlyWhenItIsAPlainFileWithinTheLimit)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The QFile closes as the lambda returns, so the path it gives belongs to a file that already
    // has its final size.
    const auto sized = [&](const char* name, qint64 size) {
        QFile written(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(written.open(QIODevice::WriteOnly) && written.resize(size));  // sparse: nothing to write
        return written.fileName();
    };
    const QString readable = folder.filePath(QStringLiteral("Comments.zuvezidozirari"));
    {
        // The inner scope closes the file, which flushes Qt's write buffer, before readFile()
        // opens it.
        QFile written(readable);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(file({comment(1)}));
    }
    EXPECT_EQ(ReviewFeedbackExchangeLogic::readFile(readable), file({comment(1)}));
    const QString atLimit = sized("at-limit", ReviewFeedbackExchangeLogic::maximumFileBytes);
    EXPECT_EQ(ReviewFeedbackExchangeLogic::readFile(atLimit).size(), ReviewFeedbackExchangeLogic::maximumFileBytes);

    // Over the limit: refused from its size alone, with the sentence its bytes would have given.
    try {
        // This call also creates over-limit, which the link to it further down needs.
        ReviewFeedbackExchangeLogic::readFile(sized("over-limit", ReviewFeedbackExchangeLogic::maximumFileBytes + 1));
        FAIL() << "a file over the limit was read";
    } catch (const ReviewFeedbackExchangeError& error) {
        EXPECT_EQ(error.kind(), Kind::invalidFile);
    }

    // A blocking open of a pipe for reading waits for a writer, and there is none here, so a
    // readFile() that opened it that way would hang instead of failing a check.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    // A link the writer picked leads to its target, and the target meets the same rules.
    const auto link = [&](const QString& target, const char* name) {
        EXPECT_TRUE(QFile::link(target, folder.filePath(QString::fromLatin1(name))));
    };
    link(readable, "link");
    EXPECT_EQ(ReviewFeedbackExchangeLogic::readFile(folder.filePath(QStringLiteral("link"))), file({comment(1)}));
    // Two hops lead to the same bytes, so links are followed to the end and not just once.
    link(folder.filePath(QStringLiteral("link")), "link-to-link");
    EXPECT_EQ(ReviewFeedbackExchangeLogic::readFile(folder.filePath(QStringLiteral("link-to-link"))),
              file({comment(1)}));
    link(folder.filePath(QStringLiteral("over-limit")), "link-to-over-limit");
    EXPECT_THROW(ReviewFeedbackExchangeLogic::readFile(folder.filePath(QStringLiteral("link-to-over-limit"))),
                 ReviewFeedbackExchangeError);
    link(folder.filePath(QStringLiteral("pipe")), "link-to-pipe");
    // This device never reaches an end of file, so it has to be refused for its kind before its
    // content is read.
    link(QStringLiteral("/dev/zero"), "link-to-device");
    link(folder.filePath(QStringLiteral("folder")), "link-to-folder");
    link(folder.filePath(QStringLiteral("gone")), "dangling");
    struct Row {
        const char* name;
        FileError::Kind kind;
        const char16_t* message;
    };
    // Messages name the path that was asked for, not the target of a link, so link-to-pipe appears
    // and not pipe. A dangling link gives the same kind and reason as a missing file, because
    // following it finds nothing.
    const Row rows[] = {
        {"missing", FileError::Kind::read, u"The file “missing” couldn’t be read. No such file or directory."},
        {"folder", FileError::Kind::notRegularFile, u"The file “folder” couldn’t be read. It isn’t a regular file."},
        {"pipe", FileError::Kind::notRegularFile, u"The file “pipe” couldn’t be read. It isn’t a regular file."},
        {"link-to-pipe", FileError::Kind::notRegularFile,
         u"The file “link-to-pipe” couldn’t be read. It isn’t a regular file."},
        {"link-to-device", FileError::Kind::notRegularFile,
         u"The file “link-to-device” couldn’t be read. It isn’t a regular file."},
        {"link-to-folder", FileError::Kind::notRegularFile,
         u"The file “link-to-folder” couldn’t be read. It isn’t a regular file."},
        {"dangling", FileError::Kind::read, u"The file “dangling” couldn’t be read. No such file or directory."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            ReviewFeedbackExchangeLogic::readFile(folder.filePath(QString::fromLatin1(row.name)));
            // ADD_FAILURE() lets the remaining rows run, where FAIL() would end the test at this
            // row.
            ADD_FAILURE() << "read";
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), row.kind);
            EXPECT_EQ(error.message(), QString::fromUtf16(row.message));
        }
    }
}
