#!/usr/bin/env bash
# The installed and moved program opens its window under a virtual X server: it finds its
# window module relative to itself, the window carries the program's icon, and its class is
# the one the menu entry names.
set -euo pipefail
build=${VELLUMAR_BUILD_DIR:?}
source "$VELLUMAR_SOURCE_DIR/tests/sdl/desktop_session.sh"
require_desktop_tools
command -v xprop >/dev/null || { echo "SKIPPED: needs xprop (Debian package x11-utils)"; exit 77; }
[[ -f "$(dirname "$VELLUMAR_BINARY")/libvellumar_window.so" ]] ||
  { echo "SKIPPED: this build has no window module"; exit 77; }

work=$(mktemp -d)
trap 'stop_desktop; rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

cmake --install "$build" --prefix "$work/first" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"
mv "$work/first" "$work/moved"
mkdir "$work/third"
cd "$work/third"
start_xvfb
VELLUMAR_BINARY="$work/moved/bin/vellumar"
start_vellumar window --seed 1 || fail "the moved program opened no window"
window=$(xdotool search --onlyvisible --name '^Vellumar$' | head -n1)

# The icon as the window manager sees it: width, height, then one ARGB word per pixel, the
# same pixels as the installed 64x64 icon.
xprop -id "$window" -notype 32c _NET_WM_ICON >icon.txt
python3 - icon.txt "$work/moved/share/icons/hicolor/64x64/apps/vellumar.png" <<'PY' ||
import os, re, sys
sys.path.insert(0, os.environ["VELLUMAR_SOURCE_DIR"] + "/tests/sdl")
from screen_png import STANDARD_PALETTE, read_indices
words = [int(w) for w in re.findall(r"\d+", open(sys.argv[1]).read().split("=", 1)[1])]
width, height, rows = read_indices(sys.argv[2])
if words[:2] != [width, height] or len(words) < 2 + width * height:
    sys.exit(f"the window icon is {words[:2]}, {len(words) - 2} pixels; the file is {width}x{height}")
for y in range(height):
    for x in range(width):
        i = rows[y][x]
        want = 0 if i >= 16 else 0xFF000000 | (STANDARD_PALETTE[i][0] << 16) | (STANDARD_PALETTE[i][1] << 8) | STANDARD_PALETTE[i][2]
        if words[2 + y * width + x] != want:
            sys.exit(f"icon pixel ({x}, {y}) is {words[2 + y * width + x]:08x}, the file has {want:08x}")
PY
  fail "the window does not show the program's icon"

# The desktop ties the window to its menu entry through the window's class.
wm_class=$(sed -n 's/^StartupWMClass=//p' \
  "$work/moved/share/applications/vellumar.desktop")
xprop -id "$window" WM_CLASS | grep -qF "\"$wm_class\"" ||
  fail "the window's class is $(xprop -id "$window" WM_CLASS), the menu entry expects $wm_class"

keys Return F10
wait_exit
[[ $vellumar_status -eq 0 ]] || fail "exit status $vellumar_status; errors: $(cat window.err)"
if grep -qE "could not be loaded|vgarus.fnt" window.err; then
  fail "the moved tree was not found whole: $(cat window.err)"
fi
echo "ok"
