#pragma once

#include <QWidget>

#include <functional>

class QFrame;
class QLabel;

namespace zoduze {

class SongWorkspaceModel;

// The workspace of one song over its model: for now the song's title and the mode it is in, between the song
// form and inspector rails.
class SongWorkspaceView final : public QWidget {
    Q_OBJECT
    // How far each rail is open, from 0 (closed) to 1; the rail animation moves these.
    Q_PROPERTY(qreal sidebarPresence READ sidebarPresence WRITE setSidebarPresence)
    Q_PROPERTY(qreal inspectorPresence READ inspectorPresence WRITE setInspectorPresence)
public:
    SongWorkspaceView(SongWorkspaceModel& model, bool includesToolbar, bool showsSidebar, bool showsInspector,
                      QWidget* parent = nullptr);

    SongWorkspaceModel& model() const { return m_model; }
    bool includesToolbar() const { return m_includesToolbar; }
    bool showsSidebar() const { return m_showsSidebar; }
    bool showsInspector() const { return m_showsInspector; }
    // The rail preferences change in place: the view keeps its editing state.
    void setShowsSidebar(bool shows);
    void setShowsInspector(bool shows);

    // Runs `change` (a rail preference or the focus mode) and moves the rails it opens or closes along the
    // rail animation, or at once when reduced motion is on. Rail changes outside it apply at once.
    void withRailAnimation(const std::function<void()>& change);

    qreal sidebarPresence() const { return m_sidebarPresence; }
    void setSidebarPresence(qreal presence);
    qreal inspectorPresence() const { return m_inspectorPresence; }
    void setInspectorPresence(qreal presence);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Opens or closes the rails as the preferences, focus mode and width now allow.
    void refreshRails();

    SongWorkspaceModel& m_model;
    const bool m_includesToolbar;
    bool m_showsSidebar;
    bool m_showsInspector;
    bool m_animatesRails = false;
    qreal m_sidebarPresence = 0;
    qreal m_inspectorPresence = 0;
    QFrame* m_sidebar;    // objectName "song-workspace-sidebar"
    QFrame* m_inspector;  // objectName "song-workspace-inspector"
    QLabel* m_title;      // objectName "song-workspace-title"
    QLabel* m_mode;       // objectName "song-workspace-mode"
};

}  // namespace zoduze
