#include "Foundation/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace zoduze::ThreadPriority {

namespace {

constexpr int lowered = 10;
constexpr int nicest = 19;

id_t thisThread()
{
    return static_cast<id_t>(gettid());
}

}  // namespace

void giveWayToWindow()
{
    // Linux keeps a niceness for each thread (one made later takes it from its maker): this one alone is lowered.
    setpriority(PRIO_PROCESS, thisThread(), std::min(nicest, niceness() + lowered));
}

int niceness()
{
    return getpriority(PRIO_PROCESS, thisThread());
}

}  // namespace zoduze::ThreadPriority
