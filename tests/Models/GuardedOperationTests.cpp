/*
 * Runs small coroutines through internal::guarded and checks what comes out when the body finishes
 * and when it throws. Each table row is tried with a body that throws before it suspends and with
 * one that throws after a timer has resumed it. Both forms of task are covered: one that yields a
 * value and one that yields nothing, whose guarded result is a bool.
 */
#include "Models/Workspace/LocalProjectAccessError.h"
#include "Models/internal/ErrorText.h"
#include "Models/internal/GuardedOperation.h"

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace zoduze::testing {
namespace {

using namespace std::chrono_literals;

// Every model operation meets failure here: what its body throws, of any kind and after any wait, is
// reported once and never reaches the caller.
TEST(GuardedOperation, PassesOnTheResultOrReportsWhatWasThrown)
{
    struct Row {
        const char* name;
        std::function<void()> fail;  // empty: the body succeeds
        std::optional<QString> reported;
    };
    const Row rows[] = {
        {"succeeds", {}, std::nullopt},
        {"studio error", [] { throw LocalProjectAccessError::projectFileUnavailable(QStringLiteral("/gone.vtr")); },
         LocalProjectAccessError::projectFileUnavailable(QStringLiteral("/gone.vtr")).message()},
        {"standard exception", [] { throw std::runtime_error("disk full"); }, QStringLiteral("disk full")},
        {"anything else", [] { throw 42; }, QStringLiteral("An unexpected error occurred.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool waitsFirst : {false, true}) {
            SCOPED_TRACE(waitsFirst ? "after a wait" : "at once");
            QStringList reports;
            // currentErrorText() takes no argument and reads the exception in flight, so the
            // report has to run while that exception is still being handled.
            const auto report = [&] { reports.append(internal::currentErrorText()); };
            auto valued = internal::guarded(
                [&]() -> QCoro::Task<std::optional<int>> {
                    if (waitsFirst) {
                        auto waiting = QCoro::sleepFor(1ms);
                        co_await waiting;
                    }
                    if (row.fail) row.fail();
                    co_return 7;
                },
                report);
            // QCoro::waitFor spins an event loop until the task ends, which the timer needs in
            // order to fire. It also keeps row and waitsFirst, captured by reference, alive for
            // the whole run.
            const std::optional<int> value = QCoro::waitFor(std::move(valued));
            auto plain = internal::guarded(
                [&]() -> QCoro::Task<> {
                    if (waitsFirst) {
                        auto waiting = QCoro::sleepFor(1ms);
                        co_await waiting;
                    }
                    if (row.fail) row.fail();
                },
                report);
            const bool ranToItsEnd = QCoro::waitFor(std::move(plain));

            EXPECT_EQ(value, row.reported ? std::nullopt : std::optional(7));
            EXPECT_EQ(ranToItsEnd, !row.reported);
            // Both tasks share one report list, so a failing row expects its sentence twice, as in
            // "disk full", "disk full". A third entry would mean a failure was reported more than
            // once.
            const QStringList expected = row.reported ? QStringList{*row.reported, *row.reported} : QStringList();
            EXPECT_EQ(reports, expected);
        }
    }
}

}  // namespace
}  // namespace zoduze::testing
