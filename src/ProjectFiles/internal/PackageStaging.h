#pragma once

#include "ProjectFiles/StagingStep.h"
#include "ProjectFiles/internal/PackageFolder.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

namespace zoduze {

// Replacing a package folder as a whole. Staging happens in a hidden sibling of the destination, so
// the replacement stays on one file system (see replaceFolder).
namespace PackageStaging {

// "." + destination's name + ".staging", beside the destination. One store writes a package at a time,
// so the name is derived, not fresh: a write finds what an interrupted one left by that name alone and
// never lists the destination's folder, however many packages it holds.
QString stagingPathFor(const QString& destination);

// Removes the staging folder that an interrupted write of this destination left beside it. A previous
// package that an interrupted replacement parked is no staging folder and is never removed here.
void removeLeftovers(const QString& destination);

// What a folder holds below it: its regular files (symbolic links are not followed) and the folders that hold any
// entry, as paths relative to it, each folder after everything inside it.
struct Tree {
    std::vector<QByteArray> files;
    std::vector<QByteArray> folders;
};

// The tree below `root`, in one walk. Throws FileError.
Tree treeBelow(const QString& root);

// Flushes every file and every folder that holds an entry below `root`, and `root` itself, to disk, except the
// files named in `flushed` (paths relative to `root`), whose data are on disk already. Throws FileError.
void syncTree(const QString& root, const QSet<QByteArray>& flushed = {});
// syncTree of the files and folders in `tree`, which a walk of `root` found and which are all that it holds.
void syncTree(const QString& root, const Tree& tree, const QSet<QByteArray>& flushed);

// Copies a file's bytes to a new file (never over an existing one) and flushes it. Throws FileError.
void copyFile(const QString& source, const QString& target);

// A new hard link; false when the file system cannot link the two.
bool linkFile(const QString& existing, const QString& target) noexcept;

}  // namespace PackageStaging

// One staged write: the staging folder is made, filled, given its checksum record, read back in full,
// reported, swapped in, reported; it is removed on every way out. A file error inside the staging folder
// names the destination instead: the staging folder is no name the writer knows.
struct StagedPackageWrite {
    QString destination;
    // Checks each path with the relative-path rule while the checksum record is built.
    bool checkPathsInChecksums = true;
    // Writes the package's files (all but the checksum record) into the staging folder.
    std::function<void(const QString& staging)> fill;
    // The store's full verification read.
    std::function<void(const QString& staging)> verify;
    std::function<void()> stagedAndValidated;
    std::function<void()> committed;
    // Puts the verified staging folder in the destination's place; the default replaces it and removes
    // the previous copy.
    std::function<void(const QString& staging, const QString& destination)> replace;
    // With the default replacement: looks at what the exchange took out of the destination's place (null when
    // nothing was there) before it is removed. Should it throw, the exchange is undone first: what was there
    // goes back in its place, and the new package is removed.
    std::function<void(const QString* previous)> checkReplaced;
    StagingObserver observe;
    // How the checksum record hashes.
    PackageFolder::Hashing hashing;
    // Files (relative paths) that `fill` linked from files a write flushed before, unchanged since: their data are
    // on disk, and only their new names are flushed, with the folders.
    const QSet<QByteArray>* flushedFiles = nullptr;
    // Given the SHA-256 of the checksum record as written, before `verify` runs.
    QString* checksumsDigest = nullptr;

    // A path that breaks the relative-path rule is raised as the store's `Error`.
    template <PackageFolder::PackageCheckError Error>
    void run() const
    {
        run(&PackageFolder::validateRelativePath<Error>);
    }

private:
    void run(void (*checkPath)(const QString&)) const;
    void runStaged(const QString& staging, void (*checkPath)(const QString&)) const;
    void undoReplacement(const QString& staging, bool previousAtStaging) const;
};

}  // namespace zoduze
