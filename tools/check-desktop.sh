#!/usr/bin/env bash
# Checks the viewer's windows on a real X desktop, as a person meets them: the built viewer
# (default build/) under Xvfb at 1280 x 900 with openbox as the window manager, driven with
# xdotool, in demo folders made by mkdemo:
#   - three starts and closes without a move leave [VIEW] window= as it was (absent); a moved
#     window is written once and then stays the same over further starts;
#   - two viewers in one folder, closed in either order, keep each other's changed keys;
#   - All images opens beside the main window, not over it;
#   - the first start's COMMON.FS dialog opens over the main window, and at the same place again
#     after a refused file.
# With a second argument, screenshots of the all-images window, the save dialog after a PNG
# export and the first-start dialog are written into that folder.
#   tools/check-desktop.sh [BUILD] [SHOTS]
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(cd "${1:-build}" && pwd)
shots=${2:-}
[ -z "$shots" ] || { mkdir -p "$shots" && shots=$(cd "$shots" && pwd); }
viewer=$build/src/app/fsuview
scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'echo "check-desktop: failed at line $LINENO" >&2' ERR
fail() {
    echo "check-desktop: $*" >&2
    exit 1
}
step() {
    echo "-- check-desktop: $*"
}

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x900x24 3>"$scratch/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
done
[ -s "$scratch/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$scratch/display")
openbox >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

# A demo folder at $1 whose start opens no archive.
demo() {
    rm -rf "$1"
    "$build/tools/mkdemo/mkdemo" "$1" help/help_eng.html >/dev/null
    sed -i 's|^auto_open=1$|auto_open=0|; s|^last_path=.*$|last_path=|' "$1/config.ini"
}
# Starts the viewer in folder $1 with the remaining arguments; its pid is in $viewer_pid.
start() {
    local folder=$1
    shift
    (cd "$folder" && QT_QPA_PLATFORM=xcb exec "$viewer" "$@") >>"$scratch/viewer.log" 2>&1 &
    viewer_pid=$!
    pids+=("$viewer_pid")
}
# The main window of the viewer $1 once it is on screen.
# The first visible window of viewer $1 (any viewer when empty) named by pattern $2, waited for
# (at most 20 s). Searched again until it stays: Qt may replace the first window found, and a
# search meets windows that go while it runs (BadWindow), so each try may fail.
find_window() {
    local found= last=
    for _ in $(seq 200); do
        found=$(xdotool search --all --onlyvisible ${1:+--pid "$1"} --name "$2" 2>/dev/null | head -1) || found=
        [ -n "$found" ] && [ "$found" = "$last" ] && break
        last=$found
        sleep 0.1
    done
    [ -n "$found" ] && [ "$found" = "$last" ] || return 1
    echo "$found"
}
main_window() {
    find_window "$1" '^Quillmarsh UNITS.FSU viewer$' || fail "no main window: $(cat "$scratch/viewer.log")"
}
# Closes viewer $1 (window $2) with Ctrl+Q and waits for it to end.
close_viewer() {
    xdotool windowactivate --sync "$2" key ctrl+q
    for _ in $(seq 200); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    ! kill -0 "$1" 2>/dev/null || fail "the viewer did not end on Ctrl+Q"
    wait "$1" || fail "the viewer ended with a failure: $(cat "$scratch/viewer.log")"
}
window_key() {
    grep '^window=' "$1/config.ini" || echo "(none)"
}
# x y width height of window $1, its frame included.
frame_of() {
    xwininfo -id "$1" -frame | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                                   /^  Width/ { w = $NF } /^  Height/ { h = $NF }
                                   END { print x, y, w, h }'
}

step "three starts and closes without a move leave the window's place alone"
d=$scratch/places
demo "$d"
before=$(window_key "$d")
for run in 1 2 3; do
    start "$d"
    w=$(main_window "$viewer_pid")
    sleep 1
    close_viewer "$viewer_pid" "$w"
    [ "$(window_key "$d")" = "$before" ] || fail "start $run without a move wrote $(window_key "$d")"
done

step "a moved window is written once and stays so over two more starts"
start "$d"
w=$(main_window "$viewer_pid")
xdotool windowmove --sync "$w" 200 150
sleep 0.5
close_viewer "$viewer_pid" "$w"
moved=$(window_key "$d")
[ "$moved" != "(none)" ] || fail "a moved window was not written"
for run in 1 2; do
    start "$d"
    w=$(main_window "$viewer_pid")
    sleep 1
    close_viewer "$viewer_pid" "$w"
    [ "$(window_key "$d")" = "$moved" ] || fail "after $moved start $run wrote $(window_key "$d")"
done

step "two viewers in one folder keep each other's keys, whichever closes first"
for order in a-first b-first; do
    d=$scratch/two-$order
    demo "$d"
    # A opens the archive (last_path), B makes the view larger ([VIEW] scale).
    start "$d" UNITS.FSU
    a=$viewer_pid
    wa=$(main_window "$a")
    start "$d"
    b=$viewer_pid
    wb=$(main_window "$b")
    xdotool windowactivate --sync "$wb" key ctrl+plus
    sleep 0.5
    if [ "$order" = a-first ]; then
        close_viewer "$a" "$wa"
        close_viewer "$b" "$wb"
    else
        close_viewer "$b" "$wb"
        close_viewer "$a" "$wa"
    fi
    grep -qx "last_path=$d/UNITS.FSU" "$d/config.ini" ||
        fail "$order: A's last_path is lost: $(grep last_path "$d/config.ini")"
    grep -qx "scale=2" "$d/config.ini" || fail "$order: B's view scale is lost"
done

step "All images opens beside the main window at 1280 x 900"
d=$scratch/all
demo "$d"
start "$d" UNITS.FSU
w=$(main_window "$viewer_pid")
xdotool windowactivate --sync "$w" key F2
all=$(find_window "$viewer_pid" '^All images') ||
    fail "no all-images window"
sleep 1
read -r mx my mw mh <<<"$(frame_of "$w")"
read -r ax ay aw ah <<<"$(frame_of "$all")"
[ $((ax + aw)) -le "$mx" ] || [ "$ax" -ge $((mx + mw)) ] ||
    fail "All images ($ax,$ay ${aw}x$ah) covers the main window ($mx,$my ${mw}x$mh)"
[ $((ax + aw)) -le 1280 ] && [ "$ax" -ge 0 ] && [ $((ay + ah)) -le 900 ] ||
    fail "All images ($ax,$ay ${aw}x$ah) is not wholly on the screen"
[ -z "$shots" ] || import -window root "$shots/all-images.png"

if [ -n "$shots" ]; then
    step "the save dialog after a PNG export (screenshot)"
    xdotool windowactivate --sync "$w" key Escape
    mkdir -p "$d/out"
    xdotool windowactivate --sync "$w" key ctrl+s
    find_window "" '^Export images$' >/dev/null || fail "no save dialog"
    sleep 1
    # The name field has the focus; the file type list follows it.
    xdotool type --delay 5 "$d/out/A0a"
    xdotool key Tab Down Return
    sleep 1
    xdotool key Return # the success box
    sleep 1
    xdotool windowactivate --sync "$w" key ctrl+s
    find_window "" '^Export images$' >/dev/null || fail "no second save dialog"
    sleep 1
    import -window root "$shots/save-after-png.png"
    xdotool key Escape
    ls "$d/out"/*.png >/dev/null 2>&1 || echo "   (the PNG export was not made: $(ls "$d/out"))"
fi
close_viewer "$viewer_pid" "$w"

step "the first start's COMMON.FS dialog opens over the main window, the same after a refusal"
d=$scratch/first
demo "$d"
sed -i 's|^common_path=.*$|common_path=|' "$d/config.ini"
start "$d" --choose-common
chooser='^Choose the game.s COMMON\.FS$'
dialog=$(find_window "" "$chooser") ||
    fail "no COMMON.FS dialog"
sleep 1
w=$(main_window "$viewer_pid")
read -r mx my mw mh <<<"$(frame_of "$w")"
read -r dx dy dw dh <<<"$(frame_of "$dialog")"
cx=$((dx + dw / 2))
cy=$((dy + dh / 2))
[ "$cx" -ge "$mx" ] && [ "$cx" -le $((mx + mw)) ] && [ "$cy" -ge "$my" ] && [ "$cy" -le $((my + mh)) ] ||
    fail "the COMMON.FS dialog ($dx,$dy ${dw}x$dh) is not over the main window ($mx,$my ${mw}x$mh)"
[ -z "$shots" ] || import -window root "$shots/first-start.png"
xdotool windowactivate --sync "$dialog" type --delay 5 "$d/UNITS.FSU"
xdotool key Return
find_window "" '^Error \.\.\.$' >/dev/null ||
    fail "no error box for a file that is no COMMON.FS"
sleep 0.5
xdotool key Return
again=$(find_window "" "$chooser") ||
    fail "no COMMON.FS dialog after the refusal"
sleep 1
[ "$(frame_of "$again")" = "$dx $dy $dw $dh" ] ||
    fail "the second COMMON.FS dialog stands at $(frame_of "$again"), the first at $dx $dy $dw $dh"
xdotool key Escape
for _ in $(seq 200); do
    kill -0 "$viewer_pid" 2>/dev/null || break
    sleep 0.1
done
! kill -0 "$viewer_pid" 2>/dev/null || fail "a cancelled first start did not end the viewer"

step "all passed"
