#pragma once

// Waiting with the calling thread's event loop running, for tests whose work finishes through queued
// calls, timers or sockets of that thread.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace zoduze::testing {

// Runs the event loop until `done` holds or `timeoutMs` have passed; gives what `done` says last. Objects
// released with deleteLater go on the way, as they would between two turns of a running loop.
inline bool eventLoopUntil(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return done();
}

}  // namespace zoduze::testing
