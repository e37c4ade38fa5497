#pragma once

#include <QString>

// The rule for relative paths that arrive from outside (a package's manifest, a take record, an idea):
// such a path may only ever name something below the folder it is joined to.
namespace zoduze::RelativePath {

// Not empty, not beginning with "/", no NUL, and no empty, "." or ".." piece ("/" separates the pieces;
// every other character, "\" too, is part of a name on this system).
bool isSafe(const QString& path);

// Whether `relativePath` keeps `isSafe` and, joined to `rootPath`, stays inside the root once the file
// system resolves it: no piece of it below the root is a symbolic link, wherever the link points, so it
// resolves to the root's own resolved path followed by `relativePath`. A link in the root's own path
// is the caller's business and is followed. Pieces that do not exist cannot lead anywhere and pass: a
// path that names nothing yet is inside. A piece that cannot be examined does not pass.
bool resolvesInside(const QString& rootPath, const QString& relativePath);

}  // namespace zoduze::RelativePath
