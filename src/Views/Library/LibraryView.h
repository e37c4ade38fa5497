#pragma once

#include "Domain/Ideas/IdeaRecord.h"
#include "Domain/Song/SongListingRow.h"
#include "Navigation/LibraryRoute.h"

#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QStackedWidget;
class QTimer;

namespace zoduze {

class AppNavigationModel;
class LibraryHeader;
class LibrarySidebar;
class IdeasInbox;
class RecyclingList;
class ShellPresentation;
class SongLibraryRow;
class StudioAppModel;

// What the library asks of the window that hosts it, in this order. None returns anything; an action the
// host leaves empty does nothing, so a designated initialiser may name only the actions it needs.
struct LibraryActions {
    std::function<void(const SongListingRow&)> onOpenSong{};
    std::function<void(QUuid)> onOpenSongID{};
    std::function<void(const SongListingRow&)> onOpenSongInNewWindow{};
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

// The library of the primary window: the sidebar of routes and tags beside the content column, which shows
// the songs (under the library's heading) or, on the Ideas route, the Ideas. It keeps the application
// model's query in step with the navigation model's route, search text and sort, leaving the refinements
// as they are, and asks before a song's project or an Idea is deleted.
class LibraryView final : public QWidget {
    Q_OBJECT
public:
    LibraryView(StudioAppModel& appModel, AppNavigationModel& navigation, LibraryActions actions,
                QWidget* parent = nullptr);
    ~LibraryView() override;

    const LibraryActions& actions() const { return m_actions; }
    // Opens the settings window; views cannot reach the windows themselves, so the shell hands this in.
    void setShowSettings(std::function<void()> showSettings) { m_showSettings = std::move(showSettings); }
    // The model has listed the library just now, as start-up does right before its library first shows: the
    // first appearance lists it again only for a query of its own.
    void setListedJustNow() { m_listedJustNow = true; }
    const std::function<void()>& showSettings() const { return m_showSettings; }
    // The search field, bound to the navigation model's search text. The window shows it in its toolbar; it
    // lives as long as the library, wherever the window has put it.
    QLineEdit* searchField() const { return m_search; }

    // The tags of the listed songs and Ideas: each text once (letter case counts), sorted ignoring case.
    // `seenTags`, when given, is left holding each of them.
    static QStringList collectTags(const QList<SongListingRow>& songs, const QList<IdeaRecordV1>& ideas,
                                   QSet<QString>* seenTags = nullptr);
    const QStringList& tags() const { return m_tags; }
    // Recent, no search text and no Ideas listed: with no songs either, the room is new.
    bool isFirstWritingRoom() const { return m_isFirstWritingRoom; }
    // Shared With Me or Reviews without a search and without a cloud session: only an account fills them.
    bool localCloudRouteNeedsAccount() const { return m_localCloudRouteNeedsAccount; }
    // The search field's prompt for the active route.
    QString searchPrompt() const;

    // The song row and the Idea row that hold the keyboard's place.
    const std::optional<QUuid>& focusedSongID() const { return m_focusedSongID; }
    const std::optional<QUuid>& focusedIdeaID() const { return m_focusedIdeaID; }
    const std::optional<QUuid>& selectedIdeaID() const { return m_selectedIdeaID; }

    // While set, the confirmation to delete it shows; every way of closing the confirmation clears it.
    const std::optional<SongListingRow>& pendingDelete() const { return m_pendingDelete; }
    void setPendingDelete(std::optional<SongListingRow> song);
    const std::optional<IdeaRecordV1>& pendingIdeaDelete() const { return m_pendingIdeaDelete; }
    void setPendingIdeaDelete(std::optional<IdeaRecordV1> idea);

    // What stands for the songs now: the cloud placeholder, the first writing-room guide, the song list or the
    // empty state, chosen in that order.
    QWidget* songsContent() const;

    // The song list, and the card showing `songID` while it has one (only cards in view, and the one holding
    // the keyboard's place, exist).
    RecyclingList* songList() const { return m_songs; }
    IdeasInbox* ideasInbox() const { return m_ideas; }
    SongLibraryRow* songRow(const QUuid& songID) const;

    // The menu of a song's card: opening, the project file and library operations, and the trash.
    QMenu* songMenu(const SongListingRow& song, QWidget* parent);

    // Saves a song that lives only in the library as a project package where the person chooses, then opens it.
    void saveLegacyProject(const SongListingRow& song);
    // Copies a song's project into a new package where the person chooses, then opens the copy.
    void duplicateProject(const SongListingRow& song);
    // Links a song whose package has moved to the package the person chooses.
    void locateProject(const SongListingRow& song);

    // The keyboard into the library, as the window comes back to it from a song: onto the selected song's card
    // (the song just left) once it is listed, else the list's first card; until songs are listed, and on the
    // Ideas route, the library's first control.
    void takeKeyboard();

    LibrarySidebar* sidebar() const { return m_sidebar; }
    LibraryHeader* header() const { return m_header; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The first appearance: the query from the navigation model, a listing now (unless the model has just listed
    // that query) and another after the delay.
    void appear();
    void routeChanged();
    // When a new query is listed: after the pause the model waits for, as typing comes in bursts, or at once
    // for what the writer chose in one act (a route, an order).
    enum class Listing { afterPause, atOnce };
    // The route's filter with the navigation's search text and sort, written as one change.
    void writeNavigation(const LibraryRoute& route, Listing listing);
    // Replaces the model's query once with `change` made to it, then lists it as `listing` says.
    void writeQuery(const std::function<void(SongLibraryQuery&)>& change, Listing listing);
    void recomputeDerived();
    // Puts the content the songs, the route, the search and the session call for in the songs page.
    void chooseSongsContent();
    // The view's parts, made in this order by the constructor: the song list, the page that holds it, the
    // ideas page, the search field, what follows the models, and the confirmations.
    void makeSongList();
    void makeSongsPage();
    void makeIdeasPage();
    void makeSearchField();
    void followModels();
    void makeConfirmations();
    // Brings the song list to the model's songs in place.
    void reconcileSongs();
    // Takes in the songs the model listed after those already listed.
    void extendSongs();
    // The keyboard's place and the scroll anchor, once songs are listed.
    void followListedSongs();
    // Appends the tags of `more` not `seen` yet, and notes them; sorts tags ignoring case.
    static void addTags(QStringList& tags, QSet<QString>& seen, const QStringList& more);
    static void sortTags(QStringList& tags);
    SongLibraryRow* makeSongRow(QWidget* parent);
    void selectSong(const QUuid& songID);
    void openSong(const QUuid& songID);
    void selectedSongChanged();
    // Scrolls the anchored song's card to the middle, unless it is there.
    void followScrollAnchor();

    StudioAppModel& m_appModel;
    AppNavigationModel& m_navigation;
    LibraryActions m_actions;
    std::function<void()> m_showSettings;
    LibrarySidebar* m_sidebar;
    LibraryHeader* m_header;
    QStackedWidget* m_content;  // objectName "project-library-content"
    QWidget* m_songsPage;       // objectName "library-songs-page"
    QWidget* m_ideasPage;       // objectName "ideas-inbox"
    IdeasInbox* m_ideas = nullptr;
    QStackedWidget* m_songsStack;  // objectName "library-songs-content"
    QWidget* m_songList;           // objectName "library-song-list"
    RecyclingList* m_songs;        // objectName "library-song-rows"
    QTimer* m_dateTimer;           // repaints the cards' dates
    QWidget* m_guide;              // objectName "first-writing-room-guide", centred on its host
    QWidget* m_cloudPlaceholder = nullptr;
    QWidget* m_emptyState = nullptr;
    // What the rebuilt contents were built from: the route's title and the cloud configuration; the search's
    // emptiness.
    QString m_cloudPlaceholderKey;
    std::optional<bool> m_emptyStateSearchEmpty;
    QPointer<QLineEdit> m_search;  // objectName "library-search"
    ShellPresentation* m_songDeleteConfirmation = nullptr;
    ShellPresentation* m_ideaDeleteConfirmation = nullptr;

    bool m_hasAppeared = false;
    bool m_listedJustNow = false;
    LibraryRoute m_route;
    QStringList m_tags;
    QSet<QString> m_tagsSeen;
    bool m_isFirstWritingRoom = false;
    bool m_localCloudRouteNeedsAccount = false;
    std::optional<SongListingRow> m_pendingDelete;
    std::optional<IdeaRecordV1> m_pendingIdeaDelete;
    std::optional<QUuid> m_selectedIdeaID;
    std::optional<QUuid> m_focusedSongID;
    // Set from takeKeyboard() until a song's card has taken the keyboard.
    bool m_takesKeyboard = false;
    std::optional<QUuid> m_focusedIdeaID;
};

}  // namespace zoduze
