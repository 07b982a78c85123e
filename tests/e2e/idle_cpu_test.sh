#!/bin/bash
# The real program sits idle under Xvfb, once with no archive and once with an archive of three
# members open: over a few seconds with nothing happening it must use well under 2 % of one core
# (its CPU time read from /proc). A screenshot of each is saved.
#   idle_cpu_test.sh BIN_DIR SHOT_STEM
# BIN_DIR holds kavrum and jar32; the screenshots go to SHOT_STEM-empty.png and
# SHOT_STEM-archive.png. Needs xvfb-run, xwininfo (x11-utils) and import (imagemagick).
set -euo pipefail
kv_name=idle_cpu_test
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_lib.sh"

bin=${1:?usage: idle_cpu_test.sh BIN_DIR SHOT_STEM}
stem=${2:?usage: idle_cpu_test.sh BIN_DIR SHOT_STEM}

kv_need xvfb-run xwininfo import getconf
bin=$(cd "$bin" && pwd)
stem=$(realpath -m "$stem")
for program in kavrum jar32; do
    [ -x "$bin/$program" ] || { echo "idle_cpu_test: no $bin/$program" >&2; exit 1; }
done

kv_make_work kavrum
mkdir -p "$work/src/docs"

kv_inside <<'INSIDE'
bin=$1 stem=$2 work=$3
kv_isolate "$work"
kv_configured "$KAVRUM_PREFIX"

cd "$work/src"
printf 'one\n' > one.txt
printf 'two\n' > docs/two.txt
printf 'three\n' > docs/three.txt
"$bin/jar32" a "$work/three.j" -r '*.*' > "$work/jar32.log"
cd "$work"

ticks_per_second=$(getconf CLK_TCK)
# The process's user and system time in clock ticks, all its threads together (fields 14 and 15
# of /proc/PID/stat, counted after the parenthesised command name).
cpu_ticks() {
    local stat
    stat=$(<"/proc/$1/stat")
    stat=${stat##*) }
    set -- $stat
    echo $(( ${12} + ${13} ))
}

# idle LABEL TITLE ARG...: starts kavrum with the arguments, waits for the window TITLE, lets it
# settle, then measures its CPU time over a quiet stretch.
idle() {
    local label=$1 title=$2
    shift 2
    "$bin/kavrum" "$@" >"$work/kavrum-$label.log" 2>&1 &
    local pid=$!
    local shown=
    for _ in $(seq 600); do
        kill -0 "$pid" 2>/dev/null || { echo "idle_cpu_test: kavrum ($label) ended early" >&2; cat "$work/kavrum-$label.log" >&2; exit 1; }
        if output_matches -F "\"$title\"" xwininfo -root -tree; then
            shown=yes
            break
        fi
        sleep 0.1
    done
    if [ -z "$shown" ]; then
        echo "idle_cpu_test: no window \"$title\" ($label) after 60 s" >&2
        kill "$pid" 2>/dev/null || true
        exit 1
    fi
    # The first activation, the listing and the first paints are done once a second passes
    # without a clock tick of work (longer on a busy machine); a program that never sleeps does
    # not get there, and is measured all the same after 20 s.
    local last now
    last=$(cpu_ticks "$pid")
    for _ in $(seq 20); do
        sleep 1
        now=$(cpu_ticks "$pid")
        [ "$now" -eq "$last" ] && break
        last=$now
    done
    local seconds=5
    local before after used
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    used=$((after - before))
    # Per mille of one core, so that shell arithmetic stays whole.
    local permille=$((used * 1000 / (seconds * ticks_per_second)))
    echo "idle_cpu_test: $label: $used ticks in ${seconds} s (${permille} per mille of a core)"
    import -window root "$stem-$label.png"
    kill -TERM "$pid"
    wait "$pid" || true
    if [ "$permille" -ge 20 ]; then
        echo "idle_cpu_test: an idle kavrum ($label) used $permille per mille of a core (limit 20)" >&2
        exit 1
    fi
}

idle empty "Kavrum 1.23 - "
idle archive "Kavrum 1.23 - Z:${work//\//\\}\\three.j" "$work/three.j"
INSIDE

mkdir -p "$(dirname "$stem")"
kv_xvfb 1024x768x24 "$bin" "$stem" "$work"
for label in empty archive; do
    [ -s "$stem-$label.png" ] || { echo "idle_cpu_test: no screenshot $stem-$label.png" >&2; exit 1; }
done
echo "idle_cpu_test: kavrum sleeps when idle; screenshots in $stem-empty.png and $stem-archive.png"
