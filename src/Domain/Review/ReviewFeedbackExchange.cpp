/*
 * Reads a reviewer's feedback file and accepts it only as a whole. Bytes go through decode, which
 * yields the exchange record, and then through decodeAndValidate, which checks the file's header,
 * finds the reviewed version, looks for repeated identifiers and passes each comment to validate.
 * Every broken rule leaves through fail with a Kind, whose text message() supplies. The checks run
 * from the whole file down to single comments, so their order decides which error is reported when
 * several rules are broken.
 */
#include "Domain/Review/ReviewFeedbackExchange.h"

#include "Foundation/FileError.h"
#include "Foundation/Files.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace zoduze {

bool operator==(const ReviewFeedbackExchangeV1& a, const ReviewFeedbackExchangeV1& b)
{
    return Same::value(a.format, b.format) && a.formatVersion == b.formatVersion && a.songID == b.songID
        && a.versionID == b.versionID && a.exportedAt == b.exportedAt && Same::value(a.feedback, b.feedback);
}

Json::Value toJson(const ReviewFeedbackExchangeV1& exchange, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("format", exchange.format)
        .field("formatVersion", exchange.formatVersion)
        .field("songID", exchange.songID)
        .field("versionID", exchange.versionID)
        .field("exportedAt", exchange.exportedAt)
        .field("feedback", exchange.feedback)
        .done();
}

void fromJson(const Json::Value& json, ReviewFeedbackExchangeV1& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    ReviewFeedbackExchangeV1 exchange;
    exchange.format = reader.required<QString>("format");
    exchange.formatVersion = reader.required<long long>("formatVersion");
    exchange.songID = reader.required<QUuid>("songID");
    exchange.versionID = reader.required<QUuid>("versionID");
    exchange.exportedAt = reader.required<QDateTime>("exportedAt");
    exchange.feedback = reader.required<QList<ReviewFeedback>>("feedback");
    out = std::move(exchange);
}

// The switch has no default, which lets a compiler warn when a new Kind lacks a text.
QString ReviewFeedbackExchangeError::message() const
{
    switch (kind()) {
    case Kind::invalidFile: return QStringLiteral("This is not a readable Zazadu Vodoro review-feedback file.");
    case Kind::unsupportedFormat:
        return QStringLiteral("This review-feedback format is not supported by this version of Zazadu Vodoro.");
    case Kind::wrongSong: return QStringLiteral("This feedback belongs to a different song.");
    case Kind::versionUnavailable:
        return QStringLiteral("The immutable version reviewed by this file is no longer available in the project.");
    case Kind::tooManyComments: return QStringLiteral("This feedback file contains too many comments.");
    case Kind::duplicateCommentIdentifiers: return QStringLiteral("This feedback file repeats a comment identifier.");
    case Kind::mismatchedComment: return QStringLiteral("A comment does not belong to the reviewed song and version.");
    case Kind::invalidComment: return QStringLiteral("A review comment is empty or exceeds the supported length.");
    case Kind::invalidAnchor:
        return QStringLiteral("A review comment points to content that is not present in the reviewed version.");
    }
    // Reached only by a value outside the listed kinds; it also gives every path a return value.
    return {};
}

// Hashes the kind alone because operator== compares the kind alone, and equal errors must have
// equal hashes. The leading :: reaches Qt's overload, which this function's own name would
// otherwise hide.
size_t qHash(const ReviewFeedbackExchangeError& error, size_t seed)
{
    return ::qHash(int(error.kind()), seed);
}

namespace ReviewFeedbackExchangeLogic {

namespace {

using Kind = ReviewFeedbackExchangeError::Kind;

// Marked noreturn so that decode may end in a call to it without a return statement after its
// catch block.
[[noreturn]] void fail(Kind kind)
{
    throw ReviewFeedbackExchangeError(kind);
}

// The review page writes UTC strings with milliseconds; older or hand-made files may hold
// seconds since 1970 or ISO 8601 with an offset and without a fraction.
constexpr Json::DateCoding feedbackDates{Json::DateForm::SecondsSince1970, true};

// Neither before 1970 nor more than a day ahead of this computer's clock.
bool isPlausible(const QDateTime& date, const QDateTime& now)
{
    const qint64 milliseconds = date.toMSecsSinceEpoch();
    // Both ends are inclusive. The lead is 86,400 seconds times 1000, or 86,400,000 milliseconds,
    // so a date exactly one day ahead still passes and one a millisecond later does not.
    return milliseconds >= 0 && milliseconds <= now.toMSecsSinceEpoch() + allowedClockLeadSeconds * 1000;
}

// Measures the text without its outer white space, so a text of blanks counts as empty and padding
// does not use up the limit. The length comes from Text::graphemeCount, not from QString::size(),
// which counts UTF-16 units.
bool isWithinLength(const QString& text, qsizetype maximum)
{
    const QString trimmed = Text::trimmedWhiteSpace(text);
    return !trimmed.isEmpty() && Text::graphemeCount(trimmed) <= maximum;
}

bool targetExists(const FeedbackAnchor& anchor, const SongVersion& version, const QList<SongTake>& takes)
{
    if (const auto* section = std::get_if<FeedbackAnchor::Section>(&anchor.value)) {
        // Kept in a local list so that begin() and end() below belong to the same container.
        const QList<SongSection> sections = version.document->sections();
        return std::any_of(sections.begin(), sections.end(), [&](const SongSection& s) { return s.id == section->id; });
    }
    // The line must sit inside the section the anchor names. A line that exists under another
    // section of the version does not count.
    if (const auto* line = std::get_if<FeedbackAnchor::Line>(&anchor.value)) {
        const QList<SongSection> sections = version.document->sections();
        return std::any_of(sections.begin(), sections.end(), [&](const SongSection& s) {
            return s.id == line->sectionID
                && std::any_of(s.lines.begin(), s.lines.end(), [&](const SongLine& l) { return l.id == line->lineID; });
        });
    }
    // The take has to be selected in the version and also be present in `takes` under the same
    // song. With a measured length of 180 seconds, a position of 181.0 is accepted and 181.5 is
    // not; without a measured length, no upper limit applies.
    if (const auto* audio = std::get_if<FeedbackAnchor::Audio>(&anchor.value)) {
        // The finite test is needed besides the sign test: NaN < 0 is false, and for a take
        // without a duration nothing later would stop NaN or infinity.
        if (!std::isfinite(audio->seconds) || audio->seconds < 0) return false;
        if (!version.selectedTakeIDs.contains(audio->takeID)) return false;
        const auto take = std::find_if(takes.begin(), takes.end(), [&](const SongTake& t) {
            return t.id == audio->takeID && t.songID == version.songID;
        });
        if (take == takes.end()) return false;
        // A second of slack: the page's playhead may run a little past the measured end.
        return !take->durationSeconds || audio->seconds <= *take->durationSeconds + 1.0;
    }
    return true;  // a general or snapshot comment points at the whole version
}

}  // namespace

QByteArray readFile(const QString& path)
{
    try {
        return readChosenFile(path, maximumFileBytes);
    } catch (const FileError& error) {
        // A file over the limit gets the same error that decode gives for too many bytes. The bare
        // throw below passes other file errors on unchanged, with their own reason.
        if (error.kind() == FileError::Kind::tooLarge) fail(Kind::invalidFile);
        throw;
    }
}

ReviewFeedbackExchangeV1 decode(const QByteArray& data)
{
    // Checked here too, since decode accepts bytes from any source and not just from readFile.
    // Exactly 16 * 1024 * 1024 = 16,777,216 bytes still pass.
    if (data.size() > maximumFileBytes) fail(Kind::invalidFile);
    try {
        return Json::decode<ReviewFeedbackExchangeV1>(data, feedbackDates);
    } catch (const Json::DecodingError&) {
        fail(Kind::invalidFile);
    }
}

QList<ReviewFeedback> decodeAndValidate(const QByteArray& data, const QUuid& songID, const QList<SongVersion>& versions,
                                        const QList<SongTake>& takes)
{
    // Reads the clock once, so that the export date and every comment are measured against the
    // same instant.
    return decodeAndValidate(data, songID, versions, takes, QDateTime::currentDateTimeUtc());
}

QList<ReviewFeedback> decodeAndValidate(const QByteArray& data, const QUuid& songID, const QList<SongVersion>& versions,
                                        const QList<SongTake>& takes, const QDateTime& now)
{
    const ReviewFeedbackExchangeV1 exchange = decode(data);
    // Comes before the song and version checks so that a foreign format is named as such. Other
    // versions, lower or higher, are refused alike.
    if (exchange.format != zoduzeReviewFeedbackFormat || exchange.formatVersion != zoduzeReviewFeedbackFormatVersion)
        fail(Kind::unsupportedFormat);
    if (exchange.songID != songID) fail(Kind::wrongSong);
    // 500 comments pass and 501 fail, before any comment is looked at.
    if (exchange.feedback.size() > maximumComments) fail(Kind::tooManyComments);
    if (!isPlausible(exchange.exportedAt, now)) fail(Kind::invalidFile);

    const auto version = std::find_if(versions.begin(), versions.end(),
                                      [&](const SongVersion& v) { return v.id == exchange.versionID; });
    if (version == versions.end()) fail(Kind::versionUnavailable);

    // A separate pass over all identifiers, so a repeated one is reported ahead of any fault in a
    // single comment.
    QSet<QUuid> seen;
    seen.reserve(exchange.feedback.size());
    for (const ReviewFeedback& comment : exchange.feedback) {
        if (seen.contains(comment.id)) fail(Kind::duplicateCommentIdentifiers);
        seen.insert(comment.id);
    }

    for (const ReviewFeedback& comment : exchange.feedback) {
        // Compares with the song the caller asked for, whereas validate compares with the song of
        // the version. Together they reject comments when the version found by id belongs to
        // another song.
        if (comment.songID != songID || comment.versionID != version->id) fail(Kind::mismatchedComment);
        if (!isPlausible(comment.createdAt, now)) fail(Kind::invalidComment);
        validate(comment, *version, takes);
    }
    return exchange.feedback;
}

// Can be called for a single comment, so it compares the identifiers itself. It has no clock: the
// plausibility of `createdAt` is tested only in decodeAndValidate.
void validate(const ReviewFeedback& comment, const SongVersion& version, const QList<SongTake>& takes)
{
    if (!isWithinLength(comment.authorName, maximumAuthorNameLength)
        || !isWithinLength(comment.body, maximumBodyLength))
        fail(Kind::invalidComment);
    // A comment comes back open; only the songwriter resolves it.
    if (comment.resolvedAt) fail(Kind::invalidComment);
    // Must precede the anchor check, which searches this version and would mean nothing for a
    // comment on another one.
    if (comment.songID != version.songID || comment.versionID != version.id) fail(Kind::mismatchedComment);
    if (!targetExists(comment.anchor, version, takes)) fail(Kind::invalidAnchor);
    // The label is judged last and reported as an anchor error, so a blank label fails even when
    // its target exists.
    if (!isWithinLength(comment.anchor.label(), maximumAnchorLabelLength)) fail(Kind::invalidAnchor);
}

}  // namespace ReviewFeedbackExchangeLogic

}  // namespace zoduze
