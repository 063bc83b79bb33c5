#!/bin/sh
# Installs the Debian 12 packages that building, running and testing the client need.
# Idempotent: when every package is present it does nothing (and needs no root); otherwise it
# installs as root, asking through sudo when run as another user.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/scripts/as-root.sh"

# Build: compilers, CMake/Ninja, the web engine and toolkit, Brotli, JSON, ICU (international host
# names in URLs), GoogleTest, Google Benchmark, windres for the Windows resource script, clang 14
# with its libFuzzer runtime, clang-format, libepoxy for asking EGL whether the machine's GL is
# software only.
BUILD="build-essential cmake ninja-build pkg-config libwebkit2gtk-4.1-dev libgtk-3-dev libepoxy-dev
  libbrotli-dev nlohmann-json3-dev libicu-dev libgtest-dev libgmock-dev libbenchmark-dev
  binutils-mingw-w64-x86-64 clang-14 libclang-rt-14-dev clang-format"
# Run: a font for the Chinese texts of the dialogs and pages, the CA bundle the web engine trusts.
RUN="ca-certificates fonts-wqy-microhei"
# Test: Node for the page script tests, pytest, a virtual X server with a window manager and its
# tools, screenshots, a session bus, desktop-file-validate and gio (libglib2.0-bin) to check and
# launch the desktop shortcut's entry, pgrep (procps) to find the client by name, and what the
# private test network is made with (iproute2, util-linux's unshare, mount).
TEST="nodejs python3 python3-pytest python3-pytest-timeout xvfb openbox xdotool wmctrl x11-utils openssl
  imagemagick dbus-daemon desktop-file-utils libglib2.0-bin procps iproute2 util-linux mount"

missing=
for package in $BUILD $RUN $TEST; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  case "$status" in
    ii*) ;;
    *) missing="$missing $package" ;;
  esac
done

if [ -z "$missing" ]; then
  echo "setup-deps: all packages present"
  exit 0
fi
echo "setup-deps: missing:$missing"
need_root "installing the packages"
# One shell as root runs both steps, so sudo (which resets the environment) asks only once.
# shellcheck disable=SC2086 # $as_root is one word or nothing, $missing one word per package
$as_root sh -c 'export DEBIAN_FRONTEND=noninteractive
  apt-get update && apt-get install -y --no-install-recommends "$@"' setup-deps $missing
