#pragma once

#include "Models/AppModel/StudioAppModel.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <type_traits>
#include <utility>

namespace zoduze::internal {

// Awaits a store's future in a model operation and resumes it on the main thread, but only while the
// model (`context`) still exists. A model destroyed while a store works on its behalf leaves the suspended
// operation behind instead of resuming it into freed memory; the store's result is then dropped.
template <typename T>
class ContextAwait {
public:
    ContextAwait(StudioAppModel* context, QFuture<T> future)
        : m_context(context)
        , m_future(std::move(future))
    {
    }

    bool await_ready() const { return m_future.isFinished(); }

    void await_suspend(std::coroutine_handle<> operation)
    {
        StudioAppModel* const model = m_context.data();
        if (model) model->operationBegan();
        // Owned by the context, so that its destruction also drops the connection that would resume.
        auto* watcher = new QFutureWatcher<T>(model);
        QObject::connect(watcher, &QFutureWatcherBase::finished, model, [watcher, operation, model] {
            watcher->deleteLater();
            const QPointer<StudioAppModel> alive(model);
            // Counted out only once the operation has run to its next wait or its end, so that the model is
            // never idle between two steps of one operation.
            operation.resume();
            if (alive) alive->operationEnded();
        });
        watcher->setFuture(m_future);
    }

    // The future's result, or its exception rethrown unchanged.
    T await_resume()
    {
        if constexpr (std::is_void_v<T>) m_future.waitForFinished();
        else return m_future.result();
    }

private:
    QPointer<StudioAppModel> m_context;
    QFuture<T> m_future;
};

template <typename T>
ContextAwait<T> awaitWhileAlive(StudioAppModel* context, QFuture<T> future)
{
    return ContextAwait<T>(context, std::move(future));
}

// Awaits more results of a store's future that gives its answer in parts: resumes the operation on the main
// thread once the future holds more than `taken` results or has finished, but only while the model
// (`context`) still exists.
template <typename T>
class ResultsAwait {
public:
    ResultsAwait(StudioAppModel* context, QFuture<T> future, int taken)
        : m_context(context)
        , m_future(std::move(future))
        , m_taken(taken)
    {
    }

    bool await_ready() const { return m_future.resultCount() > m_taken || m_future.isFinished(); }

    void await_suspend(std::coroutine_handle<> operation)
    {
        StudioAppModel* const model = m_context.data();
        if (!model) return;
        model->operationBegan();
        auto* watcher = new QFutureWatcher<T>(model);
        const auto resume = [watcher, operation, model, future = m_future, taken = m_taken] {
            // The watcher reports the results taken before as well.
            if (future.resultCount() <= taken && !future.isFinished()) return;
            // Results and the end may both be reported: the operation goes on once.
            QObject::disconnect(watcher, nullptr, model, nullptr);
            watcher->deleteLater();
            const QPointer<StudioAppModel> alive(model);
            operation.resume();
            if (alive) alive->operationEnded();
        };
        QObject::connect(watcher, &QFutureWatcherBase::resultsReadyAt, model, resume);
        QObject::connect(watcher, &QFutureWatcherBase::finished, model, resume);
        // Results already in are reported again to a new watcher.
        watcher->setFuture(m_future);
    }

    void await_resume() const {}

private:
    QPointer<StudioAppModel> m_context;
    QFuture<T> m_future;
    int m_taken;
};

template <typename T>
ResultsAwait<T> moreResultsWhileAlive(StudioAppModel* context, QFuture<T> future, int taken)
{
    return ResultsAwait<T>(context, std::move(future), taken);
}

// Lets the event loop run once before a model operation goes on (a repaint, a key), resuming it only while the
// model (`context`) still exists.
class NextTurnAwait {
public:
    explicit NextTurnAwait(StudioAppModel* context)
        : m_context(context)
    {
    }

    bool await_ready() const { return false; }

    void await_suspend(std::coroutine_handle<> operation)
    {
        StudioAppModel* const model = m_context.data();
        if (!model) return;
        model->operationBegan();
        // A timer of the model's: its destruction drops the resumption with it.
        QTimer::singleShot(0, model, [operation, model] {
            const QPointer<StudioAppModel> alive(model);
            operation.resume();
            if (alive) alive->operationEnded();
        });
    }

    void await_resume() const {}

private:
    QPointer<StudioAppModel> m_context;
};

inline NextTurnAwait nextTurnWhileAlive(StudioAppModel* context)
{
    return NextTurnAwait(context);
}

}  // namespace zoduze::internal
