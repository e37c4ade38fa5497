#pragma once

// How a thread shares the processor with the window's thread.
namespace zoduze::ThreadPriority {

// Lowers the calling thread alone, so that it gives way to the window's thread: an actor whose work runs beside
// the writer's typing (the deferred saves of the package store and the catalogue) calls it once on its own
// thread, and takes the processor when the window does not need it, so a key never waits behind a save that
// holds both cores. Still far from nothing: about a tenth of the processor against a thread at the caller's
// level that wants all of it, so a save goes on while the machine is busy. A refusal leaves the thread as it was.
void giveWayToWindow();

// The calling thread's niceness, as the system counts it (higher gives way more).
int niceness();

}  // namespace zoduze::ThreadPriority
