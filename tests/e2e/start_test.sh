#!/bin/bash
# The real program under Xvfb with a fresh prefix: the main window "Kavrum 1.23 - " shows, a
# screenshot of the screen is saved, and the program is ended again.
#   start_test.sh BIN_DIR SHOT_FILE
# BIN_DIR holds kavrum (and jar32 beside it); SHOT_FILE is where the screenshot goes
# (build/kavrum-start.png). Needs xvfb-run, xwininfo (x11-utils) and import (imagemagick).
set -euo pipefail
kv_name=start_test
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_lib.sh"

bin=${1:?usage: start_test.sh BIN_DIR SHOT_FILE}
shot=${2:?usage: start_test.sh BIN_DIR SHOT_FILE}

kv_need xvfb-run xwininfo import
[ -x "$bin/kavrum" ] || { echo "start_test: no $bin/kavrum" >&2; exit 1; }

kv_make_work kavrum

# Runs inside the virtual display: start, wait for the window, take the picture, end.
kv_inside <<'INSIDE'
bin=$1 shot=$2 work=$3
kv_isolate "$work"

"$bin/kavrum" >"$work/kavrum.log" 2>&1 &
pid=$!

# The window appears within seconds; give a slow machine 60.
found=
for _ in $(seq 600); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" && status=0 || status=$?
        echo "start_test: kavrum ended before its window showed (status $status)" >&2
        cat "$work/kavrum.log" >&2
        exit 1
    fi
    if output_matches -F '"Kavrum 1.23 - "' xwininfo -root -tree; then
        found=yes
        break
    fi
    sleep 0.1
done
if [ -z "$found" ]; then
    echo "start_test: no window \"Kavrum 1.23 - \" after 60 s" >&2
    xwininfo -root -tree >&2 || true
    kill "$pid" 2>/dev/null || true
    exit 1
fi
# The application's title is the window's class, which task bars show beside the caption.
if ! output_matches -F '"Kavrum 1.23 - ": ("kavrum" "Kavrum 1.23")' xwininfo -root -tree; then
    echo "start_test: the window does not carry the application title \"Kavrum 1.23\"" >&2
    xwininfo -root -tree | grep '"Kavrum 1.23 - "' >&2
    kill "$pid" 2>/dev/null || true
    exit 1
fi
# Let the first activation finish painting before the picture is taken (the picture is for
# people; nothing is judged by it).
sleep 1
mkdir -p "$(dirname "$shot")"
import -window root "$shot"

kill -0 "$pid" || { echo "start_test: kavrum died after showing its window" >&2; exit 1; }
[ -d "$KAVRUM_PREFIX/dosdevices" ] || { echo "start_test: no prefix made in $KAVRUM_PREFIX" >&2; exit 1; }
[ ! -e "$work/home/.local/share/kavrum" ] || { echo "start_test: the user's own prefix was touched" >&2; exit 1; }
kill -TERM "$pid"
wait "$pid" || true
INSIDE

kv_xvfb 1024x768x24 "$bin" "$shot" "$work"
[ -s "$shot" ] || { echo "start_test: no screenshot in $shot" >&2; exit 1; }
echo "start_test: the main window showed; screenshot in $shot"
