#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# The window at scale 2: --screenshot writes twice the pixels of scale 1, every section where it
# stands at 1x and the pictures' text and edges as sharp as at 1x (png_scaled.py); the scale comes
# from --scale, the saved setting, QEL_SCALE and GDK_SCALE in that order, and a bad value is one
# line on stderr (ignored in the environment, refused with status 2 on the command line).
set -euo pipefail

app="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'; }

# Each run in a fresh home, so that every picture shows the same first start; the environment's
# own scale does not count.
unset QEL_SCALE GDK_SCALE
runs=0
shoot() {
    local out="$1"; shift
    runs=$((runs + 1))
    mkdir -p "$work/home$runs"
    HOME="$work/home$runs" "$app" --simulated-pedal --screenshot "$out" "$@" 2>"$work/err$runs" \
        || fail "the screenshot run $* ended with status $? ($(cat "$work/err$runs"))"
}
our_lines() { grep '^qel-tools:' "$work/err$runs" || true; }

for section in editor librarian; do
    shoot "$work/$section-1.png" --show "$section"
    shoot "$work/$section-2.png" --show "$section" --scale 2
    [ -z "$(our_lines)" ] || fail "--scale 2 said: $(our_lines)"
    python3 "$(dirname "$0")/png_scaled.py" "$work/$section-1.png" "$work/$section-2.png" \
        || fail "the $section at scale 2 is not the $section at scale 1, twice as large and as sharp"
done

double=$(png_size "$work/editor-2.png")

# The sources in their order.
QEL_SCALE=2 shoot "$work/env.png"
[ "$(png_size "$work/env.png")" = "$double" ] || fail "QEL_SCALE=2 gave $(png_size "$work/env.png")"

GDK_SCALE=2 QEL_SCALE=1 shoot "$work/order.png"
[ "$(png_size "$work/order.png")" != "$double" ] || fail "GDK_SCALE was taken before QEL_SCALE"

QEL_SCALE=1 shoot "$work/option.png" --scale 2
[ "$(png_size "$work/option.png")" = "$double" ] || fail "QEL_SCALE was taken before --scale"

runs=$((runs + 1))
mkdir -p "$work/home$runs/Documents/Yosk/Qel Tools/setting"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<Setting><Scale>2</Scale></Setting>\n' \
    > "$work/home$runs/Documents/Yosk/Qel Tools/setting/QelToolsP4v.xml"
runs=$((runs - 1))
QEL_SCALE=1 shoot "$work/setting.png"
[ "$(png_size "$work/setting.png")" = "$double" ] || fail "the saved Scale 2 was not used before QEL_SCALE"
grep -q '<Scale>2</Scale>' "$work/home$runs/Documents/Yosk/Qel Tools/setting/QelToolsP4v.xml" \
    || fail "the saved Scale was not written back"

# A bad value in the environment: one line, and the next source decides.
QEL_SCALE=nan GDK_SCALE=2 shoot "$work/bad-env.png"
[ "$(png_size "$work/bad-env.png")" = "$double" ] || fail "GDK_SCALE did not follow a bad QEL_SCALE"
[ "$(our_lines | wc -l)" -eq 1 ] && our_lines | grep -q "QEL_SCALE 'nan' is not a number" \
    || fail "a bad QEL_SCALE said: $(our_lines)"

# A bad value on the command line: bad usage, one line, no window.
for bad in abc nan "" 2x; do
    set +e
    err=$("$app" --simulated-pedal --scale "$bad" --screenshot "$work/never.png" 2>&1 >/dev/null); rc=$?
    set -e
    [ "$rc" -eq 2 ] || fail "--scale '$bad' ended with status $rc"
    [ "$(printf '%s\n' "$err" | grep -c '^qel-tools:')" -eq 1 ] && printf '%s' "$err" | grep -q -- "--scale needs a number" \
        || fail "--scale '$bad' said: $err"
done
[ ! -e "$work/never.png" ] || fail "a refused --scale still wrote a screenshot"

echo "ok"
