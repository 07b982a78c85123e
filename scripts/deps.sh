#!/usr/bin/env bash
# Installs the Debian packages that building, running or testing Kavrum needs and are missing.
# Usage: scripts/deps.sh run|test
set -euo pipefail

build_pkgs=(g++ cmake ninja-build pkg-config qt6-base-dev libgl-dev libzstd-dev libsodium-dev zlib1g-dev fonts-dejavu-core fonts-liberation)
# clang's fuzzer and sanitizer runtimes (libclang-rt-14-dev) are only a recommendation of clang's;
# the locale sources (locales) let the number-format tests build the locales they switch to;
# xclip puts a file manager's file list on the clipboard for the end-to-end paste.
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-apps x11-utils imagemagick xdotool xclip libglib2.0-bin shared-mime-info clang libclang-rt-14-dev
           clang-format locales)

want=("${build_pkgs[@]}")
[ "${1:-run}" = test ] && want+=("${test_pkgs[@]}")

missing=()
for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
