#!/bin/bash
# The real program and jar32 under Xvfb, driven by real key presses and clicks (xdotool): extract
# selected members and all members into new folders typed as Linux paths (contents and times
# compared with the originals), extract over existing files with "Overwrite existing files"
# unticked (they stay) and ticked (they are replaced), delete two members and see the listing
# shrink, and view the last one through KAVRUM_OPEN pointing at a recorder. Jobs run with their
# console shown, in a stand-in terminal that records what it ran. Screenshots of both dialogs.
#   members_test.sh BIN_DIR SHOT_STEM
# BIN_DIR holds kavrum and jar32; the shots go to SHOT_STEM-extract.png and SHOT_STEM-delete.png.
# Needs xvfb-run, xwininfo (x11-utils), xdotool and import (imagemagick).
set -euo pipefail
kv_name=members_test
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_lib.sh"

bin=${1:?usage: members_test.sh BIN_DIR SHOT_STEM}
stem=${2:?usage: members_test.sh BIN_DIR SHOT_STEM}

kv_need xvfb-run xwininfo xdotool import
bin=$(cd "$bin" && pwd)
stem=$(realpath -m "$stem")
for program in kavrum jar32; do
    [ -x "$bin/$program" ] || { echo "members_test: no $bin/$program" >&2; exit 1; }
done

kv_make_work kavrum
mkdir -p "$work/src/docs/sub" "$work/my archives"

kv_inside <<'INSIDE'
bin=$1 stem=$2 work=$3
kv_isolate "$work"
kv_configured "$KAVRUM_PREFIX"

# Three members with known times, one in a folder and one deeper.
cd "$work/src"
printf 'alpha\n' > a.txt
printf 'bravo\n' > docs/b.txt
printf 'charlie\n' > docs/sub/c.txt
touch -d '2001-05-17 13:45:10' a.txt
touch -d '2002-06-18 14:46:11' docs/b.txt
touch -d '2003-07-19 15:47:12' docs/sub/c.txt
path="$work/my archives/three files.j"
"$bin/jar32" a "$path" -r '*.*' > "$work/jar32.log"
cd "$work"

# The stand-in terminal: "-T TITLE -e PROGRAM ARGUMENTS...", the title and the output recorded.
cat > "$work/terminal.sh" <<'TERMINAL'
#!/bin/bash
log=${0%/*}/console.log
[ "$1" = -T ] && { printf 'title: %s\n' "$2" >> "$log"; shift 2; }
[ "$1" = -e ] && shift
exec "$@" >> "$log" 2>&1 < /dev/null
TERMINAL
# The opener: its arguments, the file's mode and its text.
cat > "$work/opener.sh" <<'OPENER'
#!/bin/bash
out=${0%/*}/opened
{ printf '%s\n' "$#" "$1"; stat -c %a "$1"; cat "$1"; } > "$out.tmp"
mv "$out.tmp" "$out"
OPENER
chmod 700 "$work/terminal.sh" "$work/opener.sh"
export KAVRUM_TERMINAL=$work/terminal.sh KAVRUM_OPEN=$work/opener.sh

"$bin/kavrum" "$path" >"$work/kavrum.log" 2>&1 &
pid=$!

member_count() { "$bin/jar32" l "$path" | sed -n 's/^Total files: //p'; }

title="Kavrum 1.23 - Z:${path//\//\\}"
wait_for "main window" shown "$title"
wait_for "listing" listing_says 3
wait_for "the listing's end" job_over
sleep 0.5
no_box

# jobs_shown: how many jobs have run with their console shown (the stand-in terminal's titles).
jobs_shown() {
    local n
    n=$(grep -c '^title:' console.log 2>/dev/null) || true
    echo "${n:-0}"
}
at_least_jobs() { [ "$(jobs_shown)" -ge "$1" ]; }
# finished N: the Nth job shown in a console has started, and kavrum's wait for it is over.
finished() {
    wait_for "job $1" at_least_jobs "$1"
    wait_for "the end of job $1" job_over
}

# select_first N: the first N rows, by keyboard once a click on the list's empty part below the
# rows has given it the focus (Home, then Shift+Down).
select_first() {
    local main i
    main=$(focus "$title")
    xdotool mousemove --window "$main" 250 380 click 1
    sleep 0.2
    xdotool key Home
    for ((i = 1; i < $1; i++)); do xdotool key shift+Down; done
    sleep 0.3
}
# extract_to FOLDER [CLICKS...]: Ctrl+E, the folder typed into the destination edit as a Linux
# path, the given clicks (x,y in the dialog), then Enter.
extract_to() {
    local folder=$1 dlg click
    shift
    focus "$title" > /dev/null
    xdotool key ctrl+e
    wait_for "extract dialog" shown "Extract dialog"
    dlg=$(focus "Extract dialog")
    xdotool mousemove --window "$dlg" 92 34 click --repeat 3 1
    xdotool key ctrl+a
    xdotool type --delay 2 "$folder"
    for click in "$@"; do
        xdotool mousemove --window "$dlg" "${click%,*}" "${click#*,}" click 1
        sleep 0.2
    done
    [ -n "${shot:-}" ] && import -window "$dlg" "$shot"
    xdotool key Return
    wait_for "extract dialog closing" gone "Extract dialog"
}
same() { # same ORIGINAL COPY: same bytes and modification time
    cmp -s "$1" "$2" || fail "$2 differs from $1"
    [ "$(stat -c %Y "$1")" = "$(stat -c %Y "$2")" ] || fail "$2 has another time than $1"
}
files_in() { (cd "$1" && find . -type f | sort | tr '\n' ' '); }

# Selected members: the first two rows, a.txt and docs\b.txt.
select_first 2
extract_to "$work/selected"
finished 1
sleep 0.5
[ "$(files_in "$work/selected")" = "./a.txt ./docs/b.txt " ] || fail "selected: $(files_in "$work/selected")"
same src/a.txt selected/a.txt
same src/docs/b.txt selected/docs/b.txt
no_box

# All members ("All files" clicked), with a screenshot of the dialog.
shot="$stem-extract.png" extract_to "$work/all" 24,104
finished 2
sleep 0.5
[ "$(files_in "$work/all")" = "./a.txt ./docs/b.txt ./docs/sub/c.txt " ] || fail "all: $(files_in "$work/all")"
same src/a.txt all/a.txt
same src/docs/b.txt all/docs/b.txt
same src/docs/sub/c.txt all/docs/sub/c.txt
grep -q '^title: Kavrum - Jar32$' console.log || fail "the job's console had another title"
no_box

# Over existing files, "Overwrite existing files" unticked: they stay, and jar32 says so.
printf 'mine\n' > all/a.txt
extract_to "$work/all" 24,104
finished 3
output_matches -F 'member(s) extracted' tail -n 2 console.log || fail "jar32 did not end with its count"
sleep 0.5
[ "$(cat all/a.txt)" = mine ] || fail "an existing file was replaced with the box unticked"
grep -q '^Kept       a.txt' console.log || fail "jar32 did not say it kept a.txt"
no_box

# Ticked: replaced without a question.
extract_to "$work/all" 24,104 26,186
finished 4
same src/a.txt all/a.txt
no_box

# Delete the first two members; the listing that follows shows one.
select_first 2
xdotool key Delete
wait_for "delete dialog" shown "Delete what ?"
dlg=$(focus "Delete what ?")
import -window "$dlg" "$stem-delete.png"
xdotool key Return
wait_for "delete dialog closing" gone "Delete what ?"
one_left() { [ "$(member_count)" = 1 ]; }
wait_for "one member left" one_left
wait_for "the new listing" listing_says 1
wait_for "the new listing's end" job_over
sleep 0.5
no_box
output_matches -F 'c.txt' "$bin/jar32" l "$path" || fail "the wrong members were deleted"

# View the one left: the opener gets the extracted file, not runnable, by itself.
select_first 1
xdotool key ctrl+f
wait_for "the opener" test -f "$work/opened"
{
    read -r count
    read -r file
    read -r mode
    read -r text
} < "$work/opened"
[ "$count" = 1 ] || fail "the opener got $count arguments"
[ "$text" = charlie ] || fail "the opener saw \"$text\""
[ "$(basename "$file")" = c.txt ] || fail "the opener got $file"
[[ "$(basename "$(dirname "$file")")" == kvview-* ]] || fail "the viewed file is not in a view folder: $file"
[ "$((8#$mode & 0111))" = 0 ] || fail "the viewed file can run (mode $mode)"
no_box

import -window root "$stem-done.png"
kill -TERM "$pid"
wait "$pid" || true
INSIDE

kv_xvfb 1024x768x24 "$bin" "$stem" "$work"
for shot in "$stem-extract.png" "$stem-delete.png"; do
    [ -s "$shot" ] || { echo "members_test: no screenshot $shot" >&2; exit 1; }
done
echo "members_test: extracted, kept, replaced, deleted and viewed; screenshots $stem-extract.png and $stem-delete.png"
