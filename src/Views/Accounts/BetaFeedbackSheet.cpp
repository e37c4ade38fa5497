#include "Views/Accounts/BetaFeedbackSheet.h"

#include "Views/Common/internal/PlaceholderSheet.h"

namespace zoduze {

BetaFeedbackSheet::BetaFeedbackSheet(StudioAppModel& appModel, QWidget* parent)
    : QDialog(parent)
    , m_appModel(appModel)
{
    internal::buildPlaceholderSheet(this, QStringLiteral("beta-feedback-sheet"), QStringLiteral("Beta Feedback"));
}

}  // namespace zoduze
