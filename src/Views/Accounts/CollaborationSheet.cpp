#include "Views/Accounts/CollaborationSheet.h"

#include "Views/Common/internal/PlaceholderSheet.h"

namespace zoduze {

CollaborationSheet::CollaborationSheet(SongWorkspaceModel& model, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
{
    internal::buildPlaceholderSheet(this, QStringLiteral("collaboration-sheet"), QStringLiteral("Collaborators"));
}

}  // namespace zoduze
