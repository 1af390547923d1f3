#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# qel-content-index and qel-download end to end: a content folder of two patch groups and two
# rhythms from the presets the build stages is indexed and served on 127.0.0.1 by Python's
# http.server; the client lists it, downloads into a fresh home, and refuses a missing file, a
# file:// URL and a hostile name with one line each (exit 1). Bad usage and no server exit 2. A
# server that trickles or never ends is left with the limit named (the limits scaled down for the
# test), and get is refused while Qel Tools runs.
#   qel_download.sh QEL_CONTENT_INDEX QEL_DOWNLOAD SHARE_DIR
set -euo pipefail
indexer="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
client="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
share="$(cd "$3" && pwd)"
work="$(mktemp -d)"
server=""
slow=""
holder=""
trap 'for p in $server $slow $holder; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { [ "$2" = "$3" ] || fail "$1"$'\n'"  expected: $2"$'\n'"  actual:   $3"; }

export HOME="$work/home" XDG_RUNTIME_DIR="$work/home/run" XDG_STATE_HOME="$work/home/state" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$HOME/Documents" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
user="$HOME/Documents/Yosk/Qel Tools"

# run TOOL ARGS...: sets $status; stdout in $work/out, stderr (without the framework's banner) in $work/err.
run() {
    local program="$1"
    shift
    status=0
    (cd "$work" && "$program" "$@") >"$work/out" 2>"$work/stderr" || status=$?
    grep -v '^JUCE v' "$work/stderr" >"$work/err" || true
}

# The content: two groups, two rhythms with the patterns their songs play.
content="$work/content"
mkdir -p "$content/patchgroups"
# Under file names of their own: the presets themselves are already in a new home's folders.
cp "$share/patchgroupP4/Rock.xml" "$content/patchgroups/RockPack.xml"
cp "$share/patchgroupP4/Blues.xml" "$content/patchgroups/BluesPack.xml"
echo "Big amps." >"$content/patchgroups/RockPack.txt"

for song in BalladC FunkGroove; do
    mkdir -p "$content/rhythms/$song"
    cp "$share/song/$song.xml" "$content/rhythms/$song/${song}Song.xml"
    for id in $(sed -n 's:.*<Prm>\(.*\)</Prm>.*:\1:p' "$share/song/$song.xml" | sort -u); do
        cp "$share/rhythm/$id.xml" "$share/rhythm/$id.mid" "$content/rhythms/$song/"
    done
done

port=""
for candidate in $(shuf -i 20000-50000 -n 20); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
        port="$candidate"
        break
    fi
done
base="http://127.0.0.1:$port/"

# Indexing: usage, a refused group (nothing written), then the real index.
run "$indexer"
check "qel-content-index without arguments: exit status" 2 "$status"
run "$indexer" "$content" --base-url "file:///tmp"
check "qel-content-index with a file:// base: exit status" 2 "$status"
run "$indexer" --help
check "qel-content-index --help: exit status" 0 "$status"

echo "<not a group" >"$content/patchgroups/Broken.xml"
run "$indexer" "$content" --base-url "$base"
check "qel-content-index with a broken group: exit status" 1 "$status"
check "qel-content-index with a broken group: the line naming it" 1 "$(grep -c 'Broken.xml: not a patch group' "$work/err" || true)"
[ -e "$content/archive" ] && fail "a refused content folder got an index"
rm "$content/patchgroups/Broken.xml"

# A rhythm whose song plays patterns its folder lacks, and a file name a URL could not carry.
mkdir -p "$content/rhythms/Lonely"
cp "$share/song/BalladC.xml" "$content/rhythms/Lonely/"
run "$indexer" "$content" --base-url "$base"
check "qel-content-index with a song lacking its patterns: exit status" 1 "$status"
check "qel-content-index with a song lacking its patterns: the line naming it" 1 \
    "$(grep -c 'Lonely/BalladC.xml: plays the pattern' "$work/err" || true)"
rm -r "$content/rhythms/Lonely"
cp "$content/patchgroups/RockPack.xml" "$content/patchgroups/Rock Pack.xml"
run "$indexer" "$content" --base-url "$base"
check "qel-content-index with a space in a name: exit status" 1 "$status"
check "qel-content-index with a space in a name: the line naming it" 1 "$(grep -c 'Rock Pack.xml: the name cannot be served' "$work/err" || true)"
rm "$content/patchgroups/Rock Pack.xml"
[ -e "$content/archive" ] && fail "a refused content folder got an index"

run "$indexer" "$content" --base-url "$base" --new FunkGroove
check "qel-content-index: exit status" 0 "$status"
check "qel-content-index: one line per item" 4 "$(wc -l <"$work/out")"
index="$content/archive/qel_tools_data/P4v/DownloadInfo.xml"
[ -f "$index" ] || fail "no index written"

(cd "$content" && exec python3 -m http.server --bind 127.0.0.1 "$port") >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done

# The client: usage, no server, listing, downloading.
run "$client"
check "qel-download without arguments: exit status" 2 "$status"
run "$client" --help
check "qel-download --help: exit status" 0 "$status"
run "$client" --server "file:///etc" list
check "qel-download --server file://: exit status" 2 "$status"
run "$client" list
check "qel-download without a server: exit status" 2 "$status"
check "qel-download without a server: says how to set one" 1 "$(grep -c 'no download server is set: give one with --server URL' "$work/err" || true)"

run "$client" --server "$base" list
check "list: exit status" 0 "$status"
check "list: the rows" "patchgroup	Blues	-	-
patchgroup	Rock	-	-
rhythm	Ballad in C	-	-
rhythm	Funk Groove	new	-" "$(sort "$work/out")"

run "$client" --server "$base" get Rock "funk groove"
check "get: exit status" 0 "$status"
[ -f "$user/patchgroupP4/RockPack.xml" ] || fail "RockPack.xml not in the patch group folder"
[ -f "$user/song/FunkGrooveSong.xml" ] || fail "FunkGrooveSong.xml not in the song folder"
[ -f "$user/rhythm/FunkA.mid" ] || fail "the pattern files not in the rhythm folder: $(ls "$user/rhythm" | head -3)"
run "$client" --server "$base" list
check "list after get: downloaded" "patchgroup	Rock	-	downloaded" "$(grep Rock "$work/out")"

# The settings' server is used when --server is not given.
mkdir -p "$user/setting"
printf '<?xml version="1.0"?>\n<Setting><DownloadServer>%s</DownloadServer></Setting>\n' "$base" >"$user/setting/QelToolsP4v.xml"
run "$client" list
check "list with the settings' server: exit status" 0 "$status"

# Refused items: a missing file, a file:// URL, a hostile name, an unknown name. The good file of
# the same name stays as it was.
before="$(md5sum "$user/patchgroupP4/RockPack.xml")"
python3 - "$index" "$base" "$user" <<'PY'
import sys
path, base, user = sys.argv[1:]
text = open(path).read()
extra = (f'<Item name="Gone"><Urls><Url>{base}patchgroups/Gone.xml</Url></Urls></Item>'
         f'<Item name="Local"><Urls><Url>file://{user}/patchgroupP4/RockPack.xml</Url></Urls></Item>'
         f'<Item name="Hidden"><Urls><Url>{base}patchgroups/.RockPack.xml</Url></Urls></Item>'
         f'<Item name="Clash"><Urls><Url>{base}patchgroups/RockPack.xml</Url><Url>{base}nowhere/RockPack.xml</Url></Urls></Item>')
open(path, "w").write(text.replace("</Patchsets>", extra + "</Patchsets>"))
PY
run "$client" --server "$base" get Gone Local Hidden Clash Nothing Blues
check "refused items: exit status" 1 "$status"
check "refused items: one line each" 5 "$(wc -l <"$work/err")"
check "refused items: the 404 named" 1 "$(grep -c 'Gone:.*Gone.xml: the server answered HTTP 404' "$work/err" || true)"
check "refused items: the file URL" 1 "$(grep -c 'Local: file://.*only http and https' "$work/err" || true)"
check "refused items: the hidden name" 1 "$(grep -c 'Hidden:.*would be hidden' "$work/err" || true)"
check "refused items: the good item still downloaded" "patchgroup	Blues" "$(cat "$work/out")"
check "refused items: the old file kept" "$before" "$(md5sum "$user/patchgroupP4/RockPack.xml")"
[ -e "$user/patchgroupP4/Gone.xml" ] && fail "a refused item left a file"
leftovers="$(find "$user" -name '.*' | wc -l)"
check "refused items: no temporary left" 0 "$leftovers"

# Not while Qel Tools runs: get writes the user folders (list only reads them).
( exec 9<>"$XDG_RUNTIME_DIR/qel-tools.lock" && flock 9 && printf 'qel-tools %s\n' "$BASHPID" >"$XDG_RUNTIME_DIR/qel-tools.lock" && exec sleep 60 ) >/dev/null 2>&1 &
holder=$!
for _ in $(seq 200); do grep -q "^qel-tools $holder\$" "$XDG_RUNTIME_DIR/qel-tools.lock" 2>/dev/null && break; sleep 0.05; done
before="$(find "$user" -type f | sort | xargs -d '\n' md5sum)"
run "$client" --server "$base" get Blues
check "get while Qel Tools runs: exit status" 1 "$status"
check "get while Qel Tools runs: the reason" 1 "$(grep -c 'Qel Tools is running; quit it first' "$work/err" || true)"
check "get while Qel Tools runs: nothing written" "$before" "$(find "$user" -type f | sort | xargs -d '\n' md5sum)"
run "$client" --server "$base" list
check "list while Qel Tools runs: exit status" 0 "$status"
kill "$holder"; wait "$holder" 2>/dev/null || true; holder=""

# Servers that never finish: one trickling 150 bytes a second, one steady but endless. With the
# limits scaled to a fiftieth (an index may take 1.2 s, at least 1024 bytes a second over each
# 0.6 s) each request ends, saying which limit it exceeded.
slow_port=""
for candidate in $(shuf -i 20000-50000 -n 20); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then slow_port="$candidate"; break; fi
done
python3 - "$slow_port" <<'PY' >/dev/null 2>&1 &
import http.server, socketserver, sys, time
class Slow(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        rate = 150 if self.path.startswith('/trickle') else 8192
        self.send_response(200)
        self.send_header('Content-Length', str(4 * 1024 * 1024))
        self.end_headers()
        try:
            for _ in range(600):
                self.wfile.write(b'<' * (rate // 10)); self.wfile.flush(); time.sleep(0.1)
        except (BrokenPipeError, ConnectionResetError):
            pass
    def log_message(self, *args):
        pass
socketserver.ThreadingTCPServer.allow_reuse_address = True
socketserver.ThreadingTCPServer.daemon_threads = True
socketserver.ThreadingTCPServer(('127.0.0.1', int(sys.argv[1])), Slow).serve_forever()
PY
slow=$!
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$slow_port") 2>/dev/null && break; sleep 0.1; done
# The bound: ten times what a listing from the good server takes in this run, plus the index's
# scaled deadline.
start=$(date +%s%N)
run "$client" --server "$base" list
bound_ms=$((10 * (($(date +%s%N) - start) / 1000000 + 60000 / 50)))
while IFS='|' read -r path says; do
    start=$(date +%s%N)
    QEL_DOWNLOAD_TIME_SCALE=0.02 run timeout 60 "$client" --server "http://127.0.0.1:$slow_port/$path" list
    ms=$((($(date +%s%N) - start) / 1000000))
    check "a server that $path: exit status" 1 "$status"
    check "a server that $path: one line" 1 "$(wc -l <"$work/err")"
    grep -qF -- "$says" "$work/err" || fail "a server that $path: the line lacks '$says': $(cat "$work/err")"
    [ "$ms" -lt "$bound_ms" ] || fail "a server that $path held the tool for $ms ms (bound $bound_ms ms)"
done <<'EOF'
trickle|arrived slower than the slowest rate a download may have, 1024 bytes a second
steady|took longer than the 1.2 s allowed for the index
EOF
kill "$slow"; wait "$slow" 2>/dev/null || true; slow=""

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "qel-download: all checks passed"
