#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzes zorvex's whole command path for a bounded time with ASan and UBSan,
# starting from the seed corpus, and fails on any finding. Findings are kept
# in the build directory's findings/.
#   tests/fuzz/run_fuzzer.sh [build-fuzz] [seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build-fuzz}
seconds=${2:-60}
fuzzer=$build/tests/fuzz_command_line
[ -x "$fuzzer" ] || { echo "run_fuzzer: $fuzzer is missing; build it: cmake --preset fuzz && cmake --build build-fuzz" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cp "$top"/tests/fuzz/corpus/* "$work/corpus/"

# zorvex's own output is closed (-close_fd_mask=2) so that the log stays
# small; the sanitizers write their reports to files instead.
status=0
ASAN_OPTIONS=halt_on_error=1:detect_stack_use_after_return=1:log_path=$work/asan \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$work/ubsan \
  "$fuzzer" -max_total_time="$seconds" -max_len=256 -close_fd_mask=2 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" 2>&1 | grep -v -E '^#[0-9]+' || status=${PIPESTATUS[0]}

findings=$(find "$work" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \))
if [ "$status" -ne 0 ] || [ -n "$findings" ]; then
  mkdir -p "$build/findings"
  for report in "$work"/asan* "$work"/ubsan*; do [ -e "$report" ] && cat "$report"; done
  for input in $findings; do
    cp "$input" "$build/findings/"
    echo "finding $(basename "$input"), kept in $build/findings:"
    od -c "$input" | head -20
  done
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
