#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/NavigationPolicies.h"
#include "Views/Workspace/LyricEditingSession.h"

#include <QMap>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <limits>
#include <optional>
#include <utility>

class QFrame;
class QToolBar;
class QVBoxLayout;

namespace zoduze {

class LyricEditingSession;
class ProfessionalSessionConsole;
class ShellPresentation;
class SongEditHistory;
class SongWorkspaceModel;
class WorkspaceToolbar;

// The frame of one open song: "Opening song…" while the model loads, "Song unavailable" when it has no song,
// else the conflict banner, the session console, the row of the song form rail, the current mode's view and
// the inspector rail, and the take transport. It owns the editing session its manuscript and inspector share,
// presents the collaborators, search and session summary sheets, takes the Song menu's commands of its own
// window, and keeps the mode on Takes while this song records.
class SongWorkspaceView final : public QWidget {
    Q_OBJECT
    // How far each rail is open, from 0 (closed) to 1; the rail animation moves these.
    Q_PROPERTY(qreal sidebarPresence READ sidebarPresence WRITE setSidebarPresence)
    Q_PROPERTY(qreal inspectorPresence READ inspectorPresence WRITE setInspectorPresence)
public:
    static constexpr int sidebarMinimumWidth = 185;
    static constexpr int sidebarIdealWidth = 220;
    static constexpr int sidebarMaximumWidth = 260;
    static constexpr int inspectorMinimumWidth = 250;
    static constexpr int inspectorIdealWidth = 320;
    static constexpr int inspectorMaximumWidth = 360;

    // Made at once, or in parts: the frame and the page's estimates first, then, a part at each call of
    // prepareNextPart while the view is hidden, the rest; whatever is still to make when it shows is made then.
    enum class Making { atOnce, inParts };

    SongWorkspaceView(SongWorkspaceModel& model, bool includesToolbar, bool showsSidebar, bool showsInspector,
                      QWidget* parent = nullptr, Making making = Making::atOnce);
    ~SongWorkspaceView() override;

    SongWorkspaceModel& model() const { return m_model; }
    LyricEditingSession& editingSession() const { return *m_editingSession; }
    bool includesToolbar() const { return m_includesToolbar; }
    bool showsSidebar() const { return m_showsSidebar; }
    bool showsInspector() const { return m_showsInspector; }
    // The rail preferences change in place: the view keeps its editing state.
    void setShowsSidebar(bool shows);
    void setShowsInspector(bool shows);

    // The toolbar a song window adds, with the song's name, the mode switch, the save state and the song's
    // buttons; none when the view was made without it.
    QToolBar* studioToolbar() const;

    // The song's title as the title rule shows it (SongTitle::shown), "Song" while none is loaded; the
    // window shows it as its title.
    QString title() const;

    // The width of the workspace row when it was last laid out; infinite until then.
    double availableWidth() const { return m_availableWidth; }
    // The rails the preferences, focus mode and measured width allow now.
    ResponsiveWorkspaceRailLayout rails() const;
    // The view of the current mode; none until the song is loaded. The manuscript is kept across changes of mode,
    // every other mode's view is made anew each time it is entered.
    QWidget* modeView() const { return m_modeView; }

    bool showsCollaborators() const { return m_showsCollaborators; }
    void setShowsCollaborators(bool shows);
    bool showsSongSearch() const { return m_showsSongSearch; }
    void setShowsSongSearch(bool shows);
    bool showsSessionSummary() const { return m_showsSessionSummary; }
    void setShowsSessionSummary(bool shows);

    // Switches to the mode whose raw value `object` is; anything else (nothing, not a text, no such mode)
    // changes nothing. False when it changed nothing.
    bool selectWorkspace(const QVariant& object);
    // Toggles focus mode, moving the rails along the rail animation.
    void toggleFocusMode();
    // Deletes the section as the model does, as one entry of the song's history; the section that takes its
    // place is selected and, when the deleted one held the caret, takes it.
    void deleteSection(const QUuid& sectionID);
    // Runs the window's section command `id` on the section named, wherever the caret is; false when no
    // handler could run it.
    bool runSectionCommand(const QString& id, const QUuid& sectionID);
    // The song's edits in the order they were made, for Undo and Redo.
    SongEditHistory& history() const { return *m_history; }

    // Runs `change` (a rail preference or the focus mode) and moves the rails it opens or closes along the
    // rail animation, or at once when reduced motion is on. Rail changes outside it apply at once.
    void withRailAnimation(const std::function<void()>& change);

    qreal sidebarPresence() const { return m_sidebarPresence; }
    void setSidebarPresence(qreal presence);
    qreal inspectorPresence() const { return m_inspectorPresence; }
    void setInspectorPresence(qreal presence);

    // Makes the next part of a view made in parts while it is hidden: the writing inspector, then the lines the
    // page's top shows in a view of `shownSize`. False when nothing was left to make.
    bool prepareNextPart(QSize shownSize);

    // Loads the typefaces a song's page and inspector set their text in, once in the program's life. A song
    // being opened calls it while its song is read on other threads, so that its first frame does not wait
    // for the font files then.
    static void loadTypefaces();

    // Moves the keyboard focus one stop on in reading order: the toolbar, the Song Form, the current mode's page,
    // then the inspector, whatever order their widgets were made in. False when the focus is in none of them.
    bool moveFocusInReadingOrder(bool next);

signals:
    void titleChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum class State { loading, unavailable, content };

    void registerCommands();
    void refreshState();
    void buildContent();
    // The inspector rail's content; made with the content unless the view is made in parts.
    void makeInspector();
    void refreshModeView();
    void refreshBars();
    // Opens or closes the rails as the preferences, focus mode and width now allow.
    void refreshRails();
    // While this song records, any mode but Takes returns to Takes with a message.
    void guardLeavingTakes();
    void songChanged();
    bool isWriting() const;
    // The section the Song menu's section commands act on: the one holding the caret while a lyric line of
    // the page has it, else the one selected.
    std::optional<QUuid> commandSection() const;
    // Where the caret is while a lyric line of this window's page holds the keyboard focus.
    std::optional<LyricEditingContext> caretInPage() const;
    // Undo and Redo take back and do again the song's edits in the order they were made, unless a field outside
    // the page holds the focus with a history of its own; the Edit menu names what they would do.
    void registerHistoryCommands();
    void refreshHistoryTitles();
    bool historyHasTheKeys() const;
    // The caret into the lyric line last edited, else the first, while the page writes.
    void placeCaretInLine();
    // The keyboard into the current mode's page, where it was when the writer last left that mode: the same
    // control, or the one of the same name in a page made anew (also by an earlier view of the song); else the
    // caret into its line in Write, or the page's first stop.
    void focusModeView();
    // Notes where the keyboard is in the page of `mode`, which it is leaving.
    void rememberModeFocus(WorkspaceMode mode, QWidget* focused);
    // The steps of making the view after its toolbar, in the order they run: the sheets it presents (collaborators,
    // song search, session summary); the bindings to the model, the commands and the history and focus followers.
    void makePresentations();
    void followModel();
    // The keyboard goes into the mode's page once the song first shows: in Write the caret into the lyric line
    // last edited, else the first; in another mode where the writer left that mode's page, in this view or an
    // earlier one of the song, else on its first control.
    void placeFirstCaret();

    SongWorkspaceModel& m_model;
    // The song's title as stored and as shown, as last asked: every key and save asks again for the same title.
    mutable std::optional<std::pair<QString, QString>> m_shownTitle;
    LyricEditingSession* m_editingSession;
    const bool m_includesToolbar;
    bool m_showsSidebar;
    bool m_showsInspector;
    bool m_showsCollaborators = false;
    bool m_showsSongSearch = false;
    bool m_showsSessionSummary = false;
    double m_availableWidth = std::numeric_limits<double>::infinity();
    bool m_animatesRails = false;
    qreal m_sidebarPresence = 0;
    qreal m_inspectorPresence = 0;
    std::optional<ZoduzeSongDocumentV1> m_document;
    QString m_title;

    QVBoxLayout* m_layout;
    WorkspaceToolbar* m_toolbar = nullptr;  // objectName "song-workspace-toolbar"
    std::optional<State> m_state;
    QWidget* m_stateView = nullptr;          // "song-workspace-loading", "song-workspace-unavailable" or the content
    QWidget* m_conflictBanner = nullptr;     // a ConflictBanner, objectName "conflict-banner"
    QWidget* m_saveFailureBanner = nullptr;  // a SaveFailureBanner, objectName "save-failure-banner"
    QWidget* m_sessionConsole = nullptr;     // the console's place
    QPointer<ProfessionalSessionConsole> m_console;
    QWidget* m_row = nullptr;     // objectName "song-workspace-row"
    QFrame* m_sidebar = nullptr;  // objectName "song-workspace-sidebar"
    QFrame* m_sidebarDivider = nullptr;
    QFrame* m_inspector = nullptr;  // objectName "song-workspace-inspector-rail"
    QFrame* m_inspectorDivider = nullptr;
    QVBoxLayout* m_modeSlot = nullptr;
    QPointer<QWidget> m_modeView;
    // The write mode's page, kept across visits to the other modes.
    QPointer<QWidget> m_manuscript;
    QWidget* m_transport = nullptr;  // a PersistentTakeTransport, objectName "take-transport"
    ShellPresentation* m_collaborators;
    ShellPresentation* m_songSearch;
    ShellPresentation* m_sessionSummary;
    SongEditHistory* m_history;
    QPointer<QObject> m_historyCommands;
    QMetaObject::Connection m_focusFollower;
    long long m_revision = -1;
    // The section a section command was asked for by name, while it runs.
    std::optional<QUuid> m_namedSection;
    bool m_placedFirstCaret = false;
    const Making m_making;
    bool m_inspectorPending = false;
    bool m_pagePrepared = false;
    // The mode whose page shows; none before the first.
    std::optional<WorkspaceMode> m_shownMode;
    // Where the keyboard was in a mode's page when the writer left it: the control itself while it lives (the
    // manuscript is kept), else its name and its place among the page's controls of that name.
    struct ModeFocus {
        QPointer<QWidget> widget;
        QString name;
        qsizetype occurrence = 0;
    };
    QMap<WorkspaceMode, ModeFocus> m_modeFocus;
};

}  // namespace zoduze
