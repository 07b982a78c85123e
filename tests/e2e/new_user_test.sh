#!/bin/bash
# The real program and jar32 under Xvfb as a new user meets them, driven by real key presses and
# clicks (xdotool): a first start on an empty home shows the first-run message and the
# configuration form, confirmed; an archive opened through the open dialog; files added by the add
# dialog; all members extracted into another folder; one deleted; one viewed through KAVRUM_OPEN
# pointing at a recorder; a password set and files added to a new, protected archive; the window
# closed by Alt+F4 (the settings saved on exit) and a second start that reopens the archive from
# the recent list. On the way: screenshots of the main window with its tool bar pictures and of
# every dialog, box and window the program shows.
#   new_user_test.sh BIN_DIR SHOT_STEM
# BIN_DIR holds kavrum and jar32; the shots go to SHOT_STEM-*.png.
# Needs xvfb-run, xwininfo (x11-utils), xdotool and import (imagemagick).
set -euo pipefail
kv_name=new_user_test
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_lib.sh"

bin=${1:?usage: new_user_test.sh BIN_DIR SHOT_STEM}
stem=${2:?usage: new_user_test.sh BIN_DIR SHOT_STEM}

kv_need xvfb-run xwininfo xdotool import
bin=$(cd "$bin" && pwd)
stem=$(realpath -m "$stem")
for program in kavrum jar32; do
    [ -x "$bin/$program" ] || { echo "$kv_name: no $bin/$program" >&2; exit 1; }
done

kv_make_work kavrum
mkdir -p "$work/archives"
rm -f "$stem"-*.png

kv_inside <<'INSIDE'
bin=$1 stem=$2 work=$3
kv_isolate "$work"
mkdir -p "$(dirname "$stem")"
hive=$KAVRUM_PREFIX/user.reg

# An archive of one member, and beside it the files to add (the add dialog opens in the archive's
# folder): its browser lists them by name, a row every 20 pixels from 41.
cd "$work/archives"
printf 'old\n' > old.txt
path="$work/archives/first.j"
"$bin/jar32" a "$path" old.txt > "$work/jar32.log"
rm old.txt
printf 'alpha\n' > a.txt
printf 'bravo\n' > b.txt
printf 'secret\n' > c.txt
cd "$work"

# The stand-in terminal: "-T TITLE -e PROGRAM ARGUMENTS...", the title and the output recorded.
cat > "$work/terminal.sh" <<'TERMINAL'
#!/bin/bash
log=${0%/*}/console.log
[ "$1" = -T ] && { printf 'title: %s\n' "$2" >> "$log"; shift 2; }
[ "$1" = -e ] && shift
exec "$@" >> "$log" 2>&1 < /dev/null
TERMINAL
# The opener: its arguments and the file's text.
cat > "$work/opener.sh" <<'OPENER'
#!/bin/bash
out=${0%/*}/opened
{ printf '%s\n' "$#" "$1"; cat "$1"; } > "$out.tmp"
mv "$out.tmp" "$out"
OPENER
chmod 700 "$work/terminal.sh" "$work/opener.sh"
export KAVRUM_TERMINAL=$work/terminal.sh KAVRUM_OPEN=$work/opener.sh

win() { printf 'Z:%s' "${1//\//\\}"; }
main_title() { printf 'Kavrum 1.23 - %s' "$1"; }
# click WINDOW X Y: a click at (X, Y) in the window.
click() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.3
}
# shot NAME TITLE: a screenshot of the shown window of this title, as SHOT_STEM-NAME.png.
shot() {
    sleep 0.5
    import -window "$(window "$2")" "$stem-$1.png"
}
# keys TITLE KEY...: focuses the window and presses the keys, one after the other.
keys() {
    local title=$1
    shift
    focus "$title" > /dev/null
    for key; do
        xdotool key --clearmodifiers "$key"
        sleep 0.3
    done
}
# listing_says N: the last listing (in the job files) counts N members.
listing_says() { grep -qs "^Total files: $1\$" "$KAVRUM_PREFIX"/drive_c/windows/temp/kvr*.TMP; }
# members ARCHIVE: its member names as jar32 lists them, in that order (the window's order too).
listed() { "$bin/jar32" l "$1" | sed -n 's/^ *[0-9][0-9]*  [-a-z]*   [0-9-]* [0-9:]*  //p'; }
members() { listed "$1" | sort | tr '\n' ' '; }
# select_rows N: the first N rows of the member list, by keyboard once a click below the rows
# has given the list the focus.
select_rows() {
    local id i
    id=$(focus "$1")
    click "$id" 250 380
    xdotool key Home
    for ((i = 1; i < $2; i++)); do xdotool key shift+Down; done
    sleep 0.3
}

# ---- the first start: the first-run message and the configuration ---------------------------------
"$bin/kavrum" >"$work/kavrum.log" 2>&1 &
pid=$!
wait_for "first-run message" shown "Information"
shot firstrun "Information"
keys "Information" Return
wait_for "configuration form" shown "Folder Locations"
shot config "Folder Locations"
[ -f "$hive" ] && grep -qF 'KAVRUM\Settings]' "$hive" && fail "the settings key was there before the form was confirmed"
keys "Folder Locations" Return
empty=$(main_title "")
wait_for "main window" shown "$empty"
wait_for "the settings key" grep -qs '"Jar32.exe"="c:\\\\jar\\\\jar32.exe"' "$hive"
sleep 1
no_box
shot main "$empty"

# ---- open an archive through the open dialog -------------------------------------------------------
keys "$empty" ctrl+o
wait_for "open dialog" shown "Open"
shot open "Open"
xdotool type --delay 2 "$path"
xdotool key Return
first=$(main_title "$(win "$path")")
wait_for "the archive's window" shown "$first"
wait_for "its listing" listing_says 1
sleep 0.5
no_box

# ---- add two files by the add dialog ---------------------------------------------------------------
keys "$first" ctrl+a
wait_for "add dialog" shown "Add dialog"
sleep 0.5
dlg=$(focus "Add dialog")
# The browser: a.txt, b.txt, c.txt, first.j. Pick a.txt, then b.txt with Ctrl held.
click "$dlg" 50 41
xdotool keydown ctrl mousemove --window "$dlg" 50 61 click 1 keyup ctrl
sleep 0.3
shot add "Add dialog"
click "$dlg" 320 234
wait_for "add dialog closing" gone "Add dialog"
wait_for "the listing after the add" listing_says 3
sleep 0.5
no_box
[ "$(members "$path")" = "a.txt b.txt old.txt " ] || fail "after the add the archive holds: $(members "$path")"
grep -q '^title: Kavrum - Jar32$' "$work/console.log" || fail "the add ran in no console of its title"

# ---- extract every member elsewhere ----------------------------------------------------------------
keys "$first" ctrl+slash
keys "$first" ctrl+e
wait_for "extract dialog" shown "Extract dialog"
dlg=$(focus "Extract dialog")
xdotool mousemove --window "$dlg" 92 34 click --repeat 3 1
xdotool key ctrl+a
xdotool type --delay 2 "$work/out"
shot extract "Extract dialog"
xdotool key Return
wait_for "extract dialog closing" gone "Extract dialog"
wait_for "the extracted files" test -f "$work/out/old.txt"
sleep 0.5
no_box
for name in a.txt b.txt; do
    cmp -s "$work/archives/$name" "$work/out/$name" || fail "$name came out otherwise than it went in"
done
[ "$(cat "$work/out/old.txt")" = old ] || fail "old.txt came out otherwise"

# ---- delete the first member ------------------------------------------------------------------------
gone_member=$(listed "$path" | head -n 1)
kept=$(listed "$path" | sed 1d | sort | tr '\n' ' ')
select_rows "$first" 1
xdotool key Delete
wait_for "delete dialog" shown "Delete what ?"
shot delete "Delete what ?"
keys "Delete what ?" Return
wait_for "delete dialog closing" gone "Delete what ?"
wait_for "the listing after the delete" listing_says 2
sleep 0.5
no_box
[ "$(members "$path")" = "$kept" ] || fail "deleting $gone_member left: $(members "$path")"

# ---- view the first member left ----------------------------------------------------------------------
viewed=$(listed "$path" | head -n 1)
select_rows "$first" 1
xdotool key ctrl+f
wait_for "the opener" test -f "$work/opened"
{
    read -r count
    read -r file
    read -r text
} < "$work/opened"
[ "$count" = 1 ] && [ "$(basename "$file")" = "$viewed" ] && cmp -s "$file" "$work/out/$viewed" ||
    fail "the opener got $count argument(s), $file, \"$text\" for $viewed"
no_box

# ---- the last output, the list's font, the tool bar's window and the about box ------------------------
keys "$first" alt+o Up Return
wait_for "last output" shown "Last Output"
shot output "Last Output"
click "$(focus "Last Output")" 197 112 # its OK button (Enter stays in the text)
wait_for "last output closing" gone "Last Output"
keys "$first" alt+o Down Down Return
wait_for "font dialog" shown "Select Font"
shot font "Select Font"
keys "Select Font" Escape
wait_for "font dialog closing" gone "Select Font"
keys "$first" F3
wait_for "tool bar window" shown "Customize Toolbar"
shot toolbar "Customize Toolbar"
keys "Customize Toolbar" Escape
wait_for "tool bar window closing" gone "Customize Toolbar"
keys "$first" F2
wait_for "about box" shown "Kavrum 1.22- About"
shot about "Kavrum 1.22- About"
keys "Kavrum 1.22- About" Return
wait_for "about box closing" gone "Kavrum 1.22- About"
no_box

# ---- a password, and files added to a new archive under it -------------------------------------------
protected="$work/archives/protected.j"
keys "$first" ctrl+n
wait_for "new file dialog" shown "New file dialog"
xdotool type --delay 2 "$protected"
shot new "New file dialog"
xdotool key Return
second=$(main_title "$(win "$protected")")
wait_for "the new archive's window" shown "$second"
keys "$second" alt+o Down Down Down Return
wait_for "password box" shown "Password"
xdotool type --delay 2 "secret99"
shot password "Password"
xdotool key Return
wait_for "password box closing" gone "Password"
no_box
keys "$second" ctrl+a
wait_for "add dialog" shown "Add dialog"
sleep 0.5
dlg=$(focus "Add dialog")
click "$dlg" 50 81 # c.txt
shot add-password "Add dialog"
click "$dlg" 320 234
wait_for "add dialog closing" gone "Add dialog"
wait_for "the protected archive's listing" shown "$second (PROTECTED)"
no_box
"$bin/jar32" l "$protected" | grep -qx 'PROTECTED' || fail "the new archive is not protected: $("$bin/jar32" l "$protected")"
printf 'n\n' | "$bin/jar32" x -y "$protected" -o"$work/nopass" > "$work/nopass.log" 2>&1 && [ -f "$work/nopass/c.txt" ] &&
    fail "the protected member came out without its password"
shot protected "$second (PROTECTED)"

# ---- closed by Alt+F4, the settings saved on exit; the next start has the recent archive ----------------
keys "$second (PROTECTED)" alt+F4
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Alt+F4 did not end the program"
wait "$pid" || fail "kavrum ended with an error"
recent=$(printf '"Recent1"="%s"' "$(win "$path" | sed 's/\\/\\\\/g')")
grep -qxF "$recent" "$hive" || fail "the recent archive was not saved on exit: $(grep Recent "$hive" || true)"
ls "$KAVRUM_PREFIX"/drive_c/windows/temp/kvr* 2>/dev/null && fail "job files stayed after the close"

"$bin/kavrum" >"$work/kavrum.log" 2>&1 &
pid=$!
wait_for "main window again" shown "$empty"
sleep 1
no_box
keys "$empty" alt+f
sleep 0.5
import -window root "$stem-recent.png"
xdotool key 1
wait_for "the recent archive reopened" shown "$first"
wait_for "its listing" listing_says 2
no_box
keys "$first" alt+F4
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Alt+F4 did not end the second run"
wait "$pid" || true
INSIDE

kv_xvfb 1024x768x24 "$bin" "$stem" "$work"
for name in firstrun config main open add extract delete output font toolbar about new password add-password protected recent; do
    [ -s "$stem-$name.png" ] || { echo "$kv_name: no screenshot $stem-$name.png" >&2; exit 1; }
done
echo "$kv_name: first start, open, add, extract, delete, view, password and protected add, restart; screenshots $stem-*.png"
