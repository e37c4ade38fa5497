#pragma once

#include "Navigation/NavigationStateStore.h"

#include <QByteArray>

#include <optional>

namespace zoduze::testing {

// Keeps a window's navigation state in memory, so that a second shell over it reads what the first stored,
// and counts the writes.
class MemoryNavigationStore final : public AppNavigationStateStoring {
public:
    std::optional<QByteArray> load() override { return data; }
    void save(const QByteArray& bytes) override
    {
        ++saves;
        data = bytes;
    }

    int saves = 0;
    std::optional<QByteArray> data;
};

}  // namespace zoduze::testing
