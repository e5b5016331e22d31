#!/usr/bin/env bash
# Makes the metainfo's screenshot, dist/screenshots/main.png, from the current build (default
# build/), so it shows the window as it is now: the demo archive open with a moving unit, the
# View menu pulled down. Runs the viewer under Xvfb with openbox as a window manager, pulls the
# menu down with xdotool and cuts the window and its menu out of the screen with ImageMagick.
# Needs Xvfb, openbox, xdotool and ImageMagick (tools/deps.sh installs them).
#   tools/screenshot.sh [BUILD] [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(cd "${1:-build}" && pwd)
out=${2:-dist/screenshots/main.png}
scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT

"$build/tools/mkdemo/mkdemo" "$scratch/demo" help/help_eng.html >/dev/null
# The unit large and in the middle of the picture.
printf '[VIEW]\nscale=3\ncentre=1\n' >>"$scratch/demo/config.ini"
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x700x24 3>"$scratch/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
done
export DISPLAY=:$(cat "$scratch/display")
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
(cd "$scratch/demo" && QT_QPA_PLATFORM=xcb exec "$build/src/app/fsuview" UNITS.FSU) \
    >"$scratch/viewer.log" 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --name '^Quillmarsh UNITS.FSU viewer$' | head -1) || {
    echo "screenshot: no main window: $(cat "$scratch/viewer.log")" >&2
    exit 1
}
xdotool windowmove --sync "$window" 40 30
xdotool windowfocus --sync "$window"
sleep 1
# The second item moves; a few steps of its Frame bar show a unit in stride.
xdotool key --window "$window" Down
sleep 0.5
xdotool key --window "$window" alt+v
sleep 1
# The window with its frame and the menu, cut from the screen's black around them.
import -window root "$scratch/root.png"
convert "$scratch/root.png" -trim +repage "$out"
echo "screenshot: wrote $out ($(identify -format '%wx%h' "$out"))"
