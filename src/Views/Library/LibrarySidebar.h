#pragma once

#include "Navigation/LibraryRoute.h"
#include "Views/Common/ViewBinding.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zoduze {

class AppNavigationModel;
class LibrarySidebarRow;
class LocalProfileAvatarView;
class StudioAppModel;

namespace internal {
class AccountFooter;
}

// The library's left column: the brand, "New Song", one row per library route (WORKSPACE) and per tag
// (TAGS), and the account footer that opens the settings. A row only chooses the navigation model's
// library route; the library view turns that into its query.
class LibrarySidebar final : public QWidget {
    Q_OBJECT
public:
    LibrarySidebar(StudioAppModel& appModel, AppNavigationModel& navigation, std::function<void()> onCreateSong,
                   std::function<void()> openSettings, QWidget* parent = nullptr);

    // The TAGS rows, in this order; a row keeps its state while its tag stays listed.
    void setTags(const QStringList& tags);
    const QStringList& tags() const { return m_tags; }

    // The route rows in their order, then the tag rows.
    QList<LibrarySidebarRow*> rows() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The sidebar's parts, top to bottom, before the account footer.
    QWidget* makeBrand();
    QWidget* makeNewSongButton(std::function<void()> onCreateSong);
    QScrollArea* makeSections();
    void makeTagSection(QWidget* sections);
    LibrarySidebarRow* makeRow(const LibraryRoute& route, QWidget* parent);
    LibrarySidebarRow* makeTagRow(const QString& tag, QWidget* parent);
    // Marks the row of the active route.
    void refreshSelection();

    StudioAppModel& m_appModel;
    AppNavigationModel& m_navigation;
    QStringList m_tags;
    QList<QPair<LibraryRoute, LibrarySidebarRow*>> m_routeRows;
    using TagRows = KeyedList<QString, LibrarySidebarRow, QString>;
    TagRows m_tagRows;
    QWidget* m_tagSection;  // objectName "sidebar-tags": the line and the TAGS section
    internal::AccountFooter* m_footer;
};

}  // namespace zoduze
