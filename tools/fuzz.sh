#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# every target for the given number of seconds, all targets at the same time, each with its share
# of the cores; then prints per target the executions, the coverage and the findings. Inputs
# that crash, leak, hang or run out of memory are kept under <build>/fuzz/findings/<target>/,
# the corpus grows under <build>/fuzz/corpus/<target>/ and the logs are <build>/fuzz/logs/<target>/.
# Exits with 1 when anything was found.
#
#   tools/fuzz.sh [seconds per target, default 60] [target ...]
#   FUZZ_BUILD=<folder> (default build-fuzz), FUZZ_WORKERS=<processes per target>,
#   FUZZ_WORKERS_<target>=<processes for that target>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=(lz_decode lz_diff lz_encode fs_archive fs_roundtrip patch_file fsu_archive units_pal ini_file export_diff picture_read
  info_json sheet_json thumbnail diff_archives merge_archives anim)
[ $# -gt 0 ] && targets=("$@")
build=${FUZZ_BUILD:-build-fuzz}
workers=${FUZZ_WORKERS:-$(($(nproc) / ${#targets[@]}))}
[ "$workers" -ge 1 ] || workers=1

# The size caps of the entry points.
declare -A max_len=([lz_decode]=8193 [lz_diff]=8193 [lz_encode]=16386 [fs_archive]=16384 [fs_roundtrip]=16384 [patch_file]=65536 [fsu_archive]=16384 [units_pal]=1024
  [ini_file]=4096 [export_diff]=4096 [picture_read]=65536 [info_json]=65536 [sheet_json]=65536
  [thumbnail]=16384 [diff_archives]=8192 [merge_archives]=12288 [anim]=4096)

./tools/deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFSU_FUZZ=ON -DFSU_BUILD_APP=OFF -DFSU_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_targets -j "$(nproc)"

root=$PWD
dir=$(cd "$build" && pwd)/fuzz
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
echo "Fuzzing ${targets[*]} for ${seconds} s each"
for t in "${targets[@]}"; do
  [ -n "${max_len[$t]:-}" ] || { echo "unknown target: $t" >&2; exit 2; }
  rm -rf "$dir/logs/$t"
  mkdir -p "$dir/corpus/$t" "$dir/findings/$t" "$dir/logs/$t"
  touch "$dir/logs/$t/started" # findings of earlier runs stay, but are not counted again
  inputs=("$dir/corpus/$t" "$dir/seeds/$t")
  [ -d "fuzz/regressions/$t" ] && inputs+=("$root/fuzz/regressions/$t")
  w=FUZZ_WORKERS_$t
  w=${!w:-$workers}
  (
    # Each process writes fuzz-<n>.log in the current folder; they share the first corpus folder.
    cd "$dir/logs/$t"
    start=$(date +%s)
    "$dir/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="${max_len[$t]}" -print_final_stats=1 -artifact_prefix="$dir/findings/$t/" \
      -jobs="$w" -workers="$w" "${inputs[@]}" >runner.log 2>&1 || true
    echo "$(($(date +%s) - start))" >seconds
  ) &
done
wait

printf '\n%-12s %9s %8s %12s %9s %9s %9s %s\n' target processes seconds executions exec/s \
  coverage features findings
found=0
for t in "${targets[@]}"; do
  logs=$dir/logs/$t
  # Per process the last status line, "#<executions> ... cov: <edges> ft: <features> ...":
  # executions add up, coverage and features are those of the process that got furthest.
  read -r execs cov ft < <(for log in "$logs"/fuzz-*.log; do grep -E '^#[0-9]+' "$log" | tail -n 1
    done | sed -E 's/^#([0-9]+).* cov: ([0-9]+) ft: ([0-9]+).*/\1 \2 \3/' |
    awk '{ n += $1; if ($2 > c) c = $2; if ($3 > f) f = $3 } END { print n + 0, c + 0, f + 0 }')
  took=$(cat "$logs/seconds")
  artifacts() {
    find "$dir/findings/$t" -type f -newer "$logs/started" \( -name 'crash-*' -o -name 'leak-*' \
      -o -name 'timeout-*' -o -name 'oom-*' \) "$@"
  }
  findings=$(artifacts | wc -l)
  # A sanitizer report whose input was not saved still counts.
  if [ "$findings" -eq 0 ] && cat "$logs"/*.log | grep -qE '^==[0-9]+==ERROR|^SUMMARY: '; then
    findings=1
  fi
  found=$((found + findings))
  printf '%-12s %9s %8s %12s %9s %9s %9s %s\n' "$t" "$(ls "$logs"/fuzz-*.log | wc -l)" "$took" \
    "$execs" \
    "$((execs / (took > 0 ? took : 1)))" "$cov" "$ft" "$findings"
  artifacts -printf '    %p\n'
done
[ "$found" -eq 0 ]
