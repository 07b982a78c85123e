#!/bin/bash
# The real program and jar32 under Xvfb, driven by real key presses and clicks (xdotool): Ctrl+A
# opens the add dialog on the configured add folder, two files and a folder are picked in its
# browser with clicks (Ctrl held for the second and third), "Recurse folders" is ticked, "Add"
# pressed, and the archive and the window's listing then hold the new members, the folder's
# sub-folder included. Jobs run with their console shown, in a stand-in terminal that records what
# it ran. Screenshots of the dialog's three pages, the browser showing the folder with its icons,
# and of the window afterwards.
#   add_test.sh BIN_DIR SHOT_STEM
# BIN_DIR holds kavrum and jar32; the shots go to SHOT_STEM-options.png, SHOT_STEM-switches.png,
# SHOT_STEM-more.png and SHOT_STEM-done.png.
# Needs xvfb-run, xwininfo (x11-utils), xdotool and import (imagemagick).
set -euo pipefail
kv_name=add_test
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_lib.sh"

bin=${1:?usage: add_test.sh BIN_DIR SHOT_STEM}
stem=${2:?usage: add_test.sh BIN_DIR SHOT_STEM}

kv_need xvfb-run xwininfo xdotool import
bin=$(cd "$bin" && pwd)
stem=$(realpath -m "$stem")
for program in kavrum jar32; do
    [ -x "$bin/$program" ] || { echo "add_test: no $bin/$program" >&2; exit 1; }
done

kv_make_work kavrum
mkdir -p "$work/to add/docs/deeper" "$work/my archives"

kv_inside <<'INSIDE'
bin=$1 stem=$2 work=$3
kv_isolate "$work"
# The dialog opens in the configured add folder (the choice 2), in the hive's escaped form.
folder=$(printf 'Z:%s' "$work/to add" | sed 's|/|\\\\|g')
kv_configured "$KAVRUM_PREFIX" '"Add Folder"=dword:00000002' "\"Add Directory\"=\"$folder\""

# A folder of files of several types, and an archive of one member elsewhere.
cd "$work/to add"
printf 'alpha\n' > a.txt
printf 'bravo\n' > b.png
printf 'charlie\n' > notes.pdf
printf '#!/bin/sh\n' > script.sh
printf 'delta\n' > docs/d.txt
printf 'echo\n' > docs/deeper/e.txt
cd "$work/my archives"
printf 'old\n' > old.txt
path="$work/my archives/one file.j"
"$bin/jar32" a "$path" old.txt > "$work/jar32.log"
rm old.txt
cd "$work"

# The stand-in terminal: "-T TITLE -e PROGRAM ARGUMENTS...", the title and the output recorded.
cat > "$work/terminal.sh" <<'TERMINAL'
#!/bin/bash
log=${0%/*}/console.log
[ "$1" = -T ] && { printf 'title: %s\n' "$2" >> "$log"; shift 2; }
[ "$1" = -e ] && shift
exec "$@" >> "$log" 2>&1 < /dev/null
TERMINAL
chmod 700 "$work/terminal.sh"
export KAVRUM_TERMINAL=$work/terminal.sh

"$bin/kavrum" "$path" >"$work/kavrum.log" 2>&1 &
pid=$!

# click DIALOG X Y [KEY]: a click at (X, Y) in the window, with KEY held down when given.
click() {
    if [ -n "${4:-}" ]; then
        xdotool keydown "$4" mousemove --window "$1" "$2" "$3" click 1 keyup "$4"
    else
        xdotool mousemove --window "$1" "$2" "$3" click 1
    fi
    sleep 0.3
}

title="Kavrum 1.23 - Z:${path//\//\\}"
wait_for "main window" shown "$title"
wait_for "listing" listing_says 1
wait_for "the listing's end" job_over
sleep 0.5
no_box

focus "$title" > /dev/null
xdotool key ctrl+a
wait_for "add dialog" shown "Add dialog"
sleep 0.5
dlg=$(focus "Add dialog")
no_box

# The browser lists the folder in its list style, folders first, a row every 20 pixels from 41:
# docs, a.txt, b.png, notes.pdf, script.sh. Pick docs, then a.txt and b.png with Ctrl held.
click "$dlg" 50 41
click "$dlg" 50 61 ctrl
click "$dlg" 50 81 ctrl
import -window "$dlg" "$stem-options.png"
# The other two pages, then back to the first.
click "$dlg" 103 213
import -window "$dlg" "$stem-switches.png"
click "$dlg" 185 213
import -window "$dlg" "$stem-more.png"
click "$dlg" 40 213
# "Recurse folders", then "Add".
click "$dlg" 22 370
click "$dlg" 320 234
wait_for "add dialog closing" gone "Add dialog"

wait_for "the job" grep -qs '^title: Kavrum - Jar32$' "$work/console.log"
wait_for "the new listing" listing_says 5
wait_for "the new listing's end" job_over
sleep 0.5
no_box
members=$("$bin/jar32" l "$path" | sed -n 's/^ *[0-9][0-9]*  [-a-z]*   [0-9-]* [0-9:]*  //p' | sort | tr '\n' ' ')
[ "$members" = "a.txt b.png d.txt e.txt old.txt " ] || fail "the archive holds: $members"
output_matches -F '"docs\deeper\" directory' "$bin/jar32" l "$path" || fail "no docs\deeper: $("$bin/jar32" l "$path")"
[ -f "$work/to add/a.txt" ] || fail "a.txt was moved, not added"
grep -q 'Adding' "$work/console.log" || fail "jar32 said nothing of adding"

import -window "$(window "$title")" "$stem-done.png"
kill -TERM "$pid"
wait "$pid" || true
INSIDE

kv_xvfb 1024x768x24 "$bin" "$stem" "$work"
for shot in "$stem-options.png" "$stem-switches.png" "$stem-more.png" "$stem-done.png"; do
    [ -s "$shot" ] || { echo "add_test: no screenshot $shot" >&2; exit 1; }
done
echo "add_test: two files and a folder added with its sub-folders and listed; screenshots $stem-*.png"
