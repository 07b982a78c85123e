#!/bin/bash
# The real program and jar32 under Xvfb, fed files the way a desktop does. A drop: a small drag
# source (kvdragsource, standing in for a file manager) starts a real XDND drag of "text/uri-list"
# proposing a move, xdotool carries it onto the main window and lets go; the source must be told
# "copy", the drag-and-drop add dialog shows (screenshot), the archive's name is typed as a Linux
# path and Add is clicked; the new archive's listing then shows the dropped files, a folder's
# files, a name that is not UTF-8 among them, and nothing of the other host's or the web's URL. A
# paste: xclip puts a "cut" in the GNOME file-list format on the clipboard, Ctrl+V opens the dialog
# on the current archive, a click on Add adds the file with the job's console shown; the file
# stays where it was and the clipboard keeps the list.
#   drop_paste_test.sh BIN_DIR SHOT_STEM
# BIN_DIR holds kavrum, jar32 and kvdragsource; the dialog's shot goes to SHOT_STEM-dialog.png.
# Needs xvfb-run, xwininfo (x11-utils), xdotool, xclip and import (imagemagick).
set -euo pipefail
kv_name=drop_paste_test
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_lib.sh"

bin=${1:?usage: drop_paste_test.sh BIN_DIR SHOT_STEM}
stem=${2:?usage: drop_paste_test.sh BIN_DIR SHOT_STEM}

kv_need xvfb-run xwininfo xdotool xclip import
bin=$(cd "$bin" && pwd)
stem=$(realpath -m "$stem")
for program in kavrum jar32 kvdragsource; do
    [ -x "$bin/$program" ] || { echo "drop_paste_test: no $bin/$program" >&2; exit 1; }
done

kv_make_work kavrum
mkdir -p "$work/src/sub" "$work/out" "$work/later"

kv_inside <<'INSIDE'
bin=$1 stem=$2 work=$3
kv_isolate "$work"
kv_configured "$KAVRUM_PREFIX"

cd "$work"
printf 'one\n' > src/one.txt
printf 'two\n' > "src/two words.txt"
printf 'three\n' > src/sub/three.txt
printf 'latin\n' > "src/r$(printf '\xe9')sum$(printf '\xe9').txt" # Latin-1: not UTF-8
printf 'pasted\n' > "later/pasted file.txt"

# The stand-in terminal for the paste's console: the title and the output recorded.
cat > "$work/terminal.sh" <<'TERMINAL'
#!/bin/bash
log=${0%/*}/console.log
[ "$1" = -T ] && { printf 'title: %s\n' "$2" >> "$log"; shift 2; }
[ "$1" = -e ] && shift
exec "$@" >> "$log" 2>&1 < /dev/null
TERMINAL
chmod 700 "$work/terminal.sh"
export KAVRUM_TERMINAL=$work/terminal.sh

"$bin/kavrum" >"$work/kavrum.log" 2>&1 &
pid=$!
source_pid=

fail() {
    echo "drop_paste_test: $1" >&2
    xwininfo -root -tree 2>/dev/null | grep '"' >&2 || true
    echo "--- kavrum:" >&2; cat "$work/kavrum.log" >&2
    echo "--- console:" >&2; cat "$work/console.log" >&2 2>/dev/null || true
    import -window root "$stem-failed.png" 2>/dev/null || true
    kill "$pid" $source_pid 2>/dev/null || true
    exit 1
}
alive() { kill -0 "$pid" 2>/dev/null || fail "kavrum ended early"; }
# wait_for WHAT COMMAND...: up to 60 s for the command to succeed.
wait_for() {
    local what=$1
    shift
    for _ in $(seq 600); do
        alive
        if "$@"; then return 0; fi
        sleep 0.1
    done
    fail "no $what after 60 s"
}
window() {
    local pattern
    pattern=$(printf '%s' "$1" | sed 's/[][\\.*^$(){}+?|]/\\&/g')
    xdotool search --onlyvisible --name "^$pattern\$" 2>/dev/null | head -n 1
}
shown() { [ -n "$(window "$1")" ]; }
gone() { [ -z "$(window "$1")" ]; }
no_box() {
    if xwininfo -root -tree | grep -qE '^ *0x[0-9a-f]+ "(Error|Confirm|Information|Warning)"'; then
        fail "a message box showed"
    fi
}
focus() {
    local id
    id=$(window "$1")
    xdotool windowfocus "$id"
    sleep 0.3
    echo "$id"
}
# A click on the dialog's Add button (Enter in the archive edit presses no button).
press_add() {
    xdotool mousemove --window "$1" 93 346 click 1
    sleep 0.3
}
# The Windows form of a Linux path under Z:.
windows() { printf 'Z:%s' "${1//\//\\}"; }
# A file URL of a Linux path, every byte outside the unreserved ones percent-encoded.
url() {
    local LC_ALL=C path=$1 out='' i c
    for ((i = 0; i < ${#path}; i++)); do
        c=${path:i:1}
        case "$c" in
            [A-Za-z0-9/._~-]) out+=$c ;;
            *) out+=$(printf '%%%02X' "'$c") ;;
        esac
    done
    printf 'file://%s' "$out"
}
members() { "$bin/jar32" l "$1" | sed -n 's/^ *[0-9][0-9]*  ....   ....-..-.. ..:..:..  //p' | LC_ALL=C sort | tr '\n' '|'; }
# The last listing Kavrum read (its output job file) holds this line.
listed() { grep -qsF -- "$1" "$KAVRUM_PREFIX"/drive_c/windows/temp/kvr*.TMP; }

empty_title="Kavrum 1.23 - "
wait_for "main window" shown "$empty_title"
sleep 0.5
no_box

# ---- the drop ----
# The bytes of the Latin-1 name reach the URL percent-encoded, as a file manager writes them.
"$bin/kvdragsource" -o "$work/drag-result" \
    "$(url "$work/src/one.txt")" "$(url "$work/src/two words.txt")" "$(url "$work/src")/r%E9sum%E9.txt" \
    "file://elsewhere$(url "$work/src/one.txt" | cut -c8-)" "https://example.invalid/x.txt" \
    "$(url "$work/src/sub")/" >"$work/dragsource.log" 2>&1 &
source_pid=$!
wait_for "drag source" shown kvdragsource
src=$(window kvdragsource)
main=$(window "$empty_title")
xdotool windowmove "$src" 10 10
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$main")"
mx=$X my=$Y mw=$WIDTH mh=$HEIGHT
eval "$(xdotool getwindowgeometry --shell "$src")"
sx=$((X + 40)) sy=$((Y + 40))
[ $((sx + 80)) -lt "$mx" ] || [ $((sy + 60)) -lt "$my" ] || fail "the drag source lies over the main window"
tx=$((mx + mw / 2)) ty=$((my + mh / 2))
xdotool mousemove "$sx" "$sy"
sleep 0.3
xdotool mousedown 1
sleep 0.5
for i in $(seq 1 12); do
    xdotool mousemove $((sx + (tx - sx) * i / 12)) $((sy + (ty - sy) * i / 12))
    sleep 0.1
done
sleep 0.4
xdotool mouseup 1
wait_for "the drag's end" test -s "$work/drag-result"
[ "$(cat "$work/drag-result")" = copy ] || fail "the drop was answered \"$(cat "$work/drag-result")\", not a copy"

dialog="Drag & Drop Add dialog"
wait_for "drag-and-drop add dialog" shown "$dialog"
dlg=$(focus "$dialog")
sleep 0.3
import -window "$dlg" "$stem-dialog.png"
# The archive edit has the focus and offers the first file's folder; the archive is typed as a
# Linux path over it.
xdotool key ctrl+a
xdotool type --delay 2 "$work/out/dropped.j"
press_add "$dlg"
wait_for "dialog closing" gone "$dialog"

archive="$work/out/dropped.j"
title="Kavrum 1.23 - $(windows "$archive")"
wait_for "the new archive's title" shown "$title"
wait_for "the archive" test -f "$archive"
wait_for "its listing" listed "Total files: 4"
expected="one.txt|r$(printf '\xef\x83\xa9')sum$(printf '\xef\x83\xa9').txt|three.txt|two words.txt|"
[ "$(members "$archive")" = "$expected" ] || fail "members after the drop: $(members "$archive")"
for name in one.txt "two words.txt" three.txt '"sub\" directory'; do
    listed "  $name" || listed "$name" || fail "the listing Kavrum read lacks $name"
done
[ -f "$work/src/one.txt" ] && [ -f "$work/src/two words.txt" ] || fail "a dropped file went away"
sleep 0.5
no_box
kill "$source_pid" 2>/dev/null || true
source_pid=

# ---- the paste ----
consoles=$(grep -c '^title:' "$work/console.log" || true)
printf 'cut\n%s' "$(url "$work/later/pasted file.txt")" >"$work/clip"
xclip -selection clipboard -t x-special/gnome-copied-files -i "$work/clip"
sleep 0.3
focus "$title" >/dev/null
xdotool key ctrl+v
wait_for "the dialog for the paste" shown "$dialog"
dlg=$(focus "$dialog")
press_add "$dlg"
wait_for "dialog closing" gone "$dialog"
# Read anew on every try: the job may still be running at the first.
pasted() { "$bin/jar32" l "$archive" | grep -qF "pasted file.txt"; }
wait_for "the pasted member" pasted
wait_for "the new listing" listed "Total files: 5"
[ "$(grep -c '^title: Kavrum - Jar32$' "$work/console.log")" -gt "$consoles" ] ||
    fail "the paste's job had no console of its own"
[ -f "$work/later/pasted file.txt" ] || fail "the cut file was moved"
[ "$(xclip -selection clipboard -t x-special/gnome-copied-files -o)" = "$(cat "$work/clip")" ] ||
    fail "the clipboard changed"
sleep 0.5
no_box

kill "$pid"
wait "$pid" 2>/dev/null || true
echo "drop_paste_test: passed"
INSIDE

kv_xvfb 1024x768x24 "$bin" "$stem" "$work"
