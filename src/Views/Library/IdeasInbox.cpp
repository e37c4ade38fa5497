/*
 * Shows the model's Ideas as a list of cards under a header, and swaps the list for an empty page
 * when there are none. makeHeader and makeList build the widgets once; after that reconcile, bound
 * to the model's ideas and to the search, sets the count, gives the list its keys and picks the
 * page of the stack. The list builds and refills cards through two callbacks that read the model
 * and the Host. What the user asks for leaves through the LibraryActions callbacks, the Host or a
 * model operation, and the view changes when the model announces it.
 */
#include "Views/Library/IdeasInbox.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Views/Common/RecyclingList.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Library/IdeaLibraryRow.h"
#include "Views/Library/LibraryView.h"
#include "Views/Library/SongLibraryRow.h"
#include "Views/Library/internal/LibraryPanelParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zoduze {

namespace {

// The inbox's own insets, wider than a page's: the narrowest library it fits decides the sidebar's width.
constexpr int inboxSideInset = 38;
constexpr int inboxTopInset = 32;
// The room under the last card.
constexpr int inboxListPaddingBottom = 32;

}  // namespace

// The models and `actions` are kept as references and must outlive the inbox, while `host` is
// moved in and owned. The callbacks of `actions` are tested for being set at the moment of use;
// those of `host` are called untested, and an empty std::function throws, so the library has to
// fill in all three.
IdeasInbox::IdeasInbox(StudioAppModel& appModel, AppNavigationModel& navigation, const LibraryActions& actions,
                       Host host, QWidget* parent)
    : QWidget(parent)
    , m_appModel(appModel)
    , m_navigation(navigation)
    , m_actions(actions)
    , m_host(std::move(host))
    , m_count(nullptr)
    , m_import(new QToolButton(this))
    , m_showArchived(new QCheckBox(QStringLiteral("Show Archived"), this))
    , m_stack(new QStackedWidget(this))
    , m_list(nullptr)
{
    setObjectName(QStringLiteral("ideas-inbox-content"));

    // makeHeader sets m_count and makeList sets m_list, both null until then. reconcile uses the
    // two, so these calls come before the bindings below.
    QWidget* header = makeHeader();
    makeList();
    auto* layout = new QVBoxLayout(this);
    // No inset at the bottom: the cards scroll down to the widget's edge, and the list's own
    // padding leaves the room under the last one.
    layout->setContentsMargins(inboxSideInset, inboxTopInset, inboxSideInset, StudioInsets::none);
    layout->setSpacing(StudioSpacing::field);
    layout->addWidget(header);
    layout->addWidget(m_stack, 1);

    // The search decides which empty state shows.
    bind(&m_appModel, &StudioAppModel::ideasChanged, this, [this] { reconcile(); });
    // Needed beside ideasChanged because a search can start over an inbox that is already empty,
    // where the list stays the same and only the words of the empty page differ.
    bind(&m_navigation, &AppNavigationModel::searchChanged, this, [this] { reconcile(); });
}

// The title and the count over the import menu, the archived ideas' box and Quick Capture.
QWidget* IdeasInbox::makeHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("ideas-header"));
    auto* title = makeText(QStringLiteral("Ideas"), StudioTypography::largeTitle(), StudioPalette::manuscriptIvory(),
                           header);
    // Starts blank; reconcile writes the text.
    m_count = makeLine(QString(), StudioTypography::body(), StudioPalette::manuscriptMuted(), header,
                       QStringLiteral("ideas-count"));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(StudioSpacing::symbolText);
    titles->addWidget(makeEyebrow(QStringLiteral("CAPTURE & COLLECT"), header));
    titles->addWidget(title);
    titles->addWidget(m_count);

    m_import->setObjectName(QStringLiteral("ideas-import"));
    m_import->setText(QStringLiteral("Import Ideas"));
    m_import->setIcon(StudioSymbols::icon(QStringLiteral("square.and.arrow.down"), StudioPalette::manuscriptIvory()));
    m_import->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The button has no action of its own, so a press opens the menu at once.
    m_import->setPopupMode(QToolButton::InstantPopup);
    m_import->setFocusPolicy(Qt::StrongFocus);
    m_import->setAccessibleName(QStringLiteral("Import Ideas"));
    m_import->setToolTip(QStringLiteral("Bring in a Capture Idea or review an archive of existing work"));
    auto* importMenu = new QMenu(m_import);
    importMenu->setObjectName(QStringLiteral("ideas-import-menu"));
    // The callback is looked up when the item is triggered, not when the menu is built, so one
    // that is unset then does nothing.
    connect(importMenu->addAction(QStringLiteral("Import Capture Idea\u2026")), &QAction::triggered, this, [this] {
        if (m_actions.onImportCaptureIdea) m_actions.onImportCaptureIdea();
    });
    connect(importMenu->addAction(QStringLiteral("Import Archive\u2026")), &QAction::triggered, this, [this] {
        if (m_actions.onImportArchive) m_actions.onImportArchive();
    });
    m_import->setMenu(importMenu);

    m_showArchived->setObjectName(QStringLiteral("ideas-show-archived"));
    // The box follows the model: a click asks for the change and the model's value shows it.
    connect(m_showArchived, &QCheckBox::clicked, this, [this](bool checked) {
        // Qt has already flipped the box when `clicked` arrives, so it is first put back to the
        // model's value. With the model at false, a click brings `checked` as true: the box
        // returns to false, the model is set to true, and its change signal ticks the box.
        // `clicked` comes only from the user, not from setChecked, so this does not call itself.
        m_showArchived->setChecked(m_appModel.includeArchivedIdeas());
        m_appModel.setIncludeArchivedIdeas(checked);
        // Comes after the flag is set, so that the refresh starts with the new value.
        runViewOperation(this, m_appModel.refreshLibrary());
    });
    bind(&m_appModel, &StudioAppModel::includeArchivedIdeasChanged, m_showArchived,
         [this] { m_showArchived->setChecked(m_appModel.includeArchivedIdeas()); });

    auto* capture = new QPushButton(QStringLiteral("Quick Capture"), header);
    capture->setObjectName(QStringLiteral("ideas-quick-capture"));
    StudioPrimaryButtonStyle::apply(capture);
    connect(capture, &QPushButton::clicked, this, [this] {
        if (m_actions.onQuickCapture) m_actions.onQuickCapture();
    });

    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    headerLayout->setSpacing(StudioSpacing::field);
    headerLayout->addLayout(titles);
    headerLayout->addStretch(1);
    // The import button and the box were made as children of the inbox; adding them to this layout
    // moves them under the header.
    headerLayout->addWidget(m_import, 0, Qt::AlignBottom);
    headerLayout->addWidget(m_showArchived, 0, Qt::AlignBottom);
    headerLayout->addWidget(capture, 0, Qt::AlignBottom);
    // The same limit as the cards below, so that in a wide window the controls do not spread
    // further than a card.
    header->setMaximumWidth(LibraryPanelParts::widestCard);
    return header;
}

// The idea cards, made only for the ideas in view.
void IdeasInbox::makeList()
{
    // The first callback makes a card and wires it once; the second fills it for an index and may
    // run many times on one card. The handlers therefore ask the card for its Idea when they fire:
    // an id captured here would go stale as soon as the card showed another Idea.
    m_list = new RecyclingList(
        [this](QWidget* parent) {
            auto* row = new IdeaLibraryRow(parent);
            connect(row, &IdeaLibraryRow::clicked, this, [this, row] {
                m_host.select(row->idea().id);
                refreshSelection();
            });
            connect(row, &IdeaLibraryRow::opened, this, [this, row] { open(row->idea()); });
            connect(row, &IdeaLibraryRow::menuRequested, this, [this, row](const QPoint& at) {
                // The menu belongs to the inbox rather than to the card, and its actions hold
                // their own copy of the Idea, so it stays right if the card is refilled while it
                // is open. popup returns at once, hence the deletion on close.
                QMenu* menu = ideaMenu(row->idea(), this);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(at);
            });
            return row;
        },
        [this](QWidget* row, int index) {
            auto* card = static_cast<IdeaLibraryRow*>(row);
            // The index fits the model's list because reconcile hands over the keys in that same
            // order. Sorting or filtering the keys alone would put the wrong Ideas on the cards.
            const IdeaRecordV1& idea = m_appModel.ideas().at(index);
            card->setIdea(idea);
            // Set on each fill, since a reused card still carries the selected state of the Idea
            // it showed before.
            card->setSelected(m_host.selectedID() == idea.id);
        },
        m_stack);
    m_list->setObjectName(QStringLiteral("ideas-list"));
    m_list->setAccessibleName(QStringLiteral("Ideas"));
    // The shadow's room below a card counts towards the gap between cards, so it is taken off
    // here.
    m_list->setRowMetrics(IdeaLibraryRow::rowHeight() + LibraryPanelParts::cardGap - SongLibraryRow::shadowBelow, 0);
    m_list->setPadding(QMargins(0, 0, 0, inboxListPaddingBottom));
    // A row is wider than its card by the shadow's room on both sides; with that added, the card
    // itself can still reach its full width.
    m_list->setMaximumRowWidth(LibraryPanelParts::widestCard + 2 * SongLibraryRow::shadowSide);
    connect(m_list, &RecyclingList::keyboardMoved, this, [this](const QUuid& id) {
        m_host.select(id);
        refreshSelection();
    });
    m_stack->addWidget(m_list);
}

// Brings the count, the keys and the visible page in line with the model. It can run at any time
// and as often as needed, as it rebuilds everything but the empty page, which it keeps while its
// wording still fits.
void IdeasInbox::reconcile()
{
    const QList<IdeaRecordV1>& ideas = m_appModel.ideas();
    const qsizetype count = ideas.size();
    m_count->setText(countOf(count, QStringLiteral("capture"), QStringLiteral("captures"))
                     + QStringLiteral(" \u00B7 local and unforced"));
    QList<QUuid> keys;
    keys.reserve(count);
    for (const IdeaRecordV1& idea : ideas) keys.append(idea.id);
    // Also done for an empty list, so that no old cards wait behind the empty page.
    m_list->setKeys(keys);
    if (!ideas.isEmpty()) {
        m_stack->setCurrentWidget(m_list);
        return;
    }
    // A search of spaces is still a search.
    const bool searchEmpty = m_navigation.search().isEmpty();
    // The page is replaced only when the wording has to change. Typing on from "a" to "ab" without
    // a match keeps the same page and button, while clearing the search makes the other one. When
    // Ideas come back the page stays in the stack, hidden, for the next time.
    if (!m_empty || m_emptySearchEmpty != searchEmpty) {
        // Deleting a null pointer does nothing, which covers the first time; deleting a page also
        // takes it out of the stack.
        delete m_empty;
        m_emptySearchEmpty = searchEmpty;
        m_empty = searchEmpty
            ? new ContentUnavailableView(QStringLiteral("lightbulb"), QStringLiteral("Ideas arrive here"),
                                         QStringLiteral("Record a melody, type a fragment, or save a chord thought "
                                                        "without creating a Song."),
                                         m_stack)
            : new ContentUnavailableView(QStringLiteral("lightbulb"), QStringLiteral("No matching Ideas"),
                                         QStringLiteral("Try a word from the Idea, a tag, or a chord symbol."),
                                         m_stack);
        m_empty->setObjectName(QStringLiteral("ideas-empty-state"));
        QPushButton* capture = m_empty->addAction(QStringLiteral("Quick Capture"));
        capture->setObjectName(QStringLiteral("ideas-empty-quick-capture"));
        StudioPrimaryButtonStyle::apply(capture);
        connect(capture, &QPushButton::clicked, this, [this] {
            if (m_actions.onQuickCapture) m_actions.onQuickCapture();
        });
        m_stack->addWidget(m_empty);
    }
    m_stack->setCurrentWidget(m_empty);
}

void IdeasInbox::refreshSelection()
{
    // Covers just the cards that exist now. Others get their state when the list fills them, and a
    // card whose state is unchanged returns early from setSelected without repainting.
    for (QWidget* row : m_list->rowWidgets()) {
        auto* card = static_cast<IdeaLibraryRow*>(row);
        card->setSelected(m_host.selectedID() == card->idea().id);
    }
}

void IdeasInbox::open(const IdeaRecordV1& idea)
{
    // Selects before opening, so that a card opened by Return, without a click before it, is the
    // selected one too.
    m_host.select(idea.id);
    refreshSelection();
    if (m_actions.onOpenIdea) m_actions.onOpenIdea(idea);
}

QMenu* IdeasInbox::ideaMenu(const IdeaRecordV1& idea, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("idea-menu"));
    menu->setAccessibleName(idea.displayTitle());
    // The menu is the connection's context, so the handlers go away with it. They capture the
    // inbox as well, which must therefore live as long as a menu made under another parent.
    const auto add = [menu](const QString& text, std::function<void()> run) {
        QAction* action = menu->addAction(text);
        QObject::connect(action, &QAction::triggered, menu, std::move(run));
        return action;
    };
    add(QStringLiteral("Open"), [this, idea] {
        if (m_actions.onOpenIdea) m_actions.onOpenIdea(idea);
    });
    add(QStringLiteral("Convert to Song\u2026"), [this, idea] {
        // An Idea that already has a converted Song keeps the item, greyed out, so the menu's
        // layout stays the same.
        if (m_actions.onOpenIdea) m_actions.onOpenIdea(idea);
    })->setEnabled(!idea.convertedSongID);
    add(QStringLiteral("Attach to Song\u2026"), [this, idea] {
        if (m_actions.onAttachIdea) m_actions.onAttachIdea(idea);
    });
    add(QStringLiteral("Duplicate"), [this, idea] { runViewOperation(this, m_appModel.duplicateIdea(idea)); });
    add(QStringLiteral("Reveal Source Package"), [this, idea] { m_appModel.revealIdea(idea); });
    menu->addSeparator();
    add(idea.archivedAt ? QStringLiteral("Restore") : QStringLiteral("Archive"),
        [this, idea] { runViewOperation(this, m_appModel.archiveIdea(idea)); });
    // Deletes nothing here: the library holds the pending delete.
    add(QStringLiteral("Delete\u2026"), [this, idea] { m_host.requestDelete(idea); });
    return menu;
}

}  // namespace zoduze
