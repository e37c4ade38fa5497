/*
 * Implements equality, JSON conversion and small queries for review comments, the anchors that say
 * what a comment points at, review links and studio members. An anchor is a variant, and its index
 * ties everything together: it selects the name in `anchorKinds` when writing, and the position of
 * a name found there selects the alternative when reading. A comment carries its anchor as a
 * nested object, so its own conversion and equality rely on those of the anchor. The other records
 * are plain lists of keys that must agree between writer and reader.
 */
#include "Domain/Review/ReviewRecords.h"

#include <algorithm>
#include <array>

namespace zoduze {

namespace {

// In the order of the variant's alternatives.
constexpr std::array anchorKinds{"general", "snapshot", "section", "line", "audio"};

// Merges several lambdas into one callable by inheriting from each and bringing all their call
// operators into one overload set. std::visit then picks by the type held, and an alternative that
// no lambda accepts fails to compile.
template <typename... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
// Lets Overloaded{...} deduce its base types from the lambdas, whose types cannot be written out.
template <typename... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// URLs compare by the absolute text they are stored as.
std::optional<QByteArray> urlText(const std::optional<QUrl>& url)
{
    // A missing URL stays distinct from an empty one, which would give an empty byte array.
    if (!url) return std::nullopt;
    return url->toEncoded();
}

}  // namespace

QString FeedbackAnchor::kind() const
{
    // An anchor holding the first alternative has index 0 and gives "general"; one holding the
    // fifth has index 4 and gives "audio". Reordering the variant or the array alone would
    // mislabel stored comments.
    return QString::fromLatin1(anchorKinds[value.index()]);
}

const QString& FeedbackAnchor::label() const
{
    // The spelled-out return type is essential: without it the lambda would return a copy, and the
    // function would hand out a reference to a temporary. The reference is valid only as long as
    // this anchor lives and keeps its value.
    return std::visit([](const auto& anchor) -> const QString& { return anchor.label; }, value);
}

bool operator==(const FeedbackAnchor& a, const FeedbackAnchor& b)
{
    // Has to come first. After it both sides hold the same alternative, so the std::get calls on
    // `b` below cannot throw.
    if (a.value.index() != b.value.index()) return false;
    return std::visit(Overloaded{
                          [&](const FeedbackAnchor::General& x) {
                              return Same::value(x.label, std::get<FeedbackAnchor::General>(b.value).label);
                          },
                          [&](const FeedbackAnchor::Snapshot& x) {
                              return Same::value(x.label, std::get<FeedbackAnchor::Snapshot>(b.value).label);
                          },
                          [&](const FeedbackAnchor::Section& x) {
                              const auto& y = std::get<FeedbackAnchor::Section>(b.value);
                              return x.id == y.id && Same::value(x.label, y.label);
                          },
                          [&](const FeedbackAnchor::Line& x) {
                              const auto& y = std::get<FeedbackAnchor::Line>(b.value);
                              return x.sectionID == y.sectionID && x.lineID == y.lineID
                                  && Same::value(x.label, y.label);
                          },
                          [&](const FeedbackAnchor::Audio& x) {
                              const auto& y = std::get<FeedbackAnchor::Audio>(b.value);
                              // Positions are compared exactly, without tolerance: 12.5 and 12.501
                              // seconds make two different anchors.
                              return x.takeID == y.takeID && x.seconds == y.seconds && Same::value(x.label, y.label);
                          },
                      },
                      a.value);
}

bool operator==(const ReviewFeedback& a, const ReviewFeedback& b)
{
    return a.id == b.id && a.songID == b.songID && a.versionID == b.versionID && Same::value(a.authorName, b.authorName)
        && a.anchor == b.anchor && Same::value(a.body, b.body) && a.resolvedAt == b.resolvedAt
        && a.createdAt == b.createdAt;
}

bool ReviewLink::isActive() const
{
    return isActive(QDateTime::currentDateTimeUtc());
}

bool ReviewLink::isActive(const QDateTime& now) const
{
    // Any revocation time ends the link, even one later than `now`. The comparison is strict, so a
    // link that expires at 12:00:00 is already inactive at that very moment.
    return !revokedAt && expiresAt > now;
}

bool operator==(const ReviewLink& a, const ReviewLink& b)
{
    return a.id == b.id && a.songID == b.songID && a.versionID == b.versionID && urlText(a.url) == urlText(b.url)
        && a.expiresAt == b.expiresAt && a.allowDownload == b.allowDownload && a.revokedAt == b.revokedAt
        && a.createdAt == b.createdAt;
}

Json::Value toJson(const FeedbackAnchor& anchor, const Json::DateCoding& dates)
{
    // "kind" first, then the case's identifiers, "label" last.
    ObjectWriter writer(dates);
    writer.field("kind", anchor.kind());
    // The two empty lambdas are needed because std::visit must be able to handle every
    // alternative; those kinds have no identifiers to write.
    std::visit(
        Overloaded{
            [](const FeedbackAnchor::General&) {},
            [](const FeedbackAnchor::Snapshot&) {},
            [&](const FeedbackAnchor::Section& x) { writer.field("sectionID", x.id); },
            [&](const FeedbackAnchor::Line& x) { writer.field("sectionID", x.sectionID).field("lineID", x.lineID); },
            [&](const FeedbackAnchor::Audio& x) { writer.field("takeID", x.takeID).field("seconds", x.seconds); },
        },
        anchor.value);
    writer.field("label", anchor.label());
    return writer.done();
}

// Each branch reads all it needs before assigning `out`, so a read that throws leaves the former
// anchor in place.
void fromJson(const Json::Value& json, FeedbackAnchor& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    const QString kind = reader.required<QString>("kind");
    // The match is exact and case-sensitive: "audio" is found at position 4, while "Audio" is not
    // found and is refused below.
    const auto known = std::find_if(anchorKinds.begin(), anchorKinds.end(),
                                    [&](const char* name) { return kind == QLatin1StringView(name); });
    // An unknown kind must stop here. Otherwise the position would be 5, one past the end, and the
    // default branch would read it as audio.
    if (known == anchorKinds.end())
        throw Json::DecodingError(QStringLiteral("\"kind\": unknown value \"%1\"").arg(kind));
    // Read before the branches because every kind needs a label; not const, so that it can be
    // moved into the anchor.
    QString label = reader.required<QString>("label");
    // Keys the kind does not read are ignored, whatever they hold.
    switch (known - anchorKinds.begin()) {
    case 0: out = FeedbackAnchor::general(std::move(label)); break;
    case 1: out = FeedbackAnchor::snapshot(std::move(label)); break;
    case 2: out = FeedbackAnchor::section(reader.required<QUuid>("sectionID"), std::move(label)); break;
    case 3: {
        // Read into locals one after the other because the order in which call arguments are
        // evaluated is not fixed. With both keys missing, the section is always the one asked for
        // first.
        const QUuid sectionID = reader.required<QUuid>("sectionID");
        const QUuid lineID = reader.required<QUuid>("lineID");
        out = FeedbackAnchor::line(sectionID, lineID, std::move(label));
        break;
    }
    // Only position 4, "audio", arrives here. A further name in `anchorKinds` needs its own case,
    // or it would be read as audio.
    default: {
        const QUuid takeID = reader.required<QUuid>("takeID");
        // Any double is taken at this point; whether the position is finite, not negative and
        // within the take is judged when feedback is validated.
        const double seconds = reader.required<double>("seconds");
        out = FeedbackAnchor::audio(takeID, seconds, std::move(label));
        break;
    }
    }
}

Json::Value toJson(const ReviewFeedback& feedback, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", feedback.id)
        .field("songID", feedback.songID)
        .field("versionID", feedback.versionID)
        .field("authorName", feedback.authorName)
        .field("anchor", feedback.anchor)
        .field("body", feedback.body)
        .field("resolvedAt", feedback.resolvedAt)
        .field("createdAt", feedback.createdAt)
        .done();
}

// Reads form only. A comment with a `resolvedAt` is accepted here, as stored comments may have
// one, and is refused only by the validation of incoming feedback.
void fromJson(const Json::Value& json, ReviewFeedback& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    ReviewFeedback feedback;
    feedback.id = reader.required<QUuid>("id");
    feedback.songID = reader.required<QUuid>("songID");
    feedback.versionID = reader.required<QUuid>("versionID");
    feedback.authorName = reader.required<QString>("authorName");
    feedback.anchor = reader.required<FeedbackAnchor>("anchor");
    feedback.body = reader.required<QString>("body");
    feedback.resolvedAt = reader.optional<QDateTime>("resolvedAt");
    feedback.createdAt = reader.required<QDateTime>("createdAt");
    out = std::move(feedback);
}

Json::Value toJson(const ReviewLink& link, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", link.id)
        .field("songID", link.songID)
        .field("versionID", link.versionID)
        .field("url", link.url)
        .field("expiresAt", link.expiresAt)
        .field("allowDownload", link.allowDownload)
        .field("revokedAt", link.revokedAt)
        .field("createdAt", link.createdAt)
        .done();
}

// An expired or revoked link still loads; isActive has to be asked before it is used.
void fromJson(const Json::Value& json, ReviewLink& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    ReviewLink link;
    link.id = reader.required<QUuid>("id");
    link.songID = reader.required<QUuid>("songID");
    link.versionID = reader.required<QUuid>("versionID");
    // Optional, so a link record can be stored without an address, and urlText treats that absence
    // as a value of its own.
    link.url = reader.optional<QUrl>("url");
    link.expiresAt = reader.required<QDateTime>("expiresAt");
    link.allowDownload = reader.required<bool>("allowDownload");
    link.revokedAt = reader.optional<QDateTime>("revokedAt");
    link.createdAt = reader.required<QDateTime>("createdAt");
    out = std::move(link);
}

// There is no separate identifier: the song and user identifiers say which membership this is, and
// the remaining fields also have to match.
bool operator==(const StudioMember& a, const StudioMember& b)
{
    return a.songID == b.songID && a.userID == b.userID && Same::value(a.displayName, b.displayName)
        && Same::value(a.email, b.email) && a.role == b.role && a.joinedAt == b.joinedAt;
}

Json::Value toJson(const StudioMember& member, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("songID", member.songID)
        .field("userID", member.userID)
        .field("displayName", member.displayName)
        .field("email", member.email)
        .field("role", member.role)
        .field("joinedAt", member.joinedAt)
        .done();
}

// Every key is required, the email included, whereas a Contributor may lack one. The finished
// member replaces `out` only after the last read.
void fromJson(const Json::Value& json, StudioMember& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    StudioMember member;
    member.songID = reader.required<QUuid>("songID");
    member.userID = reader.required<QUuid>("userID");
    member.displayName = reader.required<QString>("displayName");
    member.email = reader.required<QString>("email");
    member.role = reader.required<SongRole>("role");
    member.joinedAt = reader.required<QDateTime>("joinedAt");
    out = std::move(member);
}

}  // namespace zoduze
