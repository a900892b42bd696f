#!/usr/bin/env bash
# Configures and builds the project.
#   QZ_BUILD_DIR  build folder (default: build)
#   QZ_SANITIZE   1 to build with AddressSanitizer and UndefinedBehaviorSanitizer
#   $@            targets to build (default: all)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QZ_BUILD_DIR:-$root/build}
sanitize=OFF
[ "${QZ_SANITIZE:-0}" = 1 ] && sanitize=ON
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DQZ_SANITIZE=$sanitize >/dev/null
fi
cmake --build "$build" ${1:+--target "$@"}
