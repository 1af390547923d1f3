#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# Hostile songs, patterns and files, one row each, run end to end against the application and
# through the command-line tools that read the same kind of file.
#
#   hostile_inputs.sh APP [PARALLEL_ROWS [ROW_PATTERN]]
#
# (ROW_PATTERN, an extended regular expression, runs only the rows whose names match it.)
#
# For each row: a fresh home whose user folders hold the installed presets with the row's hostile
# file in place; the application runs with --simulated-pedal --demo-jam on a display of its own
# for 10 s, then gets SIGTERM. It must stay up, show its main window (for the rows marked so,
# within three times what the baseline took), end within 2 s of the signal, stay under twice the
# baseline's resident size, write nothing outside its folders, and name the refused file in its
# log. The baseline is the same run on the presets alone, measured first in the same run: the
# machines and the sanitizer builds differ too much for a fixed figure. The row's files then go through the tools that
# read them: exit 1 with one line on stderr (0 where the row is clamped, not refused), nothing left
# in the output folder, and never a hang. The last rows are what start-up reads before the window
# stands (the settings, the simulated pedal's memory, the Tool Set reopened with its recorders and
# their takes). The big fixtures are made here, at test time.
set -uo pipefail

app=$(readlink -f "$1")
jobs=${2:-2}
pattern=${3:-.}
bin=$(dirname "$app")
share="$bin/../share/qel-tools"
here=$(cd "$(dirname "$0")" && pwd)
fixtures="$here/hostile_fixtures.pl"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_seconds=10
stop_seconds=2
# Set from the baseline row before the other rows run.
max_rss_kb=0
window_limit_ms=0

# name | what the log must name (a path under the user folder) | tools | tools' exit (qel-search's is
# always 0) | window in 3 s
rows=(
    "pattern-zero|rhythm/Rock8A.mid|render pitch stretch restore|1|"
    "pattern-fifo|rhythm/Rock8A.mid|render pitch stretch restore|1|3s"
    "pattern-50mb|rhythm/Rock8A.mid|render pitch stretch restore|1|"
    "pattern-million-notes|rhythm/Rock8A.mid|render|1|"
    "pattern-chord-40000|rhythm/Rock8A.mid|render|1|"
    "pattern-huge-delta|rhythm/Rock8A.mid|render|1|"
    "pattern-file-escapes|rhythm/Rock8A.xml|render|1|"
    "song-pattern-escapes|song/Song_8beat.xml|render search|1|"
    "song-tempo-0|song/Song_8beat.xml|render search|0|"
    "song-tempo-negative|song/Song_8beat.xml|render search|0|"
    "song-tempo-nan|song/Song_8beat.xml|render search|0|"
    "song-tempo-1e9|song/Song_8beat.xml|render search|0|"
    "song-60000-events|song/Song_8beat.xml|render search|1|3s"
    "song-60000-small-events|song/Song_8beat.xml|render search|1|3s"
    "group-100000-patches|patchgroupP4/Huge.xml|restore search|1|"
    "group-100000-empty-patches|patchgroupP4/Huge.xml|restore search|1|"
    "settings-fifo|setting/QelToolsP4v.xml||1|3s"
    "settings-zero|setting/QelToolsP4v.xml||1|3s"
    "memory-zero|~/.local/state/qel-tools/simulated-pedal-memory.xml||1|3s"
    "region-fifo|toolsets/Hostile/RecorderSetting/Audio.wav||1|3s"
    "toolset-5000-recorders|toolsets/Hostile.xml||1|3s"
)

selected=()
for line in "${rows[@]}"; do
    [[ "${line%%|*}" =~ $pattern ]] && selected+=("$line")
done
rows=("${selected[@]}")

# A Tool Set "Hostile" with `count` recorders ($2), made the current one in the settings of the
# user folder ($1).
hostile_toolset() {
    local user="$1" count="$2"
    mkdir -p "$user/toolsets/Hostile" "$user/setting"
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo '<Project>'
        echo '  <Name>Hostile</Name>'
        for i in $(seq 0 $((count - 1))); do
            [ "$i" -eq 0 ] && echo "  <RecorderFile idx=\"0\">RecorderSetting.xml</RecorderFile>" ||
                echo "  <RecorderFile idx=\"$i\">RecorderSetting$((i + 1)).xml</RecorderFile>"
        done
        echo '</Project>'
    } >"$user/toolsets/Hostile.xml"
    cat >"$user/setting/QelToolsP4v.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Setting>
  <CurrentProject>$user/toolsets/Hostile</CurrentProject>
</Setting>
XML
}

# Puts the row's hostile file into the user folder ($1) or the row's $home; $2 is a folder outside
# it, whose file "outside.txt" an escape must not reach. Prints the file the tools get as their
# input, if any.
setup_row() {
    local name="$1" user="$2" outside="$3"
    local rhythm="$user/rhythm" song="$user/song/Song_8beat.xml"

    case "$name" in
        pattern-zero)
            rm -f "$rhythm/Rock8A.mid" && ln -s /dev/zero "$rhythm/Rock8A.mid"
            echo "$rhythm/Rock8A.mid" ;;
        pattern-fifo)
            rm -f "$rhythm/Rock8A.mid" && mkfifo "$rhythm/Rock8A.mid"
            echo "$rhythm/Rock8A.mid" ;;
        pattern-50mb)
            truncate -s 50M "$rhythm/Rock8A.mid"
            echo "$rhythm/Rock8A.mid" ;;
        pattern-million-notes)
            perl "$fixtures" smf "$rhythm/Rock8A.mid" 1000000 4 32767 1 ;;
        pattern-chord-40000)
            perl "$fixtures" smf "$rhythm/Rock8A.mid" 40000 40000 96 1 ;;
        pattern-huge-delta)
            perl "$fixtures" smf "$rhythm/Rock8A.mid" 64 1 96 268435455 ;;
        pattern-file-escapes)
            local target
            target=$(realpath --relative-to="$rhythm" "$outside/outside.txt")
            sed -i "s|<FileName>Rock8A.mid</FileName>|<FileName>$target</FileName>|" "$rhythm/Rock8A.xml" ;;
        song-pattern-escapes)
            local target
            target=$(realpath --relative-to="$rhythm" "$outside/outside")
            sed -i "0,/<Prm>Rock8A<\/Prm>/s||<Prm>$target</Prm>|" "$song" ;;
        song-tempo-0) sed -i "s|<BPM>120</BPM>|<BPM>0</BPM>|" "$song" ;;
        song-tempo-negative) sed -i "s|<BPM>120</BPM>|<BPM>-120</BPM>|" "$song" ;;
        song-tempo-nan) sed -i "s|<BPM>120</BPM>|<BPM>NaN</BPM>|" "$song" ;;
        song-tempo-1e9) sed -i "s|<BPM>120</BPM>|<BPM>1000000000</BPM>|" "$song" ;;
        song-60000-events)
            perl "$fixtures" song "$song" 60000 Rock8A ;;
        song-60000-small-events)
            perl "$fixtures" song "$song" 60000 - ;;
        group-100000-patches)
            perl "$fixtures" group "$user/patchgroupP4/Huge.xml" 100000
            echo "$user/patchgroupP4/Huge.xml" ;;
        group-100000-empty-patches)
            perl "$fixtures" group "$user/patchgroupP4/Huge.xml" 100000 empty
            echo "$user/patchgroupP4/Huge.xml" ;;
        settings-fifo)
            mkdir -p "$user/setting" && mkfifo "$user/setting/QelToolsP4v.xml" ;;
        settings-zero)
            mkdir -p "$user/setting" && ln -s /dev/zero "$user/setting/QelToolsP4v.xml" ;;
        memory-zero)
            mkdir -p "$home/.local/state/qel-tools"
            ln -s /dev/zero "$home/.local/state/qel-tools/simulated-pedal-memory.xml" ;;
        region-fifo)
            hostile_toolset "$user" 1
            mkdir -p "$user/toolsets/Hostile/RecorderSetting"
            cat >"$user/toolsets/Hostile/RecorderSetting.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Recorder>
  <OnOff>1</OnOff>
  <Name>Recorder 1</Name>
  <CurrentTake>
    <OneRecord idx="0"><StartPoint>0</StartPoint><EndPoint>44100</EndPoint><Filename>Audio.wav</Filename></OneRecord>
  </CurrentTake>
</Recorder>
XML
            mkfifo "$user/toolsets/Hostile/RecorderSetting/Audio.wav" ;;
        toolset-5000-recorders)
            hostile_toolset "$user" 5000 ;;
    esac
}

# Everything in the home but the folders the application owns (and the parents it makes for
# them): each folder by name, each file by name, size and time.
foreign_files() {
    (cd "$1" && find . -mindepth 1 \
        -not -path "./Documents/Yosk/Qel Tools*" -not -path "./.local/state/qel-tools*" \
        -not -path "./.local" -not -path "./.local/state" -not -path "./run*" -not -path "./display" \
        -not -path "./out*" -not -path "./stderr" -not -path "./app.out" \
        \( -type d -printf '%p folder\n' -o -printf '%p %y %s %T@\n' \) | sort)
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

# Runs one tool with a time limit; checks its status, that a failure is one line on stderr, and
# that its output folder is left empty (or holds the one file a success writes).
check_tool() {
    local row="$1" what="$2" expected="$3" out="$4"
    shift 4
    local err="$out/../stderr" status
    timeout 30 "$@" >/dev/null 2>"$err"
    status=$?
    local said
    said=$(grep -v '^JUCE v' "$err")

    echo "INFO $row: $what exited with $status${said:+: $said}"

    if [ "$status" -eq 124 ]; then
        echo "FAIL $row: $what did not end within 30 s"
    elif [ "$status" -ne "$expected" ]; then
        echo "FAIL $row: $what exited with $status, not $expected: $said"
    elif [ "$expected" -ne 0 ] && [ "$(printf '%s\n' "$said" | grep -c .)" -ne 1 ]; then
        echo "FAIL $row: $what did not say one line: $said"
    elif [ "$expected" -ne 0 ] && [ -n "$(ls -A "$out")" ]; then
        echo "FAIL $row: $what left $(ls -A "$out" | tr '\n' ' ')in its output folder"
    fi

    rm -rf "${out:?}"/* "$out"/.[!.]* 2>/dev/null
    return 0
}

run_row() {
    local line="$1"
    local name refused tools tool_status window_limit
    IFS='|' read -r name refused tools tool_status window_limit <<<"$line"

    local home="$work/$name"
    local user="$home/Documents/Yosk/Qel Tools" outside="$work/$name-outside" out="$home/out"
    mkdir -p "$user" "$home/run" "$home/cwd" "$outside" "$out"
    echo "keep me" >"$outside/outside.txt"

    for folder in song rhythm patchgroupP4; do
        cp -r "$share/$folder" "$user/$folder"
    done

    local tool_input
    tool_input=$(setup_row "$name" "$user" "$outside")
    local before
    before=$(foreign_files "$home")

    export HOME="$home" XDG_RUNTIME_DIR="$home/run"
    unset XDG_STATE_HOME XDG_CONFIG_HOME XDG_DATA_HOME

    # A display of its own: the row's window is the only one on it.
    # No GLX: the jam shows its still pictures, so that the limits measure the input alone and not
    # the software OpenGL stages (tested on their own).
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -extension GLX 3>"$home/display" 2>/dev/null &
    local xvfb=$!

    for _ in $(seq 1 100); do
        [ -s "$home/display" ] && break
        sleep 0.05
    done

    export DISPLAY=":$(cat "$home/display")"
    local result="$work/$name.result"
    : >"$result"

    (cd "$home/cwd" && exec "$app" --simulated-pedal --demo-jam >"$home/app.out" 2>&1) &
    local pid=$!
    local started
    started=$(date +%s%N)
    local window_ms="" peak=0 rss ended=""
    local deadline=$((started + run_seconds * 1000000000))

    while [ "$(date +%s%N)" -lt "$deadline" ]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            ended=yes
            break
        fi

        rss=$(rss_kb "$pid")
        [ "${rss:-0}" -gt "$peak" ] && peak=$rss

        if [ -z "$window_ms" ]; then
            local window
            window=$(xwininfo -root -tree 2>/dev/null | grep -E '"([^"]* - )?Qel Tools": \("Qel Tools"' | awk '{ print $1 }' | head -n 1)

            if [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q "Map State: IsViewable"; then
                window_ms=$((($(date +%s%N) - started) / 1000000))
            fi
        fi

        sleep 0.2
    done

    if [ -n "$ended" ]; then
        wait "$pid"
        echo "FAIL $name: the application ended by itself (status $?): $(tail -n 3 "$home/app.out" | tr '\n' ' ')" >>"$result"
    else
        local stop_start
        stop_start=$(date +%s%N)
        kill -TERM "$pid"

        while kill -0 "$pid" 2>/dev/null && [ $(($(date +%s%N) - stop_start)) -lt $((stop_seconds * 1000000000)) ]; do
            sleep 0.05
        done

        if kill -0 "$pid" 2>/dev/null; then
            echo "FAIL $name: still running ${stop_seconds} s after SIGTERM" >>"$result"
            kill -KILL "$pid"
            wait "$pid" 2>/dev/null
        else
            wait "$pid"
            local status=$?
            [ "$status" -eq 0 ] || echo "FAIL $name: ended with status $status after SIGTERM" >>"$result"
        fi

        local stop_ms=$((($(date +%s%N) - stop_start) / 1000000))
        echo "INFO $name: window after ${window_ms:-never} ms, peak ${peak} kB resident, ended ${stop_ms} ms after SIGTERM" >>"$result"
    fi

    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null

    [ -n "$window_ms" ] || echo "FAIL $name: the main window never appeared" >>"$result"

    echo "$peak ${window_ms:-0}" >"$work/$name.figures"

    if [ -n "$window_ms" ] && [ -n "$window_limit" ] && [ "$window_limit_ms" -gt 0 ] && [ "$window_ms" -gt "$window_limit_ms" ]; then
        echo "FAIL $name: the main window took ${window_ms} ms (the baseline's limit: ${window_limit_ms} ms)" >>"$result"
    fi

    if [ "$max_rss_kb" -gt 0 ] && [ "$peak" -ge "$max_rss_kb" ]; then
        echo "FAIL $name: ${peak} kB resident (the baseline's limit: ${max_rss_kb} kB)" >>"$result"
    fi

    if [ -n "$refused" ]; then
        local log="$user/setting/ErrLogP4v.log" named="$user/$refused"
        [ "${refused:0:2}" = "~/" ] && named="$home/${refused:2}"
        grep -qF "$named" "$log" 2>/dev/null ||
            echo "FAIL $name: the log does not name $named" >>"$result"
    fi

    [ "$(foreign_files "$home")" = "$before" ] ||
        echo "FAIL $name: files changed outside the application's folders: $(diff <(echo "$before") <(foreign_files "$home") | grep '^[<>]' | head -n 6 | tr '\n' ' ')" >>"$result"
    [ "$(cat "$outside/outside.txt")" = "keep me" ] && [ "$(ls -A "$outside")" = "outside.txt" ] ||
        echo "FAIL $name: a file outside the user folder was touched" >>"$result"

    # The same files through the tools that read them.
    for tool in $tools; do
        case "$tool" in
            render)
                (cd "$out" && check_tool "$name" "qel-render-song" "$tool_status" "$out" \
                    "$bin/qel-render-song" "$user/song/Song_8beat.xml" "$out/song.wav" --bars 1) >>"$result" ;;
            pitch)
                check_tool "$name" "qel-pitch" 1 "$out" "$bin/qel-pitch" "$tool_input" >>"$result" ;;
            stretch)
                check_tool "$name" "qel-stretch" 1 "$out" "$bin/qel-stretch" "$tool_input" "$out/slow.wav" \
                    --speed 0.8 >>"$result" ;;
            search)
                # The other files of the library are still searched: it succeeds.
                check_tool "$name" "qel-search" 0 "$out" env HOME="$home" "$bin/qel-search" blues >>"$result" ;;
            restore)
                check_tool "$name" "qel-pedal restore" 1 "$out" "$bin/qel-pedal" --simulated-pedal restore \
                    "$tool_input" >>"$result" ;;
        esac
    done
}

# The baseline first, alone: the presets and the demo jam without any hostile file. Its figures
# set the limits of the rows: twice its resident size, three times its wait for the window (at
# least 3 s).
run_row "baseline||||3s"
read -r base_rss base_window <"$work/baseline.figures" || { cat "$work/baseline.result"; exit 1; }
if grep -q '^FAIL' "$work/baseline.result" || [ "$base_rss" -le 0 ] || [ "$base_window" -le 0 ]; then
    echo "the baseline run failed:"
    cat "$work/baseline.result"
    exit 1
fi
max_rss_kb=$((2 * base_rss))
window_limit_ms=$((3 * base_window > 3000 ? 3 * base_window : 3000))
echo "INFO baseline: ${base_rss} kB resident, window after ${base_window} ms; limits ${max_rss_kb} kB and ${window_limit_ms} ms"

# Every row is run even when others fail; rows run a few at a time.
running=0

for line in "${rows[@]}"; do
    run_row "$line" &
    running=$((running + 1))

    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done

wait

failures=0

for line in "${rows[@]}"; do
    name=${line%%|*}

    if [ ! -s "$work/$name.result" ]; then
        echo "FAIL $name: no result"
        failures=$((failures + 1))
    else
        cat "$work/$name.result"
        grep -q '^FAIL' "$work/$name.result" && failures=$((failures + 1))
    fi
done

if [ "$failures" -ne 0 ]; then
    echo "$failures of ${#rows[@]} rows failed"
    exit 1
fi

echo "ok: ${#rows[@]} rows"
