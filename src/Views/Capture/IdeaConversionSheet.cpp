#include "Views/Capture/IdeaConversionSheet.h"

#include "Views/Common/internal/PlaceholderSheet.h"

namespace zoduze {

IdeaConversionSheet::IdeaConversionSheet(IdeaRecordV1 idea, bool canOpenExistingSong,
                                         std::function<void()> onOpenExistingSong, OnCreateSong onCreateSong,
                                         QWidget* parent)
    : QDialog(parent)
    , m_idea(std::move(idea))
    , m_canOpenExistingSong(canOpenExistingSong)
    , m_onOpenExistingSong(std::move(onOpenExistingSong))
    , m_onCreateSong(std::move(onCreateSong))
{
    internal::buildPlaceholderSheet(this, QStringLiteral("idea-conversion-sheet"), QStringLiteral("Convert to Song"));
}

}  // namespace zoduze
