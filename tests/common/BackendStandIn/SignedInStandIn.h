#pragma once

// For test programs that link the cloud client as well as the stand-in.

#include "Sync/BackendClient.h"
#include "Sync/InMemoryKeychain.h"
#include "common/BackendStandIn/BackendStandIn.h"
#include "common/EventLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

namespace zoduze::testing {

// Waits for the future with the event loop running: the web sign-in, callbacks and watchers of the calling
// thread need it.
template <typename T>
QFuture<T> settled(QFuture<T> future)
{
    EXPECT_TRUE(eventLoopUntil([&] { return future.isFinished(); }, 30'000)) << "the future never finished";
    return future;
}

template <typename T>
T await(QFuture<T> future)
{
    return settled(std::move(future)).result();
}

inline void await(QFuture<void> future)
{
    settled(std::move(future)).waitForFinished();
}

// The stand-in with one writer signed in: the session is in a keychain of the test's own, where every
// client made with `environment()` finds it. The realtime intervals are short, so no test waits long.
struct SignedInStandIn {
    SignedInStandIn()
    {
        BackendClient client(configuration, environment());
        session = await(client.signInWithPassword(email, QStringLiteral("secret12")));
    }

    BackendEnvironment environment() const { return {keychain, {}, realtime}; }

    std::unique_ptr<BackendStandIn> backend = std::make_unique<BackendStandIn>();
    const std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    const StudioCloudConfiguration configuration{
        backend->url(), BackendStandIn::publishableKey(), StudioCloudConfiguration::signInRedirectURL(), {}};
    RealtimeSettings realtime{.heartbeatInterval = std::chrono::milliseconds(100),
                              .reconnectDelay = std::chrono::milliseconds(20),
                              .timeout = std::chrono::milliseconds(3000),
                              .maxReconnectAttempts = 5,
                              .closeAfterLastChannel = std::chrono::milliseconds(100)};
    const QString email = QStringLiteral("writer@stand-in.test");
    const QUuid writer = backend->addAccount(email, QStringLiteral("secret12"), QStringLiteral("Writer"));
    BackendSession session;
};

}  // namespace zoduze::testing
