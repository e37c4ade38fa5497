#pragma once

// The longest single event the window's thread handled: what the writer's next key or click waits behind. The
// benchmarks' application times every event it hands out on its own thread that no other event encloses (a
// timer, a posted call such as a coroutine resuming, a key, a paint), and keeps the longest since the last reset
// with what it was.

#include <QApplication>
#include <QEvent>
#include <QMetaEnum>
#include <QThread>

#include <chrono>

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
    }
    static double longestEventMs() { return s_longestMs; }
    // The receiver's class and the event's type, e.g. "QFutureWatcherBase MetaCall".
    static const QString& longestEvent() { return s_longestWhat; }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth > 0 || QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
        ++m_depth;
        const auto start = std::chrono::steady_clock::now();
        const QEvent::Type type = event->type();
        const char* receiverClass = receiver ? receiver->metaObject()->className() : "";
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (ms > s_longestMs) {
            s_longestMs = ms;
            s_longestWhat = QString::fromLatin1(receiverClass) + u' '
                + QString::fromLatin1(QMetaEnum::fromType<QEvent::Type>().valueToKey(type));
        }
        return result;
    }

private:
    int m_depth = 0;
    static inline double s_longestMs = 0;
    static inline QString s_longestWhat;
};

}  // namespace zoduze::bench
