#include "Views/Library/LibraryView.h"

#include "Models/AppModel/StudioAppModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Views/Common/ViewBinding.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QVBoxLayout>

namespace zoduze {

namespace {
constexpr int songIDRole = Qt::UserRole;
}

LibraryView::LibraryView(StudioAppModel& appModel, AppNavigationModel& navigation, LibraryActions actions,
                         QWidget* parent)
    : QWidget(parent)
    , m_appModel(appModel)
    , m_navigation(navigation)
    , m_actions(std::move(actions))
    , m_songs(new QListWidget(this))
    , m_search(new QLineEdit(this))
{
    setObjectName(QStringLiteral("library"));
    auto* heading = new QLabel(QStringLiteral("Songs"), this);
    heading->setObjectName(QStringLiteral("library-heading"));
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    headingFont.setBold(true);
    heading->setFont(headingFont);

    m_songs->setObjectName(QStringLiteral("library-songs"));
    m_songs->setFrameShape(QFrame::NoFrame);
    m_songs->setAccessibleName(QStringLiteral("Songs"));
    // The keyboard's place shows from the list's first stop, not only once an arrow key has made a row current.
    m_songs->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(heading);
    layout->addWidget(m_songs, 1);

    m_search->setObjectName(QStringLiteral("library-search"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->hide();
    connect(m_search, &QLineEdit::textEdited, &m_navigation, &AppNavigationModel::setSearch);
    bind(&m_navigation, &AppNavigationModel::searchChanged, m_search, [this] {
        // Keeps the caret where it is while the person types.
        if (m_search->text() != m_navigation.search()) m_search->setText(m_navigation.search());
    });

    bind(&m_appModel, &StudioAppModel::songsChanged, this, [this] { reconcileSongs(); });
    connect(m_songs, &QListWidget::itemActivated, this, &LibraryView::activate);
}

bool LibraryView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_songs && event->type() == QEvent::FocusIn && !m_songs->currentItem() && m_songs->count() > 0)
        m_songs->setCurrentItem(m_songs->item(0), QItemSelectionModel::NoUpdate);
    return QWidget::eventFilter(watched, event);
}

LibraryView::~LibraryView()
{
    // The window may have taken the field into its toolbar.
    delete m_search;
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
