#pragma once

// The longest single event the window's thread handled: what the writer's next key or click waits behind. The
// benchmarks' application times every event it hands out on its own thread that no other event encloses (a
// timer, a posted call such as a coroutine resuming, a key, a paint), and keeps the longest since the last reset
// with what it was. With ZV_BENCH_EVENTS set to a number of milliseconds, every such event from the first reset
// on that took at least that long is listed on the error stream, with its start from the reset.

#include <QApplication>
#include <QEvent>
#include <QMetaEnum>
#include <QThread>

#include <chrono>
#include <cstdio>

namespace zoduze::bench {

class TimedApplication final : public QApplication {
public:
    TimedApplication(int& argc, char** argv)
        : QApplication(argc, argv)
    {
    }

    static void resetLongestEvent()
    {
        s_longestMs = 0;
        s_longestWhat.clear();
        s_resetAt = std::chrono::steady_clock::now();
        s_listed = qEnvironmentVariableIsSet("ZV_BENCH_EVENTS");
    }
    static double longestEventMs() { return s_longestMs; }
    // A frame watcher marks the event that painted the frame it waits for (the window's update); the moment that
    // event returns, with the window's surface flushed, is kept as the frame's end.
    // A paint outside any event ends its frame when asked.
    static void markFrame() { s_frameMarked = true; }
    static std::chrono::steady_clock::time_point frameEnd()
    {
        return s_frameMarked ? std::chrono::steady_clock::now() : s_frameEnd;
    }
    // The receiver's class and the event's type, e.g. "QFutureWatcherBase MetaCall".
    static const QString& longestEvent() { return s_longestWhat; }
    // The longest event that began after the last marked frame ended, and what it was: the work a frame leaves
    // on the window's thread, which the next key waits behind although the frame is on the screen.
    static double longestAfterFrameMs() { return s_afterFrameMs; }
    static const QString& longestAfterFrame() { return s_afterFrameWhat; }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth > 0 || QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
        ++m_depth;
        const auto start = std::chrono::steady_clock::now();
        const QEvent::Type type = event->type();
        const char* receiverClass = receiver ? receiver->metaObject()->className() : "";
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const auto end = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        if (s_frameMarked) {
            s_frameMarked = false;
            s_frameEnd = end;
            s_afterFrameMs = 0;
            s_afterFrameWhat.clear();
        } else if (start >= s_frameEnd && ms > s_afterFrameMs) {
            s_afterFrameMs = ms;
            s_afterFrameWhat = describe(receiverClass, type);
        }
        if (s_listed && ms >= qEnvironmentVariableIntValue("ZV_BENCH_EVENTS"))
            std::fprintf(stderr, "event %8.2f ms at %8.2f ms: %s %s\n", ms,
                         std::chrono::duration<double, std::milli>(start - s_resetAt).count(), receiverClass,
                         QMetaEnum::fromType<QEvent::Type>().valueToKey(type));
        if (ms > s_longestMs) {
            s_longestMs = ms;
            s_longestWhat = describe(receiverClass, type);
        }
        return result;
    }

private:
    static QString describe(const char* receiverClass, QEvent::Type type)
    {
        return QString::fromLatin1(receiverClass) + u' '
            + QString::fromLatin1(QMetaEnum::fromType<QEvent::Type>().valueToKey(type));
    }

    int m_depth = 0;
    static inline double s_longestMs = 0;
    static inline QString s_longestWhat;
    static inline std::chrono::steady_clock::time_point s_resetAt;
    static inline bool s_listed = false;
    static inline bool s_frameMarked = false;
    static inline std::chrono::steady_clock::time_point s_frameEnd;
    static inline double s_afterFrameMs = 0;
    static inline QString s_afterFrameWhat;
};

}  // namespace zoduze::bench
