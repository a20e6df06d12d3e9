#!/usr/bin/env bash
# Makes the pictures of the user's guide (docs/guide/*.png) from headless key scripts, so that
# they are always the program's own screens and are remade, never touched up by hand.
# Usage: tools/make_guide_images.sh [BINARY [OUT_DIR]]  (defaults: build/vellumar, docs/guide)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$root/build/vellumar}")
out=${2:-$root/docs/guide}
mkdir -p "$out"
out=$(realpath "$out")

# Each run starts in a fresh directory holding the program's data files and nothing else, so
# nothing from the caller's directory (another readme.txt) can change the pictures.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/assets/vgarus.fnt" "$root/assets/readme.txt" "$work/"

shots() {  # shots SEED SCRIPT: runs the script; its shot:NAME.png files land in $out
  local seed=$1 script=$2
  (cd "$work" && "$binary" --headless --seed "$seed" --keys "$script" >/dev/null)
  mv "$work"/*.png "$out/"
}

# The start: the about box over the main screen, then the empty main screen.
shots 1 'shot:start.png Enter shot:main.png F10'
# Typing a function, the graph, then more graphs on the same axes.
shots 1 'Enter F2 "y=2sin(3x+1)" shot:input.png Enter shot:graph.png
         F2 "cos(x-1)" Enter F2 "0.5tg(x)" Enter shot:graphs.png F10'
# The analysis of 2SIN(3X+1), and the file name asked for by F2.
shots 1 'Enter F2 "2sin(3x+1)" Enter F4 shot:analysis.png F2 "report.txt" shot:save.png Enter F10'
# A text the program cannot read, and F4 with no function yet.
shots 1 'Enter F2 "2*sin(x)" Enter shot:not-recognised.png Enter F4 shot:no-function.png Enter
         Right Enter F10'
# The help window.
shots 1 'Enter F1 shot:help.png Esc F10'
# The demo, a few seconds in.
shots 3 'Enter F5 wait:6000 shot:demo.png wait:0 Esc F10'
