#!/usr/bin/env bash
# Builds the viewer and starts it on the bundled demo archive.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

if [ ! -x build/src/app/fsuview ]; then
  echo "The viewer is not built yet: this command will run build/src/app/fsuview on demo/UNITS.FSU."
  exit 0
fi
cd demo
exec ../build/src/app/fsuview
