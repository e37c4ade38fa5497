/*
 * Keeps an editable copy of a writer profile and announces changes to it. The constructor fills it
 * from an existing profile or starts a blank one under the local user's id; the setters all go
 * through assign, and profile() turns the current values back into a record.
 */
#include "Views/Accounts/LocalProfileDraft.h"

#include "Domain/Coding/Text.h"

namespace zoduze {

LocalProfileDraft::LocalProfileDraft(const std::optional<LocalWriterProfileV1>& profile,
                                     std::optional<QByteArray> avatarPNGData, QUuid localUserID, QObject* parent)
    : QObject(parent)
    , m_avatarPNGData(std::move(avatarPNGData))
    , m_id(profile ? profile->id : localUserID)
    , m_createdAt(profile ? profile->createdAt : QDateTime::currentDateTimeUtc())
{
    // Without a profile the texts stay empty and the role keeps its default, songwriter.
    if (!profile) return;
    m_displayName = profile->displayName;
    m_creditName = profile->creditName.value_or(QString());
    m_companyOrPublisher = profile->companyOrPublisher.value_or(QString());
    m_location = profile->location.value_or(QString());
    m_primaryRole = profile->primaryRole;
}

// Emits only when the value really differs, so a view that writes back the value it was just shown
// does not set off another round of redraws.
template <typename T>
void LocalProfileDraft::assign(T& field, const T& value)
{
    if (field == value) return;
    field = value;
    emit changed();
}

void LocalProfileDraft::setDisplayName(const QString& value)
{
    assign(m_displayName, value);
}
void LocalProfileDraft::setCreditName(const QString& value)
{
    assign(m_creditName, value);
}
void LocalProfileDraft::setPrimaryRole(WriterPrimaryRole value)
{
    assign(m_primaryRole, value);
}
void LocalProfileDraft::setCompanyOrPublisher(const QString& value)
{
    assign(m_companyOrPublisher, value);
}
void LocalProfileDraft::setLocation(const QString& value)
{
    assign(m_location, value);
}
void LocalProfileDraft::setAvatarPNGData(const std::optional<QByteArray>& value)
{
    assign(m_avatarPNGData, value);
}
void LocalProfileDraft::setErrorMessage(const std::optional<QString>& value)
{
    assign(m_errorMessage, value);
}

QString LocalProfileDraft::trimmedDisplayName() const
{
    return Text::trimmedWhiteSpace(m_displayName);
}

LocalWriterProfileV1 LocalProfileDraft::profile() const
{
    // The id and creation time carry over from the profile edited, so the record still stands for
    // the same writer. An optional text left blank goes out as an empty string, not as an absent
    // value.
    LocalWriterProfileV1 record;
    record.schemaVersion = LocalWriterProfileV1::currentSchemaVersion;
    record.id = m_id;
    record.displayName = m_displayName;
    record.creditName = m_creditName;
    record.primaryRole = m_primaryRole;
    record.companyOrPublisher = m_companyOrPublisher;
    record.location = m_location;
    record.createdAt = m_createdAt;
    record.updatedAt = QDateTime::currentDateTimeUtc();
    return record;
}

}  // namespace zoduze
