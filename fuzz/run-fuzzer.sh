#!/usr/bin/env bash
# Runs one fuzz target: replays its regression inputs, then fuzzes for a while from its seeds.
#   run-fuzzer.sh FUZZER SECONDS SEED_FOLDER REGRESSION_FOLDER WORK_FOLDER
set -euo pipefail
fuzzer="$1" seconds="$2" seeds="$3" regressions="$4" work="$5"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"

if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    "$fuzzer" -runs=1 "$regressions"/*
fi

mkdir -p "$work"
dirs=("$work")
[ -d "$seeds" ] && dirs+=("$seeds")

"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$work/" "${dirs[@]}"
