#!/usr/bin/env bash
# The system's code (and jar32) includes only the standard library and platform/ headers: only
# platform/ knows it runs on Linux with Qt. Fails listing every include that breaks the rule.
set -u
root=${1:?source folder}
cd "$root" || exit 2
allowed_std='algorithm|array|atomic|cerrno|chrono|cmath|condition_variable|cstdarg|cstddef|cstdint|cstdio|cstdlib|cstring|ctime|deque|exception|filesystem|fstream|functional|initializer_list|iomanip|ios|iosfwd|iostream|istream|iterator|limits|list|map|memory|mutex|new|numeric|optional|ostream|queue|random|set|span|sstream|stdexcept|string|string_view|system_error|thread|tuple|type_traits|unordered_map|unordered_set|utility|variant|vector|bit|charconv|compare|concepts|format|ranges|shared_mutex|stop_token|future|cassert|climits|cctype|locale|bitset|regex|source_location|numbers|cinttypes'
bad=0
for dir in app archive mainwin dialogs filelist jar32; do
    [ -d "$dir" ] || continue
    while IFS= read -r line; do
        file=${line%%:*}
        header=$(sed -E 's/.*#include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"$line")
        case "$header" in
            platform/*|app/*|archive/*|mainwin/*|dialogs/*|filelist/*|jar32/*) continue ;;
        esac
        # Libraries jar32 is built on (compression, sealing, checksums) are its own business.
        if [[ "$file" == jar32/* ]] && [[ "$header" =~ ^(zstd\.h|sodium\.h|zlib\.h)$ ]]; then continue; fi
        if [[ "$header" =~ ^($allowed_std)$ ]]; then continue; fi
        echo "not allowed outside platform/: $line"
        bad=1
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' --include='*.cpp' --include='*.h' "$dir")
done
[ "$bad" -eq 0 ] && echo "includes: the system's code sees only platform/ and the standard library"
exit "$bad"
