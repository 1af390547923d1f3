#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# qel-render-song end to end: the installed "8 Beat Rock" rendered with the test instrument,
# the WAV file's format and length, options, and its one-line errors and exit codes.
#   qel_render_song.sh QEL_RENDER_SONG INSTRUMENT
set -euo pipefail
tool="$1" instrument="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
export HOME="$work/home" # no user folders: the installed library is used
mkdir -p "$HOME"

check() { # check WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1"; echo "  expected: $2"; echo "  actual:   $3"; failures=$((failures + 1))
    fi
}

# Exits with STATUS and exactly one line on stderr containing TEXT (usage errors add the usage line).
check_error() { # check_error WHAT STATUS TEXT ARGS...
    local what="$1" expected="$2" text="$3" status=0
    shift 3
    "$tool" "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
    grep -v '^JUCE v' "$work/stderr" | grep -v '^usage:' >"$work/err" || true
    check "$what: exit status" "$expected" "$status"
    check "$what: one line on stderr" 1 "$(wc -l <"$work/err")"
    grep -qF -- "$text" "$work/err" || { echo "FAIL: $what: stderr lacks '$text': $(cat "$work/err")"; failures=$((failures + 1)); }
}

# Bytes of a WAV file's format chunk fields and its data size, read with od.
wav_field() { # wav_field FILE OFFSET BYTES
    od -An -t u"$3" -j "$2" -N "$3" "$1" | tr -d ' '
}

chunk() { # chunk FILE ID: the offset of the chunk's contents, and its size
    local file="$1" offset=12
    while [ "$offset" -lt "$(stat -c %s "$file")" ]; do
        local id size
        id="$(dd if="$file" bs=1 skip="$offset" count=4 2>/dev/null)"
        size="$(wav_field "$file" $((offset + 4)) 4)"
        [ "$id" = "$2" ] && { echo "$((offset + 8)) $size"; return; }
        offset=$((offset + 8 + size + size % 2))
    done
    echo "0 none"
}

data_size() { chunk "$1" data | cut -d' ' -f2; }

"$tool" --help | grep -q "usage: qel-render-song" || { echo "FAIL: --help"; failures=$((failures + 1)); }

# The whole song once: 8 bars at 120 BPM, 88200 frames a bar, 4 bytes a frame.
"$tool" "8 Beat Rock" "$work/rock.wav" --instrument "$instrument" 2>/dev/null
fmt="$(chunk "$work/rock.wav" "fmt " | cut -d' ' -f1)"
check "format: PCM" 1 "$(wav_field "$work/rock.wav" "$fmt" 2)"
check "format: stereo" 2 "$(wav_field "$work/rock.wav" $((fmt + 2)) 2)"
check "format: 44.1 kHz" 44100 "$(wav_field "$work/rock.wav" $((fmt + 4)) 4)"
check "format: 16 bits" 16 "$(wav_field "$work/rock.wav" $((fmt + 14)) 2)"
check "whole song" $((8 * 88200 * 4)) "$(data_size "$work/rock.wav")"

# By file name, two bars at 60 BPM, in another key.
"$tool" Song_8beat "$work/slow.wav" --bars 2 --tempo 60 --key G --instrument "$instrument" 2>/dev/null
check "two bars at 60 BPM" $((2 * 4 * 44100 * 4)) "$(data_size "$work/slow.wav")"
check "no temporary file left" "" "$(ls -A "$work" | grep part || true)"

check_error "unknown song" 1 "no song" "No Such Song" "$work/x.wav" --instrument "$instrument"
echo "<Song><BPM>" >"$work/broken.xml"
check_error "unreadable song" 1 "cannot read the song" "$work/broken.xml" "$work/x.wav" --instrument "$instrument"
check_error "missing instrument" 1 "instrument" "8 Beat Rock" "$work/x.wav" --instrument "$work/none.so"
check_error "bad tempo" 2 "--tempo" "8 Beat Rock" "$work/x.wav" --tempo 0
check_error "bad key" 2 "--key" "8 Beat Rock" "$work/x.wav" --key H
check_error "missing output" 2 "give a song" "8 Beat Rock"
check "failed renders write nothing" "" "$(ls "$work" | grep '^x.wav' || true)"

[ "$failures" -eq 0 ] && echo "1 passed, 0 failed" || { echo "0 passed, 1 failed"; exit 1; }
