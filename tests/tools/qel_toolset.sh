#!/usr/bin/env bash
# qel-toolset end to end, on fresh homes filled from the presets the build stages: list and the
# demos, export, import on another home with the clash options, hostile packages, the mixdown of a
# demo against its song rendered alone, the instance lock and bad usage.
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

# use_home NAME: a home of its own (documents, runtime and state folders, trash).
use_home() {
    export HOME="$work/$1" XDG_RUNTIME_DIR="$work/$1/run" XDG_STATE_HOME="$work/$1/state" XDG_DATA_HOME="$work/$1/data"
    mkdir -p "$HOME/Documents" "$XDG_RUNTIME_DIR" "$XDG_STATE_HOME"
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
PY
before="$(snapshot)"
for package in climb.yts absolute.yts link.yts pattern.yrp; do
    run import "$package"
    check "hostile $package: exit status" 1 "$status"
    check "hostile $package: one line on stderr" 1 "$(wc -l <"$work/err")"
    check "hostile $package: the line names the package" 1 "$(grep -c "$package" "$work/err" || true)"
done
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

# Bad usage: exit 2, nothing done.
for args in "bogus" "list --bogus" "list --demos extra" "export" "export NAME" "import" "import blues.txt" \
    "import blues.yts --overwrite --rename X" "import blues.yts --rename" "import blues.yts --rename a/b" \
    "mixdown" "mixdown NAME" "mixdown a/b out.wav" "mixdown NAME out.wav extra"; do
    # shellcheck disable=SC2086
    run $args
    check "bad usage '$args': exit status" 2 "$status"
done

[ "$failures" -eq 0 ] || exit 1
echo "qel-toolset: all checks passed"
