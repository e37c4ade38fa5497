#include "Views/Library/LibraryView.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioPalette.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Views/Common/ShellPresentation.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Library/CloudLibraryPrerequisite.h"
#include "Views/Library/FirstWritingRoomGuide.h"
#include "Views/Library/LibraryHeader.h"
#include "Views/Library/LibrarySidebar.h"
#include "Views/Library/internal/LibraryPanelParts.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <utility>

namespace zoduze {

namespace {

constexpr int songIDRole = Qt::UserRole;

// The content column's backdrop: score black under a faint bronze wash from the top-left corner.
class LibraryCanvas final : public QStackedWidget {
public:
    using QStackedWidget::QStackedWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), StudioPalette::scoreBlack());
        QLinearGradient wash(QPointF(0, 0), QPointF(0.58, 0.45));
        wash.setCoordinateMode(QGradient::ObjectBoundingMode);
        QColor bronze = StudioPalette::patinaBronze();
        bronze.setAlphaF(0.055f);
        wash.setColorAt(0, bronze);
        bronze.setAlphaF(0);
        wash.setColorAt(1, bronze);
        painter.fillRect(rect(), wash);
    }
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
                                          std::function<QCoro::Task<>(const Record&)> remove)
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
            if (confirmed(alert) && record) QCoro::connect(remove(*record), view, [] {});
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
    , m_content(new LibraryCanvas(this))
    , m_songsPage(new QWidget(m_content))
    , m_ideasPage(new QWidget(m_content))
    , m_songsStack(new QStackedWidget(m_songsPage))
    , m_songList(new QWidget(m_songsStack))
    , m_songs(new QListWidget(m_songList))
    , m_guide(nullptr)
    , m_search(new QLineEdit(this))
    , m_route(navigation.activeLibraryRoute())
{
    setObjectName(QStringLiteral("library"));
    QPalette backdrop = palette();
    backdrop.setColor(QPalette::Window, StudioPalette::scoreBlack());
    setPalette(backdrop);
    setAutoFillBackground(true);

    m_content->setObjectName(QStringLiteral("project-library-content"));
    m_header = new LibraryHeader(appModel, navigation, m_songsPage);

    m_songs->setObjectName(QStringLiteral("library-songs"));
    m_songs->setFrameShape(QFrame::NoFrame);
    m_songs->setAccessibleName(QStringLiteral("Songs"));
    // The canvas shows through the list.
    m_songs->viewport()->setAutoFillBackground(false);
    m_songs->setAutoFillBackground(false);
    // The keyboard's place shows from the list's first stop, not only once an arrow key has made a row current.
    m_songs->installEventFilter(this);
    m_songsPage->setObjectName(QStringLiteral("library-songs-page"));
    m_songList->setObjectName(QStringLiteral("library-song-list"));
    auto* songsLayout = new QVBoxLayout(m_songList);
    songsLayout->setContentsMargins(0, 0, 0, 0);
    songsLayout->addWidget(m_songs, 1);
    // The guide's buttons reach the host's actions as they are when pressed.
    const auto forward = [this](std::function<void()> LibraryActions::*action) {
        return [this, action] {
            if (m_actions.*action) (m_actions.*action)();
        };
    };
    m_guide = LibraryPanelParts::centredOnCanvas(
        new FirstWritingRoomGuide(forward(&LibraryActions::onCreateSong), forward(&LibraryActions::onQuickCapture),
                                  forward(&LibraryActions::onOpenProject), forward(&LibraryActions::onCreateDemoSong)),
        680, m_songsStack);
    m_songsStack->setObjectName(QStringLiteral("library-songs-content"));
    m_songsStack->addWidget(m_songList);
    m_songsStack->addWidget(m_guide);
    // The heading stays over every content: the route's title and count tell why the list is what it is.
    auto* pageLayout = new QVBoxLayout(m_songsPage);
    pageLayout->setContentsMargins(28, 24, 28, 20);
    pageLayout->setSpacing(12);
    pageLayout->addWidget(m_header);
    pageLayout->addWidget(m_songsStack, 1);

    m_ideasPage->setObjectName(QStringLiteral("ideas-inbox"));
    m_ideasPage->setAccessibleName(QStringLiteral("Ideas"));
    auto* ideasLayout = new QVBoxLayout(m_ideasPage);
    ideasLayout->setContentsMargins(28, 24, 28, 20);
    auto* ideasTitle = new QLabel(QStringLiteral("Ideas"), m_ideasPage);
    QFont ideasFont = ideasTitle->font();
    ideasFont.setPixelSize(24);
    ideasFont.setWeight(QFont::DemiBold);
    ideasTitle->setFont(ideasFont);
    ideasLayout->addWidget(ideasTitle);
    ideasLayout->addStretch(1);

    m_content->addWidget(m_songsPage);
    m_content->addWidget(m_ideasPage);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_sidebar, 0);
    layout->addWidget(m_content, 1);

    m_search->setObjectName(QStringLiteral("library-search"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->hide();
    connect(m_search, &QLineEdit::textEdited, &m_navigation, &AppNavigationModel::setSearch);
    bind(&m_navigation, &AppNavigationModel::searchChanged, m_search, [this] {
        // Keeps the caret where it is while the person types.
        if (m_search->text() != m_navigation.search()) m_search->setText(m_navigation.search());
    });

    // The values present now are the appearance's to apply; these handle what changes after.
    connect(&m_navigation, &AppNavigationModel::routeChanged, this, &LibraryView::routeChanged);
    connect(&m_navigation, &AppNavigationModel::searchChanged, this, [this] {
        const QString search = m_navigation.search();
        writeQuery([&](SongLibraryQuery& query) { query.search = search; });
    });
    connect(&m_navigation, &AppNavigationModel::sortChanged, this,
            [this] { writeNavigation(m_navigation.activeLibraryRoute()); });
    connect(&m_navigation, &AppNavigationModel::selectedSongIDChanged, this,
            [this] { m_focusedSongID = m_navigation.selectedSongID(); });

    // What the sidebar, the placement of the song list and the prompt read.
    for (auto changed : {&StudioAppModel::songsChanged, &StudioAppModel::ideasChanged, &StudioAppModel::sessionChanged})
        connect(&m_appModel, changed, this, &LibraryView::recomputeDerived);
    connect(&m_navigation, &AppNavigationModel::searchChanged, this, &LibraryView::recomputeDerived);
    recomputeDerived();

    bind(&m_appModel, &StudioAppModel::songsChanged, this, [this] { reconcileSongs(); });
    connect(m_songs, &QListWidget::itemActivated, this, &LibraryView::activate);
    makeConfirmations();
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
    writeNavigation(m_navigation.activeLibraryRoute());
    // Listed now, and once more when the deferred refresh runs.
    QCoro::connect(m_appModel.refreshLibrary(), this, [] {});
}

void LibraryView::routeChanged()
{
    // The signal also tells of songs opened and closed; only a new library route counts here.
    const LibraryRoute route = m_navigation.activeLibraryRoute();
    if (route == m_route) return;
    m_route = route;
    writeNavigation(route);
    recomputeDerived();
}

void LibraryView::writeNavigation(const LibraryRoute& route)
{
    const QString search = m_navigation.search();
    const SongLibrarySort sort = m_navigation.sort();
    writeQuery([&](SongLibraryQuery& query) {
        query.filter = route.queryFilter();
        query.search = search;
        query.sort = sort;
    });
}

void LibraryView::writeQuery(const std::function<void(SongLibraryQuery&)>& change)
{
    SongLibraryQuery query = m_appModel.query();
    change(query);
    m_appModel.setQuery(std::move(query));
    m_appModel.scheduleLibraryRefresh();
}

QStringList LibraryView::collectTags(const QList<SongRecord>& songs, const QList<IdeaRecordV1>& ideas)
{
    QStringList tags;
    QSet<QString> seen;
    const auto add = [&](const QStringList& more) {
        for (const QString& tag : more) {
            if (seen.contains(tag)) continue;
            seen.insert(tag);
            tags.append(tag);
        }
    };
    for (const SongRecord& song : songs) add(song.tags);
    for (const IdeaRecordV1& idea : ideas) add(idea.tags);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(tags.begin(), tags.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return tags;
}

void LibraryView::recomputeDerived()
{
    const LibraryRoute route = m_navigation.activeLibraryRoute();
    const bool noSearch = m_navigation.search().isEmpty();
    m_tags = collectTags(m_appModel.songs(), m_appModel.ideas());
    m_isFirstWritingRoom = route == LibraryRoute::recent() && noSearch && m_appModel.ideas().isEmpty();
    m_localCloudRouteNeedsAccount = noSearch && !hasCloudSession(m_appModel)
        && (route == LibraryRoute::shared() || route == LibraryRoute::reviews());
    m_sidebar->setTags(m_tags);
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
                620, m_songsStack);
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
    m_songDeleteConfirmation = makeDeleteConfirmation<SongRecord>(
        this, m_pendingDelete, QStringLiteral("delete-song-alert"), QStringLiteral("Move Project to Trash?"),
        [](const SongRecord& song) {
            return u'\u201C' + song.title
                + QStringLiteral("\u201D will be removed from the library. Its .vtr project will be moved to the "
                                 "Trash.");
        },
        QStringLiteral("Move to Trash"), [this](const SongRecord& song) { return m_appModel.deleteProject(song); });
    m_ideaDeleteConfirmation = makeDeleteConfirmation<IdeaRecordV1>(
        this, m_pendingIdeaDelete, QStringLiteral("delete-idea-alert"), QStringLiteral("Delete Idea Permanently?"),
        [](const IdeaRecordV1& idea) {
            return u'\u201C' + idea.displayTitle()
                + QStringLiteral("\u201D and its managed original audio will be deleted. Converted Songs are not "
                                 "affected.");
        },
        QStringLiteral("Delete Idea"), [this](const IdeaRecordV1& idea) { return m_appModel.deleteIdea(idea); });
}

void LibraryView::setPendingDelete(std::optional<SongRecord> song)
{
    m_pendingDelete = std::move(song);
    m_songDeleteConfirmation->refresh();
}

void LibraryView::setPendingIdeaDelete(std::optional<IdeaRecordV1> idea)
{
    m_pendingIdeaDelete = std::move(idea);
    m_ideaDeleteConfirmation->refresh();
}

bool LibraryView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_songs && event->type() == QEvent::FocusIn && !m_songs->currentItem() && m_songs->count() > 0)
        m_songs->setCurrentItem(m_songs->item(0), QItemSelectionModel::NoUpdate);
    return QWidget::eventFilter(watched, event);
}

void LibraryView::reconcileSongs()
{
    // Each song keeps its row from one list to the next, and with it the row's selection, the list's current
    // row and its focus: rows are only removed, inserted, moved and retitled.
    const QList<SongRecord>& songs = m_appModel.songs();
    QSet<QUuid> listed;
    for (const SongRecord& song : songs) listed.insert(song.id);
    QHash<QUuid, QListWidgetItem*> rows;
    for (int row = m_songs->count() - 1; row >= 0; --row) {
        QListWidgetItem* item = m_songs->item(row);
        const QUuid songID = item->data(songIDRole).toUuid();
        if (listed.contains(songID)) rows.insert(songID, item);
        else delete m_songs->takeItem(row);
    }
    for (int index = 0; index < songs.size(); ++index) {
        const SongRecord& song = songs[index];
        QListWidgetItem* item = rows.value(song.id);
        if (!item) {
            item = new QListWidgetItem(song.title);
            item->setData(songIDRole, song.id);
            m_songs->insertItem(index, item);
            continue;
        }
        if (item->text() != song.title) item->setText(song.title);
        const int row = m_songs->row(item);
        if (row == index) continue;
        const bool wasCurrent = m_songs->currentItem() == item;
        const bool wasSelected = item->isSelected();
        m_songs->insertItem(index, m_songs->takeItem(row));
        if (wasCurrent) m_songs->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        item->setSelected(wasSelected);
    }
}

void LibraryView::activate(QListWidgetItem* item)
{
    const QUuid songID = item->data(songIDRole).toUuid();
    for (const SongRecord& song : m_appModel.songs()) {
        if (song.id != songID) continue;
        if (m_actions.onOpenSong) m_actions.onOpenSong(song);
        return;
    }
}

}  // namespace zoduze
