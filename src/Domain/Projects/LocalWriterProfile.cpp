/*
 * Holds the rules for the local writer's profile: its texts, limits, error messages and JSON form.
 * Reading and checking are separate steps: fromJson() takes the fields as stored, and normalised()
 * then returns a trimmed, stamped and checked copy or throws a LocalWriterProfileError. Code that
 * needs a valid profile has to go through normalised(), since neither toJson() nor fromJson()
 * applies the limits.
 */
#include "Domain/Projects/LocalWriterProfile.h"

namespace zoduze {

QString displayName(WriterPrimaryRole role)
{
    switch (role) {
    case WriterPrimaryRole::songwriter: return QStringLiteral("Songwriter");
    case WriterPrimaryRole::composer: return QStringLiteral("Composer");
    case WriterPrimaryRole::artist: return QStringLiteral("Artist");
    case WriterPrimaryRole::producer: return QStringLiteral("Producer");
    case WriterPrimaryRole::musician: return QStringLiteral("Musician");
    case WriterPrimaryRole::other: return QStringLiteral("Other");
    }
    return {};
}

QString creditRole(WriterPrimaryRole role)
{
    // Only two roles have a credit text of their own. The rest fall back to the display name, so
    // producer is credited as "Producer", and a role added later would be too until it gets a case
    // here.
    switch (role) {
    case WriterPrimaryRole::songwriter: return QStringLiteral("Writer / composer");
    case WriterPrimaryRole::other: return QStringLiteral("Contributor");
    default: return displayName(role);
    }
}

LocalWriterProfileError LocalWriterProfileError::unsupportedSchema(long long schemaVersion)
{
    LocalWriterProfileError error(Kind::unsupportedSchema);
    // Only this factory sets the version; an error built from a bare kind keeps 0.
    error.m_schemaVersion = schemaVersion;
    return error;
}

QString LocalWriterProfileError::message() const
{
    // The limits are typed out in these texts, apart from maximumDisplayNameLength and
    // maximumLocalWriterAvatarBytes, so changing a constant means changing its sentence too.
    switch (kind()) {
    case Kind::unsupportedSchema:
        return QStringLiteral("This local profile uses unsupported schema version ") + QString::number(m_schemaVersion)
            + u'.';
    case Kind::invalidDisplayName: return QStringLiteral("Enter a name between 1 and 100 characters.");
    case Kind::fieldTooLong: return QStringLiteral("One of the optional profile fields is too long.");
    case Kind::avatarTooLarge: return QStringLiteral("Choose an avatar smaller than 8 MB.");
    case Kind::unreadableAvatar: return QStringLiteral("The selected avatar could not be read as an image.");
    }
    return {};
}

bool operator==(const LocalWriterProfileError& a, const LocalWriterProfileError& b)
{
    // The version is compared only for the kind that carries one.
    return a.kind() == b.kind()
        && (a.kind() != LocalWriterProfileError::Kind::unsupportedSchema || a.m_schemaVersion == b.m_schemaVersion);
}

QString LocalWriterProfileV1::preferredCreditName() const
{
    // Only an absent credit name falls back. After normalised() a blank one is absent, so a credit
    // name of spaces then gives the display name.
    return creditName.value_or(displayName);
}

namespace {

std::optional<QString> trimmedOrAbsent(const std::optional<QString>& text)
{
    if (!text) return std::nullopt;
    QString trimmed = Text::trimmedWhiteSpace(*text);
    // Keeps one form for "nothing entered": a text of spaces and an absent one both end up absent.
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

bool fitsWithin(const std::optional<QString>& text, qsizetype limit)
{
    // An absent text always fits, and the limit itself is still allowed. Counting grapheme
    // clusters makes a letter with a combining accent one character, as the user sees it.
    return !text || Text::graphemeCount(*text) <= limit;
}

}  // namespace

LocalWriterProfileV1 LocalWriterProfileV1::normalised(const QDateTime& updatedAt) const
{
    // Refuses older versions as well as newer ones; only exactly 1 passes.
    if (schemaVersion != currentSchemaVersion) throw LocalWriterProfileError::unsupportedSchema(schemaVersion);

    // All changes go to a copy, so a throw below leaves this profile as it was. The id, role,
    // avatar file name and creation time pass through unchanged.
    LocalWriterProfileV1 profile = *this;
    profile.displayName = Text::trimmedWhiteSpace(displayName);
    profile.creditName = trimmedOrAbsent(creditName);
    profile.companyOrPublisher = trimmedOrAbsent(companyOrPublisher);
    profile.location = trimmedOrAbsent(location);
    // The parameter hides the member of the same name, so this stamps the caller's time, not the
    // old one.
    profile.updatedAt = updatedAt;

    // Lengths are taken after trimming: 100 letters with spaces around them pass, while a name of
    // spaces alone has length 0 and fails.
    const qsizetype nameLength = Text::graphemeCount(profile.displayName);
    if (nameLength < 1 || nameLength > maximumDisplayNameLength)
        throw LocalWriterProfileError(LocalWriterProfileError::Kind::invalidDisplayName);
    if (!fitsWithin(profile.creditName, maximumCreditNameLength)
        || !fitsWithin(profile.companyOrPublisher, maximumCompanyOrPublisherLength)
        || !fitsWithin(profile.location, maximumLocationLength))
        throw LocalWriterProfileError(LocalWriterProfileError::Kind::fieldTooLong);
    return profile;
}

bool operator==(const LocalWriterProfileV1& a, const LocalWriterProfileV1& b)
{
    // The timestamps count too, so a profile normalised with a new time differs from its source
    // even if no text changed.
    return a.schemaVersion == b.schemaVersion && a.id == b.id && Same::value(a.displayName, b.displayName)
        && Same::value(a.creditName, b.creditName) && a.primaryRole == b.primaryRole
        && Same::value(a.companyOrPublisher, b.companyOrPublisher) && Same::value(a.location, b.location)
        && Same::value(a.avatarFileName, b.avatarFileName) && a.createdAt == b.createdAt && a.updatedAt == b.updatedAt;
}

Json::Value toJson(const LocalWriterProfileV1& profile, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("schemaVersion", profile.schemaVersion)
        .field("id", profile.id)
        .field("displayName", profile.displayName)
        .field("creditName", profile.creditName)
        .field("primaryRole", profile.primaryRole)
        .field("companyOrPublisher", profile.companyOrPublisher)
        .field("location", profile.location)
        .field("avatarFileName", profile.avatarFileName)
        .field("createdAt", profile.createdAt)
        .field("updatedAt", profile.updatedAt)
        .done();
}

void fromJson(const Json::Value& json, LocalWriterProfileV1& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    // Filled apart from `out`, so a read that throws halfway leaves the caller's profile
    // untouched.
    LocalWriterProfileV1 profile;
    profile.schemaVersion = reader.required<long long>("schemaVersion");
    profile.id = reader.required<QUuid>("id");
    profile.displayName = reader.required<QString>("displayName");
    profile.creditName = reader.optional<QString>("creditName");
    profile.primaryRole = reader.required<WriterPrimaryRole>("primaryRole");
    profile.companyOrPublisher = reader.optional<QString>("companyOrPublisher");
    profile.location = reader.optional<QString>("location");
    profile.avatarFileName = reader.optional<QString>("avatarFileName");
    profile.createdAt = reader.required<QDateTime>("createdAt");
    profile.updatedAt = reader.required<QDateTime>("updatedAt");
    out = std::move(profile);
}

}  // namespace zoduze
