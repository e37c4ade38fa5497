#include "Views/Workspace/WorkspaceToolbar.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Views/Common/SongNameLabel.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Common/StudioSegmentedControl.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Workspace/SaveStateLabel.h"
#include "Views/Workspace/SongWorkspaceView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace zoduze {

namespace {

constexpr int toolbarSpacing = StudioSpacing::symbolText;
// Room around the items for the buttons' focus rings.
constexpr int toolbarRingRoom = 2;

// The toolbar's one widget. Its smallest width is that of its items at their narrowest (the name at its
// smallest, the buttons as symbols), whatever they show now, so that the window can always narrow to its
// minimum; each new width fits the items again.
class ToolbarContent final : public QWidget {
public:
    ToolbarContent(std::function<int()> narrowest, std::function<void()> resized, QWidget* parent)
        : QWidget(parent)
        , m_narrowest(std::move(narrowest))
        , m_resized(std::move(resized))
    {
    }

    QSize minimumSizeHint() const override { return {m_narrowest(), QWidget::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_resized();
    }
    // An item that changed its size (the save state's words) has the items fitted again before they are laid
    // out.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest) m_resized();
        return QWidget::event(event);
    }

private:
    std::function<int()> m_narrowest;
    std::function<void()> m_resized;
};

QIcon toolbarIcon(const QString& symbol)
{
    return StudioSymbols::icon(symbol, StudioPalette::manuscriptIvory());
}

QToolButton* makeToolbarButton(const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(StudioSymbolSize::medium, StudioSymbolSize::medium));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A toolbar's buttons take no focus of their own; each of these is a stop for the keyboard.
    button->setFocusPolicy(Qt::TabFocus);
    StudioFocusRing::attach(button, StudioRadius::chip);
    return button;
}

}  // namespace

WorkspaceToolbar::WorkspaceToolbar(SongWorkspaceView& view, QWidget* parent)
    : QToolBar(QStringLiteral("Song"), parent)
    , m_view(view)
    , m_model(view.model())
    , m_content(new ToolbarContent([this] { return narrowestWidth(); }, [this] { fitContent(); }, this))
    , m_name(new SongNameLabel(m_content))
    , m_picker(new StudioSegmentedControl(m_content))
    , m_saveState(new SaveStateLabel(m_model.saveState(), m_content))
    , m_startSession(makeToolbarButton(QStringLiteral("song-workspace-session"), m_content))
    , m_find(makeToolbarButton(QStringLiteral("song-workspace-find"), m_content))
    , m_collaborators(makeToolbarButton(QStringLiteral("song-workspace-collaborators"), m_content))
    , m_focus(makeToolbarButton(QStringLiteral("song-workspace-focus"), m_content))
{
    setObjectName(QStringLiteral("song-workspace-toolbar"));
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, StudioPalette::tapeBrown());
    setPalette(shade);

    preparePicker();

    // Always whole: the song's name gives way instead.
    m_saveState->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    setButtonTexts(m_find, QStringLiteral("Find in Song"),
                   StudioCommandTable::toolTip(StudioCommandTable::command(CommandID::findInSong)));
    m_find->setIcon(toolbarIcon(QStringLiteral("magnifyingglass")));
    setButtonTexts(m_collaborators, QStringLiteral("Collaborators"), {});
    m_collaborators->setIcon(toolbarIcon(QStringLiteral("person.2")));

    connect(m_startSession, &QToolButton::clicked, this, [this] {
        if (m_model.activeSongwritingSession()) {
            m_view.setShowsSessionSummary(true);
        } else {
            runViewOperation(this, m_model.beginProfessionalSession());
        }
    });
    connect(m_find, &QToolButton::clicked, this, [this] { m_view.setShowsSongSearch(true); });
    connect(m_collaborators, &QToolButton::clicked, this, [this] { m_view.setShowsCollaborators(true); });
    // Ctrl+Shift+F is the Song menu's: the button has no key of its own, so one press toggles once.
    connect(m_focus, &QToolButton::clicked, this, [this] { m_view.toggleFocusMode(); });

    layOutContent();

    bind(&m_view, &SongWorkspaceView::titleChanged, this, [this] { m_name->setTitle(m_view.title()); });
    bind(&m_model, &SongWorkspaceModel::modeChanged, this, [this] { refreshPicker(); });
    bind(&m_model, &SongWorkspaceModel::saveStateChanged, this, [this] { refreshSaveState(); });
    bind(&m_model, &SongWorkspaceModel::isFocusModeChanged, this, [this] { refreshFocus(); });
    bind(&m_model, &SongWorkspaceModel::songChanged, this, [this] { refreshSession(); });
    bind(&m_model, &SongWorkspaceModel::recordingChanged, this, [this] { refreshSession(); });
}

void WorkspaceToolbar::preparePicker()
{
    m_picker->setObjectName(QStringLiteral("song-workspace-picker"));
    m_picker->setAccessibleName(QStringLiteral("Song workspace"));
    m_picker->setFixedWidth(pickerWidth);
    for (std::size_t position = 0; position < EnumTexts<WorkspaceMode>::names.size(); ++position) {
        const auto mode = static_cast<WorkspaceMode>(position);
        m_picker->addSegment(WorkspaceModeTexts::id(mode), WorkspaceModeTexts::title(mode),
                             WorkspaceModeTexts::symbol(mode), WorkspaceModeTexts::helpText(mode));
    }
    connect(m_picker, &StudioSegmentedControl::segmentChosen, this, [this](int index) {
        m_model.setMode(static_cast<WorkspaceMode>(index));
        // A choice the recording guard refused leaves the mode it kept.
        refreshPicker();
    });
}

void WorkspaceToolbar::layOutContent()
{
    auto* rows = new QVBoxLayout(m_content);
    // The content's smallest width is its own (see ToolbarContent), not the sum of the items as they are now.
    rows->setSizeConstraint(QLayout::SetNoConstraint);
    rows->setContentsMargins(toolbarRingRoom, toolbarRingRoom, toolbarRingRoom, toolbarRingRoom);
    rows->setSpacing(toolbarSpacing);
    m_top = new QHBoxLayout;
    m_top->setSpacing(toolbarSpacing);
    m_top->addWidget(m_name);
    m_top->addStretch(1);
    m_top->addWidget(m_picker);
    m_top->addStretch(1);
    m_top->addWidget(m_saveState);
    for (QToolButton* button : {m_startSession, m_find, m_collaborators, m_focus}) m_top->addWidget(button);
    rows->addLayout(m_top);
    // Empty, it takes no room.
    m_below = new QHBoxLayout;
    rows->addLayout(m_below);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(m_content);
}

void WorkspaceToolbar::refreshPicker()
{
    m_picker->setCurrentIndex(int(m_model.mode()));
}

void WorkspaceToolbar::refreshSaveState()
{
    m_saveState->setState(m_model.saveState());
    fitContent();
}

void WorkspaceToolbar::refreshSession()
{
    if (m_model.activeSongwritingSession()) {
        setButtonTexts(m_startSession, QStringLiteral("Session Summary"),
                       QStringLiteral("Review and finish the active writing session"));
        m_startSession->setIcon(toolbarIcon(QStringLiteral("music.mic.circle.fill")));
    } else {
        setButtonTexts(m_startSession, QStringLiteral("Start Session"),
                       QStringLiteral("Begin a recoverable professional writing session"));
        m_startSession->setIcon(toolbarIcon(QStringLiteral("music.mic")));
    }
    // Any recording in the program holds the session back, an idea's as much as a song's.
    m_startSession->setEnabled(m_model.canEdit() && !m_model.isRecording());
    fitContent();
}

void WorkspaceToolbar::refreshFocus()
{
    if (m_model.isFocusMode()) {
        setButtonTexts(m_focus, QStringLiteral("Show Workspace Rails"), {});
        m_focus->setIcon(toolbarIcon(QStringLiteral("rectangle.split.3x1")));
    } else {
        setButtonTexts(m_focus, QStringLiteral("Focus Mode"), {});
        m_focus->setIcon(toolbarIcon(QStringLiteral("rectangle.center.inset.filled")));
    }
    fitContent();
}

void WorkspaceToolbar::setButtonTexts(QToolButton* button, const QString& text, const QString& toolTip)
{
    button->setText(text);
    button->setAccessibleName(text);
    button->setProperty("ownToolTip", toolTip);
    // Without its words the button says them on hover.
    button->setToolTip(toolTip.isEmpty() && !m_showsTexts ? text : toolTip);
}

int WorkspaceToolbar::buttonsWidth(Qt::ToolButtonStyle style) const
{
    int width = 0;
    for (QToolButton* button : {m_startSession, m_find, m_collaborators, m_focus}) {
        const Qt::ToolButtonStyle shown = button->toolButtonStyle();
        button->setToolButtonStyle(style);
        width += button->sizeHint().width();
        button->setToolButtonStyle(shown);
    }
    return width;
}

int WorkspaceToolbar::pickerWidthShowing(bool titles) const
{
    if (titles) return pickerWidth;
    // The symbols keep their size whatever the segments show: measured once.
    if (m_pickerSymbolsWidth < 0) {
        const bool shown = m_picker->showsTitles();
        m_picker->setShowsTitles(false);
        m_pickerSymbolsWidth = m_picker->sizeHint().width();
        m_picker->setShowsTitles(shown);
    }
    return m_pickerSymbolsWidth;
}

int WorkspaceToolbar::fixedWidth() const
{
    const QMargins margins = m_content->layout()->contentsMargins();
    // Everything but the title, the switch and the buttons, with the spaces between the items (the stretches
    // included).
    return margins.left() + margins.right() + m_saveState->sizeHint().width() + toolbarSpacing * 10
        + (m_name->sizeHint().width() - m_name->titleLabel()->maximumWidth());
}

int WorkspaceToolbar::narrowestWidth() const
{
    // The switch in a row of its own under the rest, both with their symbols only.
    const QMargins margins = m_content->layout()->contentsMargins();
    return std::max(fixedWidth() + SongNameLabel::minimumTitleWidth + buttonsWidth(Qt::ToolButtonIconOnly),
                    margins.left() + margins.right() + pickerWidthShowing(false));
}

void WorkspaceToolbar::fitContent()
{
    const QList<QToolButton*> buttons{m_startSession, m_find, m_collaborators, m_focus};
    const int fixed = fixedWidth();
    const int room = m_content->width();
    const int labelled = buttonsWidth(Qt::ToolButtonTextBesideIcon);
    const int symbols = buttonsWidth(Qt::ToolButtonIconOnly);
    const int pickerTitles = pickerWidthShowing(true);
    const int pickerSymbols = pickerWidthShowing(false);
    // Each gives way in turn where the name would be left less than its smallest width: the buttons' words,
    // the switch's titles, then the switch's place in the row. A toolbar not shown yet has no width of its own:
    // the switch keeps its titles and its place until it has.
    const auto leaves = [&](int others) { return room - fixed - others >= SongNameLabel::minimumTitleWidth; };
    const bool shown = m_content->isVisible();
    const bool texts = leaves(labelled + pickerTitles);
    const bool titles = texts || !shown || leaves(symbols + pickerTitles);
    const bool below = !titles && !leaves(symbols + pickerSymbols);
    const QMargins margins = m_content->layout()->contentsMargins();
    // In a row of its own the switch shows its titles where that row has room for them.
    const bool titlesBelow = below && room - margins.left() - margins.right() >= pickerTitles;

    const int buttonsShown = texts ? labelled : symbols;
    const int pickerShown = below ? 0 : titles ? pickerTitles : pickerSymbols;
    const int titleWidth = std::clamp(room - fixed - buttonsShown - pickerShown, SongNameLabel::minimumTitleWidth,
                                      SongNameLabel::maximumTitleWidth);
    if (titleWidth != m_name->titleLabel()->maximumWidth()) {
        m_name->titleLabel()->setFixedWidth(titleWidth);
        m_name->setTitle(m_name->title());
    }
    if (texts != m_showsTexts) {
        m_showsTexts = texts;
        for (QToolButton* button : buttons) {
            button->setToolButtonStyle(texts ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
            const QString own = button->property("ownToolTip").toString();
            button->setToolTip(own.isEmpty() && !texts ? button->text() : own);
        }
    }
    m_picker->setShowsTitles(below ? titlesBelow : titles);
    if (below) {
        // Across the window, as tabs over the page.
        m_picker->setMinimumWidth(titlesBelow ? pickerTitles : pickerSymbols);
        m_picker->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        m_picker->setFixedWidth(pickerShown);
    }
    placePicker(below);
}

void WorkspaceToolbar::placePicker(bool below)
{
    if (below == m_pickerBelow) return;
    m_pickerBelow = below;
    if (below) {
        m_top->removeWidget(m_picker);
        m_below->addWidget(m_picker);
    } else {
        m_below->removeWidget(m_picker);
        // Between the stretches that centre it.
        m_top->insertWidget(2, m_picker);
    }
}

}  // namespace zoduze
