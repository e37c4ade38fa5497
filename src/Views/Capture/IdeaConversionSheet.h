#pragma once

#include "Domain/Ideas/IdeaConversion.h"
#include "Domain/Ideas/IdeaRecord.h"
#include "Views/Common/StudioLabels.h"

#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QLineEdit;
class QLabel;
class QPushButton;

namespace zoduze {

// The summary texts of the conversion sheet.
namespace IdeaConversionText {

// "<n> lyric line(s) · <m> chord(s)": the non-empty lines of the text and the chords of the idea.
QString writingSummary(const IdeaRecordV1& idea);
// "<t> BPM", the tempo rounded to a whole number, or "Not set".
QString tempoSummary(const std::optional<double>& bpm);

}  // namespace IdeaConversionText

// Turns an idea into a song. It dismisses itself before it calls a hook: `onOpenExistingSong` (offered only
// when `canOpenExistingSong`), or `onCreateSong` with the options built from the title and the chosen sketches.
// Each hook runs from the event loop after the sheet has closed, so what it opens never shows over the sheet.
class IdeaConversionSheet final : public StudioSheet {
    Q_OBJECT
public:
    using OnCreateSong = std::function<void(const IdeaConversionOptions&)>;

    IdeaConversionSheet(IdeaRecordV1 idea, bool canOpenExistingSong, std::function<void()> onOpenExistingSong,
                        OnCreateSong onCreateSong, QWidget* parent = nullptr);

    const IdeaRecordV1& idea() const { return m_idea; }
    bool canOpenExistingSong() const { return m_canOpenExistingSong; }
    const std::function<void()>& onOpenExistingSong() const { return m_onOpenExistingSong; }
    const OnCreateSong& onCreateSong() const { return m_onCreateSong; }
    const QSet<QUuid>& selectedAudioIDs() const { return m_selectedAudioIDs; }

private:
    // The sheet's parts under its heading, in the order they stand.
    QWidget* makeConvertedBanner(bool narrow);
    QWidget* makeDetailsPanel();
    QWidget* makeAudioPanel();
    QBoxLayout* makeFooter(bool narrow);
    void refresh();
    void createSong();

    IdeaRecordV1 m_idea;
    bool m_canOpenExistingSong;
    std::function<void()> m_onOpenExistingSong;
    OnCreateSong m_onCreateSong;
    QSet<QUuid> m_selectedAudioIDs;

    QLineEdit* m_title = nullptr;
    QLabel* m_selectionCount = nullptr;
    QPushButton* m_create = nullptr;
};

}  // namespace zoduze
