#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# A guitarist's recordings survive the application being stopped: a saved Tool Set, the demo jam
# with the first recorder recording, then SIGTERM; again with SIGKILL; then a quiet start. Every
# second recorded is in a valid WAV file under the home folder (the take, or a recovered file),
# and arming again loses none of them. How much a run records depends on how fast this machine
# and build start the application, so the lengths are measured against figures of the same run:
# the audio the engine mixed (its log), and what the same recording kept when quit with SIGTERM.
set -euo pipefail

app="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR"
user="$home/Documents/Yosk/Qel Tools"
log="$user/setting/ErrLogP4v.log"
toolset="$user/toolsets/Takes"
takes="$toolset/RecorderSetting"
bytes_per_second=176400
bytes_per_frame=4

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts the application with the simulated pedal and the given options, and waits until its
# window stands (the log is written, then the splash's second passes).
starts() { cat "$log" 2>/dev/null | grep -c 'Qel Tools P4v log start:' || true; }

start() {
    local before
    before=$(starts)
    "$app" --simulated-pedal "$@" 2>>"$home/stderr.txt" &
    pid=$!
    for _ in $(seq 1 300); do
        [ "$(starts)" -gt "$before" ] && break
        kill -0 "$pid" 2>/dev/null || fail "the application ended during start-up"
        sleep 0.1
    done
    sleep 3
    kill -0 "$pid" 2>/dev/null || fail "the application is not running"
}

stop() {
    kill "-$1" "$pid"
    wait "$pid" 2>/dev/null || [ "$1" = KILL ] || fail "the application did not end cleanly on SIG$1"
}

# The data bytes of a WAV file whose header matches its size exactly (nothing otherwise).
wav_data() {
    local f="$1" size riff data
    size=$(stat -c %s "$f")
    [ "$size" -ge 44 ] || return 1
    [ "$(head -c 4 "$f")" = RIFF ] && [ "$(tail -c +9 "$f" | head -c 4)" = WAVE ] &&
        [ "$(tail -c +37 "$f" | head -c 4)" = data ] || return 1
    riff=$(od -An -tu4 -j4 -N4 "$f" | tr -d ' ')
    data=$(od -An -tu4 -j40 -N4 "$f" | tr -d ' ')
    [ $((data + 44)) -eq "$size" ] && [ "$riff" -eq $((data + 36)) ] || return 1
    echo "$data"
}

seconds() { echo "$(($1 / bytes_per_second)).$((($1 % bytes_per_second) * 10 / bytes_per_second)) s"; }

# The audio bytes the engine mixed in the run that just quit: the blocks its log counts at the
# quit, times the buffer size it keeps in the settings.
mixed_bytes() {
    local blocks size
    blocks=$(grep -o 'Audio blocks processed: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$' || true)
    size=$(grep -o '<BufferSize>[0-9]*' "$settings" | grep -o '[0-9]*$' || true)
    [ "${blocks:-0}" -gt 0 ] && [ "${size:-0}" -gt 0 ] || fail "no audio was mixed (blocks ${blocks:-none}, buffer ${size:-none})"
    echo $((blocks * size * bytes_per_frame))
}

# Fails unless `file` is a valid WAV file holding at least `bytes` of sound (not silence); `of`
# says what that least is.
expect_recording() {
    local f="$1" bytes="$2" of="$3" data
    [ -f "$f" ] || fail "no file $f"
    data=$(wav_data "$f") || fail "$f is not a valid WAV file ($(stat -c %s "$f") bytes)"
    echo "INFO: $f holds $(seconds "$data"), at least $(seconds "$bytes") expected ($of)"
    [ "$data" -ge "$bytes" ] || fail "$f holds $(seconds "$data"), not $(seconds "$bytes") ($of)"
    [ "$(tail -c +45 "$f" | head -c $bytes_per_second | tr -d '\0' | wc -c)" -gt 10000 ] || fail "$f is silent"
}

settings="$user/setting/QelToolsP4v.xml"

# A first start makes the user folders and the settings.
start
stop TERM

# A saved Tool Set "Takes" with one recorder, opened at start-up.
mkdir -p "$toolset"
cat >"$user/toolsets/Takes.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Project>
  <Name>Takes</Name>
  <RecorderFile idx="0">RecorderSetting.xml</RecorderFile>
</Project>
EOF
cat >"$toolset/RecorderSetting.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Recorder>
  <OnOff>1</OnOff>
  <Name>Recorder 1</Name>
  <Sync>1</Sync>
</Recorder>
EOF
sed -i -E -e 's|<CurrentProject */>|<CurrentProject>Takes</CurrentProject>|' \
    -e 's|<CurrentProject>[^<]*</CurrentProject>|<CurrentProject>Takes</CurrentProject>|' "$settings"
grep -q '<CurrentProject>Takes</CurrentProject>' "$settings" || fail "could not point the settings at the Tool Set"

# Rec, four seconds, SIGTERM: the recording is the take. It began as the window stood, the audio
# running since a little before (the splash's second, longer on a slow machine): it holds at least
# a third of what the engine mixed (here the share is larger than four fifths).
start --demo-jam-record
sleep 4
stop TERM
grep -q 'cannot record' "$home/stderr.txt" && fail "the recorder did not record: $(cat "$home/stderr.txt")"
mixed=$(mixed_bytes)
expect_recording "$takes/Audio.wav" $((mixed / 3)) "a third of the $(seconds "$mixed") mixed"
quit_take=$(wav_data "$takes/Audio.wav")
grep -q '<Filename>Audio.wav</Filename>' "$toolset/RecorderSetting.xml" || fail "the take does not hold the recording"
[ "$(stat -c %s "$takes/temp.wav" 2>/dev/null || echo 0)" -le 44 ] || fail "temp.wav still holds audio after the quit"
first=$(md5sum <"$takes/Audio.wav")

# Rec again, four seconds, SIGKILL: temp.wav is all there is. The same run as the one above,
# killed: at least half of what that one kept reached the disk.
start --demo-jam-record
sleep 4
stop KILL
killed=$(stat -c %s "$takes/temp.wav")
echo "INFO: the killed recording left $(seconds $((killed - 44))) in temp.wav; the quit one kept $(seconds "$quit_take")"
[ "$killed" -gt $((44 + quit_take / 2)) ] ||
    fail "the killed recording did not reach the disk: $(seconds $((killed - 44))), the same recording quit with SIGTERM kept $(seconds "$quit_take")"

# A quiet start keeps it, put right, beside the take; the first take is untouched.
start
stop TERM
recovered=$(find "$takes" -name 'Recovered-*.wav')
[ "$(printf '%s\n' "$recovered" | grep -c .)" -eq 1 ] || fail "expected one recovered file, found: $recovered"
# Put right, it holds every whole frame the killed program wrote.
expect_recording "$recovered" $(((killed - 44) / bytes_per_frame * bytes_per_frame)) "every whole frame of temp.wav"
grep -q "$(basename "$recovered")" "$log" || fail "the log does not name the recovered file"
[ "$(md5sum <"$takes/Audio.wav")" = "$first" ] || fail "the first take changed"
kept=$(md5sum <"$recovered")

# Arming again costs nothing that was kept.
start --demo-jam-record
sleep 1
stop TERM
[ "$(md5sum <"$takes/Audio.wav")" = "$first" ] || fail "the first take changed when arming again"
[ "$(md5sum <"$recovered")" = "$kept" ] || fail "the recovered file changed when arming again"
mixed=$(mixed_bytes)
expect_recording "$takes/Audio2.wav" $((mixed / 3)) "a third of the $(seconds "$mixed") mixed"

echo "ok"
