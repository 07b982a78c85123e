#!/bin/bash
# The file browser in a real X window under Xvfb, over a folder of the kinds of entries a Linux
# home holds, in the details and icon views and in the drive view: each must come up and paint
# its rows with icons; the screenshots stay for a look. In the list view (the add dialog's) every
# name shows whole.
#   browser_shot.sh BROWSERDEMO SHOT_PREFIX      (writes SHOT_PREFIX-details.png, -icons.png, -list.png, -small.png, -drives.png)
# Needs xvfb-run (xvfb, xauth) and import and identify (imagemagick).
set -euo pipefail
kv_name=browser_shot
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_lib.sh"

demo=${1:?usage: browser_shot.sh BROWSERDEMO SHOT_PREFIX}
prefix=${2:?usage: browser_shot.sh BROWSERDEMO SHOT_PREFIX}

kv_need xvfb-run import identify
[ -x "$demo" ] || { echo "browser_shot: no $demo" >&2; exit 1; }

kv_make_work browser

# A folder as a user's home holds it.
sample=$work/sample
mkdir -p "$sample"/{Documents,Pictures,Projects,.config}
printf 'hello\n' >"$sample/notes.txt"
printf 'x%.0s' {1..3000} >"$sample/report.pdf"
printf 'x' >"$sample/photo.png"
printf 'x' >"$sample/backup.tar.gz"
printf 'x' >"$sample/song.mp3"
printf 'x' >"$sample/index.html"
printf 'x' >"$sample/main.c"
printf '#!/bin/sh\n' >"$sample/build.sh"
chmod +x "$sample/build.sh"
printf 'x' >"$sample/README"
printf 'x' >"$sample/what?.txt"
truncate -s 5G "$sample/disk.iso"
ln -s notes.txt "$sample/notes-link.txt"
ln -s nowhere "$sample/broken-link"
mkfifo "$sample/pipe"

kv_inside <<'INSIDE'
demo=$1 prefix=$2 work=$3 sample=$4
kv_isolate "$work"
shoot() { # NAME ARG...
    local name=$1
    shift
    rm -f "$work/ready" "$work/close"
    mkfifo "$work/ready" "$work/close"
    "$demo" --folder "$sample" --ready "$work/ready" --close "$work/close" "$@" &
    local pid=$!
    if ! read -r -t 60 line <>"$work/ready" || [ "$line" != ready ]; then
        echo "browser_shot: the $name window did not come up" >&2
        kill "$pid" 2>/dev/null || true
        exit 1
    fi
    sleep 0.5
    import -window root "$prefix-$name.png"
    echo close >"$work/close"
    wait "$pid"
}
shoot details --view report
shoot icons --view icon
shoot list --view list
shoot small --view small
shoot drives --view report --drives
INSIDE

kv_xvfb 800x560x24 "$demo" "$prefix" "$work" "$sample"

for name in details icons list small drives; do
    shot=$prefix-$name.png
    colors=$(identify -format '%k' "$shot")
    echo "browser_shot: $shot has $colors colours"
    # Icons bring colour: a screen of text and frames alone has a few dozen shades.
    [ "$colors" -gt 64 ] || { echo "browser_shot: $shot shows no icons" >&2; exit 1; }
done
