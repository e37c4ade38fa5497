/*
 * Exercises a registry that hands out one shared model per song, built by a factory passed to
 * session() when no live one exists. The registry does not own the models: the shared pointers
 * held by callers keep them alive, and an entry goes when its last holder does. The tests cover
 * sharing, explicit removal, a factory that calls back into the registry, and release both before
 * and after the registry's own end.
 */
#include "Navigation/LiveProjectSessionRegistry.h"

#include <gtest/gtest.h>

namespace zoduze {
namespace {

// Holding just the song's ID is enough to tell which factory call produced a model.
struct Workspace {
    QUuid songID;
};

TEST(LiveProjectSessionRegistry, CreatesOneModelPerSongAndHandsOutTheSameOneAfter)
{
    LiveProjectSessionRegistry<Workspace> registry;
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    int created = 0;
    // Returns a factory for one song. The ID is captured by value, because the parameter is gone
    // when the factory runs; the counter is captured by reference so that all factories share it.
    auto make = [&](QUuid id) {
        return [&created, id] {
            ++created;
            return std::make_shared<Workspace>(Workspace{id});
        };
    };

    EXPECT_EQ(registry.existingSession(first), nullptr);

    const auto a = registry.session(first, make(first));
    const auto again = registry.session(first, make(first));
    const auto b = registry.session(second, make(second));

    // Three session() calls but two creations: the second request for `first` must not run its
    // factory.
    EXPECT_EQ(created, 2);
    EXPECT_EQ(a, again);
    EXPECT_EQ(a->songID, first);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->songID, second);
    EXPECT_EQ(registry.existingSession(first), a);
    EXPECT_EQ(registry.existingSession(second), b);
    EXPECT_EQ(registry.existingSession(QUuid::createUuid()), nullptr);
}

TEST(LiveProjectSessionRegistry, CreatesANewModelAfterRemoval)
{
    LiveProjectSessionRegistry<Workspace> registry;
    const QUuid song = QUuid::createUuid();
    int created = 0;
    auto make = [&] {
        ++created;
        return std::make_shared<Workspace>(Workspace{song});
    };

    // Removing a song that was never added must have no effect.
    registry.removeSession(song);
    const auto first = registry.session(song, make);
    std::weak_ptr<Workspace> firstAlive = first;
    registry.removeSession(song);
    EXPECT_EQ(registry.existingSession(song), nullptr);
    // `first` is still held here, yet the factory runs again: removal cuts the link to a living
    // model, so old and new exist side by side.
    const auto second = registry.session(song, make);

    EXPECT_EQ(created, 2);
    EXPECT_NE(first, second);
    EXPECT_EQ(registry.existingSession(song), second);
    EXPECT_FALSE(firstAlive.expired()) << "the caller's reference keeps a removed model alive";
}

TEST(LiveProjectSessionRegistry, AFactoryThatStoresTheSameSongIsReplacedByItsOwnResult)
{
    LiveProjectSessionRegistry<Workspace> registry;
    const QUuid song = QUuid::createUuid();
    std::shared_ptr<Workspace> storedMeanwhile;
    // The outer factory stores a model for the same song before returning its own. The outer
    // result is stored last and wins, while the inner model lives on through `storedMeanwhile`.
    const auto outer = registry.session(song, [&] {
        // The factory may use the registry: nothing of it is held while the factory runs.
        storedMeanwhile = registry.session(song, [&] { return std::make_shared<Workspace>(Workspace{song}); });
        EXPECT_EQ(registry.existingSession(song), storedMeanwhile);
        return std::make_shared<Workspace>(Workspace{song});
    });

    EXPECT_NE(outer, storedMeanwhile);
    EXPECT_EQ(registry.existingSession(song), outer);
    // This factory would yield null if it ran, so getting `outer` back shows that it was not
    // called.
    EXPECT_EQ(registry.session(song, [] { return std::shared_ptr<Workspace>(); }), outer);
}

TEST(LiveProjectSessionRegistry, AModelLeavesWithItsLastHolder)
{
    LiveProjectSessionRegistry<Workspace> registry;
    const QUuid song = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    // Weak, so that it reports the model's end without being a holder itself.
    std::weak_ptr<Workspace> created;
    auto make = [&] {
        auto workspace = std::make_shared<Workspace>(Workspace{song});
        created = workspace;
        return workspace;
    };

    auto window = registry.session(song, make);
    auto secondWindow = registry.session(song, make);
    const auto kept = registry.session(other, [&] { return std::make_shared<Workspace>(Workspace{other}); });
    // Two and not three, since both windows on `song` share one model.
    ASSERT_EQ(registry.liveSessions().size(), 2);

    window.reset();
    EXPECT_EQ(registry.existingSession(song), secondWindow) << "one window still shows the song";
    secondWindow.reset();
    EXPECT_TRUE(created.expired()) << "the registry alone keeps no model alive";
    EXPECT_EQ(registry.existingSession(song), nullptr);
    EXPECT_EQ(registry.entryCount(), 1) << "the released song's entry is gone";
    EXPECT_EQ(registry.liveSessions(), QList<std::shared_ptr<Workspace>>{kept});

    // A model outliving its registry releases without it.
    auto survivor = std::make_unique<LiveProjectSessionRegistry<Workspace>>();
    // `make` points `created` at this new model, so the last check concerns it and not the one
    // released above.
    auto held = survivor->session(song, make);
    // The registry goes first, so dropping `held` next must not reach back into it.
    survivor.reset();
    held.reset();
    EXPECT_TRUE(created.expired());
}

}  // namespace
}  // namespace zoduze
