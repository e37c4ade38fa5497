#pragma once

#include "Domain/Ideas/IdeaRecord.h"
#include "Domain/Song/SongRecord.h"

#include <QLineEdit>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class QListWidget;
class QListWidgetItem;

namespace zoduze {

class AppNavigationModel;
class StudioAppModel;

// What the library asks of the window that hosts it, in this order. None returns anything; an action the
// host leaves empty does nothing, so a designated initialiser may name only the actions it needs.
struct LibraryActions {
    std::function<void(const SongRecord&)> onOpenSong{};
    std::function<void(QUuid)> onOpenSongID{};
    std::function<void(const SongRecord&)> onOpenSongInNewWindow{};
    std::function<void()> onCreateSong{};
    std::function<void()> onQuickCapture{};
    std::function<void()> onOpenProject{};
    std::function<void()> onCreateDemoSong{};
    std::function<void()> onRequestCloudAccount{};
    std::function<void(const IdeaRecordV1&)> onOpenIdea{};
    std::function<void(const IdeaRecordV1&)> onAttachIdea{};
    std::function<void()> onImportCaptureIdea{};
    std::function<void()> onImportArchive{};
};

// The library of the primary window: for now the application model's songs by title, each opened by
// activating its row.
class LibraryView final : public QWidget {
    Q_OBJECT
public:
    LibraryView(StudioAppModel& appModel, AppNavigationModel& navigation, LibraryActions actions,
                QWidget* parent = nullptr);
    ~LibraryView() override;

    const LibraryActions& actions() const { return m_actions; }
    // Opens the settings window; views cannot reach the windows themselves, so the shell hands this in.
    void setShowSettings(std::function<void()> showSettings) { m_showSettings = std::move(showSettings); }
    const std::function<void()>& showSettings() const { return m_showSettings; }
    // The search field, bound to the navigation model's search text. The window shows it in its toolbar; it
    // lives as long as the library, wherever the window has put it.
    QLineEdit* searchField() const { return m_search; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Brings the song list to the model's songs in place.
    void reconcileSongs();
    void activate(QListWidgetItem* item);

    StudioAppModel& m_appModel;
    AppNavigationModel& m_navigation;
    LibraryActions m_actions;
    std::function<void()> m_showSettings;
    QListWidget* m_songs;          // objectName "library-songs"
    QPointer<QLineEdit> m_search;  // objectName "library-search"
};

}  // namespace zoduze
