#pragma once

#include "Domain/Projects/LocalWriterProfile.h"
#include "Views/Common/StudioLabels.h"

#include <QByteArray>
#include <QUuid>

#include <functional>
#include <optional>

namespace zoduze {

class LocalProfileDraft;
class StudioAppModel;

// A sheet that edits the local writer profile: a draft of the values it is made with, saved through the
// application model.
class LocalProfileSheet : public StudioSheet {
    Q_OBJECT
public:
    const std::optional<LocalWriterProfileV1>& profile() const { return m_profile; }
    const std::optional<QByteArray>& avatarPNGData() const { return m_avatarPNGData; }
    QUuid localUserID() const { return m_localUserID; }

protected:
    LocalProfileSheet(const QString& title, const QString& objectName, StudioAppModel& appModel,
                      std::optional<LocalWriterProfileV1> profile, std::optional<QByteArray> avatarPNGData,
                      QUuid localUserID, QWidget* parent);

    // Saves the draft, unless a save runs or the name is empty: `onSaved` follows a save, `refresh` each start
    // and end of one, and a failed one leaves its reason in the draft's error message.
    void saveDraft(std::function<void()> onSaved);
    virtual void refresh() = 0;

    StudioAppModel& m_appModel;
    LocalProfileDraft* m_draft = nullptr;
    bool m_isSaving = false;

private:
    std::optional<LocalWriterProfileV1> m_profile;
    std::optional<QByteArray> m_avatarPNGData;
    QUuid m_localUserID;
};

}  // namespace zoduze
