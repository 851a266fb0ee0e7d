#!/usr/bin/env bash
# Renders the icons' PNG files from their SVG sources (needs rsvg-convert, Debian's
# librsvg2-bin): each icon at its size and at double size for high-density screens, the
# link-state lamps also at the icon theme's panel sizes, and the program's icon at every size
# the icon theme installs. Arguments choose the sets (icons, lamps, app); none renders all.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
icons=$here/resources/icons

sets=${*:-icons lamps app}
render() { rsvg-convert -w "$2" -h "$2" "$1" -o "$3"; }
wanted() { [[ " $sets " == *" $1 "* ]]; }

if wanted icons; then
  for svg in "$icons"/*.svg; do
    name=$(basename "$svg" .svg)
    size=$(sed -n 's/.*<svg[^>]* width="\([0-9]*\)".*/\1/p' "$svg" | head -n 1)
    render "$svg" "$size" "$icons/$name.png"
    render "$svg" $((size * 2)) "$icons/$name@2x.png"
  done
fi
# A tray draws its icon at the panel's size; an image made for that size stays sharp there.
if wanted lamps; then
  for name in upicon downicon; do
    for size in 16 22 24 48; do
      render "$icons/$name.svg" "$size" "$icons/$name-$size.png"
    done
  done
fi
if wanted app; then
  for size in 16 22 24 32 48 64 128 256; do
    render "$here/resources/hicolor/scalable/ostrel.svg" "$size" \
      "$here/resources/hicolor/${size}x${size}/ostrel.png"
  done
fi
