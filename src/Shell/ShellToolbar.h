#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QToolBar;
class QWidget;

namespace zoduze {

class AppShellView;
class LibraryView;
class SaveStateLabel;
class SongNameLabel;
class SongWorkspaceModel;
class StudioSegmentedControl;

// The primary window's toolbar in its two forms. In the library: Quick Capture, the sort menu, Open Project,
// Import Song, New Song and the library's search field. On a song: Back to Library and, once the window holds
// the song's model, the song's name, the workspace picker and the song's controls. The form is built again
// when the route or the window's model changes; the texts that follow the navigation model and the song's
// model change in place. The controls hold no state: the commands' buttons show the window's actions of
// those commands, the others raise one of the shell's flags or write a preference, and the shell disables the
// toolbar while storage is blocked.
class ShellToolbar final : public QObject {
    Q_OBJECT
public:
    ShellToolbar(AppShellView& shell, QToolBar& toolbar);
    ~ShellToolbar() override;

    // Builds the form that the route, the window's model and the shown library call for, unless it stands.
    void rebuild();
    // The shown song's focus mode, switched inside the rail animation.
    void toggleFocusMode();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Form { none, library, project };

    // Takes the form shown down and builds `form` in its place.
    void rebuildForm(Form form, SongWorkspaceModel* model, LibraryView* shownLibrary);
    void buildLibrary();
    // The library's search field at the end of the library's form.
    void addSearchField();
    void buildProject();
    // Puts the library's field back under the library, so that taking the form down leaves it alive.
    void releaseSearchField();
    // Puts the toolbar's keyboard stops, in the order they stand, at the head of the window's focus chain.
    void leadFocusChain();

    QAction* addButton(const QString& text, const QString& symbol, const QString& toolTip,
                       std::function<void()> triggered, bool iconOnly = false);
    // The window's action of the command, shared with its menus.
    QAction* addCommand(const QString& id, bool iconOnly = false);
    void placeButton(QAction* action, bool iconOnly);
    QAction* addWidget(QWidget* widget);
    void addSpacer();

    // In place: what follows the navigation model and the song's model.
    void refreshSort();
    void refreshPicker();
    // The picker's titles where the toolbar is as wide as the smallest window; its symbols alone on a narrower
    // one, so that it stays in the toolbar rather than behind the overflow button.
    void fitPicker();
    void refreshSongControls();
    void refreshSongName();
    // Runs a rail change inside the rail animation of the song's view, when it shows.
    void changeRails(const std::function<void()>& change);

    AppShellView& m_shell;
    QToolBar& m_toolbar;
    // Owns the actions of the form shown, and with them its widgets.
    QObject* m_form = nullptr;
    Form m_shownForm = Form::none;
    SongWorkspaceModel* m_shownModel = nullptr;
    QPointer<LibraryView> m_library;
    QPointer<QLineEdit> m_searchField;
    // The library's form was built before there was a library, and so without its search field.
    bool m_formAwaitsSearch = false;

    QList<QAction*> m_sortChoices;
    QPointer<SongNameLabel> m_songName;
    QPointer<StudioSegmentedControl> m_picker;
    QPointer<SaveStateLabel> m_saveState;
    QPointer<QAction> m_songForm;
    QPointer<QAction> m_inspector;
    QPointer<QAction> m_focus;
};

}  // namespace zoduze
