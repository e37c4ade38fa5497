#include "Shell/ShellToolbar.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioStyleSheets.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Projects/LibraryQuery.h"
#include "Domain/Song/SongTitle.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/SongNameLabel.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Common/StudioSegmentedControl.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Library/LibraryView.h"
#include "Views/Workspace/SaveStateLabel.h"
#include "Views/Workspace/SongWorkspaceView.h"

#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>

namespace zoduze {

namespace {

QIcon toolbarIcon(const QString& symbol)
{
    return StudioSymbols::icon(symbol, StudioPalette::manuscriptIvory());
}

constexpr int pickerWidth = 560;

int routeIndex(ProjectRoute route)
{
    return int(route);
}

}  // namespace

ShellToolbar::ShellToolbar(AppShellView& shell, QToolBar& toolbar)
    : QObject(&shell)
    , m_shell(shell)
    , m_toolbar(toolbar)
{
    m_toolbar.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar.setIconSize(QSize(StudioSymbolSize::medium, StudioSymbolSize::medium));
    m_toolbar.setFloatable(false);
    m_toolbar.setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar.installEventFilter(this);
    // The buttons a narrow window has no room for wait behind the toolbar's overflow button, which Qt makes
    // without a keyboard stop: it is one, so Tab and Space reach them too.
    if (auto* overflow = m_toolbar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        overflow->setFocusPolicy(Qt::TabFocus);
        overflow->setAccessibleName(QStringLiteral("More toolbar buttons"));
        overflow->setToolTip(QStringLiteral("More toolbar buttons"));
        StudioFocusRing::attach(overflow, StudioRadius::chip);
    }

    AppNavigationModel& navigation = m_shell.navigation();
    // Connected after the shell's own handlers, so the content (and with it the library) is current here.
    bind(&navigation, &AppNavigationModel::routeChanged, this, [this] {
        rebuild();
        refreshPicker();
    });
    connect(&m_shell, &AppShellView::workspaceModelChanged, this, &ShellToolbar::rebuild);
    bind(&m_shell.appModel(), {&StudioAppModel::storageIsBlockedChanged, &StudioAppModel::isLoadingChanged}, this,
         [this] { rebuild(); });
    bind(&navigation, &AppNavigationModel::sortChanged, this, [this] { refreshSort(); });
    bind(&navigation,
         {&AppNavigationModel::projectSidebarVisibleChanged, &AppNavigationModel::projectInspectorVisibleChanged}, this,
         [this] { refreshSongControls(); });
}

bool ShellToolbar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_toolbar && event->type() == QEvent::Resize) fitPicker();
    return QObject::eventFilter(watched, event);
}

void ShellToolbar::fitPicker()
{
    if (!m_picker) return;
    // Before the window shows, the toolbar has no width of its own yet.
    const bool titles = !m_toolbar.isVisible() || m_toolbar.width() >= StudioWindowSize::minimumWidth;
    if (m_picker->showsTitles() != titles || m_picker->minimumWidth() == 0) {
        m_picker->setShowsTitles(titles);
        m_picker->setFixedWidth(titles ? pickerWidth : m_picker->sizeHint().width());
    }
    if (!m_songName) return;
    // On a narrow toolbar the song's name gives way too, down to a few letters, so that the picker keeps its
    // place between it and the overflow button.
    int titleWidth = SongNameLabel::maximumTitleWidth;
    if (!titles) {
        QLabel* title = m_songName->titleLabel();
        const int spacing = std::max(0, m_toolbar.layout()->spacing());
        const QMargins margins = m_toolbar.contentsMargins() + m_toolbar.layout()->contentsMargins();
        int others = m_picker->minimumWidth() + m_songName->sizeHint().width() - title->maximumWidth() + margins.left()
            + margins.right() + 6 * spacing;
        for (const char* name : {"back-to-library", "qt_toolbar_ext_button"})
            if (const auto* button = m_toolbar.findChild<QToolButton*>(QString::fromLatin1(name)))
                others += button->sizeHint().width();
        titleWidth = std::clamp(m_toolbar.width() - others, SongNameLabel::minimumTitleWidth,
                                SongNameLabel::maximumTitleWidth);
    }
    if (m_songName->titleLabel()->maximumWidth() != titleWidth) {
        m_songName->titleLabel()->setFixedWidth(titleWidth);
        m_songName->setTitle(m_songName->title());
    }
}

ShellToolbar::~ShellToolbar()
{
    releaseSearchField();
}

void ShellToolbar::rebuild()
{
    const bool library = m_shell.navigation().route().isLibrary();
    const Form form = library ? Form::library : Form::project;
    SongWorkspaceModel* model = library ? nullptr : m_shell.workspaceModel().get();
    LibraryView* shownLibrary = library ? m_shell.findChild<LibraryView*>() : nullptr;
    if (m_form && form == m_shownForm && model == m_shownModel && shownLibrary == m_library) return;
    // The library comes after the form shown while start-up loads: its search field joins the buttons there,
    // which would otherwise be made again just as they are.
    const bool searchArrives = m_form && form == Form::library && m_shownForm == Form::library && m_formAwaitsSearch
        && shownLibrary;

    // The toolbar is laid out once for the whole form, not again for each button it takes.
    QLayout* layout = m_toolbar.layout();
    if (layout) layout->setEnabled(false);
    if (searchArrives) {
        m_library = shownLibrary;
        addSearchField();
    } else {
        rebuildForm(form, model, shownLibrary);
    }
    // The toolbar shows its new buttons when it lays them out; that happens now, not at the next paint.
    if (layout) {
        layout->setEnabled(true);
        layout->activate();
    }
    leadFocusChain();
}

void ShellToolbar::rebuildForm(Form form, SongWorkspaceModel* model, LibraryView* shownLibrary)
{
    releaseSearchField();
    for (QAction* action : m_toolbar.actions()) m_toolbar.removeAction(action);
    // A control of the old form may be the one whose click brought us here: its objects go once it returns.
    if (m_form) m_form->deleteLater();
    m_form = new QObject(this);
    m_sortChoices.clear();
    m_songName = nullptr;
    m_picker = nullptr;
    m_saveState = nullptr;
    m_songForm = nullptr;
    m_inspector = nullptr;
    m_focus = nullptr;
    m_formAwaitsSearch = false;

    m_shownForm = form;
    m_shownModel = model;
    m_library = shownLibrary;
    if (form == Form::library) {
        buildLibrary();
    } else {
        buildProject();
    }
}

void ShellToolbar::leadFocusChain()
{
    // A widget joins the end of its window's focus chain when it is made, so each new form's buttons would
    // follow the library or the song, and the window's first Tab (and its focus as it opens) would land there.
    QList<QWidget*> stops;
    const auto addStop = [&stops](QWidget* widget) {
        if (widget->focusPolicy() != Qt::NoFocus && !stops.contains(widget)) stops.append(widget);
    };
    for (QAction* action : m_toolbar.actions()) {
        QWidget* widget = m_toolbar.widgetForAction(action);
        if (!widget) continue;
        addStop(widget);
        for (QWidget* part : widget->findChildren<QWidget*>()) addStop(part);
    }
    // The overflow button, made with the toolbar and so ahead of its buttons in the chain, ends the row.
    if (auto* overflow = m_toolbar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) addStop(overflow);
    // The toolbar is made before the content: its stops go straight after it, the one link that takes no
    // focus. Only a widget that takes focus can be linked, so the toolbar does for as long as the links take.
    const Qt::FocusPolicy policy = m_toolbar.focusPolicy();
    m_toolbar.setFocusPolicy(Qt::TabFocus);
    QWidget* previous = &m_toolbar;
    for (QWidget* stop : std::as_const(stops)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
    m_toolbar.setFocusPolicy(policy);
}

void ShellToolbar::releaseSearchField()
{
    if (!m_searchField) return;
    m_searchField->hide();
    m_searchField->setParent(m_library);
    m_searchField = nullptr;
}

QAction* ShellToolbar::addButton(const QString& text, const QString& symbol, const QString& toolTip,
                                 std::function<void()> triggered, bool iconOnly)
{
    auto* action = new QAction(toolbarIcon(symbol), text, m_form);
    action->setToolTip(toolTip);
    connect(action, &QAction::triggered, this, [triggered = std::move(triggered)] { triggered(); });
    m_toolbar.addAction(action);
    placeButton(action, iconOnly);
    return action;
}

QAction* ShellToolbar::addCommand(const QString& id, bool iconOnly)
{
    QAction* action = CommandRegistry::of(m_shell).action(id);
    m_toolbar.addAction(action);
    placeButton(action, iconOnly);
    return action;
}

void ShellToolbar::placeButton(QAction* action, bool iconOnly)
{
    auto* button = qobject_cast<QToolButton*>(m_toolbar.widgetForAction(action));
    if (!button) return;
    button->setAccessibleName(action->iconText());
    // A toolbar's buttons take no focus of their own; each of these is a stop for the keyboard.
    button->setFocusPolicy(Qt::TabFocus);
    StudioFocusRing::attach(button, StudioRadius::chip);
    if (iconOnly) button->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

QAction* ShellToolbar::addWidget(QWidget* widget)
{
    auto* action = new QWidgetAction(m_form);
    action->setDefaultWidget(widget);
    m_toolbar.addAction(action);
    return action;
}

void ShellToolbar::addSpacer()
{
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);
}

void ShellToolbar::buildLibrary()
{
    addSpacer();

    QAction* capture = addCommand(CommandID::quickCapture);
    m_toolbar.widgetForAction(capture)->setObjectName(QStringLiteral("quick-capture"));

    auto* sortMenu = new QMenu;
    sortMenu->setObjectName(QStringLiteral("sort-projects-menu"));
    // The menu has no parent widget: the form's holder takes it down with the rest.
    connect(m_form, &QObject::destroyed, sortMenu, &QObject::deleteLater);
    sortMenu->addSection(QStringLiteral("Sort projects"));
    auto* sortGroup = new QActionGroup(sortMenu);
    sortGroup->setExclusive(true);
    for (const SongLibrarySort sort :
         {SongLibrarySort::recentlyModified, SongLibrarySort::created, SongLibrarySort::name}) {
        QAction* choice = sortMenu->addAction(displayName(sort));
        choice->setCheckable(true);
        sortGroup->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, sort] { m_shell.navigation().setSort(sort); });
        m_sortChoices.append(choice);
    }
    QAction* sortAction = addButton(QStringLiteral("Sort Projects"), QStringLiteral("arrow.up.arrow.down"),
                                    QStringLiteral("Sort projects"), [] {});
    sortAction->setMenu(sortMenu);
    if (auto* button = qobject_cast<QToolButton*>(m_toolbar.widgetForAction(sortAction))) {
        button->setObjectName(QStringLiteral("sort-projects"));
        button->setPopupMode(QToolButton::InstantPopup);
    }
    refreshSort();

    addCommand(CommandID::openProject);
    addCommand(CommandID::importSong);
    addCommand(CommandID::newSong);
    addSearchField();
}

void ShellToolbar::addSearchField()
{
    m_formAwaitsSearch = !m_library;
    if (m_library && m_library->searchField()) {
        m_searchField = m_library->searchField();
        // Fusion edges a field a shade darker than the window, which vanishes on the studio's black: the field
        // takes the control outline, and the focus ring's ivory while it holds the focus.
        m_searchField->setStyleSheet(StudioStyleSheets::searchField(StudioStyleSheets::FieldSize::compact));
        m_searchField->setMinimumWidth(180);
        m_searchField->setMaximumWidth(260);
        auto* holder = new QWidget;
        holder->setObjectName(QStringLiteral("library-search-holder"));
        holder->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(8, 0, 8, 0);
        layout->addWidget(m_searchField);
        m_searchField->show();
        addWidget(holder);
    }
}

void ShellToolbar::buildProject()
{
    AppShellView& shell = m_shell;
    QAction* back = addCommand(CommandID::backToLibrary, true);
    m_toolbar.widgetForAction(back)->setObjectName(QStringLiteral("back-to-library"));

    SongWorkspaceModel* model = m_shownModel;
    if (!model) {
        addSpacer();
        return;
    }

    m_songName = new SongNameLabel;
    addWidget(m_songName);
    addSpacer();

    m_picker = new StudioSegmentedControl;
    m_picker->setObjectName(QStringLiteral("song-workspace-picker"));
    m_picker->setAccessibleName(QStringLiteral("Song workspace"));
    for (const ProjectRoute route : allCases<ProjectRoute>()) {
        m_picker->addSegment(rawValue(route), ProjectRouteTexts::title(route), ProjectRouteTexts::symbol(route),
                             ProjectRouteTexts::helpText(route));
    }
    fitPicker();
    connect(m_picker, &StudioSegmentedControl::segmentChosen, this, [this](int index) {
        m_shell.projectRouteBinding().set(ProjectRoute(index));
        refreshPicker();
    });
    addWidget(m_picker);
    addSpacer();

    m_saveState = new SaveStateLabel(model->saveState());
    addWidget(m_saveState);
    addCommand(CommandID::findInSong, true);
    AppNavigationModel& navigation = m_shell.navigation();
    // The Song Form rail never animates: it is the narrow one that the manuscript makes room for first.
    m_songForm = addButton(
        {}, QStringLiteral("sidebar.left"), {},
        [&navigation] { navigation.setProjectSidebarVisible(!navigation.projectSidebarVisible()); }, true);
    addButton(
        QStringLiteral("Collaborators"), QStringLiteral("person.2"), QStringLiteral("Show collaborators"),
        [&shell] { shell.setShowsCollaborators(true); }, true);
    m_inspector = addButton(
        {}, QStringLiteral("sidebar.right"), {},
        [this, &navigation] {
            changeRails(
                [&navigation] { navigation.setProjectInspectorVisible(!navigation.projectInspectorVisible()); });
        },
        true);
    m_toolbar.widgetForAction(m_inspector)->setObjectName(QStringLiteral("toggle-project-inspector"));
    m_focus = addCommand(CommandID::toggleFocus, true);

    refreshPicker();
    bind(model, &SongWorkspaceModel::isFocusModeChanged, m_form, [this] { refreshSongControls(); });
    // Every key and every save change the song: of the song controls only its name can follow it.
    bindEvent(model, &SongWorkspaceModel::songChanged, m_form, [this] { refreshSongName(); });
    // Each key passes through three save states: they change the label alone.
    bind(model, &SongWorkspaceModel::saveStateChanged, m_form, [this] {
        if (m_shownModel && m_songForm) m_saveState->setState(m_shownModel->saveState());
    });
}

void ShellToolbar::refreshSort()
{
    const SongLibrarySort current = m_shell.navigation().sort();
    for (int index = 0; index < m_sortChoices.size(); ++index) {
        m_sortChoices.at(index)->setChecked(SongLibrarySort(index) == current);
    }
}

void ShellToolbar::refreshPicker()
{
    if (m_picker) m_picker->setCurrentIndex(routeIndex(m_shell.projectRouteBinding().get()));
}

void ShellToolbar::refreshSongName()
{
    SongWorkspaceModel* model = m_shownModel;
    if (!model || !m_songForm) return;
    m_songName->setTitle(model->song() ? SongTitle::shown(model->song()->title) : QStringLiteral("Song"));
}

void ShellToolbar::refreshSongControls()
{
    SongWorkspaceModel* model = m_shownModel;
    if (!model || !m_songForm) return;
    const AppNavigationModel& navigation = m_shell.navigation();

    refreshSongName();
    m_saveState->setState(model->saveState());

    const auto setTexts = [this](QAction* action, const QString& text, const QString& toolTip) {
        // The menu item of a shared command keeps its own title; the button shows the icon text.
        if (action == m_focus) action->setIconText(text);
        else action->setText(text);
        action->setToolTip(toolTip);
        // A name set again is announced again: only a new one is set.
        if (QWidget* button = m_toolbar.widgetForAction(action); button && button->accessibleName() != text)
            button->setAccessibleName(text);
    };
    if (navigation.projectSidebarVisible()) {
        setTexts(m_songForm, QStringLiteral("Hide Song Form"),
                 QStringLiteral("Hide Song Form sidebar. In a narrow window, Zoduze keeps the manuscript full width "
                                "and restores Song Form when there is room."));
    } else {
        setTexts(m_songForm, QStringLiteral("Show Song Form"),
                 QStringLiteral("Show Song Form sidebar when there is room. In a narrow window, Zoduze keeps the "
                                "manuscript full width."));
    }
    if (navigation.projectInspectorVisible()) {
        setTexts(m_inspector, QStringLiteral("Hide Inspector"),
                 QStringLiteral("Hide Inspector. In a narrow window, Zoduze keeps the manuscript full width and "
                                "restores the Inspector when there is room."));
    } else {
        setTexts(m_inspector, QStringLiteral("Show Inspector"),
                 QStringLiteral("Show Inspector when there is room. In a narrow window, Zoduze keeps the manuscript "
                                "full width."));
    }
    QString focusSymbol;
    if (model->isFocusMode()) {
        setTexts(m_focus, QStringLiteral("Show Workspace Rails"), QStringLiteral("Exit Focus Mode"));
        focusSymbol = QStringLiteral("rectangle.split.3x1");
    } else {
        setTexts(m_focus, QStringLiteral("Focus Mode"), QStringLiteral("Hide both workspace rails"));
        focusSymbol = QStringLiteral("rectangle.center.inset.filled");
    }
    // Every edit passes here: the button is drawn again only when its symbol changes.
    if (m_focus->property("symbol").toString() != focusSymbol) {
        m_focus->setIcon(toolbarIcon(focusSymbol));
        m_focus->setProperty("symbol", focusSymbol);
    }
}

void ShellToolbar::toggleFocusMode()
{
    SongWorkspaceModel* model = m_shownModel;
    if (!model) return;
    changeRails([model] { model->setFocusMode(!model->isFocusMode()); });
}

void ShellToolbar::changeRails(const std::function<void()>& change)
{
    auto* workspace = m_shell.findChild<SongWorkspaceView*>(QStringLiteral("song-workspace-content"));
    if (workspace && &workspace->model() == m_shownModel) {
        workspace->withRailAnimation(change);
    } else {
        change();
    }
}

}  // namespace zoduze
