#!/usr/bin/env bash
# Checks the program as installed and as packaged, from a finished build (default build/):
#   - installs into a scratch DESTDIR and validates the desktop entry, the AppStream metainfo,
#     the MIME package and the thumbnailer entry, and renders the man pages without a warning;
#   - every long option that "fsutool COMMAND --help" prints is in fsutool's man page and in its
#     bash completion, and the completion offers the commands and options;
#   - the guide and man fsuview name every menu command (fsuview --list-commands) and the guide
#     every fsutool command (fsutool --help);
#   - the launcher in a scratch tree with a stand-in viewer: where it runs, what it makes;
#   - builds the .deb, checks its fields and contents, extracts it and runs the extracted fsutool
#     on the demo archive (also through the thumbnailer's Exec line) and the extracted launcher
#     and viewer in a scratch HOME, offscreen; then under Xvfb, where the first start's COMMON.FS
#     dialog is seen, cancelled (nothing written) and answered (COMMON.FS stored), and a later
#     start writes its settings back on close.
# Everything happens in one scratch folder, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(cd "${1:-build}" && pwd)
scratch=$(mktemp -d)
viewer_pid=
xvfb_pid=
cleanup() {
    [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'echo "check-install: failed at line $LINENO" >&2' ERR

fail() {
    echo "check-install: $*" >&2
    exit 1
}
# How long a wait for the viewer, Xvfb or a window may last before it counts as a hang: each
# wait ends as soon as what it waits for is there, so this only has to be far beyond the time a
# loaded machine of 2 cores takes.
limit=300
step() {
    echo "-- check-install: $*"
}

app_id=io.github.fsuview.fsuview
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

"$build/tools/mkdemo/mkdemo" "$scratch/demo" help/help_eng.html >/dev/null

# Installed tree ------------------------------------------------------------------------------
step "install into a scratch DESTDIR"
root=$scratch/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
expected=(
    usr/bin/fsutool usr/bin/fsuview usr/libexec/fsuview/fsuview
    usr/share/fsuview/help/help_eng.html
    "usr/share/applications/$app_id.desktop" "usr/share/mime/packages/$app_id.xml"
    "usr/share/metainfo/$app_id.metainfo.xml"
    usr/share/man/man1/fsutool.1.gz usr/share/man/man1/fsuview.1.gz
    usr/share/bash-completion/completions/fsutool usr/share/doc/fsuview/LICENSE
    usr/share/thumbnailers/fsuview.thumbnailer
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x$size/apps/$app_id.png")
done
for file in "${expected[@]}"; do
    [ -e "$root/$file" ] || fail "not installed: /$file"
done
for size in 16 256; do
    file "$root/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png" |
        grep -q "PNG image data, $size x $size" || fail "the ${size}px icon is no $size x $size PNG"
done
[ -x "$root/usr/bin/fsuview" ] || fail "the launcher is not executable"

step "desktop-file-validate, appstreamcli validate, update-mime-database"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$app_id.metainfo.xml"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "the metainfo has no release $version"
mkdir -p "$scratch/mime/packages"
cp "$root/usr/share/mime/packages/$app_id.xml" "$scratch/mime/packages/"
XDG_DATA_HOME=$scratch update-mime-database "$scratch/mime" 2>&1 | { ! grep .; } || fail "the MIME package has faults"
grep -q '^application/x-quillmarsh-fsu:\*\.fsu$' "$scratch/mime/globs" ||
    fail "the MIME database does not map *.fsu"

desktop=$root/usr/share/applications/$app_id.desktop
grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry's icon is not $app_id"
mime=$(sed -n 's/^MimeType=\(.*\);$/\1/p' "$desktop")
grep -q "<mime-type type=\"$mime\">" "$root/usr/share/mime/packages/$app_id.xml" ||
    fail "the desktop entry's MIME type $mime is not defined in the MIME package"

step "the thumbnailer entry"
thumbnailer=$root/usr/share/thumbnailers/fsuview.thumbnailer
[ "$(head -1 "$thumbnailer")" = "[Thumbnailer Entry]" ] || fail "the thumbnailer has no [Thumbnailer Entry]"
# Every other line a key of the group, each key once, as file managers read the key file.
keys=$(tail -n +2 "$thumbnailer" | sed -n 's/^\([A-Za-z]*\)=.\+$/\1/p' | sort)
[ "$keys" = "$(printf 'Exec\nMimeType\nTryExec')" ] ||
    fail "the thumbnailer's keys are not Exec, MimeType and TryExec: $keys"
[ "$(tail -n +2 "$thumbnailer" | grep -cv '=')" -eq 0 ] || fail "the thumbnailer has a line that is no key"
try_exec=$(sed -n 's/^TryExec=//p' "$thumbnailer")
[ -x "$root/usr/bin/$try_exec" ] || fail "the thumbnailer's TryExec $try_exec is not installed in bin"
thumb_exec=$(sed -n 's/^Exec=//p' "$thumbnailer")
for field in %i %o %s; do
    grep -qw -- "$field" <<<"$thumb_exec" || fail "the thumbnailer's Exec lacks $field"
done
[ "$(sed -n 's/^MimeType=//p' "$thumbnailer")" = "$mime;" ] ||
    fail "the thumbnailer's MIME type is not the desktop entry's $mime"

step "man pages render without warnings"
for page in "$root"/usr/share/man/man1/*.1.gz; do
    # gzip -9n: no file name and no time in the header (bytes 3 to 7 all zero), best compression.
    [ "$(od -An -tx1 -j3 -N5 "$page" | tr -d ' ')" = 0000000000 ] &&
        [ "$(od -An -tx1 -j8 -N1 "$page" | tr -d ' ')" = 02 ] ||
        fail "$(basename "$page") is not compressed with gzip -9n"
    warnings=$(MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    grep -q '^NAME' <<<"$(man -l "$page" 2>/dev/null)" || fail "$(basename "$page") renders empty"
done

# fsutool's documentation follows its options ------------------------------------------------
step "fsutool's options are in its man page and completion"
fsutool=$build/tools/fsutool/fsutool
man_text=$(sed 's/\\-/-/g' dist/man/fsutool.1)
completion=$root/usr/share/bash-completion/completions/fsutool
# The commands are the lines under a heading "Commands:" or "Subcommands:" (in any case).
commands=$("$fsutool" --help | awk 'tolower($0) ~ /^(sub)?commands:$/ { on = 1; next }
                                     on && /^$/ { on = 0 }
                                     on && /^  [a-z]/ { print $1 }')
[ -n "$commands" ] || fail "no commands found in fsutool --help"
for command in "" $commands; do
    # shellcheck disable=SC2086 # an empty command is no argument
    options=$("$fsutool" $command --help | { grep -o -- '--[a-z][a-z0-9-]*' || true; } | sort -u)
    for option in $options; do
        grep -q -- "$option\b" <<<"$man_text" ||
            fail "fsutool ${command:+$command }$option is not in dist/man/fsutool.1"
        [ "$option" = --help ] || [ "$option" = --version ] || grep -q -- "$option\b" "$completion" ||
            fail "fsutool ${command:+$command }$option is not in dist/completion/fsutool"
    done
    [ -z "$command" ] || grep -q "^\.BI\? $command\b" dist/man/fsutool.1 ||
        fail "the command $command has no entry in dist/man/fsutool.1"
done

# The viewer's own options, once it has any: run in an empty folder, a viewer without them
# shows its "config.ini" box instead and is stopped after a few seconds.
mkdir -p "$scratch/empty"
viewer_help=$(cd "$scratch/empty" && QT_QPA_PLATFORM=offscreen timeout 5 \
    "$root/usr/libexec/fsuview/fsuview" --help 2>/dev/null) || viewer_help=
# A here-string, not a pipe: grep -q leaving early would fail the pipe under pipefail.
viewer_man=$(sed 's/\\-/-/g' dist/man/fsuview.1)
for option in $(grep -o -- '--[a-z][a-z0-9-]*' <<<"$viewer_help" | sort -u); do
    grep -q -- "$option\b" <<<"$viewer_man" ||
        fail "fsuview $option is not in dist/man/fsuview.1"
done

# The guide and man fsuview name every menu command, and the guide every fsutool command, as
# the programs themselves list them, so a new command cannot go undocumented.
step "the guide and man fsuview name every menu command and every fsutool command"
menu_commands=$(cd "$scratch/empty" && QT_QPA_PLATFORM=offscreen timeout "$limit" \
    "$root/usr/libexec/fsuview/fsuview" --list-commands 2>/dev/null) || menu_commands=
[ -n "$menu_commands" ] || fail "fsuview --list-commands listed nothing"
guide_text=$(sed 's/<[^>]*>//g; s/&rarr;/>/g; s/&gt;/>/g; s/&lt;/</g; s/&amp;/\&/g' help/help_eng.html |
    tr -s ' \n' '  ')
man_view=$(sed 's/\\-/-/g; s/\\(lq//g; s/\\(rq//g; s/\\&//g' dist/man/fsuview.1 | tr -s ' \n' '  ')
while IFS= read -r line; do
    command=${line#* > }
    grep -qF -- "$command" <<<"$guide_text" || fail "help/help_eng.html does not name $line"
    grep -qF -- "$command" <<<"$man_view" || fail "dist/man/fsuview.1 does not name $line"
done <<<"$menu_commands"
# Every menu command has an entry in the guide's contents, and every entry leads to a section.
contents=$(sed -n '/<nav>/,/<\/nav>/p' help/help_eng.html | sed 's/<[^>]*>//g; s/&amp;/\&/g' | tr -s ' \n' '  ')
while IFS= read -r line; do
    grep -qF -- "${line#* > }" <<<"$contents" || fail "the guide's contents do not name $line"
done <<<"$menu_commands"
for target in $(sed -n '/<nav>/,/<\/nav>/p' help/help_eng.html | grep -o 'href="#[^"]*"' | sed 's/href="#//; s/"//'); do
    grep -q "id=\"$target\"" help/help_eng.html || fail "the guide's contents lead to no section $target"
done
for command in $commands; do
    grep -q "fsutool $command\b" <<<"$guide_text" ||
        fail "help/help_eng.html does not name fsutool $command"
done

# Asks the completion what it offers after the words given; the last word is the one completed.
complete_words() {
    PATH=$build/tools/fsutool:$PATH bash -c 'source /usr/share/bash-completion/bash_completion
             source "$1"; shift
             COMP_WORDS=(fsutool "$@"); COMP_CWORD=$#
             COMP_LINE="fsutool $*"; COMP_POINT=${#COMP_LINE}
             _fsutool fsutool "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
             printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
if [ -f /usr/share/bash-completion/bash_completion ]; then
    offered=$(complete_words "")
    for command in $commands; do
        grep -qx "$command" <<<"$offered" || fail "the completion does not offer $command"
    done
    grep -qx -- --shadow <<<"$(complete_words export UNITS.FSU --sh)" || fail "no --shadow after export"
    mkdir -p "$scratch/files/out"
    touch "$scratch/files/A.FSU" "$scratch/files/b.fsu" "$scratch/files/COMMON.FS" \
        "$scratch/files/c.txt"
    offered=$(cd "$scratch/files" && complete_words list "")
    [ "$(sort <<<"$offered" | tr '\n' ' ')" = "A.FSU b.fsu out " ] ||
        fail "list completes archives as: $offered"
    offered=$(complete_words info "$scratch/demo/UNITS.FSU" T)
    [ "$(sort <<<"$offered" | tr '\n' ' ')" = "TANK TOWER " ] || fail "info's ITEM completes as: $offered"
    offered=$(complete_words export -c x.fs "$scratch/demo/UNITS.FSU" --item H)
    [ "$offered" = HAWK ] || fail "--item completes as: $offered"
    offered=$(cd "$scratch/files" && complete_words export A.FSU --common "")
    [ "$(sort <<<"$offered" | tr '\n' ' ')" = "COMMON.FS out " ] ||
        fail "--common completes as: $offered"
else
    echo "   (bash-completion is not installed: the completion itself is not run)"
fi

# The launcher, with a stand-in viewer that tells where it runs -------------------------------
step "the launcher's choice of folder, first-use files and arguments"
fake=$scratch/fake
mkdir -p "$fake/bin" "$fake/libexec/fsuview" "$fake/share/fsuview/help" "$scratch/home"
cp "$root/usr/bin/fsuview" "$fake/bin/"
touch "$fake/share/fsuview/help/help_eng.html"
printf '#!/bin/sh\npwd\nfor a; do echo "$a"; done\n' >"$fake/libexec/fsuview/fsuview"
chmod +x "$fake/libexec/fsuview/fsuview"
launch() { (cd "$1" && shift && env -i PATH=/usr/bin:/bin HOME="$scratch/home" "$@"); }

mkdir -p "$scratch/portable"
touch "$scratch/portable/config.ini"
[ "$(launch "$scratch/portable" "$fake/bin/fsuview" a.fsu)" = "$scratch/portable
a.fsu" ] || fail "with ./config.ini the launcher does not run the viewer there, unchanged"
[ ! -e "$scratch/home/.config" ] || fail "with ./config.ini the launcher made a settings folder"
for option in --help -h --version --list-commands --bogus; do
    [ "$(launch "$scratch" "$fake/bin/fsuview" "$option")" = "$scratch
$option" ] || fail "fsuview $option did not run the viewer where it stands"
    [ ! -e "$scratch/home/.config" ] || fail "fsuview $option made a settings folder"
done

settings=$scratch/home/.config/fsuview
got=$(launch "$scratch" "$fake/bin/fsuview" x.fsu /abs/y.fsu -- "two words" -z.fsu)
[ "$got" = "$settings
--choose-common
$scratch/x.fsu
/abs/y.fsu
--
$scratch/two words
-z.fsu" ] || fail "the launcher ran the viewer as: $got"
grep -qx 'common_path=' "$settings/config.ini" || fail "the first config.ini names a COMMON.FS"
for key in last_path= auto_open=0 background=144 shadow=136 gamma=1.3 zoom=0 \
    "export_path=$(HOME=$scratch/home xdg-user-dir PICTURES 2>/dev/null || echo "$scratch/home")"; do
    grep -qx "$key" "$settings/config.ini" || fail "the first config.ini lacks $key"
done
[ "$(readlink -f "$settings/help")" = "$(readlink -f "$fake/share/fsuview/help")" ] ||
    fail "the settings folder's help link does not lead to the installed guide"

echo "common_path=/mine" >>"$settings/config.ini"
rm "$settings/help"
ln -s "$scratch/gone" "$settings/help"
launch "$scratch" "$fake/bin/fsuview" >/dev/null
grep -qx 'common_path=/mine' "$settings/config.ini" || fail "a later start replaced config.ini"
[ -f "$settings/help/help_eng.html" ] || fail "a dangling help link was not renewed"

got=$(launch "$scratch" env XDG_CONFIG_HOME="$scratch/xdg" "$fake/bin/fsuview" | head -1)
[ "$got" = "$scratch/xdg/fsuview" ] && [ -f "$scratch/xdg/fsuview/config.ini" ] ||
    fail "XDG_CONFIG_HOME is not followed (ran in $got)"

step "the launcher's refusals and odd homes: a clear message, nothing half made"
# Runs the launcher with exactly the environment given; prints its status, then its output.
launch_env() { (cd "$scratch" && env -i PATH=/usr/bin:/bin "$@" "$fake/bin/fsuview" 2>&1; echo "status $?"); }

got=$(launch_env XDG_CONFIG_HOME="$scratch/xdg-nohome" | sed -n 1p)
[ "$got" = "$scratch/xdg-nohome/fsuview" ] && [ -f "$scratch/xdg-nohome/fsuview/config.ini" ] ||
    fail "with HOME unset and XDG_CONFIG_HOME set the launcher ran in: $got"
grep -qx 'export_path=' "$scratch/xdg-nohome/fsuview/config.ini" ||
    fail "with HOME unset the first config.ini names an export folder"

got=$(launch_env XDG_CONFIG_HOME=relative)
grep -q 'HOME is not set' <<<"$got" && grep -qx 'status 1' <<<"$got" ||
    fail "with HOME unset and a relative XDG_CONFIG_HOME the launcher said: $got"
[ ! -e "$scratch/relative" ] || fail "a relative XDG_CONFIG_HOME was made"

rm -rf "$scratch/home/.config"
got=$(launch_env HOME="$scratch/home" XDG_CONFIG_HOME=relative | sed -n 1p)
[ "$got" = "$scratch/home/.config/fsuview" ] && [ ! -e "$scratch/relative" ] ||
    fail "a relative XDG_CONFIG_HOME was not ignored (ran in $got)"

odd_home="$scratch/odd
home"
mkdir -p "$odd_home"
got=$(launch_env HOME="$odd_home")
grep -q 'line break' <<<"$got" && grep -qx 'status 0' <<<"$got" ||
    fail "a HOME with a line break gave: $got"
odd_config="$odd_home/.config/fsuview/config.ini"
[ "$(grep -c '^\[PATH\]$' "$odd_config")" = 1 ] && grep -qx 'export_path=' "$odd_config" &&
    [ "$(wc -l <"$odd_config")" = 11 ] || fail "a HOME with a line break wrote: $(cat "$odd_config")"

mkdir -p "$scratch/home3/.config/fsuview/config.ini"
got=$(launch_env HOME="$scratch/home3")
grep -q "config.ini is not a file" <<<"$got" && grep -qx 'status 1' <<<"$got" ||
    fail "a config.ini that is a folder gave: $got"
[ -z "$(ls -A "$scratch/home3/.config/fsuview/config.ini")" ] &&
    [ "$(ls -A "$scratch/home3/.config/fsuview")" = config.ini ] ||
    fail "a config.ini that is a folder got something made: $(ls -AR "$scratch/home3")"

# The package ---------------------------------------------------------------------------------
step "build the .deb"
(cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
deb=$(ls "$scratch"/deb/fsuview_"$version"_*.deb)
fields=$(dpkg-deb -f "$deb")
grep -q '^Section: graphics$' <<<"$fields" || fail "the package's section is not graphics"
grep -q '^Depends: .*libqt6widgets6' <<<"$fields" || fail "the package's Depends lack Qt: $fields"
grep -qx 'Recommends: xdg-user-dirs, xdg-utils' <<<"$fields" ||
    fail "the package recommends more than the program uses: $(grep Recommends <<<"$fields")"
grep -q '^Description: .\+' <<<"$fields" || fail "the package has no description"
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||')
for file in "${expected[@]}"; do
    grep -qx "$file" <<<"$contents" || fail "the package lacks /$file"
done
! grep -Eq '(^|/)(test_|bench_)|gtest|benchmark|mkdemo|mkicons' <<<"$contents" ||
    fail "the package holds build tools or tests"

step "run the extracted fsutool on the demo archive"
dpkg-deb -x "$deb" "$scratch/x"
[ "$("$scratch/x/usr/bin/fsutool" --version)" = "fsutool $version" ] ||
    fail "the extracted fsutool --version says $("$scratch/x/usr/bin/fsutool" --version)"
listed=$("$scratch/x/usr/bin/fsutool" list "$scratch/demo/UNITS.FSU")
[ "$listed" = "$("$fsutool" list "$scratch/demo/UNITS.FSU")" ] && [ -n "$listed" ] ||
    fail "the extracted fsutool lists: $listed"

step "the extracted fsutool's animations, read by ImageMagick (and ffmpeg where installed)"
"$scratch/x/usr/bin/fsutool" anim "$scratch/demo/UNITS.FSU" -c "$scratch/demo/COMMON.FS" \
    --item TANK --azimuth 2 -o "$scratch/anim" -q >/dev/null
"$scratch/x/usr/bin/fsutool" anim "$scratch/demo/UNITS.FSU" -c "$scratch/demo/COMMON.FS" \
    --item TANK --turn 0 --format apng -o "$scratch/anim" -q >/dev/null
frames=$(identify "$scratch/anim/TANK-a2.gif" | wc -l)
[ "$frames" -eq 4 ] || fail "identify counts $frames frames in a GIF of 4"
if command -v ffmpeg >/dev/null; then
    frames=$(ffmpeg -v error -i "$scratch/anim/TANK-turn.png" -fps_mode passthrough \
        -f framemd5 - | grep -vc '^#')
    [ "$frames" -eq 8 ] || fail "ffmpeg decodes $frames frames in an APNG of 8"
fi

step "the extracted thumbnailer's Exec line on the demo archive, as a file manager runs it"
exec_line=${thumb_exec//%i/$scratch/demo/UNITS.FSU}
exec_line=${exec_line//%o/$scratch/thumb.png}
exec_line=${exec_line//%s/128}
# shellcheck disable=SC2086 # the Exec line is split into words, as file managers split it
(cd "$scratch" && env -i PATH="$scratch/x/usr/bin" HOME="$scratch/home" $exec_line) ||
    fail "the thumbnailer's Exec line failed: $exec_line"
file "$scratch/thumb.png" | grep -q 'PNG image data, 128 x 128, 8-bit/color RGBA' ||
    fail "the thumbnailer wrote: $(file "$scratch/thumb.png")"

# Starts the extracted launcher in a fresh HOME and waits for the settings folder.
first_start() {
    rm -rf "$scratch/home2"
    mkdir -p "$scratch/home2"
    (cd "$scratch/home2" && exec env HOME="$scratch/home2" XDG_CONFIG_HOME= "$@" \
        "$scratch/x/usr/bin/fsuview") >"$scratch/viewer.log" 2>&1 &
    viewer_pid=$!
    for _ in $(seq $((limit * 10))); do
        [ -f "$scratch/home2/.config/fsuview/config.ini" ] && break
        kill -0 "$viewer_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -f "$scratch/home2/.config/fsuview/config.ini" ] ||
        fail "the launcher made no settings folder: $(cat "$scratch/viewer.log")"
    [ -f "$scratch/home2/.config/fsuview/help/help_eng.html" ] ||
        fail "the settings folder has no guide at help/help_eng.html"
}

# Waits for the viewer to end, which it must do with status 0.
wait_viewer() {
    for _ in $(seq $((limit * 10))); do
        kill -0 "$viewer_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$viewer_pid" 2>/dev/null && fail "the viewer did not end $1"
    local status=0
    wait "$viewer_pid" || status=$?
    viewer_pid=
    [ "$status" -eq 0 ] || fail "the viewer ended with status $status $1: $(cat "$scratch/viewer.log")"
}

step "the extracted launcher's first start, offscreen"
# The viewer then asks for COMMON.FS in a dialog. Offscreen nobody can answer it, so
# it must still be running there after a moment; it is then stopped.
first_start QT_QPA_PLATFORM=offscreen
sleep 2
kill -0 "$viewer_pid" 2>/dev/null || {
    wait "$viewer_pid" && status=0 || status=$?
    viewer_pid=
    [ "$status" -eq 0 ] || fail "the viewer ended with $status: $(cat "$scratch/viewer.log")"
}
if [ -n "$viewer_pid" ]; then
    kill "$viewer_pid"
    wait "$viewer_pid" || true
    viewer_pid=
fi

if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    step "the extracted launcher under Xvfb: the first start's COMMON.FS dialog, then a working start"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$scratch/display" \
        >"$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq $((limit * 10))); do
        [ -s "$scratch/display" ] && break
        sleep 0.1
    done
    [ -s "$scratch/display" ] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
    DISPLAY=:$(cat "$scratch/display")
    export DISPLAY
    settings=$scratch/home2/.config/fsuview

    chooser='^Choose the game.s COMMON\.FS$'
    first_start QT_QPA_PLATFORM=xcb
    dialog=$(timeout "$limit" xdotool search --sync --onlyvisible --name "$chooser" | head -1) ||
        fail "no COMMON.FS dialog at the first start: $(cat "$scratch/viewer.log")"
    xdotool windowfocus --sync "$dialog" key Escape
    wait_viewer "after its COMMON.FS dialog was cancelled"
    grep -qx 'common_path=' "$settings/config.ini" || fail "a cancelled first start wrote COMMON.FS"

    first_start QT_QPA_PLATFORM=xcb
    dialog=$(timeout "$limit" xdotool search --sync --onlyvisible --name "$chooser" | head -1) ||
        fail "no COMMON.FS dialog at the first start: $(cat "$scratch/viewer.log")"
    # Return through the keyboard to the focused dialog: the window found by its name can be
    # one that Qt has replaced meanwhile, and an event sent to it fails with BadWindow.
    xdotool windowfocus --sync "$dialog" type --delay 5 "$scratch/demo/COMMON.FS"
    xdotool key Return
    for _ in $(seq $((limit * 10))); do
        grep -qx "common_path=$scratch/demo/COMMON.FS" "$settings/config.ini" && break
        sleep 0.1
    done
    grep -qx "common_path=$scratch/demo/COMMON.FS" "$settings/config.ini" ||
        fail "the chosen COMMON.FS is not in config.ini: $(cat "$settings/config.ini")"
    window=$(timeout "$limit" xdotool search --sync --name '^Quillmarsh UNITS.FSU viewer$' | head -1) ||
        fail "no main window once COMMON.FS was chosen: $(cat "$scratch/viewer.log")"
    sleep 1
    ! xdotool search --name '^Error \.\.\.$' >/dev/null || fail "an error box once COMMON.FS was chosen"
    xdotool windowfocus --sync "$window" key alt+F4
    wait_viewer "after Alt+F4"

    # A zoom that the viewer writes back as 1 on close.
    sed -i "s|^zoom=0\$|zoom=2|" "$settings/config.ini"
    (cd "$scratch/home2" && exec env HOME="$scratch/home2" QT_QPA_PLATFORM=xcb \
        "$scratch/x/usr/bin/fsuview") >>"$scratch/viewer.log" 2>&1 &
    viewer_pid=$!
    window=$(timeout "$limit" xdotool search --sync --name '^Quillmarsh UNITS.FSU viewer$' | head -1) ||
        fail "no main window once COMMON.FS is set: $(cat "$scratch/viewer.log")"
    sleep 1
    xdotool windowfocus --sync "$window" key alt+F4
    wait_viewer "after Alt+F4"
    grep -qx 'zoom=1' "$settings/config.ini" ||
        fail "the viewer did not write its settings back into $settings/config.ini"
fi

step "all passed"
