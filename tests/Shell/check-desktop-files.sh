#!/bin/sh
# Installs the desktop entry and the document types into a scratch prefix, as a package would, and checks
# them with the desktop's own tools. Argument: the build folder.
set -eu
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --component desktop --prefix "$prefix" >/dev/null
desktop-file-validate "$prefix/share/applications/com.zoduze.studio.desktop"
update-mime-database "$prefix/share/mime"
for glob in "application/x-zoduze-project:*.vtr" "application/x-zoduze-project:*.zoduze" \
            "application/x-zoduze-idea:*.zoduzeidea" "application/x-zoduze-review-feedback:*.zuvezidozirari"; do
  grep -qxF "$glob" "$prefix/share/mime/globs" || { echo "missing glob $glob"; exit 1; }
done
grep -qxF "application/x-zoduze-review-feedback application/json" "$prefix/share/mime/subclasses" ||
  { echo "review feedback is not JSON"; exit 1; }
