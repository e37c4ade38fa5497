#pragma once

#include <QToolBar>

class QHBoxLayout;
class QToolButton;

namespace zoduze {

class SaveStateLabel;
class SongNameLabel;
class SongWorkspaceModel;
class SongWorkspaceView;
class StudioSegmentedControl;

// The song window's toolbar: the song's name, the switch between the six workspace modes, the save state and
// the session, find, collaborators and focus buttons. It holds no state: it shows the model and raises the
// workspace view's sheets. Where the window is narrow the items give way in turn: the name is cut short, the
// buttons show their symbols only, then the switch does, and in the narrowest window the switch takes a row of
// its own under the others. Words not shown stay the accessible names and say themselves on hover.
class WorkspaceToolbar final : public QToolBar {
    Q_OBJECT
public:
    static constexpr int pickerWidth = 610;

    explicit WorkspaceToolbar(SongWorkspaceView& view, QWidget* parent = nullptr);

    // Whether the buttons show their words now, and whether the switch stands in a row of its own.
    bool showsButtonTexts() const { return m_showsTexts; }
    bool showsPickerBelow() const { return m_pickerBelow; }

private:
    // The mode picker's segments and choice; then the content's two rows: all in the top one, the bottom one
    // empty until the picker moves there (see `placePicker`).
    void preparePicker();
    void layOutContent();
    void refreshPicker();
    void refreshSession();
    void refreshFocus();
    void refreshSaveState();
    // Words or symbols only, one row or two, and the name's width, for the width the toolbar has.
    void fitContent();
    int buttonsWidth(Qt::ToolButtonStyle style) const;
    // The switch's width with its titles or with its symbols only.
    int pickerWidthShowing(bool titles) const;
    // The width of everything in the first row but the song's title, the buttons and the switch.
    int fixedWidth() const;
    int narrowestWidth() const;
    void placePicker(bool below);
    void setButtonTexts(QToolButton* button, const QString& text, const QString& toolTip);

    SongWorkspaceView& m_view;
    SongWorkspaceModel& m_model;
    QWidget* m_content;
    QHBoxLayout* m_top = nullptr;      // the name, the switch while it fits there, the save state and the buttons
    QHBoxLayout* m_below = nullptr;    // the switch in the narrowest window
    SongNameLabel* m_name;             // objectName "song-name"
    StudioSegmentedControl* m_picker;  // objectName "song-workspace-picker"
    SaveStateLabel* m_saveState;       // objectName "save-state-label"
    QToolButton* m_startSession;       // objectName "song-workspace-session"
    QToolButton* m_find;               // objectName "song-workspace-find"
    QToolButton* m_collaborators;      // objectName "song-workspace-collaborators"
    QToolButton* m_focus;              // objectName "song-workspace-focus"
    bool m_showsTexts = true;
    bool m_pickerBelow = false;
    mutable int m_pickerSymbolsWidth = -1;
};

}  // namespace zoduze
