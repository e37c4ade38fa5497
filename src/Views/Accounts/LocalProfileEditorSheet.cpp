#include "Views/Accounts/LocalProfileEditorSheet.h"

#include "Views/Common/internal/PlaceholderSheet.h"

namespace zoduze {

LocalProfileEditorSheet::LocalProfileEditorSheet(StudioAppModel& appModel, std::optional<LocalWriterProfileV1> profile,
                                                 std::optional<QByteArray> avatarPNGData, QUuid localUserID,
                                                 QWidget* parent)
    : QDialog(parent)
    , m_appModel(appModel)
    , m_profile(std::move(profile))
    , m_avatarPNGData(std::move(avatarPNGData))
    , m_localUserID(localUserID)
{
    internal::buildPlaceholderSheet(this, QStringLiteral("profile-editor-sheet"), QStringLiteral("Writer Profile"));
}

}  // namespace zoduze
