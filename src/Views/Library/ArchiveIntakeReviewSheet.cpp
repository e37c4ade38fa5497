#include "Views/Library/ArchiveIntakeReviewSheet.h"

#include "Views/Common/internal/PlaceholderSheet.h"

namespace zoduze {

ArchiveIntakeReviewSheet::ArchiveIntakeReviewSheet(StudioAppModel& appModel, ArchiveIntakeSession session,
                                                   OnComplete onComplete, QWidget* parent)
    : QDialog(parent)
    , m_appModel(appModel)
    , m_session(std::move(session))
    , m_onComplete(std::move(onComplete))
{
    internal::buildPlaceholderSheet(this, QStringLiteral("archive-intake-review-sheet"),
                                    QStringLiteral("Review Archive"));
}

}  // namespace zoduze
