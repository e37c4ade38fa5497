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
            "application/x-zoduze-idea:*.zoduzeidea" "application/x-zoduze-review-feedback:*.zuvezidozirari" \
            "text/x-chordpro:*.cho" "text/x-chordpro:*.chopro" "text/x-chordpro:*.chordpro" \
            "text/x-chordpro:*.crd" "text/x-chordpro:*.pro"; do
  grep -qxF "$glob" "$prefix/share/mime/globs" || { echo "missing glob $glob"; exit 1; }
done
grep -qxF "application/x-zoduze-review-feedback application/json" "$prefix/share/mime/subclasses" ||
  { echo "review feedback is not JSON"; exit 1; }
# The application icon: scalable, and square at every size of the hicolor theme (the PNG header holds the
# width and the height as big-endian numbers at bytes 16 and 20).
test -s "$prefix/share/icons/hicolor/scalable/apps/com.zoduze.studio.svg" || { echo "missing scalable icon"; exit 1; }
for size in 16 22 24 32 48 64 128 256 512; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/com.zoduze.studio.png"
  dimensions="$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')"
  [ "$dimensions" = "${size}x${size}" ] || { echo "icon $icon is $dimensions"; exit 1; }
done
