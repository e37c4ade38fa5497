#include "Views/Library/LibraryView.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "Domain/Song/SongTitle.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/StudioContentTypes.h"
#include "Navigation/AppNavigationModel.h"
#include "Views/Common/FilePanel.h"
#include "Views/Common/FocusRegions.h"
#include "Views/Common/ProjectDestination.h"
#include "Views/Common/RecyclingList.h"
#include "Views/Common/ShellPresentation.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Library/CloudLibraryPrerequisite.h"
#include "Views/Library/FirstWritingRoomGuide.h"
#include "Views/Library/IdeasInbox.h"
#include "Views/Library/LibraryHeader.h"
#include "Views/Library/LibrarySidebar.h"
#include "Views/Library/SongLibraryRow.h"
#include "Views/Library/internal/LibraryCanvas.h"
#include "Views/Library/internal/LibraryPanelParts.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <utility>

namespace zoduze {

namespace {

// The song list's room: the library's cards with the canvas showing around them. The cards' shadows draw into
// the room below and beside each card.
constexpr int listPaddingV = 12;
// The panels that stand in for the list: the first writing room's guide and the cloud routes' prerequisite.
constexpr int widestGuide = 680;
constexpr int widestPrerequisite = 620;

// Keeps the page's side margins narrow where the page is: the cards there need every bit of width for their
// titles.
class PageMargins final : public QObject {
public:
    PageMargins(QLayout& layout, QWidget& page)
        : QObject(&page)
        , m_layout(layout)
    {
        page.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            const int side = static_cast<QWidget*>(watched)->width() >= narrowPageWidth ? StudioInsets::wideSheet
                                                                                        : StudioInsets::field;
            const QMargins margins = m_layout.contentsMargins();
            if (margins.left() != side) m_layout.setContentsMargins(side, margins.top(), side, margins.bottom());
        }
        return false;
    }

private:
    static constexpr int narrowPageWidth = 480;
    QLayout& m_layout;
};

// A confirmation over the library, its text plain whatever the record's title holds.
QMessageBox* makeConfirmation(QWidget* host, const QString& objectName, const QString& title, const QString& message,
                              const QString& destructive)
{
    auto* alert = new QMessageBox(host);
    alert->setObjectName(objectName);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(QStringLiteral("Zazadu Vodoro"));
    alert->setTextFormat(Qt::PlainText);
    alert->setText(title);
    alert->setInformativeText(message);
    if (auto* informative = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    QPushButton* confirm = alert->addButton(destructive, QMessageBox::DestructiveRole);
    confirm->setObjectName(objectName + QStringLiteral("-confirm"));
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(objectName + QStringLiteral("-cancel"));
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    return alert;
}

bool confirmed(QDialog* dialog)
{
    const QAbstractButton* clicked = static_cast<QMessageBox*>(dialog)->clickedButton();
    return clicked && clicked->objectName().endsWith(u"-confirm");
}

// The confirmation shown while `pending` holds a record: every way of closing it clears `pending`, and the
// destructive button then starts `remove` with the record the confirmation showed, without waiting for it.
template <typename Record>
ShellPresentation* makeDeleteConfirmation(QWidget* view, std::optional<Record>& pending, const QString& objectName,
                                          const QString& title, std::function<QString(const Record&)> message,
                                          const QString& destructive,
                                          std::function<QCoro::Task<bool>(const Record&)> remove)
{
    return new ShellPresentation(
        view,
        [&pending]() -> std::optional<QString> {
            if (!pending) return std::nullopt;
            return pending->id.toString();
        },
        [&pending, objectName, title, message, destructive](QWidget* host) {
            return makeConfirmation(host, objectName, title, message(*pending), destructive);
        },
        [&pending, view, remove](QDialog* alert) {
            const std::optional<Record> record = std::exchange(pending, std::nullopt);
            if (confirmed(alert) && record) runViewOperation(view, remove(*record));
        });
}

}  // namespace

LibraryView::LibraryView(StudioAppModel& appModel, AppNavigationModel& navigation, LibraryActions actions,
                         QWidget* parent)
    : QWidget(parent)
    , m_appModel(appModel)
    , m_navigation(navigation)
    , m_actions(std::move(actions))
    , m_sidebar(new LibrarySidebar(
          appModel, navigation,
          [this] {
              if (m_actions.onCreateSong) m_actions.onCreateSong();
          },
          [this] {
              if (m_showSettings) m_showSettings();
          },
          this))
    , m_header(nullptr)
    , m_content(new internal::LibraryCanvas(this))
    , m_songsPage(new QWidget(m_content))
    , m_ideasPage(new QWidget(m_content))
    , m_songsStack(new QStackedWidget(m_songsPage))
    , m_songList(new QWidget(m_songsStack))
    , m_songs(nullptr)
    , m_dateTimer(new QTimer(this))
    , m_guide(nullptr)
    , m_search(new QLineEdit(this))
    , m_route(navigation.activeLibraryRoute())
{
    setObjectName(QStringLiteral("library"));
    KeyboardUse::follow();
    QPalette backdrop = palette();
    backdrop.setColor(QPalette::Window, StudioPalette::scoreBlack());
    setPalette(backdrop);
    setAutoFillBackground(true);

    m_content->setObjectName(QStringLiteral("project-library-content"));
    m_header = new LibraryHeader(appModel, navigation, m_songsPage);
    makeSongList();
    makeSongsPage();
    makeIdeasPage();
    m_content->addWidget(m_songsPage);
    m_content->addWidget(m_ideasPage);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::none);
    layout->addWidget(m_sidebar, 0);
    layout->addWidget(m_content, 1);

    makeSearchField();
    followModels();
    makeConfirmations();
}

// The song cards: a recycling list under the header, its rows' dates kept true as time passes.
void LibraryView::makeSongList()
{
    m_songs = new RecyclingList([this](QWidget* parent) { return makeSongRow(parent); },
                                [this](QWidget* row, int index) {
                                    auto* card = static_cast<SongLibraryRow*>(row);
                                    const SongListingRow& song = m_appModel.songs().at(index);
                                    card->setSong(song);
                                    card->setSelected(m_navigation.selectedSongID() == song.id);
                                },
                                m_songList);
    m_songs->setObjectName(QStringLiteral("library-song-rows"));
    m_songs->setAccessibleName(QStringLiteral("Songs"));
    // The spacing between cards is the room for their shadows.
    m_songs->setRowMetrics(SongLibraryRow::rowHeight() + LibraryPanelParts::cardGap - SongLibraryRow::shadowBelow, 0);
    m_songs->setPadding(QMargins(0, listPaddingV, 0, listPaddingV));
    m_songs->setMaximumRowWidth(LibraryPanelParts::widestCard + 2 * SongLibraryRow::shadowSide);
    // A new size moves other cards under the middle; the anchored one goes back there.
    connect(m_songs, &RecyclingList::viewResized, this, &LibraryView::followScrollAnchor);
    connect(m_songs, &RecyclingList::userScrolled, this,
            [this] { m_navigation.setLibraryScrollAnchor(m_songs->centreKey()); });
    connect(m_songs, &RecyclingList::keyboardMoved, this, &LibraryView::selectSong);
    // "5 minutes ago" stays true while the library is open.
    m_dateTimer->setInterval(60'000);
    connect(m_dateTimer, &QTimer::timeout, this, [this] {
        for (QWidget* row : m_songs->rowWidgets()) row->update();
    });
    m_dateTimer->start();
    m_songsPage->setObjectName(QStringLiteral("library-songs-page"));
    m_songList->setObjectName(QStringLiteral("library-song-list"));
    auto* songsLayout = new QVBoxLayout(m_songList);
    songsLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    songsLayout->addWidget(m_songs, 1);
}

// Over the song list or the first writing room's guide, the route's heading.
void LibraryView::makeSongsPage()
{
    // The guide's buttons reach the host's actions as they are when pressed.
    const auto forward = [this](std::function<void()> LibraryActions::*action) {
        return [this, action] {
            if (m_actions.*action) (m_actions.*action)();
        };
    };
    m_guide = LibraryPanelParts::centredOnCanvas(
        new FirstWritingRoomGuide(forward(&LibraryActions::onCreateSong), forward(&LibraryActions::onQuickCapture),
                                  forward(&LibraryActions::onOpenProject), forward(&LibraryActions::onCreateDemoSong)),
        widestGuide, m_songsStack);
    m_songsStack->setObjectName(QStringLiteral("library-songs-content"));
    m_songsStack->addWidget(m_songList);
    m_songsStack->addWidget(m_guide);
    // The heading stays over every content: the route's title and count tell why the list is what it is.
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("library-songs-column"));
    auto* pageLayout = new QVBoxLayout(column);
    pageLayout->setContentsMargins(StudioInsets::wideSheet, StudioInsets::sheet, StudioInsets::wideSheet,
                                   StudioInsets::sheet);
    pageLayout->setSpacing(StudioSpacing::field);
    pageLayout->addWidget(m_header);
    // The list and the guide scroll: in a low window they give up their room before the heading does, which
    // would otherwise be pressed under them, down to the height of a card. They take the heading's width.
    m_songsStack->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_songsStack->setMinimumHeight(listPaddingV + SongLibraryRow::rowHeight());
    pageLayout->addWidget(m_songsStack, 1);

    // A window too low for the heading and a card goes on down: the page scrolls as a whole, the heading going
    // up out of view, and the list keeps its card in view.
    auto* scroll = new QScrollArea(m_songsPage);
    scroll->setObjectName(QStringLiteral("library-songs-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The canvas's wash shows through.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(column);
    column->setAutoFillBackground(false);
    auto* page = new QVBoxLayout(m_songsPage);
    page->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    page->addWidget(scroll);
    new PageMargins(*pageLayout, *column);
    FocusInView::follow();
}

void LibraryView::makeIdeasPage()
{
    m_ideasPage->setObjectName(QStringLiteral("ideas-inbox"));
    m_ideasPage->setAccessibleName(QStringLiteral("Ideas"));
    auto* ideasLayout = new QVBoxLayout(m_ideasPage);
    ideasLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    m_ideas = new IdeasInbox(m_appModel, m_navigation, m_actions,
                             {[this] { return m_selectedIdeaID; },
                              [this](QUuid id) {
                                  m_selectedIdeaID = id;
                                  m_focusedIdeaID = id;
                                  m_ideas->list()->focusRow(id);
                              },
                              [this](const IdeaRecordV1& idea) { setPendingIdeaDelete(idea); }},
                             m_ideasPage);
    ideasLayout->addWidget(m_ideas);
}

// The search field, which the window takes into its toolbar, follows the navigation's search.
void LibraryView::makeSearchField()
{
    m_search->setObjectName(QStringLiteral("library-search"));
    // The clear button shows only while the field holds words, and Qt's first look-up of its picture takes about
    // 10 ms: it is asked for when the first words come, not while the program starts.
    connect(m_search, &QLineEdit::textChanged, m_search, [search = m_search](const QString& text) {
        if (!text.isEmpty() && !search->isClearButtonEnabled()) search->setClearButtonEnabled(true);
    });
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->hide();
    connect(m_search, &QLineEdit::textEdited, &m_navigation, &AppNavigationModel::setSearch);
    bind(&m_navigation, &AppNavigationModel::searchChanged, m_search, [this] {
        // Keeps the caret where it is while the person types.
        if (m_search->text() != m_navigation.search()) m_search->setText(m_navigation.search());
    });
}

void LibraryView::followModels()
{
    // The navigation's route, search and sort make the library's query. The view writes it from its first
    // appearance on, which writes the whole of it; before then a change only waits for that.
    bind(&m_navigation, &AppNavigationModel::routeChanged, this, [this] { routeChanged(); });
    bind(&m_navigation, &AppNavigationModel::sortChanged, this, [this] {
        if (m_hasAppeared) writeNavigation(m_navigation.activeLibraryRoute(), Listing::atOnce);
    });
    bind(&m_navigation, &AppNavigationModel::selectedSongIDChanged, this, [this] { selectedSongChanged(); });

    // What the sidebar, the placement of the song list and the prompt read.
    bind(&m_appModel, {&StudioAppModel::songsChanged, &StudioAppModel::ideasChanged}, this, [this] {
        m_tagsSeen.clear();
        m_tags = collectTags(m_appModel.songs(), m_appModel.ideas(), &m_tagsSeen);
        m_sidebar->setTags(m_tags);
    });
    bind(&m_appModel, {&StudioAppModel::songsChanged, &StudioAppModel::ideasChanged, &StudioAppModel::sessionChanged},
         this, [this] { recomputeDerived(); });
    bind(&m_navigation, &AppNavigationModel::searchChanged, this, [this] {
        if (m_hasAppeared) {
            const QString search = m_navigation.search();
            writeQuery([&](SongLibraryQuery& query) { query.search = search; }, Listing::afterPause);
        }
        recomputeDerived();
    });

    bind(&m_appModel, &StudioAppModel::songsChanged, this, [this] { reconcileSongs(); });
    bindEvent(&m_appModel, &StudioAppModel::songsExtended, this, [this] { extendSongs(); });
    bind(&m_navigation, &AppNavigationModel::libraryScrollAnchorChanged, this, [this] { followScrollAnchor(); });
}

LibraryView::~LibraryView()
{
    // The window may have taken the field into its toolbar.
    delete m_search;
}

void LibraryView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_hasAppeared) return;
    m_hasAppeared = true;
    appear();
}

void LibraryView::appear()
{
    m_focusedSongID = m_navigation.selectedSongID();
    const SongLibraryQuery listed = m_appModel.query();
    writeNavigation(m_navigation.activeLibraryRoute(), Listing::afterPause);
    // Listed now, and once more when the deferred refresh runs; the model's listing of a moment ago stands for
    // the first when it had this query.
    if (m_listedJustNow && m_appModel.query() == listed) return;
    runViewOperation(this, m_appModel.refreshLibrary());
}

void LibraryView::routeChanged()
{
    // The signal also tells of songs opened and closed; only a new library route counts here.
    const LibraryRoute route = m_navigation.activeLibraryRoute();
    if (route == m_route) return;
    m_route = route;
    writeNavigation(route, Listing::atOnce);
    recomputeDerived();
}

void LibraryView::writeNavigation(const LibraryRoute& route, Listing listing)
{
    const QString search = m_navigation.search();
    const SongLibrarySort sort = m_navigation.sort();
    writeQuery(
        [&](SongLibraryQuery& query) {
            query.filter = route.queryFilter();
            query.search = search;
            query.sort = sort;
        },
        listing);
}

void LibraryView::writeQuery(const std::function<void(SongLibraryQuery&)>& change, Listing listing)
{
    SongLibraryQuery query = m_appModel.query();
    change(query);
    m_appModel.setQuery(std::move(query));
    if (listing == Listing::atOnce) runViewOperation(this, m_appModel.refreshLibraryAtOnce());
    else m_appModel.scheduleLibraryRefresh();
}

QStringList LibraryView::collectTags(const QList<SongListingRow>& songs, const QList<IdeaRecordV1>& ideas,
                                     QSet<QString>* seenTags)
{
    QStringList tags;
    QSet<QString> ownSeen;
    QSet<QString>& seen = seenTags ? *seenTags : ownSeen;
    for (const SongListingRow& song : songs) addTags(tags, seen, song.tags);
    for (const IdeaRecordV1& idea : ideas) addTags(tags, seen, idea.tags);
    sortTags(tags);
    return tags;
}

void LibraryView::addTags(QStringList& tags, QSet<QString>& seen, const QStringList& more)
{
    for (const QString& tag : more) {
        if (seen.contains(tag)) continue;
        seen.insert(tag);
        tags.append(tag);
    }
}

void LibraryView::sortTags(QStringList& tags)
{
    // Stable, so tags equal but for letter case stay in the order they were first seen.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(tags.begin(), tags.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

void LibraryView::recomputeDerived()
{
    const LibraryRoute route = m_navigation.activeLibraryRoute();
    const bool noSearch = m_navigation.search().isEmpty();
    m_isFirstWritingRoom = route == LibraryRoute::recent() && noSearch && m_appModel.ideas().isEmpty();
    m_localCloudRouteNeedsAccount = noSearch && !hasCloudSession(m_appModel)
        && (route == LibraryRoute::shared() || route == LibraryRoute::reviews());
    m_content->setCurrentWidget(route == LibraryRoute::ideas() ? m_ideasPage : m_songsPage);
    m_content->setAccessibleName(route.title());
    chooseSongsContent();
    const QString prompt = searchPrompt();
    if (m_search->placeholderText() != prompt) {
        m_search->setPlaceholderText(prompt);
        // The toolbar keeps the field narrow; the whole prompt stays readable in its tip.
        m_search->setToolTip(prompt);
        m_search->setAccessibleDescription(prompt);
    }
}

QWidget* LibraryView::songsContent() const
{
    return m_songsStack->currentWidget();
}

void LibraryView::chooseSongsContent()
{
    const auto show = [this](QWidget* content) {
        if (m_songsStack->currentWidget() == content) return;
        // Focus inside the content that goes would otherwise fall to the window.
        const bool hadFocus = m_songsStack->currentWidget()
            && m_songsStack->currentWidget()->isAncestorOf(focusWidget());
        m_songsStack->setCurrentWidget(content);
        if (hadFocus) content->setFocus();
    };
    if (m_localCloudRouteNeedsAccount) {
        const LibraryRoute route = m_navigation.activeLibraryRoute();
        const bool configured = m_appModel.isCloudConfigured();
        const QString key = route.title() + (configured ? u'+' : u'-');
        if (!m_cloudPlaceholder || key != m_cloudPlaceholderKey) {
            delete m_cloudPlaceholder;
            m_cloudPlaceholderKey = key;
            m_cloudPlaceholder = LibraryPanelParts::centredOnCanvas(
                new CloudLibraryPrerequisite(route, configured,
                                             [this] {
                                                 if (m_actions.onRequestCloudAccount) m_actions.onRequestCloudAccount();
                                             }),
                widestPrerequisite, m_songsStack);
            m_songsStack->addWidget(m_cloudPlaceholder);
        }
        show(m_cloudPlaceholder);
        return;
    }
    const bool noSongs = m_appModel.songs().isEmpty();
    if (noSongs && m_isFirstWritingRoom) return show(m_guide);
    if (!noSongs) return show(m_songList);
    const bool searchEmpty = m_navigation.search().isEmpty();
    if (!m_emptyState || m_emptyStateSearchEmpty != searchEmpty) {
        delete m_emptyState;
        m_emptyStateSearchEmpty = searchEmpty;
        auto* empty = searchEmpty
            ? new ContentUnavailableView(QStringLiteral("music.note"), QStringLiteral("No songs here"),
                                         QStringLiteral("Create a portable .vtr project, open one from the file "
                                                        "manager, or import a song."),
                                         m_songsStack)
            : new ContentUnavailableView(
                QStringLiteral("music.note"), QStringLiteral("No matches"),
                QStringLiteral("Try a title, lyric, contributor, key, status, tag, or version name."), m_songsStack);
        empty->setObjectName(QStringLiteral("library-empty-state"));
        QPushButton* newSong = empty->addAction(QStringLiteral("New Song"));
        newSong->setObjectName(QStringLiteral("library-empty-new-song"));
        StudioPrimaryButtonStyle::apply(newSong);
        connect(newSong, &QPushButton::clicked, this, [this] {
            if (m_actions.onCreateSong) m_actions.onCreateSong();
        });
        m_emptyState = empty;
        m_songsStack->addWidget(m_emptyState);
    }
    show(m_emptyState);
}

QString LibraryView::searchPrompt() const
{
    return m_navigation.activeLibraryRoute() == LibraryRoute::ideas()
        ? QStringLiteral("Search ideas, fragments, tags, chords")
        : QStringLiteral("Search songs, lyrics, people, keys, versions");
}

void LibraryView::makeConfirmations()
{
    m_songDeleteConfirmation = makeDeleteConfirmation<SongListingRow>(
        this, m_pendingDelete, QStringLiteral("delete-song-alert"), QStringLiteral("Move Project to Trash?"),
        [](const SongListingRow& song) {
            return u'\u201C' + SongTitle::shown(song.title)
                + QStringLiteral("\u201D will be removed from the library. Its .vtr project will be moved to the "
                                 "Trash.");
        },
        QStringLiteral("Move to Trash"),
        [this](const SongListingRow& song) { return m_appModel.deleteProject(song.id); });
    m_ideaDeleteConfirmation = makeDeleteConfirmation<IdeaRecordV1>(
        this, m_pendingIdeaDelete, QStringLiteral("delete-idea-alert"), QStringLiteral("Delete Idea Permanently?"),
        [](const IdeaRecordV1& idea) {
            return u'\u201C' + idea.displayTitle()
                + QStringLiteral("\u201D and its managed original audio will be deleted. Converted Songs are not "
                                 "affected.");
        },
        QStringLiteral("Delete Idea"), [this](const IdeaRecordV1& idea) { return m_appModel.deleteIdea(idea); });
}

void LibraryView::setPendingDelete(std::optional<SongListingRow> song)
{
    m_pendingDelete = std::move(song);
    m_songDeleteConfirmation->refresh();
}

void LibraryView::setPendingIdeaDelete(std::optional<IdeaRecordV1> idea)
{
    m_pendingIdeaDelete = std::move(idea);
    m_ideaDeleteConfirmation->refresh();
}

void LibraryView::reconcileSongs()
{
    // Each song keeps its card while it stays listed, and with it the keyboard focus.
    QList<QUuid> keys;
    keys.reserve(m_appModel.songs().size());
    for (const SongListingRow& song : m_appModel.songs()) keys.append(song.id);
    m_songs->setKeys(std::move(keys));
    followListedSongs();
}

void LibraryView::extendSongs()
{
    // Only the songs after those listed are new: the rows, the tags and the count take them in.
    const QList<SongListingRow>& songs = m_appModel.songs();
    const qsizetype listed = m_songs->keys().size();
    QList<QUuid> keys;
    keys.reserve(std::max<qsizetype>(0, songs.size() - listed));
    const qsizetype tagCount = m_tags.size();
    for (qsizetype index = listed; index < songs.size(); ++index) {
        const SongListingRow& song = songs.at(index);
        keys.append(song.id);
        addTags(m_tags, m_tagsSeen, song.tags);
    }
    if (m_tags.size() != tagCount) {
        sortTags(m_tags);
        m_sidebar->setTags(m_tags);
    }
    m_songs->appendKeys(keys);
    recomputeDerived();
    followListedSongs();
}

void LibraryView::takeKeyboard()
{
    m_takesKeyboard = m_navigation.activeLibraryRoute() != LibraryRoute::ideas();
    followListedSongs();
    if (!m_takesKeyboard && m_navigation.activeLibraryRoute() != LibraryRoute::ideas()) return;
    for (QWidget* widget = nextInFocusChain(); widget != this; widget = widget->nextInFocusChain()) {
        if (isAncestorOf(widget) && widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
            && !widget->focusProxy()) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void LibraryView::followListedSongs()
{
    if (m_takesKeyboard && !m_songs->keys().isEmpty()) {
        m_takesKeyboard = false;
        const std::optional<QUuid> selected = m_navigation.selectedSongID();
        const QUuid target = selected && m_songs->indexOf(*selected) >= 0 ? *selected : m_songs->keys().constFirst();
        m_focusedSongID = target;
        m_songs->focusRow(target);
    }
    if (m_focusedSongID && m_songs->indexOf(*m_focusedSongID) >= 0 && !m_songs->currentKey())
        m_songs->setCurrentKey(m_focusedSongID);
    followScrollAnchor();
}

SongLibraryRow* LibraryView::songRow(const QUuid& songID) const
{
    return static_cast<SongLibraryRow*>(m_songs->rowWidget(songID));
}

SongLibraryRow* LibraryView::makeSongRow(QWidget* parent)
{
    auto* row = new SongLibraryRow(parent);
    // The row shows another song once it scrolls away: each signal reads the song it shows then.
    connect(row, &SongLibraryRow::clicked, this, [this, row] {
        const QUuid songID = row->song().id;
        selectSong(songID);
        m_focusedSongID = songID;
        m_songs->focusRow(songID);
    });
    connect(row, &SongLibraryRow::opened, this, [this, row] { openSong(row->song().id); });
    connect(row, &SongLibraryRow::menuRequested, this, [this, row](const QPoint& at) {
        QMenu* menu = songMenu(row->song(), this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    return row;
}

void LibraryView::selectSong(const QUuid& songID)
{
    m_navigation.setSelectedSongID(songID);
}

void LibraryView::openSong(const QUuid& songID)
{
    selectSong(songID);
    for (const SongListingRow& song : m_appModel.songs()) {
        if (song.id != songID) continue;
        if (m_actions.onOpenSong) m_actions.onOpenSong(song);
        return;
    }
}

void LibraryView::selectedSongChanged()
{
    const std::optional<QUuid> selected = m_navigation.selectedSongID();
    m_focusedSongID = selected;
    for (QWidget* row : m_songs->rowWidgets()) {
        auto* card = static_cast<SongLibraryRow*>(row);
        card->setSelected(card->song().id == selected);
    }
    if (!selected || m_songs->indexOf(*selected) < 0) return;
    // The keyboard's place follows the selection; the focus moves only when it is in the list already.
    if (m_songs->isAncestorOf(focusWidget())) m_songs->focusRow(*selected);
    else m_songs->setCurrentKey(selected);
}

void LibraryView::followScrollAnchor()
{
    const std::optional<QUuid> anchor = m_navigation.libraryScrollAnchor();
    if (!anchor || m_songs->indexOf(*anchor) < 0 || m_songs->centreKey() == anchor) return;
    m_songs->scrollToCentre(*anchor);
}

QMenu* LibraryView::songMenu(const SongListingRow& song, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("song-menu"));
    menu->setAccessibleName(SongTitle::shown(song.title));
    const auto add = [menu](const QString& text, std::function<void()> run) {
        QAction* action = menu->addAction(text);
        QObject::connect(action, &QAction::triggered, menu, std::move(run));
        return action;
    };
    add(QStringLiteral("Open"), [this, song] {
        if (m_actions.onOpenSong) m_actions.onOpenSong(song);
    });
    add(QStringLiteral("Open in New Window"), [this, song] {
        if (m_actions.onOpenSongInNewWindow) m_actions.onOpenSongInNewWindow(song);
    });
    if (m_appModel.projectFileSongIDs().contains(song.id)) {
        add(QStringLiteral("Show in File Manager"),
            [this, song] { runViewOperation(this, m_appModel.revealInFinder(song.id)); });
        add(QStringLiteral("Duplicate Project\u2026"), [this, song] { duplicateProject(song); });
        const bool pinned = m_appModel.pinnedSongIDs().contains(song.id);
        // Pinned or not is read when the entry runs, not when the menu opened.
        add(pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"), [this, song] {
            runViewOperation(this, m_appModel.setPinned(song.id, !m_appModel.pinnedSongIDs().contains(song.id)));
        });
    } else {
        add(QStringLiteral("Save as .vtr Project\u2026"), [this, song] { saveLegacyProject(song); });
    }
    menu->addSeparator();
    add(song.status == SongStatus::archived ? QStringLiteral("Restore") : QStringLiteral("Archive"),
        [this, song] { runViewOperation(this, m_appModel.archive(song.id)); });
    if (m_appModel.unavailableProjectSongIDs().contains(song.id)) {
        menu->addSeparator();
        add(QStringLiteral("Locate Project\u2026"), [this, song] { locateProject(song); });
        // The library keeps the song as it was last saved: it can go to a new package of its own.
        add(QStringLiteral("Save as .vtr Project\u2026"), [this, song] { saveLegacyProject(song); });
        add(QStringLiteral("Remove Missing Reference"),
            [this, song] { runViewOperation(this, m_appModel.removeUnavailableProjectFromLibrary(song.id)); });
    }
    add(QStringLiteral("Move to Trash\u2026"), [this, song] { setPendingDelete(song); });
    return menu;
}

void LibraryView::saveLegacyProject(const SongListingRow& song)
{
    const std::optional<QString> destination = chooseProjectDestination(window(), song.title);
    if (!destination) return;
    runViewOperation(this, m_appModel.saveLegacyProject(song.id, *destination), [this](QUuid songID) {
        if (m_actions.onOpenSongID) m_actions.onOpenSongID(songID);
    });
}

void LibraryView::duplicateProject(const SongListingRow& song)
{
    const std::optional<QString> destination = chooseProjectDestination(window(), song.title + QStringLiteral(" Copy"));
    if (!destination) return;
    runViewOperation(this, m_appModel.duplicateProject(song.id, *destination), [this](QUuid copyID) {
        if (m_actions.onOpenSongID) m_actions.onOpenSongID(copyID);
    });
}

void LibraryView::locateProject(const SongListingRow& song)
{
    const QString action = QStringLiteral("Locate Project");
    OpenPanelRequest request;
    request.title = QStringLiteral("Locate ") + SongTitle::shown(song.title);
    request.acceptLabel = QStringLiteral("Use This Project");
    // A package is a folder: chosen whole, as one item.
    request.kind = OpenPanelRequest::Kind::directories;
    request.allowsMultiple = false;
    request.nameFilters = {StudioContentTypes::nameFilter(QStringLiteral("Zoduze Project"),
                                                          StudioContentTypes::projectPackageExtensions())};
    request.accepts = StudioContentTypes::isProjectPackage;
    request.folder = panelFolder(action);
    const std::optional<QStringList> chosen = FilePanel::shared().open(window(), request);
    if (!chosen || chosen->size() != 1 || !StudioContentTypes::isProjectPackage(chosen->constFirst())) return;
    rememberPanelChoice(action, chosen->constFirst());
    runViewOperation(this, m_appModel.locateProject(song.id, chosen->constFirst()));
}

}  // namespace zoduze
