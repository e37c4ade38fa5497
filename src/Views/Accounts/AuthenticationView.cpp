#include "Views/Accounts/AuthenticationView.h"

#include "Views/Common/internal/PlaceholderSheet.h"

namespace zoduze {

AuthenticationView::AuthenticationView(StudioAppModel& appModel, QWidget* parent)
    : QDialog(parent)
    , m_appModel(appModel)
{
    internal::buildPlaceholderSheet(this, QStringLiteral("authentication-sheet"), QStringLiteral("Cloud Account"));
}

}  // namespace zoduze
