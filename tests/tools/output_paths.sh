#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# Every command-line tool that writes, against every kind of thing at its output path: only a
# regular file (or nothing) is ever replaced; a folder, a FIFO, a device node or a link to one is
# refused with exit status 1 and one line naming it, and is left as it was; an empty name is bad
# usage (2). No temporary file is ever left beside the output, and a folder that does not exist is
# not made (a mixdown refuses it). Then: a render stopped by SIGTERM or SIGINT leaves nothing
# behind, and a full disk is reported with the system's reason.
#   output_paths.sh BIN_DIR FIXTURE_INSTRUMENT
set -euo pipefail
bin="$1" instrument="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# The tools' own folders (the simulated pedal's memory, the lock) live here.
mkdir -p "$work/home" "$work/run" "$work/state" "$work/in"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_STATE_HOME="$work/state"
unset QEL_SIMULATED_PEDAL_FAULT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

check() { # check WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || fail "$1"$'\n'"  expected: $2"$'\n'"  actual:   $3"
}

root=0
[ "$(id -u)" -eq 0 ] && root=1
[ "$root" -eq 1 ] || echo "SKIP: the character device rows (mknod needs root)"

# Inputs: a WAV file (one bar of a song), a folder to pack and its archive.
"$bin/qel-render-song" Song_8beat "$work/in/in.wav" --bars 1 --instrument "$instrument" 2>/dev/null
mkdir -p "$work/in/tree/sub"
head -c 100000 /dev/urandom >"$work/in/tree/sub/big.bin"
printf 'text\n' >"$work/in/tree/a.txt"
"$bin/qel-archive" pack "$work/in/tree" "$work/in/tree.yrc"

# run_tool TOOL OUT: runs TOOL with OUT as its output (in the current folder), at most 60 s (a
# tool that opens a FIFO would wait for ever); sets $status, leaves stderr without the
# framework's banner in $work/err.
run_tool() {
    local tool="$1" out="$2"
    status=0
    case "$tool" in
        stretch) timeout 60 "$bin/qel-stretch" "$work/in/in.wav" "$out" --speed 1.0 ;;
        render-song) timeout 60 "$bin/qel-render-song" Song_8beat "$out" --bars 1 --instrument "$instrument" ;;
        pedal-backup) timeout 60 "$bin/qel-pedal" --simulated-pedal backup "$out" ;;
        pedal-get) timeout 60 "$bin/qel-pedal" --simulated-pedal get 3 "$out" ;;
        archive-pack) timeout 60 "$bin/qel-archive" pack "$work/in/tree" "$out" ;;
        archive-extract) timeout 60 "$bin/qel-archive" extract "$work/in/tree.yrc" "$out" ;;
        render-instrument) timeout 60 "$bin/qel-render-instrument" "$out" --kit 0 ;;
        toolset-mixdown) timeout 120 "$bin/qel-toolset" mixdown "1970 BLUES ROCK" "$out" ;;
    esac >"$work/stdout" 2>"$work/stderr" || status=$?
    grep -v '^JUCE v' "$work/stderr" >"$work/err" || true
}

# make_kind KIND PATH: puts a thing of KIND at PATH (and what a link points to beside it).
make_kind() {
    case "$1" in
        missing) ;;
        file) printf 'old content\n' >"$2" ;;
        link) printf 'kept\n' >pointed && ln -s pointed "$2" ;;
        directory) mkdir "$2" ;;
        fifo) mkfifo "$2" ;;
        link-to-fifo) mkfifo pointed && ln -s pointed "$2" ;;
        device) mknod "$2" c 1 3 ;; # the null device's numbers, on a node of our own
    esac
}

# What is at PATH: its type, and for a regular file whether it still holds the old content.
describe() {
    if [ ! -e "$1" ] && [ ! -L "$1" ]; then echo "nothing"; return; fi
    local type
    type="$(stat -c %F "$1")"
    case "$type" in
        "regular file"|"regular empty file")
            if grep -qx 'old content' "$1"; then echo "old file"; else echo "new file"; fi ;;
        "character special file") echo "device $(stat -c '%t,%T' "$1")" ;;
        directory) echo "directory of $(ls -A "$1" | wc -l)" ;;
        *) echo "$type" ;;
    esac
}

#------------------------------------------------------------------------------
# The table. Each row runs in a folder of its own holding a marker (and for an empty name, the
# tool runs in it: the folder must come through). Columns: tool, kind of thing at the output,
# exit status, what is at the output afterwards, the text of the one line on stderr.
while read -r tool kind expected after says; do
    [ -n "$tool" ] || continue
    [ "$kind" != device ] || [ "$root" -eq 1 ] || continue
    row="$tool $kind"
    dir="$work/case/$tool-$kind"
    mkdir -p "$dir"
    cd "$dir"
    printf 'marker\n' >marker
    make_kind "$kind" out
    target="$dir/out"
    [ "$kind" != empty ] || target=""
    [ "$kind" != no-folder ] || target="$dir/typo/out"

    run_tool "$tool" "$target"
    check "$row: exit status" "$expected" "$status"

    if [ "$kind" = empty ]; then
        check "$row: the working folder is kept" "marker" "$(ls -A | tr '\n' ' ' | sed 's/ $//')"
    else
        check "$row: what is at the output" "${after//_/ }" "$(describe out)"
        check "$row: nothing beside it" "" "$(ls -A | grep -vx -e marker -e out -e pointed || true)"
        [ ! -e pointed ] || [ -p pointed ] || check "$row: what the link points to is kept" "kept" "$(cat pointed)"
    fi

    if [ "$expected" -ne 0 ]; then
        check "$row: nothing on stdout" "" "$(cat "$work/stdout")"
        [ "$expected" -eq 2 ] || check "$row: one line on stderr" 1 "$(wc -l <"$work/err")"
        grep -qF -- "${says//_/ }" "$work/err" || fail "$row: stderr lacks '${says//_/ }': $(cat "$work/err")"
    fi
    cd "$work"
done <<EOF
stretch           file          0 new_file     -
stretch           missing       0 new_file     -
stretch           link          0 new_file     -
stretch           directory     1 directory_of_0 $work/case/stretch-directory/out:_is_a_directory
stretch           fifo          1 fifo         $work/case/stretch-fifo/out:_is_a_FIFO
stretch           link-to-fifo  1 symbolic_link $work/case/stretch-link-to-fifo/out:_is_a_FIFO
stretch           device        1 device_1,3   $work/case/stretch-device/out:_is_a_character_device
stretch           empty         2 -            IN_and_OUT_need_a_file_name
render-song       file          0 new_file     -
render-song       missing       0 new_file     -
render-song       link          0 new_file     -
render-song       directory     1 directory_of_0 $work/case/render-song-directory/out:_is_a_directory
render-song       fifo          1 fifo         $work/case/render-song-fifo/out:_is_a_FIFO
render-song       link-to-fifo  1 symbolic_link $work/case/render-song-link-to-fifo/out:_is_a_FIFO
render-song       device        1 device_1,3   $work/case/render-song-device/out:_is_a_character_device
render-song       empty         2 -            need_a_name
pedal-backup      file          0 new_file     -
pedal-backup      missing       0 new_file     -
pedal-backup      link          0 new_file     -
pedal-backup      directory     1 directory_of_0 $work/case/pedal-backup-directory/out:_is_a_directory
pedal-backup      fifo          1 fifo         $work/case/pedal-backup-fifo/out:_is_a_FIFO
pedal-backup      link-to-fifo  1 symbolic_link $work/case/pedal-backup-link-to-fifo/out:_is_a_FIFO
pedal-backup      device        1 device_1,3   $work/case/pedal-backup-device/out:_is_a_character_device
pedal-backup      empty         2 -            a_file_name_is_empty
pedal-get         file          0 new_file     -
pedal-get         missing       0 new_file     -
pedal-get         directory     1 directory_of_0 $work/case/pedal-get-directory/out:_is_a_directory
pedal-get         fifo          1 fifo         $work/case/pedal-get-fifo/out:_is_a_FIFO
pedal-get         device        1 device_1,3   $work/case/pedal-get-device/out:_is_a_character_device
pedal-get         empty         2 -            a_file_name_is_empty
archive-pack      file          0 new_file     -
archive-pack      missing       0 new_file     -
archive-pack      link          0 new_file     -
archive-pack      directory     1 directory_of_0 $work/case/archive-pack-directory/out:_is_a_directory
archive-pack      fifo          1 fifo         $work/case/archive-pack-fifo/out:_is_a_FIFO
archive-pack      link-to-fifo  1 symbolic_link $work/case/archive-pack-link-to-fifo/out:_is_a_FIFO
archive-pack      device        1 device_1,3   $work/case/archive-pack-device/out:_is_a_character_device
archive-pack      empty         2 -            name_is_empty
archive-extract   missing       0 directory_of_2 -
archive-extract   directory     0 directory_of_2 -
archive-extract   file          1 old_file     $work/case/archive-extract-file/out:_is_a_file,_not_a_folder
archive-extract   fifo          1 fifo         $work/case/archive-extract-fifo/out:_is_a_FIFO
archive-extract   device        1 device_1,3   $work/case/archive-extract-device/out:_is_a_character_device
archive-extract   empty         2 -            name_is_empty
render-instrument missing       0 directory_of_1 -
render-instrument directory     0 directory_of_1 -
render-instrument file          1 old_file     $work/case/render-instrument-file/out:_is_a_file,_not_a_folder
render-instrument fifo          1 fifo         $work/case/render-instrument-fifo/out:_is_a_FIFO
render-instrument device        1 device_1,3   $work/case/render-instrument-device/out:_is_a_character_device
render-instrument empty         2 -            usage:
toolset-mixdown   file          0 new_file     -
toolset-mixdown   missing       0 new_file     -
toolset-mixdown   link          0 new_file     -
toolset-mixdown   directory     1 directory_of_0 $work/case/toolset-mixdown-directory/out:_is_a_directory
toolset-mixdown   fifo          1 fifo         $work/case/toolset-mixdown-fifo/out:_is_a_FIFO
toolset-mixdown   link-to-fifo  1 symbolic_link $work/case/toolset-mixdown-link-to-fifo/out:_is_a_FIFO
toolset-mixdown   device        1 device_1,3   $work/case/toolset-mixdown-device/out:_is_a_character_device
toolset-mixdown   empty         2 -            a_name_is_empty
toolset-mixdown   no-folder     1 nothing      $work/case/toolset-mixdown-no-folder/typo/out:_cannot_be_written:_its_folder_$work/case/toolset-mixdown-no-folder/typo_does_not_exist
EOF

# A file extracted never replaces anything but a regular file either: a FIFO where the archive
# holds a file is refused and kept.
mkdir -p "$work/case/extract-into/sub"
mkfifo "$work/case/extract-into/a.txt"
run_tool archive-extract "$work/case/extract-into"
check "extract over a FIFO: exit status" 1 "$status"
check "extract over a FIFO: kept" fifo "$(describe "$work/case/extract-into/a.txt")"
grep -qF "$work/case/extract-into/a.txt: is a FIFO" "$work/err" || fail "extract over a FIFO: $(cat "$work/err")"
check "extract over a FIFO: no temporary" "a.txt sub" "$(ls -A "$work/case/extract-into" | tr '\n' ' ' | sed 's/ $//')"

#------------------------------------------------------------------------------
# Stopped by a signal during a long render: nothing is left beside OUT, and a file that was at OUT
# keeps its content.
for signal in TERM INT; do
    dir="$work/case/signal-$signal"
    mkdir -p "$dir"
    printf 'old content\n' >"$dir/long.wav"
    "$bin/qel-render-song" "8 Beat Rock" "$dir/long.wav" --bars 10000 --instrument "$instrument" 2>/dev/null &
    pid=$!
    # Until the render has written part of its output, at most 30 s.
    for _ in $(seq 300); do
        [ "$(du -sk "$dir" | cut -f1)" -gt 100 ] && break
        sleep 0.1
    done
    sleep 2
    [ "$(ls -A "$dir" | wc -l)" -gt 1 ] || fail "SIG$signal: the render wrote no temporary file"
    kill -"$signal" "$pid"
    status=0
    wait "$pid" || status=$?
    check "SIG$signal: ended by the signal" $((128 + $(kill -l "$signal"))) "$status"
    check "SIG$signal: nothing left beside OUT" "long.wav" "$(ls -A "$dir" | tr '\n' ' ' | sed 's/ $//')"
    check "SIG$signal: OUT kept" "old file" "$(describe "$dir/long.wav")"
done

# A mixdown stopped the same ways: Ctrl+C and SIGTERM cancel it (the tool's own "cancelled"),
# SIGHUP ends it; either way nothing is left beside OUT and the file there keeps its content.
while read -r signal expected; do
    dir="$work/case/mixdown-signal-$signal"
    mkdir -p "$dir"
    printf 'old content\n' >"$dir/old.wav"
    "$bin/qel-toolset" mixdown "1970 BLUES ROCK" "$dir/old.wav" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 600); do
        [ "$(ls -A "$dir" | wc -l)" -gt 1 ] && break
        sleep 0.05
    done
    [ "$(ls -A "$dir" | wc -l)" -gt 1 ] || fail "mixdown SIG$signal: no temporary file was written"
    kill -"$signal" "$pid" 2>/dev/null || true
    status=0
    wait "$pid" || status=$?
    check "mixdown SIG$signal: exit status" "$expected" "$status"
    check "mixdown SIG$signal: nothing left beside OUT" "old.wav" "$(ls -A "$dir" | tr '\n' ' ' | sed 's/ $//')"
    check "mixdown SIG$signal: OUT kept" "old file" "$(describe "$dir/old.wav")"
done <<EOF
INT 1
TERM 1
HUP 129
EOF

#------------------------------------------------------------------------------
# A full disk: a small file system of our own (in a mount namespace, as root or through a user
# namespace). The line names OUT and says why; nothing is left on the file system.
small="$work/small"
mkdir -p "$small"
if unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs "$1"' sh "$small" 2>/dev/null; then
    for tool in stretch render-song pedal-backup archive-pack; do
        status=0
        # shellcheck disable=SC2016
        unshare -rm sh -c 'dir="$1" left="$2"; shift 2; mount -t tmpfs -o size=64k tmpfs "$dir" || exit 99
                           "$@"; status=$?; ls -A "$dir" >"$left"; exit $status' \
            sh "$small" "$work/left" \
            bash -c "$(declare -f run_tool); bin='$bin' instrument='$instrument' work='$work' run_tool $tool '$small/out'; exit \$status" \
            || status=$?
        check "full disk, $tool: exit status" 1 "$status"
        check "full disk, $tool: one line on stderr" 1 "$(wc -l <"$work/err")"
        grep -qF "$small/out" "$work/err" && grep -qF "No space left on device" "$work/err" \
            || fail "full disk, $tool: the line lacks OUT or the reason: $(cat "$work/err")"
        check "full disk, $tool: nothing left" "" "$(cat "$work/left")"
    done
else
    echo "SKIP: the full disk rows (no small file system can be mounted here)"
fi

[ "$failures" -eq 0 ] && echo "output paths: all checks passed"
exit "$failures"
