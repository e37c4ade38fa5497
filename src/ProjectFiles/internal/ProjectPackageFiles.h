#pragma once

#include "Domain/Song/SongTake.h"

#include <QList>
#include <QString>

#include <exception>
#include <utility>

namespace zoduze::PackageFolder {
class VerifiedDigests;
}

// What the project package store's writing and reading both need of a package's files.
namespace zoduze::ProjectPackageFiles {

// The path made absolute and clean, as the store names a package.
QString absolute(const QString& path);

// A take whose original audio is not on this computer (restored without it, say) has an empty path.
bool hasOriginal(const SongTake& take);

// The sentence a person reads for a package that did not read.
QString errorSentence(const std::exception& error);

// The files this store verified in the package at `root` (its versions' and `takes`' originals), for the record of
// verified digests. The takes are as the package stores them, or as they were written into it (`asWritten`).
QList<std::pair<QString, QString>> verifiedFiles(const QString& root, const QList<SongTake>& takes, bool asWritten,
                                                 const PackageFolder::VerifiedDigests& digests);

}  // namespace zoduze::ProjectPackageFiles
