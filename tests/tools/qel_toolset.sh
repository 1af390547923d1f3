#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# qel-toolset end to end, on fresh homes filled from the presets the build stages: list and the
# demos, export, import on another home with the clash options, hostile and damaged packages, the
# mixdown of a demo against its song rendered alone, the instance lock, exports that must end (a
# large take, deep folders, names a package cannot hold), signals during an export and an import,
# the sweep of what a killed run left, an empty jam's mixdown, add-take (a converted take, recorders
# added, refusals, the lock), and bad usage.
#   qel_toolset.sh QEL_TOOLSET QEL_RENDER_SONG
set -euo pipefail
tool="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
render_song="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
work="$(mktemp -d)"
holder=""
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { [ "$2" = "$3" ] || fail "$1"$'\n'"  expected: $2"$'\n'"  actual:   $3"; }

# use_home NAME: a home of its own (documents, runtime, state and temporary folders, trash).
use_home() {
    export HOME="$work/$1" XDG_RUNTIME_DIR="$work/$1/run" XDG_STATE_HOME="$work/$1/state" XDG_DATA_HOME="$work/$1/data"
    export TMPDIR="$work/$1/tmp"
    mkdir -p "$HOME/Documents" "$XDG_RUNTIME_DIR" "$XDG_STATE_HOME" "$TMPDIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    user="$HOME/Documents/Yosk/Qel Tools"
}

# run ARGS...: sets $status; stdout in $work/out, stderr (without the framework's banner) in $work/err.
run() {
    status=0
    (cd "$work" && "$tool" "$@") >"$work/out" 2>"$work/stderr" || status=$?
    grep -v '^JUCE v' "$work/stderr" >"$work/err" || true
}

# A listing of a home's user folders and trash, with each file's checksum.
snapshot() { (cd "$HOME" && { find Documents data -type f -print0 2>/dev/null | sort -z | xargs -0 -r md5sum; find Documents data 2>/dev/null | sort; }) || true; }

use_home a
run list --demos
check "list --demos: exit status" 0 "$status"
check "list --demos: the twenty demos" 20 "$(wc -l <"$work/out")"
check "list --demos: one of them" "1970 BLUES ROCK" "$(grep -x '1970 BLUES ROCK' "$work/out")"
[ -d "$user/toolsets" ] || fail "the user folders were not made from the presets"

run list
check "list: exit status" 0 "$status"
check "list: the user's Tool Sets (the demos on a first start)" 20 "$(wc -l <"$work/out")"

run export "1970 BLUES ROCK" blues.yts
check "export: exit status" 0 "$status"
check "export: names the package" "$work/blues.yts" "$(cat "$work/out")"
head -c 8 "$work/blues.yts" | grep -q '^YOSK QEL' || fail "export did not write a container"

# The demo's jam mixed down: a 16-bit stereo 44.1 kHz WAV as long as its song, in whole blocks of
# the default 512 samples, and not silent; the Tool Set itself is left as it was.
before="$(snapshot)"
run mixdown "1970 BLUES ROCK" blues.wav
check "mixdown leaves the user folders as they were" "$before" "$(snapshot)"
check "mixdown: exit status" 0 "$status"
check "mixdown: names the file" "$work/blues.wav" "$(cat "$work/out")"
"$render_song" "$user/toolsets/1970 BLUES ROCK/RhythmerSetting.xml" "$work/song.wav" 2>/dev/null ||
    fail "qel-render-song could not render the demo's song"
check "mixdown: the WAV and its length" "ok" "$(python3 - "$work/blues.wav" "$work/song.wav" <<'PY'
import sys, wave, array
mix = wave.open(sys.argv[1]); song = wave.open(sys.argv[2])
shape = (mix.getnchannels(), mix.getframerate(), mix.getsampwidth())
frames, expected = mix.getnframes(), song.getnframes()
samples = array.array('h', mix.readframes(frames))
if shape != (2, 44100, 2):
    print("format", shape)
elif frames % 512 != 0 or not expected <= frames < expected + 512:
    print("frames", frames, "for a song of", expected)
elif max(abs(x) for x in samples) < 1000:
    print("silent")
else:
    print("ok")
PY
)"

run mixdown "No Such Tool Set" none.wav
check "mixdown of a missing Tool Set: exit status" 1 "$status"
[ ! -e "$work/none.wav" ] || fail "mixdown of a missing Tool Set wrote a file"

# Import on another home, where the demo is already there.
use_home b
run list >/dev/null
before="$(snapshot)"
run import blues.yts
check "import onto a taken name: exit status" 1 "$status"
grep -q "already exists" "$work/err" || fail "import onto a taken name: $(cat "$work/err")"
check "import onto a taken name writes nothing" "$before" "$(snapshot)"

run import blues.yts --rename "Blues Two"
check "import --rename: exit status" 0 "$status"
check "import --rename: names the document" "$user/toolsets/Blues Two.xml" "$(cat "$work/out")"
[ -f "$user/toolsets/Blues Two/RhythmerSetting.xml" ] || fail "import --rename did not bring the folder"
cmp -s "$user/toolsets/Blues Two/RhythmerSetting.xml" "$work/a/Documents/Yosk/Qel Tools/toolsets/1970 BLUES ROCK/RhythmerSetting.xml" ||
    fail "import --rename: the song setting differs"

echo "mine" >"$user/toolsets/1970 BLUES ROCK/mine.txt"
run import blues.yts --overwrite
check "import --overwrite: exit status" 0 "$status"
[ ! -e "$user/toolsets/1970 BLUES ROCK/mine.txt" ] || fail "import --overwrite kept the old folder"
[ -n "$(find "$XDG_DATA_HOME/Trash/files" -name mine.txt)" ] || fail "import --overwrite: the old folder is not in the trash"

# A fresh home where nothing is taken.
use_home c
run list >/dev/null
rm -r "$user/toolsets/1970 BLUES ROCK" "$user/toolsets/1970 BLUES ROCK.xml"
run import blues.yts
check "import on a fresh home: exit status" 0 "$status"
cmp -s "$user/toolsets/1970 BLUES ROCK.xml" "$work/b/Documents/Yosk/Qel Tools/toolsets/1970 BLUES ROCK.xml" ||
    fail "import on a fresh home: the document differs"

# Hostile packages: refused with exit 1, nothing written in or outside the user folders.
python3 - "$work" <<'PY'
import sys, zipfile, os
w = sys.argv[1]
def z(name, entries, link=None):
    with zipfile.ZipFile(os.path.join(w, name), 'w') as f:
        for n, c in entries:
            f.writestr(n, c)
        if link:
            info = zipfile.ZipInfo(link[0]); info.external_attr = (0o120777 << 16)
            f.writestr(info, link[1])
doc = '<Project><Name>X</Name></Project>'
z('climb.yts', [('toolsets/X.xml', doc), ('toolsets/../../../../evil.txt', 'owned')])
z('absolute.yts', [('toolsets/X.xml', doc), (w + '/evil.txt', 'owned')])
z('link.yts', [('toolsets/X.xml', doc)], ('toolsets/X', w))
z('pattern.yrp', [('song/S.xml', '<Song><SongName>S</SongName></Song>'),
                  ('rhythm/P.xml', '<RhythmPattern><ID>P</ID><FileName>../../../evil.txt</FileName></RhythmPattern>')])
# Damaged: a byte of an entry changed, an entry claiming 10 of its 300 bytes, cut short, garbage.
z('good.yts', [('toolsets/X.xml', doc), ('toolsets/X/take.wav', 'x' * 300)])
good = open(os.path.join(w, 'good.yts'), 'rb').read()
open(os.path.join(w, 'flipped.yts'), 'wb').write(good.replace(b'x' * 8, b'xxxxyxxx', 1))
at = good.rindex(b'PK\x01\x02')  # the take's entry in the directory, its size at 24
open(os.path.join(w, 'claims10.yts'), 'wb').write(good[:at + 24] + (10).to_bytes(4, 'little') + good[at + 28:])
open(os.path.join(w, 'cut.yts'), 'wb').write(good[:len(good) // 2])
open(os.path.join(w, 'garbage.yts'), 'wb').write(b'garbage ' * 100)
open(os.path.join(w, 'empty.yts'), 'wb').write(b'')
PY
before="$(snapshot)"
for package in climb.yts absolute.yts link.yts pattern.yrp flipped.yts claims10.yts cut.yts garbage.yts empty.yts; do
    run import "$package"
    check "hostile $package: exit status" 1 "$status"
    check "hostile $package: one line on stderr" 1 "$(wc -l <"$work/err")"
    check "hostile $package: the line names the package" 1 "$(grep -c "$package" "$work/err" || true)"
done
# The damaged ones say which entry and why, never that the package holds no Tool Set.
while IFS='|' read -r package says; do
    run import "$package"
    grep -qF -- "$says" "$work/err" || fail "damaged $package: the line lacks '$says': $(cat "$work/err")"
done <<'EOF'
flipped.yts|the entry "toolsets/X/take.wav" does not match its check sum
claims10.yts|the entry "toolsets/X/take.wav" holds more than the 10 bytes its directory claims
cut.yts|not a readable package: no zip directory was found at its end: it is damaged
garbage.yts|not a readable package: no zip directory was found at its end: it is damaged
empty.yts|not a readable package: it is empty
EOF
check "hostile packages write nothing in the user folders" "$before" "$(snapshot)"
[ ! -e "$work/evil.txt" ] && [ -z "$(find "$work" -name evil.txt)" ] || fail "a hostile package wrote outside"

run import missing.yts
check "a missing package: exit status" 1 "$status"

# Not while Qel Tools runs.
( exec 9<>"$XDG_RUNTIME_DIR/qel-tools.lock" && flock 9 && printf 'qel-tools %s\n' "$BASHPID" >"$XDG_RUNTIME_DIR/qel-tools.lock" && exec sleep 60 ) >/dev/null 2>&1 &
holder=$!
for _ in $(seq 200); do grep -q "^qel-tools $holder\$" "$XDG_RUNTIME_DIR/qel-tools.lock" 2>/dev/null && break; sleep 0.05; done
run import blues.yts --overwrite
check "import while Qel Tools runs: exit status" 1 "$status"
check "import while Qel Tools runs: the reason" "qel-toolset: Qel Tools is running; quit it first" "$(cat "$work/err")"
run mixdown "1970 BLUES ROCK" locked.wav
check "mixdown while Qel Tools runs: exit status" 1 "$status"
[ ! -e "$work/locked.wav" ] || fail "mixdown while Qel Tools runs wrote a file"
kill "$holder"; wait "$holder" 2>/dev/null || true; holder=""

# Exports that once never ended: each ends with the package or its reason, within a bound taken
# from this run (the plain Tool Set's export and a copy of the take), and leaves no private folder.
use_home d
run list >/dev/null
demo="$user/toolsets/1970 BLUES ROCK"
for name in BIG DEEP SLASH LATIN; do
    cp -r "$demo" "$user/toolsets/$name" && cp "$demo.xml" "$user/toolsets/$name.xml"
done
mkdir -p "$user/toolsets/BIG/RecorderSetting"
truncate -s 300M "$user/toolsets/BIG/RecorderSetting/Take-300MB.wav"
deep="$user/toolsets/DEEP"
for _ in $(seq 65); do deep="$deep/d"; done
mkdir -p "$deep" && echo RIFF >"$deep/take.wav"
mkdir -p "$user/toolsets/SLASH/RecorderSetting" "$user/toolsets/LATIN/RecorderSetting"
echo RIFF >"$user/toolsets/SLASH/RecorderSetting/take\1.wav"
echo RIFF >"$user/toolsets/LATIN/RecorderSetting/take$(printf '\351').wav"

# timed COMMAND...: runs it, its time in $ms.
timed() { local start; start=$(date +%s%N); "$@"; ms=$((($(date +%s%N) - start) / 1000000)); }
timed run export "1970 BLUES ROCK" plain.yts
plain_ms=$ms
check "export of the plain demo: exit status" 0 "$status"
timed sh -c 'cat "$1" >"$2"' sh "$user/toolsets/BIG/RecorderSetting/Take-300MB.wav" "$work/take-copy.wav"
copy_ms=$ms
rm -f "$work/take-copy.wav"
bound_ms=$((20 * (plain_ms + 2 * copy_ms)))
while IFS='|' read -r name expected says; do
    rm -f "$work/$name.yts"
    timed run export "$name" "$name.yts"
    check "export $name: exit status" "$expected" "$status"
    [ "$ms" -lt "$bound_ms" ] || fail "export $name took ${ms} ms, more than ${bound_ms} ms (20 times this run's baseline)"
    check "export $name: no private folder left" "" "$(ls -A "$TMPDIR")"
    if [ "$expected" -eq 0 ]; then
        [ "$(stat -c %s "$work/$name.yts")" -gt 314572800 ] || fail "export $name: the package lacks the take"
    else
        check "export $name: one line" 1 "$(wc -l <"$work/err")"
        grep -qF -- "$says" "$work/err" || fail "export $name: the line lacks '$says': $(cat "$work/err")"
        grep -qF -- "$user/toolsets/$name" "$work/err" || fail "export $name: the line does not name the Tool Set's folder: $(cat "$work/err")"
        [ ! -e "$work/$name.yts" ] || fail "export $name: a refused export wrote a package"
    fi
done <<'EOF'
BIG|0|
DEEP|1|folders are nested more than 64 deep
SLASH|1|it holds a backslash
LATIN|1|its name is not valid UTF-8
EOF

# SIGTERM ends an export under way, and a signal leaves nothing it made: not the private folder,
# not the package's temporary.
(cd "$work" && exec "$tool" export BIG sig.yts) >/dev/null 2>&1 &
pid=$!
for _ in $(seq 300); do [ -n "$(ls -A "$TMPDIR")" ] && break; sleep 0.02; done
kill -TERM "$pid" 2>/dev/null || true
status=0
wait "$pid" || status=$?
check "SIGTERM during export: ended by it" 143 "$status"
check "SIGTERM during export: no private folder left" "" "$(ls -A "$TMPDIR")"
check "SIGTERM during export: nothing beside the package" "" "$(ls -A "$work" | grep -e '^\.sig\.yts' -e '^sig\.yts' || true)"

# SIGTERM during an overwriting import: no hidden copy in the Tool Sets folder, no private folder.
for signal in TERM INT HUP; do
    (cd "$work" && exec "$tool" import BIG.yts --overwrite) >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 500); do ls -A "$user/toolsets" | grep -q '^\.BIG\.import-' && break; sleep 0.01; done
    kill -"$signal" "$pid" 2>/dev/null || true
    status=0
    wait "$pid" || status=$?
    check "SIG$signal during import --overwrite: ended by it" $((128 + $(kill -l "$signal"))) "$status"
    check "SIG$signal during import --overwrite: no hidden copy left" "" "$(ls -A "$user/toolsets" | grep '^\.' || true)"
    check "SIG$signal during import --overwrite: no private folder left" "" "$(ls -A "$TMPDIR")"
    [ -f "$user/toolsets/BIG/RecorderSetting/Take-300MB.wav" ] || fail "SIG$signal during import --overwrite: the Tool Set is gone"
done

# What a killed run left (kill -9 runs no handler): the next run that takes the lock sweeps the
# leftovers of ended programs older than a day, into the trash when they could hold a Tool Set.
ended=3ffffffe01234567
mkdir -p "$user/toolsets/.BIG.import-$ended" "$TMPDIR/Qel Tools Temporary-$ended-AbCdEf"
echo RIFF >"$user/toolsets/.BIG.import-$ended/take.wav"
echo half >"$user/toolsets/.BIG.xml.tmp-$ended"
echo half >"$user/song/.Funk.xml.tmp-$ended"
echo young >"$user/song/.Young.xml.tmp-$ended"
touch -d '2 days ago' "$user/toolsets/.BIG.import-$ended" "$user/toolsets/.BIG.xml.tmp-$ended" \
    "$user/song/.Funk.xml.tmp-$ended" "$TMPDIR/Qel Tools Temporary-$ended-AbCdEf"
run export "1970 BLUES ROCK" swept.yts
check "after a kill: exit status" 0 "$status"
check "after a kill: the old half-written files removed, the young one kept" ".Young.xml.tmp-$ended" \
    "$( (ls -A "$user/toolsets"; ls -A "$user/song") | grep "$ended" || true)"
check "after a kill: the old private folder removed" "" "$(ls -A "$TMPDIR")"
[ -f "$XDG_DATA_HOME/Trash/files/.BIG.import-$ended/take.wav" ] || fail "after a kill: the staged copy is not in the trash"

# A jam with nothing to play is not mixed down.
mkdir -p "$user/toolsets/Empty"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<Project><Name>Empty</Name></Project>\n' >"$user/toolsets/Empty.xml"
run mixdown Empty empty.wav
check "mixdown of an empty jam: exit status" 1 "$status"
grep -q "nothing to mix down" "$work/err" || fail "mixdown of an empty jam: $(cat "$work/err")"
[ ! -e "$work/empty.wav" ] || fail "mixdown of an empty jam wrote a file"

# add-take: an audio file (here a 48 kHz mono WAV) becomes a recorder's take, converted to the
# recorders' 16-bit stereo 44.1 kHz form; asking for recorder 3 of a Tool Set with fewer adds
# recorders up to it, listed in its document.
python3 - "$work/riff.wav" <<'PY'
import sys, wave, math, struct
w = wave.open(sys.argv[1], 'wb'); w.setnchannels(1); w.setsampwidth(2); w.setframerate(48000)
w.writeframes(b''.join(struct.pack('<h', int(8000 * math.sin(2 * math.pi * 440 * i / 48000))) for i in range(48000)))
w.close()
PY
printf 'not a song\n' >"$work/notes.mp3"
use_home t
run list
toolset="$user/toolsets/1970 BLUES ROCK"
[ -f "$toolset.xml" ] || fail "add-take: no demo Tool Set to add to"
recorders_before="$( (grep -o '<RecorderFile' "$toolset.xml" || true) | wc -l)"
[ "$recorders_before" -lt 3 ] || fail "add-take needs a demo with fewer than 3 recorders ($recorders_before)"
run add-take "1970 BLUES ROCK" 3 riff.wav
check "add-take: exit status" 0 "$status"
take="$(cat "$work/out")"
case "$take" in "$toolset/"*/Audio*.wav) ;; *) fail "add-take: the take's path is '$take'" ;; esac
check "add-take: the take's form and length" "ok" "$(python3 - "$take" <<'PY'
import sys, wave
w = wave.open(sys.argv[1])
shape = (w.getnchannels(), w.getframerate(), w.getsampwidth(), w.getnframes())
print("ok" if shape == (2, 44100, 2, 44100) else shape)
PY
)"
check "add-take: recorders in the document" 3 "$( (grep -o '<RecorderFile' "$toolset.xml" || true) | wc -l)"
setting="$( (grep -o '<RecorderFile[^>]*idx="2"[^>]*>[^<]*' "$toolset.xml" || true) | sed 's/.*>//')"
grep -q "$(basename "$take")" "$toolset/$setting" || fail "add-take: the third recorder's setting ($setting) does not name the take"

# A file that is not audio: one line naming it, the Tool Set as it was.
before="$(snapshot)"
run add-take "1970 BLUES ROCK" 1 notes.mp3
check "add-take of a text file: exit status" 1 "$status"
check "add-take of a text file: one line" 1 "$(wc -l <"$work/err")"
grep -q '"notes.mp3": it is not an audio file' "$work/err" || fail "add-take of a text file: $(cat "$work/err")"
check "add-take of a text file leaves the Tool Set as it was" "$before" "$(snapshot)"
run add-take "1970 BLUES ROCK" 1 missing.flac
check "add-take of a missing file: exit status" 1 "$status"
run add-take "NO SUCH SET" 1 riff.wav
check "add-take to a missing Tool Set: exit status" 1 "$status"

# Not while Qel Tools runs.
( exec 9<>"$XDG_RUNTIME_DIR/qel-tools.lock" && flock 9 && printf 'qel-tools %s\n' "$BASHPID" >"$XDG_RUNTIME_DIR/qel-tools.lock" && exec sleep 60 ) >/dev/null 2>&1 &
holder=$!
for _ in $(seq 200); do grep -q "^qel-tools $holder\$" "$XDG_RUNTIME_DIR/qel-tools.lock" 2>/dev/null && break; sleep 0.05; done
before="$(snapshot)"
run add-take "1970 BLUES ROCK" 1 riff.wav
check "add-take while Qel Tools runs: exit status" 1 "$status"
grep -q "Qel Tools is running" "$work/err" || fail "add-take while Qel Tools runs: $(cat "$work/err")"
check "add-take while Qel Tools runs changes nothing" "$before" "$(snapshot)"
kill "$holder"; wait "$holder" 2>/dev/null || true; holder=""

# Bad usage: exit 2, nothing done.
for args in "bogus" "list --bogus" "list --demos extra" "export" "export NAME" "import" "import blues.txt" \
    "import blues.yts --overwrite --rename X" "import blues.yts --rename" "import blues.yts --rename a/b" \
    "mixdown" "mixdown NAME" "mixdown a/b out.wav" "mixdown NAME out.wav extra" \
    "add-take" "add-take NAME 1" "add-take NAME 0 riff.wav" "add-take NAME x riff.wav" "add-take NAME 65 riff.wav" \
    "add-take a/b 1 riff.wav" "add-take NAME 1 riff.wav extra"; do
    # shellcheck disable=SC2086
    run $args
    check "bad usage '$args': exit status" 2 "$status"
done

[ "$failures" -eq 0 ] || exit 1
echo "qel-toolset: all checks passed"
