#include "Views/Workspace/SongWorkspaceView.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioMotion.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Song/SongTitle.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Views/Accounts/CollaborationSheet.h"
#include "Views/Common/BusyMessage.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/EditingFocus.h"
#include "Views/Common/FocusRegions.h"
#include "Views/Common/ShellPresentation.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Credits/CreditsStudioView.h"
#include "Views/Handoff/HandoffStudioView.h"
#include "Views/Review/ReviewStudioView.h"
#include "Views/Session/ProfessionalSessionConsole.h"
#include "Views/Session/ProfessionalSessionSummarySheet.h"
#include "Views/Takes/TakesStudioView.h"
#include "Views/Versions/VersionsStudioView.h"
#include "Views/Workspace/ConflictBanner.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptEditorView.h"
#include "Views/Workspace/PersistentTakeTransport.h"
#include "Views/Workspace/SaveFailureBanner.h"
#include "Views/Workspace/SaveStateLabel.h"
#include "Views/Workspace/SectionOutlineView.h"
#include "Views/Workspace/SongEditHistory.h"
#include "Views/Workspace/SongSearchSheet.h"
#include "Views/Workspace/WorkspaceInspector.h"
#include "Views/Workspace/WorkspaceToolbar.h"
#include "Views/Workspace/internal/LyricLineLayout.h"
#include "Views/Workspace/internal/ManuscriptInk.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace zoduze {

namespace {

constexpr int loadingIndicatorWidth = 220;

// A rail of the workspace row: open, it is as wide as it likes between its limits; on its way it is the share
// of its ideal width that the animation has reached.
class WorkspaceRail final : public QFrame {
public:
    WorkspaceRail(const QString& objectName, int minimum, int ideal, int maximum, QWidget* parent)
        : QFrame(parent)
        , m_minimum(minimum)
        , m_ideal(ideal)
        , m_maximum(maximum)
    {
        setObjectName(objectName);
        setAutoFillBackground(true);
        QPalette shade = palette();
        shade.setColor(QPalette::Window, StudioPalette::consoleGraphite());
        setPalette(shade);
        setPresence(0);
    }

    void setPresence(qreal presence)
    {
        if (presence >= 1.0) {
            setMinimumWidth(m_minimum);
            setMaximumWidth(m_maximum);
        } else {
            setFixedWidth(qRound(m_ideal * presence));
        }
        setVisible(presence > 0 && maximumWidth() > 0);
        updateGeometry();
    }

    QSize sizeHint() const override { return {m_ideal, QFrame::sizeHint().height()}; }

private:
    const int m_minimum;
    const int m_ideal;
    const int m_maximum;
};

QFrame* makeDivider(QWidget* parent)
{
    auto* divider = new QFrame(parent);
    divider->setFixedWidth(StudioControlHeight::rule);
    divider->setAutoFillBackground(true);
    QPalette tint = divider->palette();
    tint.setColor(QPalette::Window, StudioPalette::hairline());
    divider->setPalette(tint);
    divider->hide();
    return divider;
}

}  // namespace

SongWorkspaceView::SongWorkspaceView(SongWorkspaceModel& model, bool includesToolbar, bool showsSidebar,
                                     bool showsInspector, QWidget* parent, Making making)
    : QWidget(parent)
    , m_model(model)
    , m_editingSession(new LyricEditingSession(model.songID(), this))
    , m_includesToolbar(includesToolbar)
    , m_showsSidebar(showsSidebar)
    , m_showsInspector(showsInspector)
    , m_layout(new QVBoxLayout(this))
    , m_history(new SongEditHistory(model, *m_editingSession, this))
    , m_making(making)
{
    setAutoFillBackground(true);
    QPalette backdrop = palette();
    backdrop.setColor(QPalette::Window, StudioPalette::scoreBlack());
    setPalette(backdrop);
    m_layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    m_layout->setSpacing(StudioSpacing::none);

    if (m_includesToolbar) {
        m_toolbar = new WorkspaceToolbar(*this, this);
        m_layout->addWidget(m_toolbar);
    }

    makePresentations();
    m_title = title();
    followModel();
}

void SongWorkspaceView::loadTypefaces()
{
    static bool loaded = false;
    if (std::exchange(loaded, true)) return;
    const QFont faces[] = {
        StudioTypography::largeTitle(),
        StudioTypography::title3(),
        StudioTypography::body(),
        StudioTypography::callout(),
        StudioTypography::caption(),
        StudioTypography::caption(QFont::Medium),
        StudioTypography::caption(QFont::DemiBold),
        StudioTypography::figure(),
        StudioTypography::figure(QFont::DemiBold),
        StudioTypography::tag(),
        StudioTypography::smallFigure(),
        StudioTypography::smallFigure(QFont::Medium),
        StudioTypography::smallTag(),
        StudioTypography::smallTag(QFont::Normal),
        manuscriptLyricFont(),
        StudioTypography::mono(LyricLineLayout::chordTokenSize, QFont::Medium),
    };
    // Measuring a face loads it, with the advances of the letters most lines hold.
    for (const QFont& face : faces) QFontMetricsF(face).horizontalAdvance(QStringLiteral("Aa0"));
}

void SongWorkspaceView::makePresentations()
{
    const auto presentation = [this](bool SongWorkspaceView::*flag, std::function<QDialog*(QWidget*)> make) {
        return new ShellPresentation(
            this, [this, flag] { return ShellPresentation::whileRaised(this->*flag); }, std::move(make),
            [this, flag](QDialog*) { this->*flag = false; });
    };
    m_collaborators = presentation(&SongWorkspaceView::m_showsCollaborators, [this](QWidget* host) {
        auto* sheet = new CollaborationSheet(m_model, host);
        connect(sheet, &CollaborationSheet::cloudAccountRequested, &m_model,
                &SongWorkspaceModel::cloudAccountRequested);
        return sheet;
    });
    m_songSearch = presentation(&SongWorkspaceView::m_showsSongSearch, [this](QWidget* host) {
        auto* sheet = new SongSearchSheet(m_model, host);
        // A chosen match's line takes the caret once the sheet has gone, and the page shows it. The window
        // takes the keyboard back itself: not every window manager hands it back from a closed sheet, and a
        // window that is not active only notes which of its widgets is to have the focus.
        connect(sheet, &QDialog::accepted, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (const std::optional<QUuid> line = m_model.focusedLineID(); line && isWriting()) {
                    window()->activateWindow();
                    m_editingSession->focus(*line, LyricTextSelection{0, 0});
                }
            });
        });
        return sheet;
    });
    m_sessionSummary = presentation(&SongWorkspaceView::m_showsSessionSummary, [this](QWidget* host) {
        return new ProfessionalSessionSummarySheet(m_model, host);
    });
}

void SongWorkspaceView::followModel()
{
    bind(&m_model, &SongWorkspaceModel::isLoadingChanged, this, [this] { refreshState(); });
    bind(&m_model, &SongWorkspaceModel::songChanged, this, [this] { songChanged(); });
    // The content just made shows the current mode's view already: only a change of mode makes another.
    bindEvent(&m_model, &SongWorkspaceModel::modeChanged, this, [this] {
        guardLeavingTakes();
        refreshModeView();
    });
    bind(&m_model, {&SongWorkspaceModel::modeChanged, &SongWorkspaceModel::conflictsChanged}, this,
         [this] { refreshBars(); });
    bind(&m_model, &SongWorkspaceModel::playbackChanged, this, [this] { refreshBars(); });
    bind(&m_model, &SongWorkspaceModel::isFocusModeChanged, this, [this] { refreshRails(); });
    FocusInView::follow();
    LateKeys::follow();
    registerCommands();
    connect(m_history, &SongEditHistory::changed, this, [this] {
        // After the window's own editing handlers, which were registered with the window: the last one
        // registered that can run takes the keys.
        if (!m_historyCommands) registerHistoryCommands();
        // Each edit passes here: only what the history answers can have changed.
        CommandRegistry::of(*this).refreshOnly({CommandID::undo, CommandID::redo});
        refreshHistoryTitles();
    });
    m_focusFollower = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (m_historyCommands) refreshHistoryTitles();
        // The mode's page notes where the keyboard is as it goes, so that a page left by any way (the library, a
        // closed window) takes it back there.
        if (now && m_modeView && m_shownMode == m_model.mode() && m_modeView->isAncestorOf(now))
            rememberModeFocus(*m_shownMode, now);
    });
}

SongWorkspaceView::~SongWorkspaceView()
{
    // The focus leaves the page's widgets as they go, after this view's own parts.
    disconnect(m_focusFollower);
    // The Undo and Redo handlers read this view's history: they go before the view is only a QWidget.
    delete m_historyCommands;
}

QToolBar* SongWorkspaceView::studioToolbar() const
{
    return m_toolbar;
}

QString SongWorkspaceView::title() const
{
    if (!m_model.song()) return QStringLiteral("Song");
    const QString& stored = m_model.song()->title;
    if (!m_shownTitle || m_shownTitle->first != stored) m_shownTitle = std::pair(stored, SongTitle::shown(stored));
    return m_shownTitle->second;
}

bool SongWorkspaceView::isWriting() const
{
    return m_model.mode() == WorkspaceMode::write;
}

void SongWorkspaceView::registerCommands()
{
    CommandRegistry& commands = CommandRegistry::of(*this);
    const auto handle = [this, &commands](const QString& id, std::function<void()> run,
                                          std::function<bool()> canRun = {}) {
        commands.handle(id, this, std::move(run), std::move(canRun));
    };
    // The primary window takes the modes and focus mode itself, its route following the mode: there its own
    // handlers stay in charge.
    for (std::size_t position = 0; position < EnumTexts<WorkspaceMode>::names.size(); ++position) {
        const QString raw = WorkspaceModeTexts::id(static_cast<WorkspaceMode>(position));
        const QString id = CommandID::mode(raw);
        if (!commands.isHandled(id)) commands.handle(id, this, [this, raw] { selectWorkspace(raw); });
    }
    if (!commands.isHandled(CommandID::toggleFocus)) handle(CommandID::toggleFocus, [this] { toggleFocusMode(); });
    handle(
        CommandID::findInSong, [this] { setShowsSongSearch(true); }, [this] { return m_model.song().has_value(); });
    const auto onActiveSection = [this] { return isWriting() && commandSection().has_value(); };
    const auto moveBy = [this](long long offset) {
        return [this, offset] {
            const std::optional<QUuid> section = commandSection();
            if (!section || !m_model.song()) return;
            const std::optional<LyricEditingContext> caret = caretInPage();
            m_history->nameNextEdit(offset < 0 ? QStringLiteral("Move Section Earlier")
                                               : QStringLiteral("Move Section Later"));
            m_model.moveSection(*section, offset);
            // The caret goes with its section, and the page with the caret.
            if (caret) m_editingSession->focus(caret->lineID, caret->selection);
        };
    };
    handle(CommandID::moveSectionEarlier, moveBy(-1), onActiveSection);
    handle(CommandID::moveSectionLater, moveBy(1), onActiveSection);
    handle(
        CommandID::duplicateSection,
        [this] {
            const std::optional<QUuid> section = commandSection();
            if (!section) return;
            const std::optional<LyricEditingContext> caret = caretInPage();
            m_history->nameNextEdit(QStringLiteral("Duplicate Section"));
            m_model.duplicateSection(*section);
            // The caret stays in its line, and the page shows it there with the copy under it; the section
            // commands go on acting on the section that holds it.
            if (caret) m_editingSession->focus(caret->lineID, caret->selection);
        },
        onActiveSection);
    handle(
        CommandID::preserveLineAlternate, [this] { m_model.preserveFocusedLineAsAlternative(); },
        [this] { return isWriting(); });
    handle(CommandID::professionalSession, [this, registry = &commands] {
        if (m_model.activeSongwritingSession()) {
            setShowsSessionSummary(true);
            return;
        }
        // The session's console lives in Write: a session begun from another mode goes there, as the window's
        // own mode command would, so that it does not run unseen. While a take records the session refuses to
        // begin and says why itself: the mode stays, so the writer is not told a second time that Takes cannot be
        // left.
        if (!isWriting() && !m_model.isRecording())
            registry->run(CommandID::mode(WorkspaceModeTexts::id(WorkspaceMode::write)));
        runViewOperation(this, m_model.beginProfessionalSession());
    });

    const QPointer<CommandRegistry> registry(&commands);
    const auto refresh = [registry] {
        if (registry) registry->refresh();
    };
    bind(&m_model, {&SongWorkspaceModel::modeChanged, &SongWorkspaceModel::activeSectionIDChanged}, this, refresh);
    // The song changes with every key; of these commands only Find asks about it, and only whether there is one.
    bind(&m_model, &SongWorkspaceModel::songChanged, this, [registry] {
        if (registry) registry->refreshOnly({CommandID::findInSong});
    });
}

bool SongWorkspaceView::runSectionCommand(const QString& id, const QUuid& sectionID)
{
    const std::optional<QUuid> outer = std::exchange(m_namedSection, sectionID);
    const bool ran = CommandRegistry::of(*this).run(id);
    m_namedSection = outer;
    return ran;
}

std::optional<QUuid> SongWorkspaceView::commandSection() const
{
    if (m_namedSection) return m_namedSection;
    if (const std::optional<LyricEditingContext> caret = caretInPage()) return caret->sectionID;
    return m_model.activeSectionID();
}

std::optional<LyricEditingContext> SongWorkspaceView::caretInPage() const
{
    const auto* editor = qobject_cast<const ZoduzeLyricTextView*>(EditingFocus::widget());
    if (!editor || !m_manuscript || !m_manuscript->isAncestorOf(editor)) return std::nullopt;
    return m_editingSession->context();
}

bool SongWorkspaceView::historyHasTheKeys() const
{
    if (!isWriting()) return false;
    // A field outside the page keeps its own history while it has one; the page's fields, but for the title,
    // leave theirs to the song's.
    const QWidget* focused = EditingFocus::widget();
    const bool inPage = m_manuscript && m_manuscript->isAncestorOf(focused)
        && focused->objectName() != QStringLiteral("manuscript-title");
    if (inPage) return true;
    if (const auto* text = qobject_cast<const QTextEdit*>(focused)) return !text->document()->isUndoAvailable();
    if (const auto* line = qobject_cast<const QLineEdit*>(focused)) return !line->isUndoAvailable();
    return true;
}

void SongWorkspaceView::registerHistoryCommands()
{
    m_historyCommands = new QObject(this);
    CommandRegistry& commands = CommandRegistry::of(*this);
    commands.handle(
        CommandID::undo, m_historyCommands, [this] { m_history->undo(); },
        [this] { return m_history->canUndo() && historyHasTheKeys(); });
    commands.handle(
        CommandID::redo, m_historyCommands, [this] { m_history->redo(); },
        [this] { return m_history->canRedo() && historyHasTheKeys(); });
}

void SongWorkspaceView::refreshHistoryTitles()
{
    CommandRegistry& commands = CommandRegistry::of(*this);
    const bool ours = historyHasTheKeys();
    const auto title = [ours](const QString& verb, bool can, const QString& what) {
        return ours && can && !what.isEmpty() ? verb + u' ' + what : verb;
    };
    commands.action(CommandID::undo)
        ->setText(title(QStringLiteral("Undo"), m_history->canUndo(), m_history->undoText()));
    commands.action(CommandID::redo)
        ->setText(title(QStringLiteral("Redo"), m_history->canRedo(), m_history->redoText()));
}

bool SongWorkspaceView::selectWorkspace(const QVariant& object)
{
    if (object.typeId() != QMetaType::QString) return false;
    const std::optional<WorkspaceMode> mode = enumFromRaw<WorkspaceMode>(object.toString());
    if (!mode) return false;
    m_model.setMode(*mode);
    return true;
}

void SongWorkspaceView::deleteSection(const QUuid& sectionID)
{
    if (!m_model.song()) return;
    const QList<SongSection> before = m_model.song()->document.sections();
    const auto at = std::find_if(before.cbegin(), before.cend(),
                                 [&sectionID](const SongSection& section) { return section.id == sectionID; });
    if (at == before.cend()) return;
    const bool heldCaret = caretInPage() && caretInPage()->sectionID == sectionID;
    m_history->nameNextEdit(QStringLiteral("Delete Section"));
    m_model.deleteSection(sectionID);
    if (!m_model.song() || m_model.song()->document.sections().size() == before.size()) return;
    // The section that takes its place, else the one before it, holds the caret and the selection.
    const qsizetype index = at - before.cbegin();
    const SongSection& next = index + 1 < before.size() ? before[index + 1] : before[index - 1];
    m_model.setActiveSectionID(next.id);
    if (heldCaret && !next.lines.isEmpty()) m_editingSession->focus(next.lines.first().id, LyricTextSelection{0, 0});
}

void SongWorkspaceView::toggleFocusMode()
{
    withRailAnimation([this] { m_model.setFocusMode(!m_model.isFocusMode()); });
}

void SongWorkspaceView::setShowsCollaborators(bool shows)
{
    m_showsCollaborators = shows;
    m_collaborators->refresh();
}

void SongWorkspaceView::setShowsSongSearch(bool shows)
{
    m_showsSongSearch = shows;
    m_songSearch->refresh();
}

void SongWorkspaceView::setShowsSessionSummary(bool shows)
{
    m_showsSessionSummary = shows;
    m_sessionSummary->refresh();
}

void SongWorkspaceView::songChanged()
{
    const QString shown = title();
    if (shown != m_title) {
        m_title = shown;
        emit titleChanged();
    }
    // The line order follows the document only when it changed by value: title and other edits leave it.
    std::optional<ZoduzeSongDocumentV1> document;
    if (m_model.song()) document = m_model.song()->document;
    const long long revision = m_model.song() ? m_model.song()->revision : -1;
    if (document != m_document) {
        std::optional<ZoduzeSongDocumentV1> before = std::exchange(m_document, std::move(document));
        if (m_document) m_editingSession->updateLineOrder(*m_document);
        // A change that comes with another revision is the song read again, not an edit made here.
        m_history->documentChanged(before, m_document, revision != m_revision);
    }
    m_revision = revision;
    refreshState();
    refreshBars();
}

void SongWorkspaceView::guardLeavingTakes()
{
    if (!m_model.isRecordingThisSong()) return;
    if (m_model.mode() == WorkspaceMode::takes) return;
    m_model.setMode(WorkspaceMode::takes);
    m_model.setErrorMessage(QStringLiteral("Stop or discard the active recording before leaving Takes."));
}

void SongWorkspaceView::refreshState()
{
    // A song on screen stays there while it is read again (after a sync, a recovery or a project action): only
    // the first reading shows the busy message, so a reload never takes away what the writer is typing.
    const bool rereading = m_state == State::content && m_model.song().has_value();
    const State state = m_model.isLoading() && !rereading ? State::loading
        : m_model.song()                                  ? State::content
                                                          : State::unavailable;
    if (state == m_state) return;
    m_state = state;
    delete m_stateView;
    m_conflictBanner = m_saveFailureBanner = m_sessionConsole = m_row = m_transport = nullptr;
    m_sidebar = m_sidebarDivider = m_inspector = m_inspectorDivider = nullptr;
    m_modeSlot = nullptr;

    switch (state) {
    case State::loading: {
        m_stateView = new QWidget(this);
        m_stateView->setObjectName(QStringLiteral("song-workspace-loading"));
        auto* layout = new QVBoxLayout(m_stateView);
        layout->setSpacing(StudioSpacing::field);
        layout->addStretch(1);
        addBusyMessage(*layout, m_stateView, QStringLiteral("Opening song…"),
                       QStringLiteral("song-workspace-loading-label"), loadingIndicatorWidth);
        layout->addStretch(1);
        break;
    }
    case State::unavailable:
        m_stateView = new ContentUnavailableView(QStringLiteral("music.note"), QStringLiteral("Song unavailable"),
                                                 std::nullopt, this);
        m_stateView->setObjectName(QStringLiteral("song-workspace-unavailable"));
        break;
    case State::content: buildContent(); break;
    }
    m_layout->addWidget(m_stateView, 1);
    m_stateView->show();
    placeFirstCaret();
}

void SongWorkspaceView::showEvent(QShowEvent* event)
{
    // Parts not made while hidden are made before the first frame: the view never shows without them.
    makeInspector();
    QWidget::showEvent(event);
    placeFirstCaret();
}

bool SongWorkspaceView::prepareNextPart(QSize shownSize)
{
    if (isVisible() || m_state != State::content) return false;
    if (m_inspectorPending) {
        makeInspector();
        return true;
    }
    if (m_pagePrepared) return false;
    m_pagePrepared = true;
    auto* page = qobject_cast<ManuscriptEditorView*>(m_modeView.data());
    if (!page) return false;
    page->realiseTop(shownSize);
    return true;
}

void SongWorkspaceView::buildContent()
{
    m_stateView = new QWidget(this);
    m_stateView->setObjectName(QStringLiteral("song-workspace-column"));
    auto* column = new QVBoxLayout(m_stateView);
    column->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    column->setSpacing(StudioSpacing::none);

    m_conflictBanner = new ConflictBanner(m_model, m_stateView);
    // A failed save is shown here, in the window, never in an alert that would take the keys being typed.
    m_saveFailureBanner = new SaveFailureBanner(m_model, m_stateView);
    m_sessionConsole = new QWidget(m_stateView);
    m_sessionConsole->setObjectName(QStringLiteral("professional-session-console-place"));
    auto* consolePlace = new QVBoxLayout(m_sessionConsole);
    consolePlace->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    m_transport = new PersistentTakeTransport(m_model, m_stateView);

    m_row = new QWidget(m_stateView);
    m_row->setObjectName(QStringLiteral("song-workspace-row"));
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    row->setSpacing(StudioSpacing::none);
    m_sidebar = new WorkspaceRail(QStringLiteral("song-workspace-sidebar"), sidebarMinimumWidth, sidebarIdealWidth,
                                  sidebarMaximumWidth, m_row);
    auto* outlineHolder = new QVBoxLayout(m_sidebar);
    outlineHolder->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    auto* outline = new SectionOutlineView(m_model, m_history, m_sidebar);
    outlineHolder->addWidget(outline);
    // A section added while writing takes the caret into its first line, so what is typed next goes there.
    connect(outline, &SectionOutlineView::sectionAdded, this, [this](const QUuid&, const QUuid& firstLineID) {
        if (isWriting()) m_editingSession->focus(firstLineID, LyricTextSelection{0, 0});
    });
    // A row pressed takes the caret into its section's first line; the page follows it there.
    connect(outline, &SectionOutlineView::sectionChosen, this, [this](const QUuid& sectionID) {
        if (!isWriting() || !m_model.song()) return;
        for (const SongSection& section : m_model.song()->document.sections())
            if (section.id == sectionID && !section.lines.isEmpty())
                m_editingSession->focus(section.lines.first().id, LyricTextSelection{0, 0});
    });
    m_sidebarDivider = makeDivider(m_row);
    auto* modeArea = new QWidget(m_row);
    modeArea->setObjectName(QStringLiteral("song-workspace-mode-area"));
    m_modeSlot = new QVBoxLayout(modeArea);
    m_modeSlot->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    m_inspectorDivider = makeDivider(m_row);
    m_inspector = new WorkspaceRail(QStringLiteral("song-workspace-inspector-rail"), inspectorMinimumWidth,
                                    inspectorIdealWidth, inspectorMaximumWidth, m_row);
    auto* inspectorRail = new QVBoxLayout(m_inspector);
    inspectorRail->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    m_inspectorPending = true;
    if (m_making == Making::atOnce || isVisible()) makeInspector();
    row->addWidget(m_sidebar);
    row->addWidget(m_sidebarDivider);
    row->addWidget(modeArea, 1);
    row->addWidget(m_inspectorDivider);
    row->addWidget(m_inspector);

    column->addWidget(m_saveFailureBanner);
    column->addWidget(m_conflictBanner);
    column->addWidget(m_sessionConsole);
    column->addWidget(m_row, 1);
    column->addWidget(m_transport);

    refreshModeView();
    refreshBars();
    setSidebarPresence(m_sidebarPresence);
    setInspectorPresence(m_inspectorPresence);
    refreshRails();
}

void SongWorkspaceView::makeInspector()
{
    if (!m_inspectorPending || !m_inspector) return;
    m_inspectorPending = false;
    auto* inspector = new WorkspaceInspector(m_model, *m_editingSession, m_inspector);
    m_inspector->layout()->addWidget(inspector);
    // A layout shows a widget added to a shown rail only from the event loop: this one shows with the rail.
    inspector->show();
}

void SongWorkspaceView::refreshModeView()
{
    if (!m_modeSlot) return;
    QWidget* const area = m_modeSlot->parentWidget();
    // The keyboard of a page that goes (a version put back as the working draft, a mode chosen from the page or
    // by its keys) follows into the page that comes, and so does a keyboard that was nowhere: a control outside
    // the page (the mode switch, a rail) keeps it.
    QWidget* const focused = window()->focusWidget();
    const bool pageHeldFocus = m_modeView && focused && (m_modeView == focused || m_modeView->isAncestorOf(focused));
    if (pageHeldFocus && m_shownMode) rememberModeFocus(*m_shownMode, focused);
    const bool movesFocus = m_shownMode && m_shownMode != m_model.mode() && (pageHeldFocus || !focused);
    // The manuscript is kept while the writer visits another mode: a long song is not built again on return.
    // Every other mode starts from its defaults whenever it is entered.
    if (m_modeView && m_modeView != m_manuscript) delete m_modeView.data();
    if (m_manuscript && m_model.mode() != WorkspaceMode::write) m_manuscript->hide();
    const bool keepsManuscript = m_manuscript && m_manuscript->parentWidget() == area;
    switch (m_model.mode()) {
    case WorkspaceMode::write:
        if (!keepsManuscript) {
            m_manuscript = new ManuscriptEditorView(m_model, *m_editingSession, area);
            m_modeSlot->addWidget(m_manuscript);
        }
        m_modeView = m_manuscript.data();
        break;

    case WorkspaceMode::takes: m_modeView = new TakesStudioView(m_model, area); break;

    case WorkspaceMode::versions: m_modeView = new VersionsStudioView(m_model, area); break;

    case WorkspaceMode::review: {
        auto* review = new ReviewStudioView(m_model, area);
        connect(review, &ReviewStudioView::cloudAccountRequested, &m_model, &SongWorkspaceModel::cloudAccountRequested);
        m_modeView = review;
        break;
    }

    case WorkspaceMode::credits: m_modeView = new CreditsStudioView(m_model, area); break;

    case WorkspaceMode::handoff: m_modeView = new HandoffStudioView(m_model, area); break;
    }
    if (m_modeView != m_manuscript) m_modeSlot->addWidget(m_modeView);
    m_modeView->show();
    // The kept manuscript has its layout already: the keyboard goes back into it at once, in the frame that shows
    // it again. Any other page takes it once it has its first layout.
    if (movesFocus && m_modeView == m_manuscript && keepsManuscript) {
        focusModeView();
    } else if (movesFocus || (pageHeldFocus && isWriting())) {
        QTimer::singleShot(0, m_modeView.data(), [this] {
            // A page the mode came back to at once (a refused change) may still hold it.
            const QWidget* focused = window()->focusWidget();
            if (!isWriting() && focused && m_modeView->isAncestorOf(focused)) return;
            focusModeView();
        });
    }
    m_shownMode = m_model.mode();
}

void SongWorkspaceView::refreshBars()
{
    if (!m_row) return;
    m_conflictBanner->setVisible(!m_model.conflicts().isEmpty());
    // The console is built afresh for each session and each return to writing, so it starts from its defaults.
    const bool showsConsole = m_model.activeSongwritingSession().has_value() && isWriting();
    if (showsConsole && !m_console) {
        m_console = new ProfessionalSessionConsole(m_model, m_sessionConsole);
        m_sessionConsole->layout()->addWidget(m_console);
        connect(m_console, &ProfessionalSessionConsole::summaryRequested, this,
                [this] { setShowsSessionSummary(true); });
    } else if (!showsConsole && m_console) {
        // Deferred: this may run inside a model signal the console also follows.
        m_console->hide();
        m_console->deleteLater();
        m_console = nullptr;
    }
    m_sessionConsole->setVisible(showsConsole);
    m_transport->setVisible(m_model.hasTakeInPlayer());
}

void SongWorkspaceView::setShowsSidebar(bool shows)
{
    m_showsSidebar = shows;
    refreshRails();
}

void SongWorkspaceView::setShowsInspector(bool shows)
{
    m_showsInspector = shows;
    refreshRails();
}

ResponsiveWorkspaceRailLayout SongWorkspaceView::rails() const
{
    return ResponsiveWorkspaceRailLayout(m_availableWidth, m_showsSidebar, m_showsInspector, m_model.isFocusMode());
}

void SongWorkspaceView::withRailAnimation(const std::function<void()>& change)
{
    const bool outer = m_animatesRails;
    m_animatesRails = true;
    change();
    m_animatesRails = outer;
}

void SongWorkspaceView::setSidebarPresence(qreal presence)
{
    m_sidebarPresence = presence;
    if (!m_sidebar) return;
    static_cast<WorkspaceRail*>(m_sidebar)->setPresence(presence);
    m_sidebarDivider->setVisible(m_sidebar->isVisibleTo(m_row));
}

void SongWorkspaceView::setInspectorPresence(qreal presence)
{
    m_inspectorPresence = presence;
    if (!m_inspector) return;
    static_cast<WorkspaceRail*>(m_inspector)->setPresence(presence);
    m_inspectorDivider->setVisible(m_inspector->isVisibleTo(m_row));
}

void SongWorkspaceView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The row spans the whole view.
    m_availableWidth = event->size().width();
    refreshRails();
}

void SongWorkspaceView::refreshRails()
{
    const ResponsiveWorkspaceRailLayout shown = rails();
    const auto move = [this](const char* property, qreal current, bool opened) {
        const qreal target = opened ? 1.0 : 0.0;
        if (m_animatesRails) {
            if (current != target) StudioMotion::animateRail(this, property, target);
            return;
        }
        // A change that applies at once also ends a rail still on its way.
        for (auto* running : findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly)) {
            if (running->propertyName() == property) delete running;
        }
        if (current != target) setProperty(property, target);
    };
    move("sidebarPresence", m_sidebarPresence, shown.showsSidebar);
    move("inspectorPresence", m_inspectorPresence, shown.showsInspector);
}

}  // namespace zoduze
