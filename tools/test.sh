#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in a normal build
# (build/) and in an AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/); between
# them it builds the core as WebAssembly and the web page (tools/web.sh), runs the module's node
# tests and tests the page in headless Chromium (web/tests). Last, it builds the fuzz targets
# with clang (build-fuzz/) and runs each once over its seeds and regression inputs;
# tools/fuzz.sh does the fuzzing itself.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/deps.sh
jobs=$(nproc)

# The tests a ctest run skipped, each with the reason it gave (ctest shows only failures' output).
say_skipped() {
  awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
       / Skipped$/ { getline why; print "skipped: " name ": " why }' \
    "$1/Testing/Temporary/LastTest.log"
}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
say_skipped build
./tools/check-install.sh build
./tools/check-desktop.sh build

# The core as WebAssembly (build-web/) and the module's node tests against build/'s fsutool;
# then the page in headless Chromium, compared with the same fsutool.
./tools/web.sh
node --test web/bridge/tests/
(cd web && FSU_NATIVE="$PWD/../build" node --test tests/)

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFSU_SANITIZE=ON -DFSU_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
say_skipped build-asan

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
  -DFSU_FUZZ=ON -DFSU_BUILD_APP=OFF -DFSU_BUILD_BENCH=OFF
cmake --build build-fuzz --target fuzz_targets -j "$jobs"
ctest --test-dir build-fuzz -L fuzz --output-on-failure -j "$jobs"
say_skipped build-fuzz
