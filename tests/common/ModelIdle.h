#pragma once

#include <QCoreApplication>
#include <QtCore/qtestsupport_core.h>

namespace zoduze::testing {

// Waits until the model has nothing running and nothing scheduled (its `isIdle()`), after the events already
// posted have been delivered, so that an operation a posted event starts is waited for too. A test that must
// show that something does not happen waits for idle and then checks.
template <typename Model>
bool waitForIdle(const Model& model, int timeoutMilliseconds = 30000)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return QTest::qWaitFor([&] { return model.isIdle(); }, timeoutMilliseconds);
}

}  // namespace zoduze::testing
