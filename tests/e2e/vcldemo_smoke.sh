#!/bin/bash
# The window layer's demonstration form in a real X window under Xvfb: it must come up, paint,
# leave a screenshot of the screen, and end cleanly when its window is closed.
#   vcldemo_smoke.sh VCLDEMO SHOT_FILE
# Needs xvfb-run (xvfb, xauth) and import and identify (imagemagick).
set -euo pipefail
kv_name=vcldemo_smoke
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_lib.sh"

demo=${1:?usage: vcldemo_smoke.sh VCLDEMO SHOT_FILE}
shot=${2:?usage: vcldemo_smoke.sh VCLDEMO SHOT_FILE}

kv_need xvfb-run import identify
[ -x "$demo" ] || { echo "vcldemo_smoke: no $demo" >&2; exit 1; }

kv_make_work vcldemo

kv_inside <<'INSIDE'
demo=$1 shot=$2 work=$3
kv_isolate "$work"
mkfifo "$work/ready" "$work/close"
"$demo" --ready "$work/ready" --close "$work/close" &
pid=$!
# The demo writes one line once its window is on the screen; give up after 60 s.
if ! read -r -t 60 line <>"$work/ready" || [ "$line" != ready ]; then
    echo "vcldemo_smoke: the window did not come up" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
fi
import -window root "$shot"
# Closing the window must end the program cleanly (no crash while it tears down); a hang
# runs into the test's time limit.
echo close >"$work/close"
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
    echo "vcldemo_smoke: the demo ended with status $status after its window closed" >&2
    exit 1
fi
INSIDE

kv_xvfb 800x600x24 "$demo" "$shot" "$work"

# The picture must exist and show more than an empty screen.
size=$(identify -format '%w %h' "$shot")
colors=$(identify -format '%k' "$shot")
echo "vcldemo_smoke: $shot is $size with $colors colours"
[ "$size" = "800 600" ] || { echo "vcldemo_smoke: unexpected size $size" >&2; exit 1; }
[ "$colors" -gt 16 ] || { echo "vcldemo_smoke: the screen looks empty" >&2; exit 1; }
