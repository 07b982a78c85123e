#!/usr/bin/env bash
# Installs what is missing, then checks, builds and tests Kavrum in stages, each named as it starts
# (a failure names the stage it stopped in):
#   format     every C++ source as .clang-format lays it out (lists the files that are not)
#   build      the Release build in build/, warnings as errors
#   tests      the CTest suite on it (window tests offscreen, end-to-end tests under Xvfb)
#   asan       a second build in build-asan/ with clang, AddressSanitizer (leaks included) and
#              UndefinedBehaviorSanitizer, and jar32's two fuzz targets
#   fuzz       a bounded fuzzing run of jar32's two readers, a minute each (FUZZ_SECONDS to change,
#              0 to skip)
#   asan-tests the whole CTest suite again on the sanitized build
#   tsan       a third build in build-tsan/ of the suites that never load Qt, with ThreadSanitizer,
#              and those suites run on it (an uninstrumented Qt would only give it false reports)
# The sanitized builds are separate so that build/ stays the Release program that users run and
# the benchmarks measure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
stage=deps
trap 'status=$?; [ "$status" -eq 0 ] || echo "test command FAILED in stage \"$stage\" (exit $status)" >&2' EXIT

begin() {
    stage=$1
    echo
    echo "=== $stage: $2"
}

# Runs CTest in the current folder with the given arguments, leaving out the lines of tests that
# start and pass, so that a failure, its output and the totals stand out.
run_ctest() {
    ctest --output-on-failure --parallel "$jobs" --timeout 900 "$@" |
        sed -E '/^ *Start +[0-9]+: /d; /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$/d'
}

begin deps "installing what is missing"
bash "$root/scripts/deps.sh" test

begin format "clang-format over the project's sources"
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t sources < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
unformatted=()
for file in "${sources[@]}"; do
    [ -f "$file" ] || continue
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "not laid out as .clang-format says (run clang-format -i on them):"
    printf '    %s\n' "${unformatted[@]}"
    exit 1
fi
echo "${#sources[@]} files formatted"

begin build "Release build in build/, warnings as errors"
bash "$root/scripts/build.sh" -DKAVRUM_TESTS=ON -DKAVRUM_WERROR=ON

begin tests "CTest suite on the Release build"
export QT_QPA_PLATFORM=offscreen
(cd "$root/build" && run_ctest)

# -O1 and line tables only: the sanitized builds compile and run faster and still name each line.
sanitized_build() {
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DKAVRUM_TESTS=ON \
        -DKAVRUM_WERROR=ON "$@" >/dev/null
}

begin asan "AddressSanitizer and UndefinedBehaviorSanitizer build in build-asan/ (clang)"
sanitized_build "$root/build-asan" -DKAVRUM_SANITIZE=address,undefined -DKAVRUM_FUZZ=ON
cmake --build "$root/build-asan" --parallel "$jobs"

export ASAN_OPTIONS=check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1

fuzz_seconds=${FUZZ_SECONDS:-60}
if [ "$fuzz_seconds" -gt 0 ]; then
    begin fuzz "jar32's two readers, ${fuzz_seconds}s each"
    for target in args archive; do
        work=$(mktemp -d)
        cp -r "$root/tests/jar32/corpus_$target/." "$work/"
        echo "fuzzing jar32's $target reader"
        (cd "$work" && "$root/build-asan/bin/fuzz_$target" -max_total_time="$fuzz_seconds" -timeout=20 \
            -rss_limit_mb=2048 -print_final_stats=1 "$work" 2>&1 | tail -n 12)
        rm -rf "$work"
    done
fi

begin asan-tests "CTest suite on the AddressSanitizer and UndefinedBehaviorSanitizer build"
(cd "$root/build-asan" && run_ctest)

begin tsan "ThreadSanitizer build in build-tsan/ (clang) of the suites that never load Qt, and those suites"
sanitized_build "$root/build-tsan" -DKAVRUM_SANITIZE=thread
cmake --build "$root/build-tsan" --parallel "$jobs" --target qt_free_tests
# A suite that came to load Qt would give false reports: say which, rather than let them through.
(cd "$root/build-tsan" && ctest -L qt-free --show-only=json-v1) >"$root/build-tsan/qt-free.json"
with_qt=()
while IFS= read -r program; do
    # Read whole: under pipefail "ldd | grep -q" fails when grep stops first and SIGPIPE ends ldd.
    if grep -q libQt6 <<<"$(ldd "$program")"; then with_qt+=("$program"); fi
done < <(grep -oE '"/[^"]*/bin/[^"/]+"' "$root/build-tsan/qt-free.json" | tr -d '"' | sort -u)
if [ ${#with_qt[@]} -gt 0 ]; then
    echo "labelled qt-free but linked with Qt:"
    printf '    %s\n' "${with_qt[@]}"
    exit 1
fi
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
(cd "$root/build-tsan" && run_ctest -L qt-free)

stage=done
echo
echo "=== every stage passed"
