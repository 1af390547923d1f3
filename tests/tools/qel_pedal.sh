#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# qel-pedal end to end against the simulated pedal: info, backup and restore round trips, single
# patches, --limit, and its errors (bad usage, unreadable files, a silent pedal, a pedal that stops
# answering part of the way through, the pedal held by Qel Tools).
#   qel_pedal.sh QEL_PEDAL
set -euo pipefail
tool="$1"
work="$(mktemp -d)"
holder=""
cleanup() {
    [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
failures=0

# The simulated pedal's memory and the instance lock live here, not in the user's folders.
mkdir -p "$work/run" "$work/state" "$work/home"
export XDG_RUNTIME_DIR="$work/run" XDG_STATE_HOME="$work/state" HOME="$work/home"
unset QEL_SIMULATED_PEDAL_FAULT

check() { # check WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1"; echo "  expected: $2"; echo "  actual:   $3"; failures=$((failures + 1))
    fi
}

# Runs the tool; its status, stdout and stderr (without the framework's banner of debug builds)
# are left in $status, $work/out and $work/err.
run() {
    status=0
    "$tool" "$@" >"$work/out" 2>"$work/stderr" || status=$?
    grep -v '^JUCE v' "$work/stderr" >"$work/err" || true
}

sim() { run --simulated-pedal "$@"; }

# Succeeds with nothing on stderr.
check_ok() { # check_ok WHAT ARGS...
    local what="$1"
    shift
    sim "$@"
    check "$what: exit status" 0 "$status"
    check "$what: stderr" "" "$(cat "$work/err")"
}

# Fails with STATUS, exactly the one line "qel-pedal: TEXT" (or a line containing TEXT for usage
# errors) on stderr, and nothing on stdout.
check_error() { # check_error WHAT STATUS TEXT ARGS...
    local what="$1" expected="$2" text="$3"
    shift 3
    run "$@"
    check "$what: exit status" "$expected" "$status"
    check "$what: one line on stderr" 1 "$(wc -l <"$work/err")"
    grep -qF -- "$text" "$work/err" || { echo "FAIL: $what: stderr lacks '$text': $(cat "$work/err")"; failures=$((failures + 1)); }
    check "$what: nothing on stdout" "" "$(cat "$work/out")"
}

# The PatchData element of place N (0 first) in a group file, one line per element.
patch_of() { # patch_of FILE N
    awk -v n="$1" 'BEGIN { RS = "<PatchData>"; } NR == n + 2 { sub(/<\/PatchData>.*/, ""); print }' "$2"
}

#------------------------------------------------------------------------------
# Bad usage: status 2, nothing touches the pedal.
check "help" 0 "$("$tool" --help >/dev/null 2>&1; echo $?)"
while IFS='|' read -r what text args; do
    # shellcheck disable=SC2086
    check_error "usage: $what" 2 "$text" $args
done <<'EOF'
no command|usage:|--simulated-pedal
unknown command|usage:|--simulated-pedal erase
missing file|usage:|--simulated-pedal backup
extra argument|usage:|--simulated-pedal info now
patch number beyond the memory|a patch number is 0 to 99|--simulated-pedal get 100 p.xmp
patch name beyond the memory|a patch number is 0 to 99|--simulated-pedal get K0 p.xmp
limit beyond a group|--limit needs a number|--simulated-pedal restore g.xml --limit 101
limit not a number|--limit needs a number|--simulated-pedal restore g.xml --limit -3
limit without restore|--limit goes with restore only|--simulated-pedal backup g.xml --limit 3
unknown option|unknown option --force|--simulated-pedal --force info
reset without the simulated pedal|--simulated-pedal-reset goes with|--simulated-pedal-reset info
EOF
[ ! -e "$work/state/qel-tools" ] || { echo "FAIL: a usage error started the simulated pedal"; failures=$((failures + 1)); }

#------------------------------------------------------------------------------
# A new simulated pedal: the factory memory.
check_ok "info" --simulated-pedal-reset info
check "info: what it says" "$(printf 'firmware 1.10\npatches 100')" "$(cat "$work/out")"

check_ok "backup of the factory memory" backup "$work/factory.xml"
check "backup: what it says" "$(printf '100 of 100 patches read\n100 patches written to %s' "$work/factory.xml")" "$(cat "$work/out")"
check "backup: 100 patches" 100 "$(grep -o '<PatchData>' "$work/factory.xml" | wc -l)"
grep -q '<Name>CleanSky</Name>' "$work/factory.xml" || { echo "FAIL: backup lacks the first factory patch"; failures=$((failures + 1)); }

# One patch out and into another place (by the pedal's name of it): the pedal then holds it twice.
check_ok "get" get 7 "$work/p7.xmp"
grep -q '<PatchData>' "$work/p7.xmp" && grep -q '<Product>P4v</Product>' "$work/p7.xmp" || { echo "FAIL: get wrote no single patch file"; failures=$((failures + 1)); }
check_ok "get of the place to be replaced" get A1 "$work/f1.xmp"
check_ok "put" put A1 "$work/p7.xmp"
check_ok "get after put" get 1 "$work/p1.xmp"
cmp -s "$work/p7.xmp" "$work/p1.xmp" || { echo "FAIL: the patch put is not the patch got back"; failures=$((failures + 1)); }
cmp -s "$work/p7.xmp" "$work/f1.xmp" && { echo "FAIL: the fixture's two patches are alike"; failures=$((failures + 1)); }
check_ok "put into a later place" put 5 "$work/p7.xmp"

# What is put survives the pedal being switched off: a backup in a new run holds it.
mkdir -p "$work/a" "$work/b"
check_ok "backup of the changed memory" backup "$work/a/memory.xml"
check "backup holds the patch put" "$(patch_of 7 "$work/a/memory.xml")" "$(patch_of 1 "$work/a/memory.xml")"

# Restore onto a factory pedal, then back up again: the same file.
check_ok "reset" --simulated-pedal-reset info
check_ok "restore" restore "$work/a/memory.xml"
check "restore: what it says" "$(printf '100 of 100 verified\n100 patches restored from %s' "$work/a/memory.xml")" "$(cat "$work/out")"
check_ok "backup after the restore" backup "$work/b/memory.xml"
cmp -s "$work/a/memory.xml" "$work/b/memory.xml" || { echo "FAIL: backup, restore and backup differ"; diff "$work/a/memory.xml" "$work/b/memory.xml" | head -5; failures=$((failures + 1)); }

# --limit 3 writes places 0-2 only: place 1 takes the group's patch, place 5 keeps the factory's.
check_ok "reset" --simulated-pedal-reset info
check_ok "restore with a limit" restore "$work/a/memory.xml" --limit 3
check "restore with a limit: what it says" "$(printf '3 of 3 verified\n3 patches restored from %s' "$work/a/memory.xml")" "$(cat "$work/out")"
check_ok "backup after the limited restore" backup "$work/limited.xml"
check "limited restore: place 1 written" "$(patch_of 1 "$work/a/memory.xml")" "$(patch_of 1 "$work/limited.xml")"
check "limited restore: place 5 kept" "$(patch_of 5 "$work/factory.xml")" "$(patch_of 5 "$work/limited.xml")"

# The MIDI log holds the run's messages.
check_ok "info with a MIDI log" --midi-log "$work/midi.log" info
grep -q ' out F0 ' "$work/midi.log" && grep -q ' in F0 ' "$work/midi.log" || { echo "FAIL: the MIDI log lacks the messages"; failures=$((failures + 1)); }

#------------------------------------------------------------------------------
# Files it cannot use: status 1, the pedal untouched.
printf 'not xml' >"$work/text.xml"
check_error "restore of a missing file" 1 "qel-pedal: $work/none.xml: no such file" --simulated-pedal restore "$work/none.xml"
check_error "restore of a folder" 1 "qel-pedal: $work/a: is a directory" --simulated-pedal restore "$work/a"
check_error "put of a folder" 1 "qel-pedal: $work/a: is a directory" --simulated-pedal put 3 "$work/a"
check_error "restore of a file that is no group" 1 "not a patch group of the P4v" --simulated-pedal restore "$work/text.xml"
check_error "restore of a single patch file" 1 "not a patch group of the P4v" --simulated-pedal restore "$work/p7.xmp"
check_error "put of a group file" 1 "not a single patch file of the P4v" --simulated-pedal put 3 "$work/factory.xml"
check_error "put of a missing file" 1 "no such file" --simulated-pedal put 3 "$work/none.xmp"
check_error "backup into a file's place" 1 "$work/text.xml/x.xml: Not a directory" --simulated-pedal backup "$work/text.xml/x.xml"
check_error "MIDI log that cannot be opened" 2 "cannot open the MIDI log" --simulated-pedal --midi-log "$work/text.xml/midi.log" info

#------------------------------------------------------------------------------
# A pedal that does not answer, or stops answering: the worker's own text, and nothing lost.
QEL_SIMULATED_PEDAL_FAULT=silent check_error "silent pedal" 1 "qel-pedal: Timeout at the identity request." --simulated-pedal info
check "silent pedal: the exact text" "qel-pedal: Timeout at the identity request." "$(cat "$work/err")"

cp "$work/factory.xml" "$work/kept.xml"
# The memory file cannot be written at the end of a run that did its work: the run fails, and
# says nothing on stdout (a regular file cannot be renamed over a folder).
mkdir "$work/state/qel-tools/simulated-pedal-memory.xml.blocked"
mv "$work/state/qel-tools/simulated-pedal-memory.xml" "$work/memory.xml.saved"
mv "$work/state/qel-tools/simulated-pedal-memory.xml.blocked" "$work/state/qel-tools/simulated-pedal-memory.xml"
sim put 4 "$work/p7.xmp"
check "memory file not written after a put: exit status" 1 "$status"
check "memory file not written after a put: nothing on stdout" "" "$(cat "$work/out")"
grep -q "^qel-pedal: the simulated pedal's memory could not be written" "$work/err" || { echo "FAIL: memory file not written: $(cat "$work/err")"; failures=$((failures + 1)); }
rmdir "$work/state/qel-tools/simulated-pedal-memory.xml"
mv "$work/memory.xml.saved" "$work/state/qel-tools/simulated-pedal-memory.xml"
QEL_SIMULATED_PEDAL_FAULT=stop-after:10 check_error "backup from a pedal that stops answering" 1 \
    "qel-pedal: No respondence after patch data dump request." --simulated-pedal backup "$work/kept.xml"
cmp -s "$work/factory.xml" "$work/kept.xml" || { echo "FAIL: a failed backup changed the file it was to write"; failures=$((failures + 1)); }
QEL_SIMULATED_PEDAL_FAULT=stop-after:10 check_error "restore to a pedal that stops answering" 1 \
    "qel-pedal: No respondence after dumping patch data." --simulated-pedal restore "$work/a/memory.xml"
# A pedal that stores patch D7 altered: every patch is read back, and the run fails naming it.
QEL_SIMULATED_PEDAL_FAULT=corrupt-write:37 check_error "restore to a pedal that stores a patch wrongly" 1 \
    "qel-pedal: 99 of 100 verified; read back differently: D7 " --simulated-pedal restore "$work/a/memory.xml"

#------------------------------------------------------------------------------
# The per-user lock, against real holders: refused before the pedal is touched, naming the holder.
# hold LOCK NAME: a process that locks LOCK as the programs do, writes "NAME PID" and sleeps
# (a subshell that becomes sleep, so that killing it releases the lock).
hold() {
    ( exec 9<>"$1" && flock 9 && printf '%s %s\n' "$2" "$BASHPID" >"$1" && exec sleep 60 ) >/dev/null 2>&1 &
    holder=$!
    for _ in $(seq 200); do grep -q "^$2 $holder\$" "$1" 2>/dev/null && break; sleep 0.05; done
}
release() { kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true; holder=""; }

hold "$XDG_RUNTIME_DIR/qel-tools.lock" qel-tools
check_error "pedal held by Qel Tools" 1 "qel-pedal: Qel Tools is using the pedal; quit it first" --simulated-pedal info
release
check_ok "the pedal free again" info

# Another session of the same home (its own runtime folder) holds it through the home's lock.
hold "$HOME/.local/state/qel-tools/qel-tools.lock" qel-tools
mkdir -p "$work/run2"
XDG_RUNTIME_DIR="$work/run2" check_error "held from another runtime folder" 1 "Qel Tools is using the pedal" --simulated-pedal info
release

# A name left by a holder that has ended is no answer: the holder is not known yet.
hold "$XDG_RUNTIME_DIR/qel-tools.lock" qel-pedal
printf 'qel-tools 999999999\n' >"$XDG_RUNTIME_DIR/qel-tools.lock"
check_error "holder's name not written yet" 1 "qel-pedal: Qel Tools or another qel-pedal is using the pedal" --simulated-pedal info
release

# A real qel-pedal, slowed down, holds the pedal while a second one starts in another session.
QEL_SIMULATED_PEDAL_FAULT=delay:40 "$tool" --simulated-pedal backup "$work/slow.xml" >/dev/null 2>&1 &
holder=$!
for _ in $(seq 200); do grep -q "^qel-pedal $holder\$" "$XDG_RUNTIME_DIR/qel-tools.lock" 2>/dev/null && break; sleep 0.05; done
XDG_RUNTIME_DIR="$work/run2" check_error "second qel-pedal in another session" 1 "qel-pedal: another qel-pedal is using the pedal" --simulated-pedal info
check_error "second qel-pedal in the same session" 1 "qel-pedal: another qel-pedal is using the pedal" --simulated-pedal info
wait "$holder" || { echo "FAIL: the slowed backup failed"; failures=$((failures + 1)); }
holder=""

# No lock file can be opened (a folder in the way of both): refused, naming both.
mv "$HOME/.local/state/qel-tools/qel-tools.lock" "$work/home.lock.saved"
mkdir "$HOME/.local/state/qel-tools/qel-tools.lock"
mv "$XDG_RUNTIME_DIR/qel-tools.lock" "$work/run.lock.saved"
mkdir "$XDG_RUNTIME_DIR/qel-tools.lock"
check_error "no lock file can be opened" 1 "qel-pedal: cannot make sure that Qel Tools is not using the pedal: cannot lock $XDG_RUNTIME_DIR/qel-tools.lock" --simulated-pedal info
# One of them is enough.
rmdir "$HOME/.local/state/qel-tools/qel-tools.lock"
check_ok "the runtime folder's lock unusable: the home's lock" info
rmdir "$XDG_RUNTIME_DIR/qel-tools.lock"

# Half-written memory files of killed runs are removed at the next start, and nothing else.
state="$XDG_STATE_HOME/qel-tools"
touch "$state/.simulated-pedal-memory.xml.tmp-0123456789abcdef" "$state/.simulated-pedal-memory.xml.tmp-keep" "$state/notes.txt"
check_ok "start after a killed run" info
check "stale temporary removed, the rest kept" ".simulated-pedal-memory.xml.tmp-keep notes.txt simulated-pedal-memory.xml" \
    "$(ls -A "$state" | tr '\n' ' ' | sed 's/ $//')"

[ "$failures" -eq 0 ] && echo "qel-pedal: all checks passed"
exit "$failures"
