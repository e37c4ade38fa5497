#pragma once

#include "Domain/Projects/LocalWriterProfile.h"

#include <QByteArray>
#include <QDialog>
#include <QUuid>

#include <optional>

namespace zoduze {

class StudioAppModel;

// Edits the local writer profile, starting from the values it is made with; it closes itself once the
// application model has saved the profile. For now a frame that only closes.
class LocalProfileEditorSheet final : public QDialog {
    Q_OBJECT
public:
    LocalProfileEditorSheet(StudioAppModel& appModel, std::optional<LocalWriterProfileV1> profile,
                            std::optional<QByteArray> avatarPNGData, QUuid localUserID, QWidget* parent = nullptr);

    const std::optional<LocalWriterProfileV1>& profile() const { return m_profile; }
    const std::optional<QByteArray>& avatarPNGData() const { return m_avatarPNGData; }
    QUuid localUserID() const { return m_localUserID; }

private:
    StudioAppModel& m_appModel;
    std::optional<LocalWriterProfileV1> m_profile;
    std::optional<QByteArray> m_avatarPNGData;
    QUuid m_localUserID;
};

}  // namespace zoduze
