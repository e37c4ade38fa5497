#include "Views/Capture/RecordingRecoverySheet.h"

#include "Views/Common/internal/PlaceholderSheet.h"

namespace zoduze {

RecordingRecoverySheet::RecordingRecoverySheet(StudioAppModel& appModel, QWidget* parent)
    : QDialog(parent)
    , m_appModel(appModel)
{
    internal::buildPlaceholderSheet(this, QStringLiteral("recording-recovery-sheet"),
                                    QStringLiteral("Recover Recordings"));
}

}  // namespace zoduze
