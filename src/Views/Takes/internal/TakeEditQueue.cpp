#include "Views/Takes/internal/TakeEditQueue.h"

#include "Models/Workspace/SongWorkspaceModel.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <utility>

namespace zoduze::internal {

struct TakeEditQueue::State {
    QPointer<SongWorkspaceModel> model;
    QUuid takeID;
    QList<Edit> pending;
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
    if (!m_state || m_state->model != &model) {
        m_state = std::make_shared<State>();
        m_state->model = &model;
        m_state->takeID = takeID;
        entry = m_state;
    }
    // Entries of queues that have ended go with the next queue made.
    for (auto it = queues().begin(); it != queues().end();) {
        if (it.value().expired()) it = queues().erase(it);
        else ++it;
    }
}

void TakeEditQueue::submit(Edit edit)
{
    m_state->pending.append(std::move(edit));
    runNext(m_state);
}

bool TakeEditQueue::isBusy() const
{
    return m_state->saving || !m_state->pending.isEmpty();
}

void TakeEditQueue::runNext(const std::shared_ptr<State>& state)
{
    while (!state->saving && !state->pending.isEmpty()) {
        SongWorkspaceModel* model = state->model;
        if (!model) {
            state->pending.clear();
            return;
        }
        const Edit edit = state->pending.takeFirst();
        const QList<SongTake>& takes = model->takes();
        const auto latest = std::find_if(takes.begin(), takes.end(),
                                         [&](const SongTake& take) { return take.id == state->takeID; });
        if (latest == takes.end()) continue;
        std::optional<SongTake> updated = edit(*latest);
        if (!updated) continue;
        state->saving = true;
        // The queue, not a card, waits for the save: it keeps going while the model lives.
        QCoro::connect(model->saveTake(std::move(*updated)), model, [state] {
            state->saving = false;
            runNext(state);
        });
    }
}

}  // namespace zoduze::internal
