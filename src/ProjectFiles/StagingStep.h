#pragma once

#include <functional>

namespace zoduze {

// The moments of a staged write, reported to an observer that may stop the process there (used to
// prove that an interruption at any of them leaves a whole package in place).
enum class StagingStep {
    stagingCreated,    // the empty staging folder exists
    originalStaged,    // one more audio original was copied or linked into the staging folder
    checksumsWritten,  // the staging folder is complete
    verified,          // the staging folder passed the full read
    exchanged,         // the staging folder is the destination; the previous copy is at the staging name
    previousRemoved,   // the previous copy is gone
};

using StagingObserver = std::function<void(StagingStep)>;

}  // namespace zoduze
