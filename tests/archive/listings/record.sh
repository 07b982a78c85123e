#!/bin/sh
# Records the listings of Listing_test with the real jar32: ./record.sh path/to/jar32
# Files get fixed times and the listing is made in UTC, so a new recording gives the same text
# (but for the ratio of the sealed archives, whose packed size varies).
set -eu
jar32=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KAVRUM_PREFIX="$work/prefix" HOME="$work/home" XDG_DATA_HOME="$work/xdg-data" \
    XDG_CONFIG_HOME="$work/xdg-config" TZ=UTC
mkdir -p "$HOME" "$work/src/docs/sub" "$work/src/img" "$work/src/Ünïcödé" "$work/src/empty"
cd "$work/src"
printf 'notes\n' > notes.txt
head -c 70000 /dev/zero > img/zeros.bin
printf 'plan\n' > docs/plan.doc
printf 'deep\n' > docs/sub/deep.txt
printf 'cafe\n' > "café.txt"
printf 'jp\n' > "Ünïcödé/日本語.txt"
printf 'odd\n' > "what?.txt"
printf 'blank\n' > "docs/with blank.txt"
find . -exec touch -h -d '2001-05-17 13:45:10' {} +

"$jar32" a ../folders.j -r '*.*' > /dev/null
"$jar32" l ../folders.j > "$here/folders.txt"
"$jar32" a -gsecret99 ../protected.j notes.txt docs/plan.doc > /dev/null
"$jar32" l ../protected.j > "$here/protected.txt"
"$jar32" a -gsecret99 -jx ../hidden.j notes.txt docs/plan.doc > /dev/null
"$jar32" l ../hidden.j > "$here/hidden.txt"
"$jar32" l -gsecret99 ../hidden.j > "$here/hidden_password.txt"
"$jar32" a ../empty.j notes.txt > /dev/null
"$jar32" d -y ../empty.j notes.txt > /dev/null
"$jar32" l ../empty.j > "$here/empty.txt"
"$jar32" a ../single.j notes.txt > /dev/null
"$jar32" l ../single.j > "$here/single.txt"
