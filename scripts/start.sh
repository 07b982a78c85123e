#!/usr/bin/env bash
# Installs what is missing, builds Kavrum and starts it. Arguments go to Kavrum (an archive to open).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh" run
bash "$root/scripts/build.sh" -DKAVRUM_TESTS=OFF
exec "$root/build/bin/kavrum" "$@"
