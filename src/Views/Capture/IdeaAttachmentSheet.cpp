#include "Views/Capture/IdeaAttachmentSheet.h"

#include "Views/Common/internal/PlaceholderSheet.h"

namespace zoduze {

IdeaAttachmentSheet::IdeaAttachmentSheet(StudioAppModel& appModel, IdeaRecordV1 idea, OnAttached onAttached,
                                         QWidget* parent)
    : QDialog(parent)
    , m_appModel(appModel)
    , m_idea(std::move(idea))
    , m_onAttached(std::move(onAttached))
{
    internal::buildPlaceholderSheet(this, QStringLiteral("idea-attachment-sheet"), QStringLiteral("Attach to Song"));
}

}  // namespace zoduze
