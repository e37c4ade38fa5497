#pragma once

#include "Domain/Ideas/IdeaRecord.h"
#include "Domain/Song/SongListingRow.h"
#include "Views/Common/StudioLabels.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

class QPushButton;
class QStackedWidget;

namespace zoduze {

class RecyclingList;
class StudioAppModel;

// The texts and the song choice of the attachment sheet.
namespace IdeaAttachmentText {

// The songs of the library, in its order, that have a project file and that the idea is not attached to.
QList<SongListingRow> eligibleSongs(const QList<SongListingRow>& songs, const QSet<QUuid>& projectFileSongIDs,
                                    const IdeaRecordV1& idea);
// "Status · Key", or the status alone for a song without a key.
QString rowCaption(const SongListingRow& song);
// "<n> original recording(s) · source Idea retained".
QString footer(qsizetype recordingCount);

}  // namespace IdeaAttachmentText

// Attaches an idea to a song the writer picks (none at first). Once the application model has attached it,
// it calls `onAttached` with the song's id and then dismisses itself. While the model works the sheet
// cannot be closed.
class IdeaAttachmentSheet final : public StudioSheet {
    Q_OBJECT
public:
    using OnAttached = std::function<void(QUuid songID)>;

    IdeaAttachmentSheet(StudioAppModel& appModel, IdeaRecordV1 idea, OnAttached onAttached, QWidget* parent = nullptr);

    const IdeaRecordV1& idea() const { return m_idea; }
    const OnAttached& onAttached() const { return m_onAttached; }
    const std::optional<QUuid>& selectedSongID() const { return m_selectedSongID; }
    bool isAttaching() const { return m_isAttaching; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void refreshSongs();
    void choose(const QUuid& songID);
    void refresh();
    void attach();

    StudioAppModel& m_appModel;
    IdeaRecordV1 m_idea;
    OnAttached m_onAttached;
    std::optional<QUuid> m_selectedSongID;
    bool m_isAttaching = false;

    QStackedWidget* m_chooser = nullptr;
    QList<SongListingRow> m_eligible;
    RecyclingList* m_songs = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_attach = nullptr;
};

}  // namespace zoduze
