#pragma once

#include "Navigation/NavigationStateStore.h"

namespace zoduze::testing {

// Keeps a window's navigation state in memory instead of the user's settings.
class MemoryNavigationStore final : public AppNavigationStateStoring {
public:
    std::optional<QByteArray> load() override { return data; }
    void save(const QByteArray& bytes) override { data = bytes; }

    std::optional<QByteArray> data;
};

}  // namespace zoduze::testing
