#pragma once

#include <QWidget>

class QLabel;

namespace zoduze {

class SongWorkspaceModel;

// The workspace of one song over its model: for now the song's title and the mode it is in.
class SongWorkspaceView final : public QWidget {
    Q_OBJECT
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

private:
    void refresh();

    SongWorkspaceModel& m_model;
    const bool m_includesToolbar;
    bool m_showsSidebar;
    bool m_showsInspector;
    QLabel* m_title;  // objectName "song-workspace-title"
    QLabel* m_mode;   // objectName "song-workspace-mode"
};

}  // namespace zoduze
