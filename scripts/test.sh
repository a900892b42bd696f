#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   QZ_BUILD_DIR, QZ_SANITIZE  as for scripts/build.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
cd "${QZ_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "$(nproc)"
