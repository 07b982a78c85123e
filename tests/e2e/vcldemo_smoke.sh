#!/bin/bash
# The window layer's demonstration form in a real X window under Xvfb: it must come up, paint,
# leave a screenshot of the screen, and end cleanly when its window is closed.
#   vcldemo_smoke.sh VCLDEMO SHOT_FILE
# Needs xvfb-run (xvfb, xauth) and import and identify (imagemagick).
set -euo pipefail

demo=${1:?usage: vcldemo_smoke.sh VCLDEMO SHOT_FILE}
shot=${2:?usage: vcldemo_smoke.sh VCLDEMO SHOT_FILE}

for tool in xvfb-run import identify; do
    if ! command -v "$tool" >/dev/null; then
        echo "vcldemo_smoke: $tool is missing" >&2
        exit 1
    fi
done
[ -x "$demo" ] || { echo "vcldemo_smoke: no $demo" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vcldemo-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"

cat >"$work/inside.sh" <<'INSIDE'
#!/bin/bash
set -euo pipefail
demo=$1 shot=$2 work=$3
export KAVRUM_PREFIX=$work/prefix HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/runtime
unset QT_QPA_PLATFORM   # a real X window, not the offscreen platform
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
chmod +x "$work/inside.sh"

xvfb-run -a -s "-screen 0 800x600x24" "$work/inside.sh" "$demo" "$shot" "$work"

# The picture must exist and show more than an empty screen.
size=$(identify -format '%w %h' "$shot")
colors=$(identify -format '%k' "$shot")
echo "vcldemo_smoke: $shot is $size with $colors colours"
[ "$size" = "800 600" ] || { echo "vcldemo_smoke: unexpected size $size" >&2; exit 1; }
[ "$colors" -gt 16 ] || { echo "vcldemo_smoke: the screen looks empty" >&2; exit 1; }
