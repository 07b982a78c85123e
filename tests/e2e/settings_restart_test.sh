#!/bin/bash
# The real program under Xvfb across a restart, driven by real key presses: a first start in a
# fresh prefix asks for the configuration (screenshot of the form), OK saves it and associates
# ".j" files with this kavrum; "Save Settings now" stores the recent archive and the last open
# archive; a second start reads them back (its File menu reopens the first archive by its recent
# item) and saves them again with the last extract and add folders it read.
#   settings_restart_test.sh BIN_DIR SHOT_FILE
# Needs xvfb-run, xwininfo and xprop (x11-utils), import (imagemagick) and xdotool; gio (libglib2.0-bin),
# when it is there, is asked for the default application of a ".j" file.
set -euo pipefail
kv_name=settings_restart_test
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_lib.sh"

bin=${1:?usage: settings_restart_test.sh BIN_DIR SHOT_FILE}
shot=${2:?usage: settings_restart_test.sh BIN_DIR SHOT_FILE}

kv_need xvfb-run xwininfo xprop import xdotool
bin=$(cd "$bin" && pwd)
shot=$(realpath -m "$shot")
for program in kavrum jar32; do
    [ -x "$bin/$program" ] || { echo "$kv_name: no $bin/$program" >&2; exit 1; }
done

kv_make_work kavrum
mkdir -p "$work/src"

kv_inside <<'INSIDE'
bin=$1 shot=$2 work=$3
kv_isolate "$work"

cd "$work/src"
printf 'one\n' > one.txt
"$bin/jar32" a "$work/one.j" '*.*' > "$work/jar32.log"
"$bin/jar32" a "$work/two.j" '*.*' >> "$work/jar32.log"
cd "$work"
win() { printf 'Z:%s' "${1//\//\\}"; }
hive=$KAVRUM_PREFIX/user.reg
pid=

windows() { xwininfo -root -tree 2>/dev/null || true; }
fail() {
    echo "$kv_name: $1" >&2
    windows | grep '"' >&2 || true
    [ -f "$hive" ] && cat "$hive" >&2
    cat "$work"/kavrum*.log >&2 || true
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    exit 1
}
alive() { kill -0 "$pid" 2>/dev/null || fail "kavrum ended early"; }
# wait_window TITLE: the id of the shown window of exactly this title, within 60 s (a window is
# named before it is mapped, and keys cannot go to it until it is).
wait_window() {
    local id
    for _ in $(seq 600); do
        alive
        id=$(window "$1")
        if [ -n "$id" ]; then
            echo "$id"
            return
        fi
        sleep 0.1
    done
    fail "no window \"$1\" after 60 s"
}
# keys WINDOW KEY...: focuses the window and presses the keys, one after the other.
keys() {
    local window=$1
    shift
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    sleep 0.3
    for key; do
        xdotool key --clearmodifiers "$key"
        sleep 0.3
    done
}
# stored NAME: the value's line in the settings key of the hive.
stored() { grep -F "\"$1\"=" "$hive" || true; }
# wait_stored LINE: the line shows in the hive within 60 s.
wait_stored() {
    for _ in $(seq 600); do
        grep -qxF "$1" "$hive" 2>/dev/null && return
        sleep 0.1
    done
    fail "the hive does not hold $1"
}
# The settings key's text in the hive: what a save writes is a '"Name"="Z:\\...".' line.
line() { printf '"%s"="%s"' "$1" "$(win "$2" | sed 's/\\/\\\\/g')"; }
main_title() { printf 'Kavrum 1.23 - %s' "$(win "$1")"; }
# save_now WINDOW: the Options menu's "Save Settings now", by the keyboard.
save_now() { keys "$1" alt+o Down Down Down Down Down Return; }

# First start: no settings yet.
"$bin/kavrum" "$work/one.j" >"$work/kavrum1.log" 2>&1 &
pid=$!
box=$(wait_window "Information")
keys "$box" Return
form=$(wait_window "Folder Locations")
sleep 1
mkdir -p "$(dirname "$shot")"
import -window root "$shot"
keys "$form" Return
mainwin=$(wait_window "$(main_title "$work/one.j")")
wait_stored '"Associate"=dword:00000001'
save_now "$mainwin"
wait_stored "$(line Recent1 "$work/one.j")"
wait_stored "$(line 'Last Open Archive' "$work/one.j")"
grep -qxF '"Last ExtractFolder"="c:\\"' "$hive" || fail "no default last extract folder saved"

# The windows show Kavrum's own icon.
output_matches -F '_NET_WM_ICON(CARDINAL) = ' xprop -id "$mainwin" _NET_WM_ICON || fail "the main window has no icon"

# The association reached the desktop, naming this kavrum.
entry=$XDG_DATA_HOME/applications/kavrum-open.desktop
[ -f "$entry" ] || fail "no desktop entry $entry"
grep -qxF "Exec=$bin/kavrum %f" "$entry" || fail "the entry does not start $bin/kavrum: $(grep Exec "$entry")"
grep -qxF 'application/x-kavrum=kavrum-open.desktop;' "$XDG_CONFIG_HOME/mimeapps.list" || fail "no default application line"
if command -v gio >/dev/null; then
    printf 'archive' > "$work/probe.j"
    type=$(LC_ALL=C gio info -a standard::content-type "$work/probe.j" | sed -n 's/.*standard::content-type: //p')
    [ "$type" = application/x-kavrum ] || fail "gio gives a .j file the type '$type'"
    default=$(LC_ALL=C gio mime application/x-kavrum 2>&1 || true)
    grep -q '^Default application for .*: kavrum-open\.desktop$' <<<"$default" ||
        fail "gio has another default: $default"
fi
kill -TERM "$pid"
wait "$pid" || true
pid=

# What another program may have stored meanwhile is read at the next start and saved again.
sed -i "s|^\"Last ExtractFolder\"=.*|$(line 'Last ExtractFolder' "$work/ex" | sed 's/\\/\\\\/g')|; s|^\"Last Add Folder\"=.*|$(line 'Last Add Folder' "$work/add" | sed 's/\\/\\\\/g')|" "$hive"

# Second start: nothing asked; the recent list comes back, so "&2" in the File menu is one.j.
"$bin/kavrum" "$work/two.j" >"$work/kavrum2.log" 2>&1 &
pid=$!
mainwin=$(wait_window "$(main_title "$work/two.j")")
windows | grep -qE '"(Information|Folder Locations)"' && fail "the second start asked again"
keys "$mainwin" alt+f 2
mainwin=$(wait_window "$(main_title "$work/one.j")")
save_now "$mainwin"
wait_stored "$(line 'Last Open Archive' "$work/one.j")"
wait_stored "$(line Recent1 "$work/two.j")"
wait_stored "$(line Recent2 "$work/one.j")"
wait_stored "$(line 'Last ExtractFolder' "$work/ex")"
wait_stored "$(line 'Last Add Folder' "$work/add")"
kill -TERM "$pid"
wait "$pid" || true
INSIDE

kv_xvfb 1024x768x24 "$bin" "$shot" "$work"
[ -s "$shot" ] || { echo "$kv_name: no screenshot in $shot" >&2; exit 1; }
echo "$kv_name: settings kept across a restart; the configuration form in $shot"
