// How the manuscript page holds a long song: the sections near what shows are made as the page scrolls and
// those scrolled well past go back to estimates, the page keeping its place while they change height.
#include "Views/Workspace/ManuscriptEditorView.h"

#include "DesignSystem/StudioAccessibility.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptSectionView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScrollBar>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace zoduze {
namespace {

// How far beyond what shows, in pages, the idle turns make sections ahead: more than a page step moves.
constexpr int readAheadPages = 2;

// Each control shown inside a shown page lays out every layout above it, the column of all the song's sections
// among them: while sections are made or let go the column waits, and lays out once when they are done.
class HeldColumn {
public:
    explicit HeldColumn(QLayout& column)
        : m_column(column)
        , m_held(column.isEnabled())
    {
        m_column.setEnabled(false);
    }
    ~HeldColumn()
    {
        if (!m_held) return;
        m_column.setEnabled(true);
        m_column.activate();
    }
    HeldColumn(const HeldColumn&) = delete;
    HeldColumn& operator=(const HeldColumn&) = delete;

private:
    QLayout& m_column;
    bool m_held;
};

}  // namespace

// How many sections one call may make or let go, and whether some were left for the next.
struct ManuscriptEditorView::ChangeBudget {
    int limit = 0;
    int changes = 0;
    bool more = false;

    // Whether the call has made all the changes it may: the changes within reach are then left for the next.
    bool spent()
    {
        if (changes < limit) return false;
        more = true;
        return true;
    }
};

void ManuscriptEditorView::settleLayout()
{
    // The sections' layouts, the block column's, the page's and the scroll area's, each a round.
    for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void ManuscriptEditorView::realiseVisibleSections()
{
    if (!isVisible()) {
        m_changedWhileHidden = true;
        return;
    }
    // What shows is made at once. What lies within a page step of it is made in idle turns after the frame
    // (`readAhead`), which also lets go of what was scrolled well past: a step of a page then only draws. Only
    // sections a few pages beyond that go at once, so a long drag with no idle turn holds no more than that.
    const int page = viewport()->height();
    realiseSections(0, readAheadPages * page + 3 * page, std::numeric_limits<int>::max());
    if (isVisible() && m_model.song()) m_readAhead.start();
}

void ManuscriptEditorView::realiseTop(QSize shown)
{
    if (isVisible() || !m_model.song() || verticalScrollBar()->value() != 0) return;
    // Hidden, the sections have no width yet: they are counted by their estimates at the widest the column
    // can be, which makes enough of them, and as far as the first show reaches, the view and a quarter of it.
    const int width = std::min(shown.width(), blockColumnMaximumWidth) - 2 * blockColumnSideInset;
    const int reach = shown.height() + shown.height() / 4;
    int reached = m_title->parentWidget()->sizeHint().height() + blockColumnEndInset;
    for (const SongBlock& block : m_model.song()->document.blocks) {
        if (reached > reach) break;
        QWidget* view = m_blockViews.value(block.id());
        if (!view) continue;
        if (auto* section = qobject_cast<ManuscriptSectionView*>(view)) {
            reached += section->estimatedHeight(width);
            section->realise();
        } else {
            reached += view->sizeHint().height();
        }
        reached += manuscriptBlockGap;
    }
}

void ManuscriptEditorView::readAhead()
{
    const int page = viewport()->height();
    const int reach = readAheadPages * page;
    if (realiseSections(reach, reach + page / 2, 1)) m_readAhead.start();
}

bool ManuscriptEditorView::realiseSections(int nearby, int keep, int limit)
{
    if (m_realising || !isVisible() || !m_model.song()) return false;
    m_realising = true;
    ChangeBudget budget{limit};
    QScrollBar* bar = verticalScrollBar();
    // A page scrolled to its end stays at its end: the sections there grow or shrink to their real heights
    // above it, so a thumb dragged to the bottom, or End, shows the song's last line and what follows it.
    const bool atEnd = bar->maximum() > 0 && bar->value() == bar->maximum();
    // Made sections take their real height, which may bring others into view: a few rounds settle it. The first
    // block in view stays where the writer sees it, whatever the sections above it measure now.
    for (int round = 0; round < 4 && !budget.more; ++round) {
        settleLayout();
        // Not laid out yet: the blocks have no places to compare. The page's resize brings this back.
        if (m_blockColumn->height() < m_blockLayout->minimumSize().height()) break;
        const QRect shown(0, -m_page->y(), m_page->width(), viewport()->height());
        const auto [anchor, anchorTop] = firstBlockInView(shown.top());
        const QList<ManuscriptSectionView*> unmade = unmadeSectionsNear(shown, nearby);
        bool changed = false;
        {
            const HeldColumn held(*m_blockLayout);
            changed = realiseNearest(unmade, budget);
            // Sections the writer scrolled well past go back to estimates, so the page holds about what it shows.
            if (!budget.more) changed = releaseFarSections(shown.adjusted(0, -keep, 0, keep), budget) || changed;
        }
        if (!changed) break;
        settleLayout();
        keepPlace(atEnd, anchor, anchorTop);
    }
    m_realising = false;
    return budget.more;
}

std::pair<QWidget*, int> ManuscriptEditorView::firstBlockInView(int top) const
{
    // One that starts above the view but reaches into it counts, so that a page showing the middle of a long
    // section holds it too.
    for (const SongBlock& block : m_model.song()->document.blocks) {
        QWidget* view = m_blockViews.value(block.id());
        if (!view) continue;
        const QRect at(view->mapTo(m_page, QPoint()), view->size());
        if (at.bottom() >= top) return {view, at.top()};
    }
    return {nullptr, 0};
}

QList<ManuscriptSectionView*> ManuscriptEditorView::unmadeSectionsNear(const QRect& shown, int nearby) const
{
    const QRect wanted = shown.adjusted(0, -nearby, 0, nearby);
    QList<std::pair<int, ManuscriptSectionView*>> unmade;
    for (const SongBlock& block : m_model.song()->document.blocks) {
        QWidget* view = m_blockViews.value(block.id());
        if (!view) continue;
        const QRect at(view->mapTo(m_page, QPoint()), view->size());
        if (at.top() > wanted.bottom()) break;
        auto* section = qobject_cast<ManuscriptSectionView*>(view);
        if (!section || section->isRealised() || !at.intersects(wanted)) continue;
        const int distance = std::max({0, shown.top() - at.bottom(), at.top() - shown.bottom()});
        unmade.append({distance, section});
    }
    // What a step reaches first is made first.
    std::stable_sort(unmade.begin(), unmade.end(),
                     [](const auto& one, const auto& other) { return one.first < other.first; });
    QList<ManuscriptSectionView*> nearestFirst;
    nearestFirst.reserve(unmade.size());
    for (const auto& [distance, section] : std::as_const(unmade)) nearestFirst.append(section);
    return nearestFirst;
}

bool ManuscriptEditorView::realiseNearest(const QList<ManuscriptSectionView*>& unmade, ChangeBudget& budget)
{
    bool changed = false;
    for (ManuscriptSectionView* section : unmade) {
        if (budget.spent()) break;
        section->realise();
        ++budget.changes;
        changed = true;
    }
    return changed;
}

bool ManuscriptEditorView::releaseFarSections(const QRect& kept, ChangeBudget& budget)
{
    bool changed = false;
    for (const SongBlock& block : m_model.song()->document.blocks) {
        auto* section = qobject_cast<ManuscriptSectionView*>(m_blockViews.value(block.id()).data());
        if (!section || !section->isRealised()) continue;
        if (QRect(section->mapTo(m_page, QPoint()), section->size()).intersects(kept)) continue;
        if (budget.spent()) break;
        if (section->release()) {
            ++budget.changes;
            changed = true;
        }
    }
    return changed;
}

void ManuscriptEditorView::keepPlace(bool atEnd, const QWidget* anchor, int anchorTop)
{
    QScrollBar* bar = verticalScrollBar();
    if (atEnd) {
        bar->setValue(bar->maximum());
        return;
    }
    if (!anchor) return;
    const int moved = anchor->mapTo(m_page, QPoint()).y() - anchorTop;
    if (moved != 0) bar->setValue(bar->value() + moved);
}

void ManuscriptEditorView::realiseLine(const QUuid& lineID)
{
    if (!m_model.song()) return;
    for (const SongSection& section : m_model.song()->document.sections()) {
        const bool holds = std::any_of(section.lines.begin(), section.lines.end(),
                                       [&](const SongLine& line) { return line.id == lineID; });
        if (!holds) continue;
        if (auto* view = qobject_cast<ManuscriptSectionView*>(m_blockViews.value(section.id).data())) {
            // With its editor made the line stays while the page scrolls to it: the page's new size lets nothing
            // go before the command that asked for the line has given it the caret.
            if (LyricLineTextView* line = view->lineView(lineID)) line->textView();
            const bool wasRealising = std::exchange(m_realising, true);
            settleLayout();
            m_realising = wasRealising;
        }
        return;
    }
}

void ManuscriptEditorView::scrollToActiveSection()
{
    const std::optional<QUuid>& sectionID = m_model.activeSectionID();
    if (!sectionID || !m_model.song()) return;
    const auto& blocks = m_model.song()->document.blocks;
    const bool isSection = std::any_of(blocks.begin(), blocks.end(), [&](const SongBlock& block) {
        return block.isSection() && block.id() == *sectionID;
    });
    QWidget* view = m_blockViews.value(*sectionID);
    if (!isSection || !view) return;
    if (m_scrollAnimation) m_scrollAnimation->stop();
    // The caret's entering the section selected it: the page follows the caret, not the section's top.
    if (view->isAncestorOf(QApplication::focusWidget())) return;
    const int target = sectionTop(*sectionID);
    QScrollBar* bar = verticalScrollBar();
    if (StudioAccessibility::reduceMotion()) {
        bar->setValue(target);
        return;
    }
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    m_scrollAnimation = animation;
    // The caret taking a line of the page ends the scroll: from then on the page follows the caret.
    connect(qApp, &QApplication::focusChanged, animation, [this, animation](QWidget*, QWidget* now) {
        if (!now || !isAncestorOf(now)) return;
        animation->stop();
        ensureWidgetVisible(now);
    });
    // The sections passed on the way may have measured other than their estimates: the end is checked again.
    connect(animation, &QAbstractAnimation::finished, this, [this, sectionID = *sectionID] {
        if (m_model.activeSectionID() == sectionID && m_blockViews.value(sectionID))
            verticalScrollBar()->setValue(sectionTop(sectionID));
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

int ManuscriptEditorView::sectionTop(const QUuid& sectionID)
{
    QWidget* view = m_blockViews.value(sectionID);
    QScrollBar* bar = verticalScrollBar();
    if (!view || !m_model.song()) return bar->value();
    // The section and those that will show below it take their real heights first, so the scroll ends where
    // the section really starts; none is dropped again while the place is measured.
    const bool wasRealising = std::exchange(m_realising, true);
    int shown = 0;
    bool reached = false;
    std::optional<HeldColumn> held(std::in_place, *m_blockLayout);
    for (const SongBlock& block : m_model.song()->document.blocks) {
        QWidget* below = m_blockViews.value(block.id());
        reached = reached || below == view;
        if (!reached || !below) continue;
        if (auto* section = qobject_cast<ManuscriptSectionView*>(below)) section->realise();
        shown += below->sizeHint().height();
        if (shown > viewport()->height()) break;
    }
    held.reset();
    settleLayout();
    m_page->layout()->activate();
    m_realising = wasRealising;
    return std::clamp(view->mapTo(m_page, QPoint()).y(), bar->minimum(), bar->maximum());
}

}  // namespace zoduze
