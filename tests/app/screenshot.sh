#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# --screenshot from the command line: a PNG of the main window with exit status 0, one line and
# status 1 when the file cannot be written, and status 2 for a section --show does not know.
set -euo pipefail

app="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"

fail() { echo "FAIL: $*" >&2; exit 1; }

# A digest of a rectangle of a screenshot, in the main component's pixels (MainLayout.h).
region() { python3 "$(dirname "$0")/png_region.py" "$@"; }
tab_page="0 50 300 300"   # the page of the chosen tab, below the tab buttons: no meter paints there
jam_section="300 38 400 308"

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
[ "$(region "$home/main.png" $tab_page)" != "$(region "$home/tuner.png" $tab_page)" ] \
    || fail "--show tuner paints the same tab page as the default"

# The tuner with its strobe view: the band stands where the LEDs were (tuner section at 0,37).
strobe_band="38 74 224 26"
"$app" --simulated-pedal --screenshot "$home/strobe.png" --show strobe || fail "--show strobe failed"
[ "$(png_size "$home/strobe.png")" = "$size" ] || fail "the strobe screenshot has another size"
[ "$(region "$home/tuner.png" $strobe_band)" != "$(region "$home/strobe.png" $strobe_band)" ] \
    || fail "--show strobe paints the LEDs, not the strobe band"

# The demo jam in a demo Tool Set (in a home of its own, where a first start has made the user
# folders and the settings then name the demo as the Tool Set to open): its first recorder is
# given a take.
mkdir "$home/demo"
HOME="$home/demo" "$app" --simulated-pedal --screenshot "$home/first.png" || fail "the demo home's first start failed"
demo_settings="$home/demo/Documents/Yosk/Qel Tools/setting/QelToolsP4v.xml"
demo_folder="$home/demo/Documents/Yosk/Qel Tools/toolsets/1970 BLUES ROCK"
[ -d "$demo_folder" ] || fail "the first start did not make the demo Tool Sets"
sed -i "s|<CurrentProject>.*</CurrentProject>|<CurrentProject>$demo_folder</CurrentProject>|" "$demo_settings"
HOME="$home/demo" "$app" --simulated-pedal --demo-jam --screenshot "$home/jam.png" --show jam || fail "--demo-jam --show jam failed"
[ "$(png_size "$home/jam.png")" = "$size" ] || fail "the jam screenshot has another size"
[ "$(region "$home/main.png" $jam_section)" != "$(region "$home/jam.png" $jam_section)" ] \
    || fail "--demo-jam --show jam paints the same jam section as the default"

# The demo jam's first recorder holds a take and the second none: below the rhythm machine's
# panel they stand one above the other (91 pixels apart, in the main component's pixels), so
# their locate sliders differ only by the first one's waveform. The punch and loop bars below
# the sliders are alike in both.
columns() { python3 "$(dirname "$0")/png_columns.py" "$@"; }
waveform_columns=$(columns "$home/jam.png" 442 180 442 271 212 18)
[ "$waveform_columns" -ge 150 ] || fail "the first recorder's locate slider shows no waveform ($waveform_columns columns drawn)"
[ "$(columns "$home/jam.png" 442 198 442 289 212 20)" -eq 0 ] \
    || fail "the two recorders' panels are not where the waveform check looks"
# The tab page is the same in both (nothing live paints there), so the tuner's difference above is
# the tuner page's own.
[ "$(region "$home/main.png" $tab_page)" = "$(region "$home/jam.png" $tab_page)" ] \
    || fail "the default tab page differs between two runs"

# The librarian's restore preview over the window, and the editor with its compare marks.
"$app" --simulated-pedal --screenshot "$home/preview.png" --show restore-preview || fail "--show restore-preview failed"
[ "$(png_size "$home/preview.png")" = "$size" ] || fail "the restore preview screenshot has another size"
[ "$(region "$home/main.png" 150 120 400 200)" != "$(region "$home/preview.png" 150 120 400 200)" ] \
    || fail "--show restore-preview shows no preview over the window"
"$app" --simulated-pedal --screenshot "$home/compare.png" --show compare || fail "--show compare failed"
[ "$(png_size "$home/compare.png")" = "$size" ] || fail "the compare screenshot has another size"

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
