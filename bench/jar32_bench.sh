#!/bin/sh
# jar32 against the tools people would use instead, on one corpus, in one run: wall time and
# archive size of jar32 a -m2 / -m4 and x, tar piped into zstd -3 / -19 and back, zip -r and unzip;
# then the listing of a 100,000-member archive. Not run in CI.
#
#   bench/jar32_bench.sh [JAR32] [CORPUS]
#
# JAR32 defaults to build/bin/jar32 (a Release build gives fair numbers). CORPUS defaults to a
# fresh copy of /usr/share/doc and /usr/include and a few large files made here. zip and unzip
# are needed (apt-get install zip unzip); tar and zstd too.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
jar=${1:-$here/build/bin/jar32}
[ -x "$jar" ] || { echo "no jar32 at $jar (build it first, or name it)" >&2; exit 2; }
jar=$(cd "$(dirname "$jar")" && pwd)/$(basename "$jar")
for tool in tar zstd zip unzip; do
    command -v $tool >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/jar32-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export KAVRUM_PREFIX="$work/prefix" HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$HOME"

if [ $# -ge 2 ]; then
    corpus=$2
else
    corpus="$work/corpus"
    mkdir -p "$corpus/large"
    cp -a /usr/share/doc "$corpus/doc" 2>/dev/null || true
    cp -a /usr/include "$corpus/include" 2>/dev/null || true
    # Large files: text that compresses well, binary that compresses a little, and noise.
    i=0
    while [ $i -lt 400 ]; do cat /usr/include/stdio.h; i=$((i + 1)); done > "$corpus/large/text.log"
    find /usr/lib -name '*.so*' -type f -size +4M 2>/dev/null | head -n 3 | while read -r f; do cp "$f" "$corpus/large/"; done
    head -c 64M /dev/urandom > "$corpus/large/noise.bin"
fi
corpus_bytes=$(du -sb "$corpus" | cut -f1)
cd "$(dirname "$corpus")"
base=$(basename "$corpus")

now() { date +%s.%N; }
# seconds a command takes, its output thrown away (jar32 ends with 1 when it skipped links)
timed() { t0=$(now); "$@" >/dev/null 2>&1 || [ $? -eq 1 ]; t1=$(now); echo "$t1 - $t0" | bc; }
ratio() { echo "scale=2; $1 / $2" | bc; }

sync
t_tar3=$(timed sh -c "tar -cf - '$base' | zstd -3 -q -f -o '$work/c3.tar.zst'")
sync; t_tar19=$(timed sh -c "tar -cf - '$base' | zstd -19 -q -f -o '$work/c19.tar.zst'")
sync; t_zip=$(timed zip -q -r "$work/c.zip" "$base")
sync; t_jar2=$(timed "$jar" a -y -r -m2 "$work/c2.j" "$base\\*")
sync; t_jar4=$(timed "$jar" a -y -r -m4 "$work/c4.j" "$base\\*")

mkdir "$work/x_tar" "$work/x_zip" "$work/x_jar"
# A sync before each run, so no run pays for the write-back of the one before.
sync; t_untar=$(timed sh -c "zstd -dc '$work/c3.tar.zst' | tar -xf - -C '$work/x_tar'")
sync; t_unzip=$(timed unzip -q "$work/c.zip" -d "$work/x_zip")
sync; t_jarx=$(timed "$jar" x -y "$work/c2.j" "-o$work/x_jar")

s_tar3=$(stat -c %s "$work/c3.tar.zst"); s_tar19=$(stat -c %s "$work/c19.tar.zst")
s_zip=$(stat -c %s "$work/c.zip"); s_jar2=$(stat -c %s "$work/c2.j"); s_jar4=$(stat -c %s "$work/c4.j")

echo "corpus: $corpus ($corpus_bytes bytes)"
printf '%-24s %10s %14s\n' "run" "seconds" "bytes"
printf '%-24s %10s %14s\n' "tar | zstd -3" "$t_tar3" "$s_tar3"
printf '%-24s %10s %14s\n' "tar | zstd -19" "$t_tar19" "$s_tar19"
printf '%-24s %10s %14s\n' "zip -r" "$t_zip" "$s_zip"
printf '%-24s %10s %14s\n' "jar32 a -m2" "$t_jar2" "$s_jar2"
printf '%-24s %10s %14s\n' "jar32 a -m4" "$t_jar4" "$s_jar4"
printf '%-24s %10s\n' "zstd -d | tar -x" "$t_untar"
printf '%-24s %10s\n' "unzip" "$t_unzip"
printf '%-24s %10s\n' "jar32 x" "$t_jarx"
echo
echo "ratios (jar32 / other; below 1 is jar32 faster or smaller):"
echo "  a -m2 vs tar|zstd -3:   time $(ratio "$t_jar2" "$t_tar3")  size $(ratio "$s_jar2" "$s_tar3")   (target: both <= 1)"
echo "  a -m4 vs tar|zstd -19:  time $(ratio "$t_jar4" "$t_tar19")  size $(ratio "$s_jar4" "$s_tar19")"
echo "  a -m2 vs zip -r:        time $(ratio "$t_jar2" "$t_zip")  size $(ratio "$s_jar2" "$s_zip")"
echo "  x vs zstd -d | tar -x:  time $(ratio "$t_jarx" "$t_untar")"
echo "  x vs unzip:             time $(ratio "$t_jarx" "$t_unzip")"

# The listing of 100,000 members.
mkdir -p "$work/many"
(cd "$work/many" && for d in $(seq 0 99); do mkdir "d$d"; (cd "d$d" && seq 0 999 | sed 's/$/.txt/' | xargs touch); done)
(cd "$work" && "$jar" a -y -r "$work/many.j" 'many\*' >/dev/null)
best=
for run in 1 2 3; do
    t=$(timed "$jar" l "$work/many.j")
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
done
echo
echo "jar32 l of 100,000 members: $best s (best of 3; target: under 0.3 s)"
