#include "Shell/StudioSettingsView.h"

#include "Models/AppModel/StudioAppModel.h"

namespace zoduze {

StudioSettingsView::StudioSettingsView(StudioAppModel& appModel, QWidget* parent)
    : QWidget(parent)
    , m_appModel(appModel)
{
    setObjectName(QStringLiteral("settings"));
}

}  // namespace zoduze
