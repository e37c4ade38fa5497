#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Foundation/KindedError.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace zoduze {

// The writer's main role; the role picker lists allCases() in this order. Its identity is its raw value.
enum class WriterPrimaryRole { songwriter, composer, artist, producer, musician, other };

template <>
struct EnumTexts<WriterPrimaryRole> {
    static constexpr std::array names{"songwriter", "composer", "artist", "producer", "musician", "other"};
};

QString displayName(WriterPrimaryRole role);
// The role text written into credits for this writer.
QString creditRole(WriterPrimaryRole role);

class LocalWriterProfileError : public KindedError<LocalWriterProfileError> {
public:
    enum class Kind {
        unsupportedSchema,  // carries schemaVersion()
        invalidDisplayName,
        fieldTooLong,
        avatarTooLarge,
        unreadableAvatar,
    };

    static LocalWriterProfileError unsupportedSchema(long long schemaVersion);
    explicit LocalWriterProfileError(Kind kind)
        : KindedError(kind)
    {
    }

    long long schemaVersion() const { return m_schemaVersion; }

    QString message() const override;

    friend bool operator==(const LocalWriterProfileError&, const LocalWriterProfileError&);

private:
    long long m_schemaVersion = 0;
};

// The person who writes on this computer, without any account.
struct LocalWriterProfileV1 {
    static constexpr long long currentSchemaVersion = 1;
    static constexpr qsizetype maximumDisplayNameLength = 100;
    static constexpr qsizetype maximumCreditNameLength = 120;
    static constexpr qsizetype maximumCompanyOrPublisherLength = 160;
    static constexpr qsizetype maximumLocationLength = 120;

    long long schemaVersion = currentSchemaVersion;
    QUuid id;
    QString displayName;
    std::optional<QString> creditName;
    WriterPrimaryRole primaryRole = WriterPrimaryRole::songwriter;
    std::optional<QString> companyOrPublisher;
    std::optional<QString> location;
    // Set by the profile store; never trimmed or checked here.
    std::optional<QString> avatarFileName;
    QDateTime createdAt;
    QDateTime updatedAt;

    // The credit name whenever one is present, whatever it holds; else the display name.
    QString preferredCreditName() const;

    // Trims the texts (a blank optional text becomes absent), stamps `updatedAt` and checks the limits
    // in grapheme clusters; throws LocalWriterProfileError. The schema version is checked before anything else.
    LocalWriterProfileV1 normalised(const QDateTime& updatedAt) const;

    friend bool operator==(const LocalWriterProfileV1&, const LocalWriterProfileV1&);
};

Json::Value toJson(const LocalWriterProfileV1&, const Json::DateCoding& = {});
// Checks only the JSON form; limits and the schema version are left to normalised().
void fromJson(const Json::Value&, LocalWriterProfileV1&, const Json::DateCoding&);

// The largest avatar PNG a profile keeps, in bytes: the store refuses a larger one and the editor says so first.
inline constexpr qsizetype maximumLocalWriterAvatarBytes = 8 * 1024 * 1024;

}  // namespace zoduze
