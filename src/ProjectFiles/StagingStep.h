#pragma once

#include <functional>

namespace zoduze {

// The moments of a staged write, reported to an observer that may stop the process there (used to
// prove that an interruption at any of them leaves a whole package in place), and the work a write does that
// follows what changed (so that a test can tell it did no more).
enum class StagingStep {
    stagingCreated,    // the empty staging folder exists
    originalStaged,    // one more audio original was copied or linked into the staging folder
    checksumsWritten,  // the staging folder is complete
    verified,          // the staging folder passed the full read
    exchanged,         // the staging folder is the destination; the previous copy is at the staging name
    previousRemoved,   // the previous copy is gone
    placeRead,         // the song of a package in the write's place was read to tell which package is there
    sectionCoded,      // a block of the song's document was coded anew
    lineCoded,         // a line of the song's document was coded anew
    memberStaged,      // a file of the package other than an original was written anew rather than linked
};

using StagingObserver = std::function<void(StagingStep)>;

}  // namespace zoduze
