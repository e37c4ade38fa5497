/*
 * Runs the edits of one take one at a time, each on the take as the model holds it at that moment,
 * so a later edit builds on an earlier save. Queue objects for the same take and model share one
 * State through a registry of weak pointers. submit appends and runNext drains, pausing while a
 * save runs and resuming when it ends.
 */
#include "Views/Takes/internal/TakeEditQueue.h"

#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/ViewOperation.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace zoduze::internal {

struct TakeEditQueue::State {
    struct Pending {
        Edit edit;
        OnSaved onSaved;
    };

    QPointer<SongWorkspaceModel> model;
    QUuid takeID;
    QList<Pending> pending;
    bool saving = false;
};

namespace {

// The queues alive, by take: a card made again for a take whose saves are still running joins them.
QHash<QUuid, std::weak_ptr<TakeEditQueue::State>>& queues()
{
    static QHash<QUuid, std::weak_ptr<TakeEditQueue::State>> live;
    return live;
}

}  // namespace

TakeEditQueue::TakeEditQueue(SongWorkspaceModel& model, const QUuid& takeID)
{
    std::weak_ptr<State>& entry = queues()[takeID];
    m_state = entry.lock();
    // A state made for another model, or whose model is gone, is not joined but replaced in the
    // registry.
    if (!m_state || m_state->model != &model) {
        m_state = std::make_shared<State>();
        m_state->model = &model;
        m_state->takeID = takeID;
        entry = m_state;
    }
    // Entries of queues that have ended go with the next queue made.
    for (auto it = queues().begin(); it != queues().end();) {
        // The entry just used survives, since m_state holds it.
        if (it.value().expired()) it = queues().erase(it);
        else ++it;
    }
}

void TakeEditQueue::submit(Edit edit, OnSaved onSaved)
{
    m_state->pending.append({std::move(edit), std::move(onSaved)});
    runNext(m_state);
}

bool TakeEditQueue::isBusy() const
{
    return m_state->saving || !m_state->pending.isEmpty();
}

// The save's callback holds the state, so waiting edits go on after the last queue object is gone.
void TakeEditQueue::runNext(const std::shared_ptr<State>& state)
{
    while (!state->saving && !state->pending.isEmpty()) {
        SongWorkspaceModel* model = state->model;
        if (!model) {
            // The model has been destroyed, so waiting edits are dropped without calling their
            // onSaved.
            state->pending.clear();
            return;
        }
        const State::Pending next = state->pending.takeFirst();
        const auto told = [onSaved = next.onSaved](bool saved) {
            if (onSaved) onSaved(saved);
        };
        const QList<SongTake>& takes = model->takes();
        const auto latest = std::find_if(takes.begin(), takes.end(),
                                         [&](const SongTake& take) { return take.id == state->takeID; });
        if (latest == takes.end()) {
            told(false);
            continue;
        }
        std::optional<SongTake> updated = next.edit(*latest);
        // An edit that returns nothing has nothing to save and counts as saved.
        if (!updated) {
            told(true);
            continue;
        }
        // The queue, not a card, waits for the save: it keeps going while the model lives.
        runViewOperation(
            model, model->saveTake(std::move(*updated)), [told] { told(true); },
            [state](bool saving) {
                // Cleared before runNext is called, whose loop would otherwise not start.
                state->saving = saving;
                if (!saving) runNext(state);
            },
            [told] { told(false); });
    }
}

}  // namespace zoduze::internal
