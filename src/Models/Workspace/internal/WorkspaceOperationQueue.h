#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace zoduze {

// A gate that holds the coroutines awaiting it until it is opened once; awaiting an open gate does not
// suspend. Main thread only: opening resumes the waiting coroutines on the spot, in the order they came.
class OneShotGate {
public:
    OneShotGate() = default;
    OneShotGate(const OneShotGate&) = delete;
    OneShotGate& operator=(const OneShotGate&) = delete;

    bool isOpen() const { return m_open; }
    bool hasWaiting() const { return !m_waiting.empty(); }

    void open()
    {
        if (m_open) return;
        m_open = true;
        const auto waiting = std::exchange(m_waiting, {});
        for (const std::coroutine_handle<> handle : waiting) handle.resume();
    }

    // What `co_await gate.opened()` waits on. The gate itself is not the awaitable: the coroutine machinery
    // may copy an awaitable, and a copy would never be opened.
    struct Opened {
        OneShotGate* gate;
        bool await_ready() const noexcept { return gate->m_open; }
        void await_suspend(std::coroutine_handle<> handle) { gate->m_waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    Opened opened() { return Opened{this}; }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};

// Runs a workspace's operations one at a time, in the order they were asked for, on the main thread: each
// starts only once the one before it has ended, however it ended. An operation therefore starts from the
// state the one before left, and two operations never write the package or the catalogue over each other.
// No thread waits: a waiting operation is a suspended coroutine.
class WorkspaceOperationQueue {
public:
    // Awaits the end of every operation asked for earlier, then calls `operation` (a callable returning a
    // QCoro::Task) and awaits it. Its result or its exception reaches the caller. The callable is kept until
    // its task ends, so a capturing lambda coroutine may be passed.
    template <typename Operation>
    auto run(Operation operation) -> std::invoke_result_t<Operation&>
    {
        const std::shared_ptr<OneShotGate> previous = std::exchange(m_last, std::make_shared<OneShotGate>());
        const OpenWhenDone done{m_last};
        co_await previous->opened();
        // Named, not a temporary of the co_await expression: g++ 12 mishandles those across a suspension.
        auto task = operation();
        if constexpr (std::is_void_v<typename TaskResult<decltype(task)>::type>) co_await task;
        else co_return co_await task;
    }

    // True while an operation runs or waits.
    bool isBusy() const { return !m_last->isOpen(); }

private:
    template <typename Task>
    struct TaskResult;
    template <typename T>
    struct TaskResult<QCoro::Task<T>> {
        using type = T;
    };

    // Lets the next operation go when this one's coroutine ends, by return or by exception. An operation that
    // already waits starts from the event loop, once this one's callers have unwound: started on the spot, it
    // could end by releasing the workspace while an operation of that workspace still stood on the stack below
    // it, and the workspace's release waits for its operations. With none waiting the gate opens at once, so an
    // operation asked for later starts at once.
    struct OpenWhenDone {
        std::shared_ptr<OneShotGate> gate;
        ~OpenWhenDone()
        {
            if (!gate->hasWaiting()) {
                gate->open();
                return;
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [gate = gate] { gate->open(); }, Qt::QueuedConnection);
        }
    };

    std::shared_ptr<OneShotGate> m_last = opened();

    static std::shared_ptr<OneShotGate> opened()
    {
        auto gate = std::make_shared<OneShotGate>();
        gate->open();
        return gate;
    }
};

}  // namespace zoduze
