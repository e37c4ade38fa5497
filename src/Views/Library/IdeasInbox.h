#pragma once

#include "Domain/Ideas/IdeaRecord.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace zoduze {

class AppNavigationModel;
class ContentUnavailableView;
class RecyclingList;
class StudioAppModel;
struct LibraryActions;

// The library's Ideas: a header that counts them and brings new ones in, then one card per Idea in the
// model's order, or the empty state when there are none. The header stays above the empty state, so that
// archived Ideas can be shown again and Ideas imported into an empty inbox. Selection, focus and the pending
// delete are the library's; the inbox reads and sets them through `Host`.
class IdeasInbox final : public QWidget {
    Q_OBJECT
public:
    struct Host {
        std::function<std::optional<QUuid>()> selectedID;
        // Selects the Idea and gives its card the keyboard focus.
        std::function<void(QUuid)> select;
        std::function<void(const IdeaRecordV1&)> requestDelete;
    };

    IdeasInbox(StudioAppModel& appModel, AppNavigationModel& navigation, const LibraryActions& actions, Host host,
               QWidget* parent = nullptr);

    // The menu of `idea`'s card, made anew each time under `parent`.
    QMenu* ideaMenu(const IdeaRecordV1& idea, QWidget* parent);
    RecyclingList* list() const { return m_list; }
    // Shows the selection as the library now holds it.
    void refreshSelection();

private:
    QWidget* makeHeader();
    void makeList();
    void reconcile();
    void open(const IdeaRecordV1& idea);

    StudioAppModel& m_appModel;
    AppNavigationModel& m_navigation;
    const LibraryActions& m_actions;
    Host m_host;
    QLabel* m_count;
    QToolButton* m_import;
    QCheckBox* m_showArchived;
    QStackedWidget* m_stack;
    RecyclingList* m_list;
    ContentUnavailableView* m_empty = nullptr;
    std::optional<bool> m_emptySearchEmpty;
};

}  // namespace zoduze
