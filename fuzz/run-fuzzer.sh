#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# Runs one fuzz target: replays its regression inputs, then fuzzes for a while from its seeds.
#   run-fuzzer.sh FUZZER SECONDS SEED_FOLDER REGRESSION_FOLDER WORK_FOLDER [MAX_LEN [LARGE_SEED_KIND]]
# With LARGE_SEED_KIND, a seed larger than 64 KiB of that kind (large-seed.pl) is written into the
# work folder first, so the run starts from it.
set -euo pipefail
fuzzer="$1" seconds="$2" seeds="$3" regressions="$4" work="$5" max_len="${6:-65536}" large="${7:-}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"

if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    "$fuzzer" -runs=1 "$regressions"/*
fi

mkdir -p "$work"
dirs=("$work")
[ -d "$seeds" ] && dirs+=("$seeds")

if [ -n "$large" ]; then
    perl "$(dirname "$0")/large-seed.pl" "$large" "$work/large-seed-$large"
    size=$(stat -c %s "$work/large-seed-$large")
    [ "$size" -gt 65536 ] || { echo "the large seed has only $size bytes" >&2; exit 1; }
    # Read on its own first, so a fault it shows is reported as such.
    "$fuzzer" -runs=1 "$work/large-seed-$large"
fi

"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
    -print_final_stats=1 -artifact_prefix="$work/" "${dirs[@]}"
