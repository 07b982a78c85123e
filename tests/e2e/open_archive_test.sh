#!/bin/bash
# The real program under Xvfb with a fresh prefix, given a jar32 archive of three members on its
# command line, in a folder and under a name that hold blanks: the window title names the archive,
# jar32's listing is made, no error box shows, and a screenshot of the screen is saved.
#   open_archive_test.sh BIN_DIR SHOT_FILE
# BIN_DIR holds kavrum and jar32; SHOT_FILE is where the screenshot goes (build/kavrum-open.png).
# Needs xvfb-run, xwininfo (x11-utils) and import (imagemagick).
set -euo pipefail
kv_name=open_archive_test
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_lib.sh"

bin=${1:?usage: open_archive_test.sh BIN_DIR SHOT_FILE}
shot=${2:?usage: open_archive_test.sh BIN_DIR SHOT_FILE}

kv_need xvfb-run xwininfo import
bin=$(cd "$bin" && pwd)
shot=$(realpath -m "$shot")
for program in kavrum jar32; do
    [ -x "$bin/$program" ] || { echo "open_archive_test: no $bin/$program" >&2; exit 1; }
done

kv_make_work kavrum
mkdir -p "$work/src/docs" "$work/my archives"

kv_inside <<'INSIDE'
bin=$1 shot=$2 work=$3
kv_isolate "$work"
kv_configured "$KAVRUM_PREFIX"

# The archive: three members, two of them in a folder. Only quotes keep its name one argument on
# the command lines that reach jar32.
path="$work/my archives/three files.j"
cd "$work/src"
printf 'one\n' > one.txt
printf 'two\n' > docs/two.txt
printf 'three\n' > docs/three.txt
"$bin/jar32" a "$path" -r '*.*' > "$work/jar32.log"
cd "$work"

# Z: is the root, so the archive's name in Windows form is its path with backslashes.
archive="Z:${path//\//\\}"
title="Kavrum 1.23 - $archive"

"$bin/kavrum" "$path" >"$work/kavrum.log" 2>&1 &
pid=$!

windows() { xwininfo -root -tree 2>/dev/null || true; }
fail() {
    echo "open_archive_test: $1" >&2
    windows | grep '"' >&2 || true
    cat "$work/kavrum.log" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
}
alive() { kill -0 "$pid" 2>/dev/null || fail "kavrum ended early"; }
# Message boxes are captioned by their type.
boxes() { windows | grep -E '^ *0x[0-9a-f]+ "(Error|Confirm|Information|Warning)"' || true; }

# The window and the listing come within seconds; give a slow machine 60.
for _ in $(seq 600); do
    alive
    [ -z "$(boxes)" ] || fail "a message box showed: $(boxes)"
    if windows | grep -qF "\"$title\"" && listing_says 3; then
        break
    fi
    sleep 0.1
done
windows | grep -qF "\"$title\"" || fail "no window \"$title\" after 60 s"
listing_says 3 || fail "jar32's listing of three members was not made"
# The parse follows the listing at once: watch a moment for an error box or a title that changes.
for _ in $(seq 20); do
    alive
    [ -z "$(boxes)" ] || fail "a message box showed: $(boxes)"
    windows | grep -qF "\"$title\"" || fail "the title changed from \"$title\""
    sleep 0.1
done
windows | grep -F "\"$title\""
mkdir -p "$(dirname "$shot")"
import -window root "$shot"
kill -TERM "$pid"
wait "$pid" || true
INSIDE

kv_xvfb 1024x768x24 "$bin" "$shot" "$work"
[ -s "$shot" ] || { echo "open_archive_test: no screenshot in $shot" >&2; exit 1; }
echo "open_archive_test: the archive opened; screenshot in $shot"
