# Sourced by the end-to-end scripts, not run: the tools check, a private work folder, a fresh
# prefix, home and XDG folders inside it, and the script that runs inside Xvfb.
# The sourcing script sets kv_name, its name in messages, first.

kv_lib=$(realpath "${BASH_SOURCE[0]}")

# kv_need TOOL...: stops with a message unless every tool is on PATH.
kv_need() {
    local tool
    for tool; do
        if ! command -v "$tool" >/dev/null; then
            echo "$kv_name: $tool is missing" >&2
            exit 1
        fi
    done
}

# output_matches [-F] PATTERN COMMAND...: the command succeeds and a line of its output matches
# the extended regular expression (the fixed text with -F). The output is read to its end first:
# under pipefail "COMMAND | grep -q" fails whenever grep stops at the first match while the
# command still writes, and SIGPIPE ends it.
output_matches() {
    local how=-E out
    if [ "$1" = -F ]; then
        how=-F
        shift
    fi
    local pattern=$1
    shift
    out=$("$@") || return 1
    grep -q "$how" -- "$pattern" <<<"$out"
}

# kv_make_work STEM: sets work to a new private folder, removed at exit, with home/ and runtime/.
kv_make_work() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1-e2e.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/home" "$work/runtime"
    chmod 700 "$work/runtime"
}

# kv_inside: writes the script on standard input to $work/inside.sh behind a head that makes it
# strict and sources this file, so that it can call kv_isolate.
kv_inside() {
    {
        printf '#!/bin/bash\nset -euo pipefail\n'
        printf 'kv_name=%q\nsource %q\n' "$kv_name" "$kv_lib"
        cat
    } >"$work/inside.sh"
}

# kv_isolate WORK (inside the display): the prefix, home and XDG folders in WORK, so the user's
# own are never touched, and a real X window rather than any other platform.
kv_isolate() {
    export KAVRUM_PREFIX=$1/prefix HOME=$1/home XDG_DATA_HOME=$1/data XDG_CONFIG_HOME=$1/config
    export XDG_CACHE_HOME=$1/cache XDG_RUNTIME_DIR=$1/runtime QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY SESSION_MANAGER
}

# kv_xvfb SCREEN ARG...: runs $work/inside.sh with the arguments on a new virtual display of
# SCREEN (WIDTHxHEIGHTxDEPTH).
kv_xvfb() {
    local screen=$1
    shift
    xvfb-run -a -s "-screen 0 $screen" bash "$work/inside.sh" "$@"
}

# kv_configured PREFIX [VALUE...] (inside the display, before kavrum starts): a prefix whose hive
# already holds the configuration as the first use saves it (but without the file association),
# so that kavrum asks nothing at its start. Each VALUE is one more line of the settings key in the
# hive's text form ('"Recent1"="Z:\\work\\a.j"').
kv_configured() {
    local prefix=$1
    shift
    mkdir -p -m 700 "$prefix"
    {
        printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\KAVRUM\\Settings]\n'
        printf '%s\n' '"Start-up Folder"=dword:00000000' '"Start-up Directory"=""' \
            '"Extract Folder"=dword:00000000' '"Extract Directory"=""' '"Add Folder"=dword:00000000' \
            '"Add Directory"=""' '"Temp Folder"=dword:00000000' '"Temp Directory"="c:\\windows\\temp"' \
            '"Jar32.exe"="c:\\jar\\jar32.exe"' '"Internal Check"=dword:00000000' \
            '"Jar32 Exit"=dword:00000000' '"Associate"=dword:00000000' '"No Dos Box"=dword:00000000' "$@"
    } >"$prefix/user.reg"
}

# Inside the display, once kavrum runs as $pid (its log in $work/kavrum.log, a stand-in terminal's
# in $work/console.log, a failure's screenshot at $stem-failed.png):
# fail MESSAGE: reports, with the windows, the logs and a screenshot, ends kavrum and the script.
fail() {
    echo "$kv_name: $1" >&2
    xwininfo -root -tree 2>/dev/null | grep '"' >&2 || true
    echo "--- kavrum:" >&2; cat "$work/kavrum.log" >&2
    echo "--- console:" >&2; cat "$work/console.log" >&2 2>/dev/null || true
    import -window root "$stem-failed.png" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    exit 1
}
# alive: fails unless kavrum still runs.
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
# window TITLE: the shown window of this exact title (the search takes a regular expression);
# shown TITLE and gone TITLE test for it; no_box fails when a message box shows.
window() {
    local pattern ids
    pattern=$(printf '%s' "$1" | sed 's/[][\\.*^$(){}+?|]/\\&/g')
    ids=$(xdotool search --onlyvisible --name "^$pattern\$" 2>/dev/null) || true
    printf '%s' "${ids%%$'\n'*}"
}
shown() { [ -n "$(window "$1")" ]; }
gone() { [ -z "$(window "$1")" ]; }
no_box() {
    if output_matches '^ *0x[0-9a-f]+ "(Error|Confirm|Information|Warning)"' xwininfo -root -tree; then
        fail "a message box showed"
    fi
}
# listing_says N: kavrum's last listing of the archive (Jar32's output in a job file of its
# temporary folder) counts N members.
listing_says() { grep -qs "^Total files: $1\$" "$KAVRUM_PREFIX"/drive_c/windows/temp/kvr*.TMP; }
# job_over: no job file holds a Jar32 argument line (" l ...", " x ..."). Kavrum writes one before
# each job and removes it once the job has ended and its wait for the job is over, so keys and
# clicks sent after this reach a window that no longer runs the job (during a job it takes no new
# command). Before the job has started this holds too: wait for a sign of the job first.
job_over() { ! grep -qsE '^ [a-z] ' "$KAVRUM_PREFIX"/drive_c/windows/temp/kvr*.TMP; }
# focus TITLE: gives that window the keyboard, as a click on it would.
focus() {
    local id
    id=$(window "$1")
    xdotool windowfocus "$id"
    sleep 0.3
    echo "$id"
}
