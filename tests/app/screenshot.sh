#!/usr/bin/env bash
# --screenshot from the command line: a PNG of the main window with exit status 0, one line and
# status 1 when the file cannot be written, and status 2 for a section --show does not know.
set -euo pipefail

app="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"

fail() { echo "FAIL: $*" >&2; exit 1; }

# The width and height of a PNG file, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'; }

"$app" --simulated-pedal --screenshot "$home/main.png" || fail "the screenshot run did not end with status 0"
[ "$(head -c 8 "$home/main.png" | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] || fail "no PNG was written"
size=$(png_size "$home/main.png")
width=${size%x*}
height=${size#*x}
[ "$width" -ge 700 ] && [ "$width" -le 720 ] || fail "the screenshot is $size, not the window's width"
[ "$height" -ge 540 ] && [ "$height" -le 580 ] || fail "the screenshot is $size, not the window's height with its bars"

"$app" --simulated-pedal --screenshot "$home/tuner.png" --show tuner || fail "--show tuner failed"
[ "$(png_size "$home/tuner.png")" = "$size" ] || fail "the tuner screenshot has another size"
cmp -s "$home/main.png" "$home/tuner.png" && fail "--show tuner shows the same as the default"

"$app" --simulated-pedal --demo-jam --screenshot "$home/jam.png" --show jam || fail "--demo-jam --show jam failed"
[ "$(png_size "$home/jam.png")" = "$size" ] || fail "the jam screenshot has another size"
cmp -s "$home/main.png" "$home/jam.png" && fail "--show jam shows the same as the default"

set +e
err=$("$app" --simulated-pedal --screenshot "$home/no/such/folder/x.png" 2>&1 >/dev/null); rc=$?
set -e
[ "$rc" -eq 1 ] || fail "an unwritable screenshot ended with status $rc"
ours=$(printf '%s\n' "$err" | grep '^qel-tools:' || true)
[ "$(printf '%s\n' "$ours" | wc -l)" -eq 1 ] || fail "not one line of error: $err"
printf '%s' "$ours" | grep -q "cannot write the screenshot" || fail "unexpected error: $ours"

set +e
"$app" --screenshot "$home/x.png" --show mixer 2>/dev/null; rc=$?
set -e
[ "$rc" -eq 2 ] || fail "an unknown section ended with status $rc"

echo "ok"
