#!/usr/bin/env bash
# Configures and builds everything (product, tests, benchmarks) for each Windows target:
#   build/win32  the product: 32-bit executables, as shipped
#   build/win64  the same sources as 64-bit executables (tests run these where the kernel
#                cannot run Wine's 32-bit loader; see scripts/wine-env.sh)
# QV_TARGETS="win32" limits the targets; extra arguments go to cmake --build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
for target in ${QV_TARGETS:-win32 win64}; do
  case "$target" in
    win32) toolchain=mingw-i686.cmake ;;
    win64) toolchain=mingw-x86_64.cmake ;;
    *) echo "build.sh: unknown target $target" >&2; exit 1 ;;
  esac
  dir="$build/$target"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" \
          -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$dir" -j "$(nproc)" "$@"
done
