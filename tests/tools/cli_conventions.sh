#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# What every installed command-line tool shares (cli/common): --help answers with the usage line
# on stdout and exit status 0; --version answers as GNU programs do, the application's too ("<name>
# (Qel Tools) VERSION", then the copyright, the licence and the warranty, the same for all); a
# call without arguments is bad usage (2) with the usage line on stderr and nothing on stdout;
# names on the command line are read as UTF-8, so what a tool writes lands at the name the user
# typed.
# The programs are those the build installs (INSTALLED: one name a line, the application first).
#   cli_conventions.sh BIN_DIR VERSION INSTALLED
set -euo pipefail
bin="$(cd "$1" && pwd)"
version="$2"
mapfile -t programs <"$3"
tools=("${programs[@]:1}")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

mkdir -p "$work/home" "$work/run" "$work/state"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_STATE_HOME="$work/state"

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

check() { # check WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || fail "$1"$'\n'"  expected: $2"$'\n'"  actual:   $3"
}

# run TOOL ARGS...: sets $status; stdout in $work/out, stderr without the framework's banner of
# debug builds in $work/err.
run() {
    local tool="$1"
    shift
    status=0
    (cd "$work" && "$bin/$tool" "$@") >"$work/out" 2>"$work/stderr" || status=$?
    grep -v '^JUCE v' "$work/stderr" >"$work/err" || true
}

# Every program of the build that users run is installed, and every installed one is built.
for program in "${programs[@]}"; do
    [ -x "$bin/$program" ] || fail "$program is installed but not built in $bin"
done
installed=" ${programs[*]} "
for file in "$bin"/qel-*; do
    program="$(basename "$file")"
    case "$program" in qel-bench-*) continue ;; esac
    [[ "$installed" == *" $program "* ]] || fail "$program is built in $bin but not installed"
done

for tool in "${tools[@]}"; do
    run "$tool" --help
    check "$tool --help: exit status" 0 "$status"
    check "$tool --help: the usage line first" "usage: $tool" "$(head -1 "$work/out" | cut -d' ' -f1-2)"
    check "$tool --help: nothing on stderr" "" "$(cat "$work/err")"

    run "$tool"
    check "$tool without arguments: exit status" 2 "$status"
    check "$tool without arguments: the usage line on stderr" 1 "$(grep -c "^usage: $tool " "$work/err" || true)"
    check "$tool without arguments: nothing on stdout" "" "$(cat "$work/out")"
done

# --version: what the application says, each tool says, but for the first line.
run qel-tools --version
licence="$(tail -n +2 "$work/out")"
for tool in "${programs[@]}"; do
    run "$tool" --version
    check "$tool --version: exit status" 0 "$status"
    check "$tool --version: the first line" "$tool (Qel Tools) $version" "$(head -1 "$work/out")"
    check "$tool --version: the copyright line" "Copyright (C) 2026 The Qel Tools developers" "$(sed -n 2p "$work/out")"
    check "$tool --version: the licence line" 1 "$(grep -c '^License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>$' "$work/out" || true)"
    check "$tool --version: the same text after the first line as qel-tools" "$licence" "$(tail -n +2 "$work/out")"
    check "$tool --version: nothing on stderr" "" "$(cat "$work/err")"
done

# A name with a letter outside ASCII, in UTF-8 as the terminal passes it.
name=$'M\xc3\xbcll'
mkdir -p "$work/tree"
printf 'abc' >"$work/tree/a.txt"

run qel-archive pack tree "$name.yrc"
check "qel-archive pack to $name.yrc: exit status" 0 "$status"
[ -f "$work/$name.yrc" ] || fail "qel-archive did not write $name.yrc: $(ls "$work" | tr "\n" " ")"

run qel-render-instrument "$name" --kit 0
check "qel-render-instrument into $name: exit status" 0 "$status"
[ -d "$work/$name" ] || fail "qel-render-instrument did not write into $name: $(ls "$work" | tr "\n" " ")"
check "qel-render-instrument into $name: the file it lists" "$work/$name" "$(dirname "$(cat "$work/out")")"

# A WAV file of 100 silent 16-bit mono samples at 44.1 kHz.
printf 'RIFF\xec\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00data\xc8\x00\x00\x00' >"$work/$name-in.wav"
head -c 200 /dev/zero >>"$work/$name-in.wav"

run qel-stretch "$name-in.wav" "$name.wav" --speed 1.0
check "qel-stretch from and to $name: exit status" 0 "$status"
[ -f "$work/$name.wav" ] || fail "qel-stretch did not write $name.wav: $(ls "$work" | tr "\n" " ")"

check "nothing written under another name" \
    "$(printf '%s\n' "$name" "$name-in.wav" "$name.wav" "$name.yrc" home run state tree stderr out err | sort)" \
    "$(ls "$work" | sort)"

[ "$failures" -eq 0 ] || exit 1
echo "the installed tools' conventions: all checks passed"
