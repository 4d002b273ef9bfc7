#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a Debian 12 machine (as root).
# Idempotent: a second run finds everything in place and changes nothing.
set -euo pipefail

DEPS_DIR=${SKINUI_DEPS_DIR:-/opt/quorvex-deps}
MINIZIP_DIR="$DEPS_DIR/minizip"
ZLIB_SRC_VERSION="1:1.2.13.dfsg-1"

PACKAGES=(
  g++-mingw-w64-i686-posix mingw-w64-i686-dev libz-mingw-w64-dev libstb-dev googletest
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  wine wine64 wine32:i386 xvfb xauth xdotool x11-utils x11-apps imagemagick fonts-wqy-microhei
  librapidxml-dev cmake make python3 xz-utils ca-certificates
)

if [ "$(id -u)" != 0 ]; then
  echo "setup: run as root" >&2
  exit 1
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# minizip is not packaged for MinGW: its sources come from Debian's zlib source package and the
# build compiles them. They are kept outside the repository.
if [ ! -f "$MINIZIP_DIR/unzip.c" ]; then
  src_list=/etc/apt/sources.list.d/debian-src.sources
  if [ ! -f "$src_list" ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$src_list"
    apt-get update
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && apt-get source --download-only "zlib=$ZLIB_SRC_VERSION")
  orig=$(ls "$work"/zlib_*.orig.tar.* | head -n 1)
  mkdir -p "$work/x"
  tar -xf "$orig" -C "$work/x"
  mm=$(find "$work/x" -type d -path '*contrib/minizip' | head -n 1)
  mkdir -p "$DEPS_DIR"
  rm -rf "$MINIZIP_DIR.tmp"
  cp -r "$mm" "$MINIZIP_DIR.tmp"
  mv "$MINIZIP_DIR.tmp" "$MINIZIP_DIR"
fi

echo "setup: ready (minizip sources in $MINIZIP_DIR)"
