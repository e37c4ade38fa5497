#pragma once

#include <QString>

// Replacing a folder (a package) as a whole, so that a reader finds either the previous folder or the
// new one, also after a crash. Every function throws FileError.
namespace zoduze {

// Puts `staging` (a complete folder, best a hidden sibling so that both lie on one file system) in
// `destination`'s place and flushes the parent folder. Where the file system offers an atomic exchange
// of two names it is one step. Elsewhere (vfat, exFAT, network shares) it is two renames: the previous
// folder is first parked beside the destination under a name that marks it as the previous copy, so an
// interruption between the renames leaves it to be put back by `recoverParkedFolder`. A previous copy
// that an interrupted replacement parked is put back before anything else happens. On failure the
// destination is left or put back as it was.
// Returns true when the previous folder now lives at `staging`, for the caller to remove.
bool replaceFolder(const QString& staging, const QString& destination);

// When nothing is at `destination` but an interrupted replacement parked the previous folder beside it,
// puts that folder back. Readers call it before they look; it returns true when it put one back. Only
// with nothing at `destination` does it list the parent, for copies that earlier versions parked under
// other names.
bool recoverParkedFolder(const QString& destination);

// The same for the parked copy of this version's name alone, found without listing the parent; writers
// call it, so that a save costs the same however many entries the folder holds.
bool recoverOwnParkedFolder(const QString& destination);

// `recoverParkedFolder` for every destination in `folder` that has a parked copy beside it; readers that
// list a folder call it before they list.
void recoverParkedFolders(const QString& folder);

// Process-wide switches that let tests reach the paths a given file system would take.
namespace FolderReplacementTesting {

// Replaces by two renames even where the file system could exchange.
void forceTwoRenames(bool forced);

// Called after the first step of a replacement: between the two renames, or right after the exchange.
// A test stops the process there to prove that the next write and read find a whole folder. Null clears.
void setInterruption(void (*interruption)());

}  // namespace FolderReplacementTesting

}  // namespace zoduze
