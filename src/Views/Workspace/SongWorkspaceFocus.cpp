// Where the keyboard goes in a song's workspace: the first caret of a page just shown, the place each mode's page
// had it when it was left, and Tab across the workspace's regions in the order the window reads.
#include "Views/Workspace/SongWorkspaceView.h"

#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Views/Common/FocusRegions.h"
#include "Views/Workspace/LyricEditingSession.h"

#include <QFrame>
#include <QHash>
#include <QLineEdit>
#include <QMap>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace zoduze {

void SongWorkspaceView::placeFirstCaret()
{
    if (m_placedFirstCaret || m_state != State::content || !isVisible()) return;
    m_placedFirstCaret = true;
    // Once the page has its first layout.
    QTimer::singleShot(0, this, [this] {
        // Only while no field of the window holds the keyboard: nothing yet, or the first stop it was given.
        const QWidget* focused = window()->focusWidget();
        if (qobject_cast<const QLineEdit*>(focused) || qobject_cast<const QTextEdit*>(focused)) return;
        focusModeView();
    });
}

void SongWorkspaceView::placeCaretInLine()
{
    if (!m_model.song() || !isWriting()) return;
    std::optional<QUuid> target;
    QUuid first;
    for (const SongSection& section : m_model.song()->document.sections()) {
        for (const SongLine& line : section.lines) {
            if (first.isNull()) first = line.id;
            if (line.id == m_model.focusedLineID()) target = line.id;
        }
    }
    if (!target && !first.isNull()) target = first;
    if (target) m_editingSession->focus(*target, LyricTextSelection{0, 0});
}

namespace {

// Where the keyboard was left in each mode of each song, by name and place among the controls of that name: a
// song opened again, in a view made anew, puts it back there.
QHash<QUuid, QMap<WorkspaceMode, std::pair<QString, qsizetype>>>& modePlacesOfSongs()
{
    static QHash<QUuid, QMap<WorkspaceMode, std::pair<QString, qsizetype>>> places;
    return places;
}

}  // namespace

void SongWorkspaceView::rememberModeFocus(WorkspaceMode mode, QWidget* focused)
{
    ModeFocus place{focused, focused->objectName(), 0};
    if (!place.name.isEmpty()) {
        for (const QWidget* named : m_modeView->findChildren<QWidget*>(place.name)) {
            if (named == focused) break;
            ++place.occurrence;
        }
    }
    m_modeFocus.insert(mode, place);
    modePlacesOfSongs()[m_model.songID()].insert(mode, {place.name, place.occurrence});
}

void SongWorkspaceView::focusModeView()
{
    if (!m_modeView) return;
    const auto takesFocus = [this](QWidget* widget) {
        return widget && m_modeView->isAncestorOf(widget) && widget->isVisible() && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus);
    };
    ModeFocus place = m_modeFocus.value(m_model.mode());
    if (!m_modeFocus.contains(m_model.mode())) {
        const auto left = modePlacesOfSongs().value(m_model.songID()).value(m_model.mode());
        place.name = left.first;
        place.occurrence = left.second;
    }
    if (takesFocus(place.widget)) {
        place.widget->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (isWriting()) {
        placeCaretInLine();
        return;
    }
    if (!place.name.isEmpty()) {
        const QList<QWidget*> named = m_modeView->findChildren<QWidget*>(place.name);
        if (place.occurrence < named.size() && takesFocus(named.at(place.occurrence))) {
            named.at(place.occurrence)->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    for (QWidget* widget = m_modeView->nextInFocusChain(); widget != m_modeView; widget = widget->nextInFocusChain()) {
        if (takesFocus(widget)) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

bool SongWorkspaceView::focusNextPrevChild(bool next)
{
    return moveFocusInReadingOrder(next) || QWidget::focusNextPrevChild(next);
}

bool SongWorkspaceView::moveFocusInReadingOrder(bool next)
{
    if (!m_row) return false;
    QList<QWidget*> regions;
    QToolBar* toolbar = studioToolbar();
    // Inside the primary window the page has no toolbar of its own: the window's toolbar leads the reading order.
    for (QToolBar* bar : window()->findChildren<QToolBar*>()) {
        if (toolbar) break;
        if (bar->isVisible() && !isAncestorOf(bar)) toolbar = bar;
    }
    if (toolbar) regions.append(toolbar);
    // Top to bottom as the window reads: the banner and the session console sit over the row, the take
    // transport under it; a region that is hidden has no stops.
    regions.append({m_conflictBanner, m_sessionConsole, m_sidebar, m_modeSlot ? m_modeSlot->parentWidget() : nullptr,
                    m_inspector, m_transport});
    return moveFocusAcrossRegions(*window(), regions, next);
}

}  // namespace zoduze
