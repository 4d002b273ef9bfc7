#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a Debian 12 machine (as root).
# Idempotent: a second run finds everything in place and changes nothing.
# "setup.sh peer" also installs what only the peer benchmark needs (bench/README.md): NSIS, to
# build the uninstaller it is measured against. The build, the tests and the demo never need it.
set -euo pipefail

DEPS_DIR=${SKINUI_DEPS_DIR:-/opt/quorvex-deps}
MINIZIP_DIR="$DEPS_DIR/minizip"
QEMU_DIR="$DEPS_DIR/qemu"
ZLIB_SRC_VERSION="1:1.2.13.dfsg-1"

PACKAGES=(
  g++-mingw-w64-i686-posix mingw-w64-i686-dev libz-mingw-w64-dev libstb-dev googletest
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  wine wine64 wine32:i386 xvfb xauth xdotool x11-utils x11-apps imagemagick fonts-wqy-microhei
  librapidxml-dev cmake make python3 xz-utils ca-certificates
)
case "${1:-}" in
  "") ;;
  peer) PACKAGES+=(nsis) ;;
  *) echo "setup: unknown argument $1 (none, or peer)" >&2; exit 2 ;;
esac

qv_fail() { echo "$*" >&2; exit 1; }

if [ "$(id -u)" != 0 ]; then
  qv_fail "setup: run as root"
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

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# minizip is not packaged for MinGW: its sources come from Debian's zlib source package and the
# build compiles them. They are kept outside the repository.
if [ ! -f "$MINIZIP_DIR/unzip.c" ]; then
  src_list=/etc/apt/sources.list.d/debian-src.sources
  if [ ! -f "$src_list" ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$src_list"
    apt-get update
  fi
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

# A user-mode emulator for 32-bit programs, for kernels that cannot run them (IA-32 emulation
# off): scripts/isolate.sh registers it inside its own namespace only. Debian 12's qemu (7.2)
# needs about a minute per Wine process; the backports suite's runs one in about a second. Its
# qemu-user package holds static emulators and no maintainer scripts; it is never installed
# (qemu-user-binfmt would register emulators machine-wide): qemu-i386 is taken from the
# downloaded package. The backports index lives in a private apt state; the machine's apt
# sources stay as they are. Fetched on every machine, so that the tests can prove the path
# even where the kernel runs 32-bit programs itself.
if ! "$QEMU_DIR/qemu-i386" --version >/dev/null 2>&1; then
  apt_dir="$DEPS_DIR/apt"
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : > "$apt_dir/sources/none.list"
  cat > "$apt_dir/sources/backports.sources" <<SOURCES
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  apt_private=(-o Dir::Etc::SourceList="$apt_dir/sources/none.list" -o Dir::Etc::SourceParts="$apt_dir/sources"
               -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
               -o APT::Sandbox::User=root)
  apt-get "${apt_private[@]}" update
  (cd "$work" && apt-get "${apt_private[@]}" download qemu-user/bookworm-backports)
  deb=$(ls "$work"/qemu-user_*.deb | head -n 1)
  dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work" ./usr/bin/qemu-i386
  "$work/usr/bin/qemu-i386" --version >/dev/null || qv_fail "setup: the downloaded qemu-i386 does not run"
  mkdir -p "$QEMU_DIR"
  cp "$work/usr/bin/qemu-i386" "$QEMU_DIR/qemu-i386.tmp"
  mv "$QEMU_DIR/qemu-i386.tmp" "$QEMU_DIR/qemu-i386"
  rm -rf "$apt_dir"
fi

echo "setup: ready (minizip sources in $MINIZIP_DIR, 32-bit emulator in $QEMU_DIR)"
