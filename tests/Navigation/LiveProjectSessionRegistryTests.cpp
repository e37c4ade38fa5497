#include "Navigation/LiveProjectSessionRegistry.h"

#include <gtest/gtest.h>

namespace zoduze {
namespace {

struct Workspace {
    QUuid songID;
};

TEST(LiveProjectSessionRegistry, CreatesOneModelPerSongAndHandsOutTheSameOneAfter)
{
    LiveProjectSessionRegistry<Workspace> registry;
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    int created = 0;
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

    EXPECT_EQ(created, 2);
    EXPECT_EQ(a, again);
    EXPECT_EQ(a->songID, first);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->songID, second);
    EXPECT_EQ(registry.existingSession(first), a);
    EXPECT_EQ(registry.existingSession(second), b);
    EXPECT_EQ(registry.existingSession(QUuid::createUuid()), nullptr);
}

}  // namespace
}  // namespace zoduze
