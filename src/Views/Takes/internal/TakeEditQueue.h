#pragma once

#include "Domain/Song/SongTake.h"

#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace zoduze {

class SongWorkspaceModel;

namespace internal {

// The edits of one take, saved one after another. Each edit is made when its turn comes, on the model's latest
// copy of the take, so that an edit made before the previous save was published still builds on it. Every
// queue of the same take is the same queue, and a queue runs to its end even when the card that filled it is
// gone.
class TakeEditQueue {
public:
    // The changed take, or nothing to leave the take as it is.
    using Edit = std::function<std::optional<SongTake>(const SongTake& latest)>;

    TakeEditQueue(SongWorkspaceModel& model, const QUuid& takeID);

    // Whether the take holds the edit once its turn has ended: false when its save failed or its take is no
    // longer among the model's takes; true also for an edit that changed nothing.
    using OnSaved = std::function<void(bool saved)>;

    // Runs `edit` now when no save of the take is under way, else after the saves before it. An edit whose take
    // is no longer among the model's takes is dropped. `onSaved` is not called once the model is gone.
    void submit(Edit edit, OnSaved onSaved = {});
    // Whether a save of the take is under way or waiting.
    bool isBusy() const;

    // What the queues of one take share.
    struct State;

private:
    static void runNext(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};

}  // namespace internal
}  // namespace zoduze
