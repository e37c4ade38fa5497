#pragma once

#include <QCoreApplication>
#include <QObject>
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

// Sees whether what a test did set the model to work: it is still busy, or it has already announced the end of
// that work, which it does before the act returns when every read it waited for was at hand at once.
template <typename Model>
class ModelWorkWatch {
public:
    explicit ModelWorkWatch(const Model& model)
        : m_model(model)
        , m_connection(QObject::connect(&model, &Model::idle, [this] { m_ended = true; }))
    {
    }
    ~ModelWorkWatch() { QObject::disconnect(m_connection); }
    ModelWorkWatch(const ModelWorkWatch&) = delete;
    ModelWorkWatch& operator=(const ModelWorkWatch&) = delete;
    bool sawWork() const { return m_ended || !m_model.isIdle(); }

private:
    const Model& m_model;
    bool m_ended = false;
    QMetaObject::Connection m_connection;
};

}  // namespace zoduze::testing
