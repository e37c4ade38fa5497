#pragma once

#include "Domain/Projects/LocalWriterProfile.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace zoduze {

// The working copy of the local writer profile that the onboarding and the profile editor edit; nothing in it
// reaches the application model until a save hands `profile()` over. It accepts any texts: the save path trims
// and checks them. `changed` follows every edit, so each view that shows the draft redraws.
class LocalProfileDraft final : public QObject {
    Q_OBJECT
public:
    LocalProfileDraft(const std::optional<LocalWriterProfileV1>& profile, std::optional<QByteArray> avatarPNGData,
                      QUuid localUserID, QObject* parent = nullptr);

    const QString& displayName() const { return m_displayName; }
    const QString& creditName() const { return m_creditName; }
    WriterPrimaryRole primaryRole() const { return m_primaryRole; }
    const QString& companyOrPublisher() const { return m_companyOrPublisher; }
    const QString& location() const { return m_location; }
    const std::optional<QByteArray>& avatarPNGData() const { return m_avatarPNGData; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QUuid id() const { return m_id; }
    const QDateTime& createdAt() const { return m_createdAt; }

    void setDisplayName(const QString& value);
    void setCreditName(const QString& value);
    void setPrimaryRole(WriterPrimaryRole value);
    void setCompanyOrPublisher(const QString& value);
    void setLocation(const QString& value);
    void setAvatarPNGData(const std::optional<QByteArray>& value);
    void setErrorMessage(const std::optional<QString>& value);

    // The display name without white space at either end, as the avatar and the preview show it.
    QString trimmedDisplayName() const;
    // A new record of the current values, stamped now; neither trimmed nor checked.
    LocalWriterProfileV1 profile() const;

signals:
    void changed();

private:
    template <typename T>
    void assign(T& field, const T& value);

    QString m_displayName;
    QString m_creditName;
    WriterPrimaryRole m_primaryRole = WriterPrimaryRole::songwriter;
    QString m_companyOrPublisher;
    QString m_location;
    std::optional<QByteArray> m_avatarPNGData;
    std::optional<QString> m_errorMessage;
    QUuid m_id;
    QDateTime m_createdAt;
};

}  // namespace zoduze
