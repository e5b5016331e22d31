#!/usr/bin/env bash
# Builds the viewer, makes the demo folder build/demo if it is not there yet (COMMON.FS,
# UNITS.FSU, config.ini and the guide), and starts the viewer in it with the demo archive open.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"

demo=build/demo
if [ ! -f "$demo/config.ini" ]; then
  build/tools/mkdemo/mkdemo "$demo" help/help_eng.html
fi
# The guide follows the sources; the demo's settings stay as the viewer last wrote them.
mkdir -p "$demo/help"
cp help/help_eng.html "$demo/help/help_eng.html"

cd "$demo"
exec ../src/app/fsuview
