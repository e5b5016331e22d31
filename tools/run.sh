#!/usr/bin/env bash
# Builds the viewer and the demo generator (nothing else: no tests, no benchmarks), makes the
# demo folder build/demo if it is not there yet (COMMON.FS, UNITS.FSU, config.ini and the
# guide), and starts the viewer in it with the demo archive open.
set -euo pipefail
cd "$(dirname "$0")/.."

say() {
    echo "== run.sh: $*"
}

say "checking the Debian packages the build needs"
./tools/deps.sh
say "configuring build/"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
say "building the viewer and the demo generator (the first build takes a minute or two)"
cmake --build build -j "$(nproc)" --target fsuview mkdemo

demo=build/demo
if [ ! -f "$demo/config.ini" ]; then
  say "making the demo folder $demo"
  build/tools/mkdemo/mkdemo "$demo" help/help_eng.html
fi
# The guide follows the sources; the demo's settings stay as the viewer last wrote them.
mkdir -p "$demo/help"
cp help/help_eng.html "$demo/help/help_eng.html"

say "starting the viewer in $demo"
cd "$demo"
exec ../src/app/fsuview
