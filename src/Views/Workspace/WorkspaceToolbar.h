#pragma once

#include <QToolBar>

class QToolButton;

namespace zoduze {

class SaveStateLabel;
class SongNameLabel;
class SongWorkspaceModel;
class SongWorkspaceView;
class StudioSegmentedControl;

// The song window's toolbar: the song's name, the switch between the six workspace modes, the save state and
// the session, find, collaborators and focus buttons. It holds no state: it shows the model and raises the
// workspace view's sheets. Where the buttons' words do not fit beside the switch they show their symbols only,
// their words staying their accessible names and tooltips.
class WorkspaceToolbar final : public QToolBar {
    Q_OBJECT
public:
    static constexpr int pickerWidth = 610;

    explicit WorkspaceToolbar(SongWorkspaceView& view, QWidget* parent = nullptr);

    // Whether the buttons show their words now.
    bool showsButtonTexts() const { return m_showsTexts; }

private:
    void refreshPicker();
    void refreshSession();
    void refreshFocus();
    void refreshSaveState();
    // Words or symbols only, and the name's width, for the width the toolbar has.
    void fitContent();
    int buttonsWidth(Qt::ToolButtonStyle style) const;
    // The width of everything but the song's title and the buttons.
    int fixedWidth() const;
    int narrowestWidth() const;
    void setButtonTexts(QToolButton* button, const QString& text, const QString& toolTip);

    SongWorkspaceView& m_view;
    SongWorkspaceModel& m_model;
    QWidget* m_content;
    SongNameLabel* m_name;             // objectName "song-name"
    StudioSegmentedControl* m_picker;  // objectName "song-workspace-picker"
    SaveStateLabel* m_saveState;       // objectName "save-state-label"
    QToolButton* m_startSession;       // objectName "song-workspace-session"
    QToolButton* m_find;               // objectName "song-workspace-find"
    QToolButton* m_collaborators;      // objectName "song-workspace-collaborators"
    QToolButton* m_focus;              // objectName "song-workspace-focus"
    bool m_showsTexts = true;
};

}  // namespace zoduze
