#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# Starts the application as a user would (fresh home, simulated pedal), stops it with SIGTERM and
# checks what it leaves on disk; then starts it again and checks that the settings came back.
set -euo pipefail

app="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"
settings="$home/Documents/Yosk/Qel Tools/setting"

fail() { echo "FAIL: $*" >&2; exit 1; }

# Command line.
"$app" --help | grep -q -- "--simulated-pedal" || fail "--help does not list --simulated-pedal"
set +e
err=$("$app" --no-such-option 2>&1 >/dev/null); rc=$?
set -e
[ "$rc" -ne 0 ] || fail "an unknown option was accepted"
# (Debug builds of the framework print its version line first.)
ours=$(printf '%s\n' "$err" | grep -v '^JUCE v')
[ "$(printf '%s\n' "$ours" | wc -l)" -eq 1 ] || fail "the error for an unknown option is not one line: $err"
printf '%s' "$ours" | grep -q "^qel-tools: unknown option '--no-such-option'" || fail "unexpected error text: $ours"

"$app" --midi-log 2>/dev/null && fail "--midi-log without a file was accepted"

# The runtime folder holds the one-copy-per-user lock.
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The longest quit of a started application in this run, from SIGTERM to its end: the measure
# of how long a quit takes on this machine and build.
slowest_quit_ms=0

run_until_ready() {
    "$app" --simulated-pedal "$@" &
    pid=$!
    for _ in $(seq 1 300); do
        [ -s "$settings/ErrLogP4v.log" ] && break
        kill -0 "$pid" 2>/dev/null || fail "the application ended during start-up"
        sleep 0.1
    done
    # The splash stays up for a second; give the start-up time to finish.
    sleep 3
    kill -0 "$pid" 2>/dev/null || fail "the application is not running"

    # The main window is on the screen.
    if [ -n "${DISPLAY:-}" ]; then
        window=$(xwininfo -root -tree | grep -E '"([^"]* - )?Qel Tools": \("Qel Tools"' | awk '{print $1}' | head -n 1)
        [ -n "$window" ] || fail "no main window"
        xwininfo -id "$window" | grep -q "Map State: IsViewable" || fail "the main window is not mapped"
    fi

    # A second copy for the same user refuses to start, in one line.
    set +e
    second=$("$app" --simulated-pedal 2>&1 >/dev/null); second_rc=$?
    set -e
    [ "$second_rc" -eq 1 ] || fail "a second copy started (exit $second_rc)"
    printf '%s\n' "$second" | grep -v '^JUCE v' | grep -q "already running" || fail "the second copy said: $second"

    local term_sent
    term_sent=$(now_ms)
    kill -TERM "$pid"
    wait "$pid" || fail "the application did not end cleanly on SIGTERM"
    local quit_ms=$(($(now_ms) - term_sent))
    [ "$quit_ms" -le "$slowest_quit_ms" ] || slowest_quit_ms=$quit_ms

    # The audio ran: the engine counts the blocks it mixed.
    blocks=$(grep -o 'Audio blocks processed: [0-9]*' "$settings/ErrLogP4v.log" | tail -n 1 | grep -o '[0-9]*$')
    [ "${blocks:-0}" -gt 10 ] || fail "no audio blocks were rendered (${blocks:-none})"
}

midilog="$home/midi.log"
run_until_ready --midi-log "$midilog"

# The MIDI monitor: the pedal got editor mode on, the identity request and the edit buffer at
# start, answered the identity request, and got editor mode off at exit; one formatted line each.
[ -s "$midilog" ] || fail "the MIDI log is empty"
grep -qvE '^[0-9]+\.[0-9]{6} (out|in)( [0-9A-F]{2})+$' "$midilog" && fail "a MIDI log line is malformed: $(grep -vE '^[0-9]+\.[0-9]{6} (out|in)( [0-9A-F]{2})+$' "$midilog" | head -1)"
outs=$(grep ' out ' "$midilog" | cut -d' ' -f2- | cut -c1-24)
[ "$(printf '%s\n' "$outs" | sed -n 1p)" = "out F0 52 00 4B 50 F7" ] || fail "editor mode on was not sent first: $outs"
[ "$(printf '%s\n' "$outs" | sed -n 2p)" = "out F0 7E 00 06 01 F7" ] || fail "the identity request was not sent second: $outs"
[ "$(printf '%s\n' "$outs" | sed -n 3p)" = "out F0 52 00 4B 28 18 27" ] || fail "the edit buffer was not sent third: $outs"
[ "$(printf '%s\n' "$outs" | tail -n 1)" = "out F0 52 00 4B 51 F7" ] || fail "editor mode off was not sent last: $outs"
grep -q ' in F0 7E 00 06 02 52 4B ' "$midilog" || fail "no identity reply from the pedal in the MIDI log"

for folder in setting song rhythm patchgroupP4 toolsets; do
    [ -d "$home/Documents/Yosk/Qel Tools/$folder" ] || fail "user folder $folder was not created"
done

head -c 200 "$settings/ErrLogP4v.log" | grep -q "Qel Tools P4v log start:" || fail "the log does not begin with its start block"
grep -q "Failed initializing audio I/O." "$settings/ErrLogP4v.log" && fail "the simulated audio interface did not open"

file="$settings/QelToolsP4v.xml"
[ -f "$file" ] || fail "no settings file after SIGTERM"
head -n 1 "$file" | grep -q '<?xml version="1.0" encoding="UTF-8"?>' || fail "settings file lacks the XML declaration"
tags=$(grep -o '^  <[A-Za-z]*' "$file" | tr -d ' <' | tr '\n' ' ')
expected="HostVersion EasyBoot WindowX WindowY CurrentProject MasterLv Character TimeLastDownloadInfo BufferSize DrummerX DrummerY BassistX BassistY AudioDeviceType Scale DownloadServer FirstHintShown "
[ "$tags" = "$expected" ] || fail "settings children are '$tags'"
grep -q '<WindowX>64</WindowX>' "$file" || fail "first start did not place the window at x 64"

# A second start reads the file back: change the values, run again, and find them written out.
sed -i -e 's|<WindowX>64</WindowX>|<WindowX>150</WindowX>|' -e 's|<WindowY>64</WindowY>|<WindowY>120</WindowY>|' \
       -e 's|<MasterLv>100</MasterLv>|<MasterLv>37</MasterLv>|' "$file"
run_until_ready
grep -q '<WindowX>150</WindowX>' "$file" || fail "window x was not read back"
grep -q '<WindowY>120</WindowY>' "$file" || fail "window y was not read back"
grep -q '<MasterLv>37</MasterLv>' "$file" || fail "master level was not read back"
[ "$(grep -c 'Qel Tools P4v log start:' "$settings/ErrLogP4v.log")" -eq 2 ] || fail "the log was not appended to"

# What a killed run left (older than a day, its process gone) is swept at the next start, into the
# trash where it could hold a Tool Set; and a closed terminal (SIGHUP) quits as SIGTERM does.
user="$home/Documents/Yosk/Qel Tools"
ended=3ffffffe01234567
export TMPDIR="$home/tmp" XDG_DATA_HOME="$home/data"
mkdir -p "$TMPDIR/Qel Tools Temporary-$ended-AbCdEf" "$user/toolsets/.Jam.import-$ended"
echo RIFF >"$user/toolsets/.Jam.import-$ended/take.wav"
echo half >"$user/toolsets/.Jam.xml.tmp-$ended"
touch -d '2 days ago' "$TMPDIR/Qel Tools Temporary-$ended-AbCdEf" "$user/toolsets/.Jam.import-$ended" \
    "$user/toolsets/.Jam.xml.tmp-$ended"
"$app" --simulated-pedal 2>/dev/null &
pid=$!
for _ in $(seq 1 300); do
    [ "$(grep -c 'Qel Tools P4v log start:' "$settings/ErrLogP4v.log")" -eq 3 ] && break
    sleep 0.1
done
sleep 3
kill -HUP "$pid"
wait "$pid" || fail "the application did not end cleanly on SIGHUP"
[ -z "$(ls -A "$TMPDIR")" ] || fail "the old unpacking folder was not swept: $(ls -A "$TMPDIR")"
[ ! -e "$user/toolsets/.Jam.xml.tmp-$ended" ] || fail "the old half-written file was not swept"
[ -f "$XDG_DATA_HOME/Trash/files/.Jam.import-$ended/take.wav" ] || fail "the old staged copy is not in the trash"
grep -q "Moved the leftover .*\.Jam\.import-$ended" "$settings/ErrLogP4v.log" || fail "the log does not name what was swept"

# SIGTERM half a second after the start, while it is still starting, ends it at once, or (had the
# start finished by then) as a quit of the started application does: within five times the
# slowest quit measured above, and never less than two seconds (the check looks every 0.1 s).
quit_limit_ms=$((5 * slowest_quit_ms > 2000 ? 5 * slowest_quit_ms : 2000))
echo "INFO: the slowest quit took $slowest_quit_ms ms; SIGTERM during start-up has $quit_limit_ms ms"
"$app" --simulated-pedal 2>/dev/null &
pid=$!
sleep 0.5
term_sent=$(now_ms)
kill -TERM "$pid"
while kill -0 "$pid" 2>/dev/null && [ $(($(now_ms) - term_sent)) -lt "$quit_limit_ms" ]; do
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && {
    kill -KILL "$pid"
    fail "SIGTERM during start-up did not end the application within $quit_limit_ms ms (a started one quit within $slowest_quit_ms ms)"
}
wait "$pid" 2>/dev/null || true

echo "ok"
