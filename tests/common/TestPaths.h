#pragma once

namespace zoduze::testing {

// Where a test executable's data files are read from and its screenshots are written to. Each executable gets
// a small generated source that defines them, so that the other test sources do not depend on where the tree
// and the build lie.
const char* testDataDirectory();
const char* screenshotDirectory();

}  // namespace zoduze::testing
