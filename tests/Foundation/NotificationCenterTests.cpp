/*
 * Checks delivery through the one shared NotificationCenter, both from the main thread and from
 * another one. Observers append what they receive to local lists, and the tests read those lists
 * afterwards. A post on the main thread is expected to have arrived when post returns, so the
 * first test needs no event loop; posts from a worker arrive only while the main thread runs one.
 */
#include "Foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace zoduze {
namespace {

struct Delivery {
    QString name;
    QVariant object;
    bool onMainThread;
};

TEST(NotificationCenter, APostOnTheMainThreadReachesTheObserversOfItsNameBeforeItReturns)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    EXPECT_EQ(&center, &NotificationCenter::defaultCenter());
    EXPECT_EQ(center.thread(), QCoreApplication::instance()->thread());

    QList<Delivery> notSaved, workspace, everything;
    // Held by pointer so that it can be destroyed in the middle of the test, which ends all three
    // connections at once.
    auto context = std::make_unique<QObject>();
    center.observe(QString::fromLatin1(NotificationName::settingsNotSaved), context.get(), [&](const QVariant& object) {
        notSaved.append({{}, object, true});
    });
    center.observe(QStringLiteral("com.zoduze.studio.select-workspace"), context.get(), [&](const QVariant& object) {
        workspace.append({{}, object, true});
    });
    // The signal carries every name, so this list counts all three posts below, while each observe
    // call sees only its own name.
    QObject::connect(&center, &NotificationCenter::posted, context.get(),
                     [&](const QString& name, const QVariant& object) {
                         everything.append({name, object, true});
                     });

    center.post(NotificationName::settingsNotSaved);
    ASSERT_EQ(notSaved.size(), 1);
    // A post without an object arrives as an invalid QVariant.
    EXPECT_FALSE(notSaved[0].object.isValid());
    EXPECT_TRUE(workspace.isEmpty());

    center.post(QStringLiteral("com.zoduze.studio.select-workspace"), QStringLiteral("takes"));
    ASSERT_EQ(workspace.size(), 1);
    EXPECT_EQ(workspace[0].object, QVariant(QStringLiteral("takes")));
    EXPECT_EQ(notSaved.size(), 1);

    center.post(QStringLiteral("com.zoduze.studio.toggle-focus"));
    ASSERT_EQ(everything.size(), 3);
    EXPECT_EQ(everything[2].name, QStringLiteral("com.zoduze.studio.toggle-focus"));

    // An observer ends with its context.
    context.reset();
    center.post(NotificationName::settingsNotSaved);
    EXPECT_EQ(notSaved.size(), 1);
    EXPECT_EQ(everything.size(), 3);
}

TEST(NotificationCenter, APostFromAnotherThreadReachesTheMainThreadInOrder)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    QObject context;
    QList<Delivery> delivered;
    QEventLoop loop;
    QObject::connect(&center, &NotificationCenter::posted, &context, [&](const QString& name, const QVariant& object) {
        // The thread is recorded inside the handler, since only there can it be seen where the
        // delivery runs.
        delivered.append({name, object, QThread::currentThread() == QCoreApplication::instance()->thread()});
        if (delivered.size() == 2) loop.quit();
    });

    std::unique_ptr<QThread> poster(QThread::create([&center] {
        center.post(QStringLiteral("com.zoduze.studio.find-in-song"), 1);
        center.post(QStringLiteral("com.zoduze.studio.find-in-song"), 2);
    }));
    poster->start();
    // Ends the loop after ten seconds, so a lost post fails the size check below instead of
    // hanging the run.
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    // A QThread must not be destroyed while it is still running, so the wait comes before poster
    // goes out of scope.
    poster->wait();

    ASSERT_EQ(delivered.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(delivered[i].object, QVariant(i + 1));
        EXPECT_TRUE(delivered[i].onMainThread);
    }
}

}  // namespace
}  // namespace zoduze
