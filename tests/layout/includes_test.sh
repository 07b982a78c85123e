#!/usr/bin/env bash
# Who may include what. Fails listing every include that breaks a rule:
#   - the system's code (app, archive, mainwin, dialogs, filelist) and jar32 include only the
#     standard library and the project's own headers: only platform/ knows it runs on Linux with Qt;
#   - jar32/ includes of the project only itself and platform/win32/ (it is a console program);
#   - platform/win32/ includes nothing of platform/vcl/ or platform/components/, and none of the
#     system's code: the path layer stands under the class library, not beside it;
#   - dialogs/ includes nothing of mainwin/ or archive/: the dialogs serve the main window, which
#     holds them, and not the other way round.
set -u
root=${1:?source folder}
cd "$root" || exit 2
allowed_std='algorithm|array|atomic|cerrno|chrono|cmath|condition_variable|cstdarg|cstddef|cstdint|cstdio|cstdlib|cstring|ctime|deque|exception|filesystem|fstream|functional|initializer_list|iomanip|ios|iosfwd|iostream|istream|iterator|limits|list|map|memory|mutex|new|numeric|optional|ostream|queue|random|set|span|sstream|stdexcept|string|string_view|system_error|thread|tuple|type_traits|unordered_map|unordered_set|utility|variant|vector|bit|charconv|compare|concepts|format|ranges|shared_mutex|stop_token|future|cassert|climits|cctype|locale|bitset|regex|source_location|numbers|cinttypes'
bad=0

# includes DIR...: "file:line:text" for every #include under the folders that exist.
includes() {
    local dirs=()
    for dir; do [ -d "$dir" ] && dirs+=("$dir"); done
    [ ${#dirs[@]} -gt 0 ] || return 0
    grep -rnE '^[[:space:]]*#[[:space:]]*include' --include='*.cpp' --include='*.h' "${dirs[@]}"
}
header_of() { sed -E 's/.*#include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"$1"; }

while IFS= read -r line; do
    file=${line%%:*}
    header=$(header_of "$line")
    case "$header" in
        platform/*|app/*|archive/*|mainwin/*|dialogs/*|filelist/*|jar32/*) continue ;;
    esac
    # Libraries jar32 is built on (compression, sealing, checksums) are its own business.
    if [[ "$file" == jar32/* ]] && [[ "$header" =~ ^(zstd\.h|sodium\.h|zlib\.h)$ ]]; then continue; fi
    if [[ "$header" =~ ^($allowed_std)$ ]]; then continue; fi
    echo "not allowed outside platform/: $line"
    bad=1
done < <(includes app archive mainwin dialogs filelist jar32)

# forbid DIR PATTERN REASON: every include under DIR of a header matching PATTERN breaks the rule.
forbid() {
    local dir=$1 pattern=$2 reason=$3 line
    while IFS= read -r line; do
        if [[ "$(header_of "$line")" =~ $pattern ]]; then
            echo "$reason: $line"
            bad=1
        fi
    done < <(includes "$dir")
}
forbid jar32 '^(platform/vcl|platform/components|app|archive|mainwin|dialogs|filelist)/' \
    "jar32 uses platform/win32 only"
forbid platform/win32 '^(platform/vcl|platform/components|app|archive|mainwin|dialogs|filelist|jar32)/' \
    "platform/win32 stands below the class library and the system"
forbid dialogs '^(mainwin|archive)/' "dialogs/ does not reach into the main window"

[ "$bad" -eq 0 ] && echo "includes: every folder includes only what it may"
exit "$bad"
