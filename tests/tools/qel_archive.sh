#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# qel-archive end to end: pack, list, extract, and its one-line errors.
#   qel_archive.sh QEL_ARCHIVE BUILD_TIME_ARCHIVE
set -euo pipefail
tool="$1" built="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

check() { # check WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1"; echo "  expected: $2"; echo "  actual:   $3"; failures=$((failures + 1))
    fi
}

# Fails with a non-zero status and exactly one line on stderr, containing TEXT.
check_error() { # check_error WHAT TEXT ARGS...
    local what="$1" text="$2" status=0
    shift 2
    "$tool" "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
    # Debug builds of the framework print its version first: not the tool's output.
    grep -v '^JUCE v' "$work/stderr" >"$work/err" || true
    [ "$status" -ne 0 ] || { echo "FAIL: $what: exit status 0"; failures=$((failures + 1)); }
    check "$what: one line on stderr" 1 "$(wc -l <"$work/err")"
    grep -qF -- "$text" "$work/err" || { echo "FAIL: $what: stderr lacks '$text': $(cat "$work/err")"; failures=$((failures + 1)); }
    check "$what: nothing on stdout" "" "$(cat "$work/stdout")"
}

# The archive packed at build time by qel_pack_resources.
check "build-time archive listing" "$(printf 'images 1054\nimages/knob.png 6\nreadme.txt 6')" "$("$tool" list "$built")"

# Pack, list, extract and compare a tree with nested and empty folders and an empty file.
mkdir -p "$work/tree/b/deep" "$work/tree/empty"
printf 'abc' >"$work/tree/a.txt"
printf '' >"$work/tree/b/zero"
printf 'deep text\n' >"$work/tree/b/deep/x.xml"
"$tool" pack "$work/tree" "$work/tree.yrc"
check "listing" "$(printf 'a.txt 3\nb 2634\nb/deep 1058\nb/deep/x.xml 10\nb/zero 0\nempty 520')" "$("$tool" list "$work/tree.yrc")"
(cd "$work" && "$tool" extract tree.yrc out)
diff -r "$work/tree" "$work/out" || { echo "FAIL: extracted tree differs"; failures=$((failures + 1)); }

# Errors.
check_error "no arguments" "usage:"
check_error "unknown command" "usage:" unpack "$work/tree.yrc" "$work/x"
check_error "missing argument" "usage:" pack "$work/tree"
check_error "missing folder" "root directory does not exist" pack "$work/nowhere" "$work/n.yrc"
check_error "packing a file" "only directories are supported" pack "$work/tree/a.txt" "$work/n.yrc"
check_error "listing a non-archive" "not an archive" list "$work/tree/a.txt"
check_error "extracting a non-archive" "not an archive" extract "$work/tree/a.txt" "$work/x"
# Only regular files are archives: a pipe is refused at once instead of waited on.
mkfifo "$work/pipe.yrc"
check_error "listing a pipe" "not a regular file" list "$work/pipe.yrc"
check_error "extracting a pipe" "not a regular file" extract "$work/pipe.yrc" "$work/x"
# Names that would not come back out as themselves are refused when packing.
mkdir -p "$work/latin" "$work/slash"
printf 'e acute' >"$work/latin/b$(printf '\351').txt"
printf 'e grave' >"$work/latin/b$(printf '\350').txt"
check_error "packing a name that is not UTF-8" "not valid UTF-8" pack "$work/latin" "$work/latin.yrc"
printf 'x' >"$work/slash/a\\b.txt"
check_error "packing a name with a backslash" "holds a backslash" pack "$work/slash" "$work/slash.yrc"
[ ! -e "$work/latin.yrc" ] && [ ! -e "$work/slash.yrc" ] || { echo "FAIL: a refused archive was written"; failures=$((failures + 1)); }
check "help" "0" "$("$tool" --help >/dev/null 2>&1; echo $?)"
head -c 1500 "$work/tree.yrc" >"$work/cut.yrc"
check_error "listing a truncated archive" "malformed" list "$work/cut.yrc"
check_error "extracting a truncated archive" "Failed unpacking" extract "$work/cut.yrc" "$work/cut"

[ "$failures" -eq 0 ] && echo "qel-archive: all checks passed"
exit "$failures"
