#!/usr/bin/env bash
# Redraws the viewer's resource pictures (resources/Resources/*, resources/DravelinVelmor.ico).
# A developer tool: the pictures are committed and the build never runs this.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++17 -O1 -fPIC tools/icons/make_icons.cpp -o "$work/make_icons" $(pkg-config --cflags --libs Qt5Gui)
"$work/make_icons" resources/Resources
