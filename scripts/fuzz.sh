#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan + UBSan with undefined
# behaviour fatal) and runs every fuzz target in turn, each from the seed
# corpus the build generated (build/fuzz/fuzz-seeds/<target>), for SECONDS
# seconds (default 600). Findings go to build/fuzz/findings/<target>/; the
# grown corpora stay in build/fuzz/corpus/<target>/. Ends with a table of
# runs, coverage and findings per target; exit code 1 when any target
# found something.
#
# usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -uo pipefail

seconds=${1:-600}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
cd "$root"

cmake --preset fuzz >/dev/null || exit 2
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(ninja -C "$build" -t targets all | grep -v '^cmake_' | grep -o '^[a-z0-9_]*_fuzzer:' | tr -d : | sort -u)
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz.sh: no fuzz targets in the fuzz preset" >&2
  exit 2
fi
# The fuzzers and their seed corpus (which needs the generated game data).
cmake --build "$build" -j "$(nproc)" --target fuzz_seeds "${targets[@]}" || exit 2

summary=()
found=0
for target in "${targets[@]}"; do
  seeds=$build/fuzz-seeds/$target
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  log=$build/logs/$target.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  if [ -d "$seeds" ]; then cp -n "$seeds"/* "$corpus"/ 2>/dev/null; fi
  seedCount=$(find "$seeds" -maxdepth 1 -type f 2>/dev/null | wc -l)
  # libassimp's own leaks are not ours to find.
  leaks=1
  case $target in assimp_*|sidecar_*) leaks=0 ;; esac
  echo "== $target: $seconds s from $seedCount seeds"
  ASAN_OPTIONS="detect_leaks=$leaks:allocator_may_return_null=1" \
  LSAN_OPTIONS="suppressions=$root/cmake/lsan.supp" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    "$build/bin/$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -malloc_limit_mb=1024 -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1
  code=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
  size=$(find "$corpus" -maxdepth 1 -type f | wc -l)
  if [ "$code" -eq 0 ]; then
    result="clean"
  else
    found=1
    kind=$(grep -m 1 -o 'ERROR: [A-Za-z]*Sanitizer: [A-Za-z-]*\|runtime error: [^:]*\|ERROR: libFuzzer: [a-z-]*' "$log")
    result="FOUND ${kind:-exit $code} ($(ls -t "$findings" | head -n 1))"
  fi
  line=$(printf '%-24s %-8s runs %-10s %-22s corpus %-6s %s' "$target" "${seconds}s" "${runs:-?}" "${cov:-cov ?}" "$size" "$result")
  echo "$line"
  summary+=("$line")
done

echo
echo "Fuzzing summary ($seconds s per target; logs in $build/logs):"
printf '%s\n' "${summary[@]}"
exit "$found"
