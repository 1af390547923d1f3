#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# The Debian package of `make deb`, packed from this build tree: its control fields and contents,
# installed into a throwaway root with dpkg, started from there (--screenshot, under the display
# the test runs on), removed again leaving nothing behind, and checked by lintian (no errors),
# appstreamcli (the metainfo), desktop-file-validate (the desktop entry) and man (the pages). Its
# copyright file is machine-readable and names the project's licence, as the metainfo does.
set -euo pipefail

build="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
id=io.github.qeltools.QelTools
programs="qel-tools qel-archive qel-pedal qel-pitch qel-render-instrument qel-render-song qel-stretch qel-toolset"
programs="$programs qel-search"

# Packed with the quickest compression lintian accepts: the test checks the package, not its size.
cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/pkg/qel-tools_*.deb)

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = qel-tools ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = sound ] || fail "Section is '$(field Section)'"
field Maintainer | grep -Eq '^[^<]+ <[^@ ]+@[^> ]+>$' || fail "Maintainer is '$(field Maintainer)'"
for library in libasound2 libjack libudev1 libfreetype6 libx11-6 libxext6 libxrandr2 libsndfile1 libsoxr0; do
    field Depends | grep -q "$library" || fail "Depends lacks $library: $(field Depends)"
done
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "no long description"
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -Eq 'postinst|postrm|preinst|prerm' \
    && fail "the package has maintainer scripts: $(dpkg-deb --ctrl-tarfile "$deb" | tar -t | tr '\n' ' ')"

# Contents.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/contents"
expect() { grep -qx "$1" "$work/contents" || fail "the package lacks $1"; }
for program in $programs; do
    expect "/usr/bin/$program"
    expect "/usr/share/man/man1/$program.1.gz"
done
for size in 16 22 24 32 48 64 128 256 512; do expect "/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"; done
expect "/usr/share/icons/hicolor/scalable/apps/$id.svg"
expect "/usr/share/applications/$id.desktop"
expect "/usr/share/metainfo/$id.metainfo.xml"
expect /usr/share/doc/qel-tools/copyright
for picture in main-window editor jam librarian tuner; do expect "/usr/share/doc/qel-tools/screenshots/$picture.png"; done
expect /usr/share/qel-tools/resources/Common.yrc
expect /usr/share/qel-tools/resources/Embedded2x.yrc

# Installed into a root of its own, as dpkg installs it.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$deb" >"$work/dpkg.log" 2>&1 \
    || { cat "$work/dpkg.log" >&2; fail "dpkg could not install the package"; }

# What ends up where.
for size in 16 48 512; do
    [ "$(od -An -tu1 -j16 -N8 "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" | awk '{ print $3*256+$4 "x" $7*256+$8 }')" = "${size}x${size}" ] \
        || fail "the ${size}x${size} icon has another size"
done
elf_in_share=$(find "$root/usr/share" -type f -exec sh -c 'head -c 4 "$1" | grep -q "ELF" && echo "$1"' _ {} \;)
[ -z "$elf_in_share" ] || fail "shared objects under /usr/share: $elf_in_share"
for module in Dadori_Rovur.qel Rivizadoduv.qel Tuner.qel rhythmmachine.so; do
    target=$(readlink -f "$root/usr/share/qel-tools/resources/$module")
    [ "$target" = "$root/usr/lib/qel-tools/modules/$module" ] && [ -f "$target" ] \
        || fail "$module is not linked from the resources to /usr/lib/qel-tools/modules"
done
for rules in "$root"/lib/udev/rules.d/* "$root"/usr/lib/udev/rules.d/*; do
    [ -e "$rules" ] || continue
    grep -q 'TAG+="uaccess"' "$rules" && grep -q 'ATTRS{idVendor}' "$rules" && grep -q 'ATTRS{idProduct}' "$rules" \
        || fail "$rules does not give the pedal to the user at the seat (TAG+=\"uaccess\" for its vendor and product)"
    grep -Eq 'MODE="0?666"|GROUP=' "$rules" && fail "$rules opens the device by mode or group"
done

# The licence, where the package says it: the metainfo and the copyright file (DEP-5: a header
# paragraph, then Files paragraphs whose every licence name has a stand-alone License paragraph
# with its text, the whole package under the project's own).
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$root/usr/share/metainfo/$id.metainfo.xml" \
    || fail "the metainfo names another project licence"
python3 - "$root/usr/share/doc/qel-tools/copyright" <<'PY' || fail "the copyright file is not DEP-5 as the package needs it"
import re
import sys

text = open(sys.argv[1], encoding="utf-8").read()
paragraphs = [p for p in re.split(r"\n\s*\n", text.strip()) if p.strip()]

def fields(paragraph):
    result, name = {}, None
    for line in paragraph.split("\n"):
        if line.startswith((" ", "\t")) and name:
            result[name] += "\n" + line.strip()
        else:
            name, _, value = line.partition(":")
            if not _ or not re.fullmatch(r"[A-Za-z][A-Za-z0-9-]*", name):
                sys.exit("not a field: %r" % line)
            result[name] = value.strip()
    return result

header, rest = fields(paragraphs[0]), [fields(p) for p in paragraphs[1:]]
if header.get("Format") != "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/":
    sys.exit("the first paragraph has no Format field of copyright-format 1.0")
files = [p for p in rest if "Files" in p]
texts = {p["License"].split("\n")[0]: p["License"] for p in rest if "Files" not in p}
if not files or files[0]["Files"] != "*" or files[0].get("License") != "GPL-3+":
    sys.exit("the first Files paragraph does not put the package (*) under GPL-3+")
for p in files:
    if not p.get("Copyright") or not p.get("License"):
        sys.exit("Files: %s lacks Copyright or License" % p["Files"])
    for name in re.split(r"\s+(?:and|or)\s+", p["License"].split("\n")[0]):
        if "\n" not in p["License"] and "\n" not in texts.get(name, ""):
            sys.exit("Files: %s names %s, whose text is nowhere" % (p["Files"], name))
for name, body in texts.items():
    if name.startswith("GPL") and "/usr/share/common-licenses/GPL-3" not in body:
        sys.exit("License: %s does not point to /usr/share/common-licenses/GPL-3" % name)
PY

desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -qx "Icon=$id" "$root/usr/share/applications/$id.desktop" || fail "the desktop entry names another icon"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 \
    || { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
for program in $programs; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$program.1.gz" 2>&1 >"$work/man.txt")
    [ -z "$warnings" ] || fail "the manual page of $program: $warnings"
    grep -q "SYNOPSIS" "$work/man.txt" && grep -q "$program" "$work/man.txt" || fail "the manual page of $program is empty"
done

# Started from there, it finds its resources and modules beside itself.
mkdir -p "$work/home"
HOME="$work/home" ASAN_OPTIONS=detect_leaks=0 "$root/usr/bin/qel-tools" --simulated-pedal --screenshot "$work/shot.png" \
    >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; fail "the installed qel-tools did not start and shoot"; }
[ "$(od -An -tu1 -j16 -N8 "$work/shot.png" | awk '{ print $3*256+$4 "x" $7*256+$8 }')" = "702x552" ] \
    || fail "the installed qel-tools wrote no window picture"
# ... and shows the floor of effect pedals drawn from its archives as the build tree's copy does.
mkdir -p "$work/home2"
HOME="$work/home2" ASAN_OPTIONS=detect_leaks=0 "$build/bin/qel-tools" --simulated-pedal --screenshot "$work/built.png" \
    >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; fail "the build tree's qel-tools did not start and shoot"; }
# The floor differs a little between two runs (the meters and LEDs live); without its archives
# the panels are missing and it differs by far more.
difference=$(python3 - "$work/shot.png" "$work/built.png" "$(dirname "$0")" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
from png_region import read_png
_, h, c, a = read_png(sys.argv[1])
_, _, d, b = read_png(sys.argv[2])
top, total, count = h - 500, 0, 0
for y in range(top + 354, top + 500):
    for x in range(1, 653):
        total += sum(abs(a[y][x * c + k] - b[y][x * d + k]) for k in range(3))
        count += 3
print("%.1f" % (total / count))
PY
)
awk -v d="$difference" 'BEGIN { exit !(d < 6) }' \
    || fail "the installed qel-tools shows another effects floor than the build tree's (mean difference $difference)"
"$root/usr/bin/qel-pitch" --help >/dev/null 2>&1 || fail "the installed qel-pitch --help"

# Removed: nothing of it is left.
dpkg --root="$root" --log=/dev/null --force-not-root --purge qel-tools >"$work/dpkg.log" 2>&1 \
    || { cat "$work/dpkg.log" >&2; fail "dpkg could not remove the package"; }
left=$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/lib" -not -path "$root/var/lib/dpkg*")
[ -z "$left" ] || fail "left after removal: $(echo "$left" | head -5)"

# Debian's own checks: errors fail, warnings are listed.
if command -v lintian >/dev/null; then
    lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 \
        || { cat "$work/lintian.log" >&2; fail "lintian found errors"; }
    grep -E '^[WE]:' "$work/lintian.log" || true
else
    fail "lintian is not installed (scripts/install-deps installs it)"
fi

echo "ok"
