#!/usr/bin/env bash
# Installs what is missing, builds Kavrum with its tests and runs every test: a bounded fuzzing run
# of jar32's two readers first (a minute each, FUZZ_SECONDS to change), then the CTest suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh" test
bash "$root/scripts/build.sh" -DKAVRUM_TESTS=ON

fuzz_seconds=${FUZZ_SECONDS:-60}
if [ "$fuzz_seconds" -gt 0 ]; then
    cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DKAVRUM_TESTS=ON -DKAVRUM_FUZZ=ON >/dev/null
    cmake --build "$root/build-fuzz" --parallel "$(nproc)" --target fuzz_args fuzz_archive
    for target in args archive; do
        work=$(mktemp -d)
        cp -r "$root/tests/jar32/corpus_$target/." "$work/"
        echo "Fuzzing jar32's $target reader for ${fuzz_seconds}s"
        (cd "$work" && "$root/build-fuzz/bin/fuzz_$target" -max_total_time="$fuzz_seconds" -timeout=20 \
            -rss_limit_mb=2048 -print_final_stats=1 "$work" 2>&1 | tail -n 12)
        rm -rf "$work"
    done
fi

cd "$root/build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --parallel "$(nproc)" --timeout 900
