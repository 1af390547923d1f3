#!/usr/bin/env bash
# A guitarist's recordings survive the application being stopped: a saved Tool Set, the demo jam
# with the first recorder recording, then SIGTERM; again with SIGKILL; then a quiet start. Every
# second recorded is in a valid WAV file under the home folder (the take, or a recovered file),
# and arming again loses none of them.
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

# Fails unless `file` is a valid WAV file holding at least `seconds` of sound (not silence).
expect_recording() {
    local f="$1" seconds="$2" data
    [ -f "$f" ] || fail "no file $f"
    data=$(wav_data "$f") || fail "$f is not a valid WAV file ($(stat -c %s "$f") bytes)"
    [ "$data" -ge $((seconds * bytes_per_second)) ] ||
        fail "$f holds $((data / bytes_per_second)).$(((data % bytes_per_second) * 10 / bytes_per_second)) s, not $seconds s"
    [ "$(tail -c +45 "$f" | head -c $bytes_per_second | tr -d '\0' | wc -c)" -gt 10000 ] || fail "$f is silent"
}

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
settings="$user/setting/QelToolsP4v.xml"
sed -i -E -e 's|<CurrentProject */>|<CurrentProject>Takes</CurrentProject>|' \
    -e 's|<CurrentProject>[^<]*</CurrentProject>|<CurrentProject>Takes</CurrentProject>|' "$settings"
grep -q '<CurrentProject>Takes</CurrentProject>' "$settings" || fail "could not point the settings at the Tool Set"

# Rec, four seconds, SIGTERM: the recording is the take.
start --demo-jam-record
sleep 4
stop TERM
grep -q 'cannot record' "$home/stderr.txt" && fail "the recorder did not record: $(cat "$home/stderr.txt")"
expect_recording "$takes/Audio.wav" 4
grep -q '<Filename>Audio.wav</Filename>' "$toolset/RecorderSetting.xml" || fail "the take does not hold the recording"
[ "$(stat -c %s "$takes/temp.wav" 2>/dev/null || echo 0)" -le 44 ] || fail "temp.wav still holds audio after the quit"
first=$(md5sum <"$takes/Audio.wav")

# Rec again, four seconds, SIGKILL: temp.wav is all there is.
start --demo-jam-record
sleep 4
stop KILL
[ "$(stat -c %s "$takes/temp.wav")" -gt $((3 * bytes_per_second)) ] || fail "the killed recording did not reach the disk"

# A quiet start keeps it, put right, beside the take; the first take is untouched.
start
stop TERM
recovered=$(find "$takes" -name 'Recovered-*.wav')
[ "$(printf '%s\n' "$recovered" | grep -c .)" -eq 1 ] || fail "expected one recovered file, found: $recovered"
expect_recording "$recovered" 4
grep -q "$(basename "$recovered")" "$log" || fail "the log does not name the recovered file"
[ "$(md5sum <"$takes/Audio.wav")" = "$first" ] || fail "the first take changed"
kept=$(md5sum <"$recovered")

# Arming again costs nothing that was kept.
start --demo-jam-record
sleep 1
stop TERM
[ "$(md5sum <"$takes/Audio.wav")" = "$first" ] || fail "the first take changed when arming again"
[ "$(md5sum <"$recovered")" = "$kept" ] || fail "the recovered file changed when arming again"
expect_recording "$takes/Audio2.wav" 1

echo "ok"
