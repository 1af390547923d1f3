#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# qel-render-instrument end to end: WAV files of a kit and a bass program, and its errors.
#   qel_render_instrument.sh QEL_RENDER_INSTRUMENT
set -euo pipefail
tool="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

check() { # check WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1"; echo "  expected: $2"; echo "  actual:   $3"; failures=$((failures + 1))
    fi
}

# Fails with STATUS and exactly one line on stderr, containing TEXT.
check_error() { # check_error WHAT STATUS TEXT ARGS...
    local what="$1" expected="$2" text="$3" status=0
    shift 3
    "$tool" "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
    # Debug builds of the framework print its version first: not the tool's output.
    grep -v '^JUCE v' "$work/stderr" >"$work/err" || true
    check "$what: exit status" "$expected" "$status"
    check "$what: one line on stderr" 1 "$(wc -l <"$work/err")"
    grep -qF -- "$text" "$work/err" || { echo "FAIL: $what: stderr lacks '$text': $(cat "$work/err")"; failures=$((failures + 1)); }
}

# The format of a WAV file: "RIFF", then channels, rate and bits from its "fmt " chunk.
wav_format() {
    local fmt
    fmt="$(grep -abo 'fmt ' "$1" | head -1 | cut -d: -f1)"
    printf '%s %s %s %s' "$(head -c 4 "$1")" "$(od -An -tu2 -j$((fmt + 10)) -N2 "$1" | tr -d ' ')" \
        "$(od -An -tu4 -j$((fmt + 12)) -N4 "$1" | tr -d ' ')" "$(od -An -tu2 -j$((fmt + 22)) -N2 "$1" | tr -d ' ')"
}

"$tool" --help | grep -q '^usage: qel-render-instrument' || { echo "FAIL: --help"; failures=$((failures + 1)); }

check_error "no folder" 2 "usage:"
check_error "a kit without its number" 2 "usage:" "$work/out" --kit
check_error "a kit and a program" 2 "usage:" "$work/out" --kit 1 --program 1
check_error "a kit that does not exist" 1 "no kit 99" "$work/out" --kit 99
touch "$work/file"
check_error "a file in place of the folder" 1 "$work/file: is a file, not a folder" "$work/file" --program 0

"$tool" "$work/out" --kit 0 >"$work/listed" 2>/dev/null
check "one file for one kit" 1 "$(ls "$work/out" | wc -l)"
kit="$(ls "$work/out"/kit-0-*.wav)"
check "the kit's file is listed" "$kit" "$(cat "$work/listed")"
check "the kit's format" "RIFF 2 44100 16" "$(wav_format "$kit")"
[ "$(stat -c %s "$kit")" -gt 4000000 ] || { echo "FAIL: the kit's file is too short"; failures=$((failures + 1)); }

"$tool" "$work/out" --program 2 >/dev/null 2>&1
bass="$(ls "$work/out"/bass-2-*.wav)"
check "the program's format" "RIFF 2 44100 16" "$(wav_format "$bass")"

[ "$failures" -eq 0 ] || exit 1
echo "qel-render-instrument: all checks passed"
