#pragma once

#include "Domain/Ideas/IdeaConversion.h"
#include "Domain/Ideas/IdeaRecord.h"

#include <QDialog>

#include <functional>

namespace zoduze {

// Turns an idea into a song. It dismisses itself before it calls a hook: `onOpenExistingSong` (offered only
// when `canOpenExistingSong`), or `onCreateSong` with the options built from the title and the chosen sketches.
// For now a frame that only closes.
class IdeaConversionSheet final : public QDialog {
    Q_OBJECT
public:
    using OnCreateSong = std::function<void(const IdeaConversionOptions&)>;

    IdeaConversionSheet(IdeaRecordV1 idea, bool canOpenExistingSong, std::function<void()> onOpenExistingSong,
                        OnCreateSong onCreateSong, QWidget* parent = nullptr);

    const IdeaRecordV1& idea() const { return m_idea; }
    bool canOpenExistingSong() const { return m_canOpenExistingSong; }
    const std::function<void()>& onOpenExistingSong() const { return m_onOpenExistingSong; }
    const OnCreateSong& onCreateSong() const { return m_onCreateSong; }

private:
    IdeaRecordV1 m_idea;
    bool m_canOpenExistingSong;
    std::function<void()> m_onOpenExistingSong;
    OnCreateSong m_onCreateSong;
};

}  // namespace zoduze
