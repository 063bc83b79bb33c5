#!/bin/sh
# Installs the Debian 12 packages that building, running and testing the client need.
# Idempotent: when every package is present it does nothing (and needs no root).
set -eu

# Build: compilers, CMake/Ninja, the web engine and toolkit, Brotli, JSON, GoogleTest, Google
# Benchmark, windres for the Windows resource script, clang 14 with its libFuzzer runtime, clang-format.
BUILD="build-essential cmake ninja-build pkg-config libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev binutils-mingw-w64-x86-64 clang-14
  libclang-rt-14-dev clang-format"
# Run: a font for the Chinese texts of the dialogs and pages, the CA bundle the web engine trusts.
RUN="ca-certificates fonts-wqy-microhei"
# Test: pytest, a virtual X server with a window manager and its tools, screenshots, a session
# bus, and what the private test network is made with (iproute2, util-linux's unshare, mount);
# desktop-file-validate and gio (libglib2.0-bin) check and launch the desktop shortcut's entry;
# pgrep (procps) finds the client by name.
TEST="python3 python3-pytest python3-pytest-timeout xvfb openbox xdotool wmctrl x11-utils openssl
  imagemagick dbus-daemon iproute2 util-linux mount desktop-file-utils libglib2.0-bin procps"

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
if [ "$(id -u)" -ne 0 ]; then
  echo "setup-deps: missing:$missing" >&2
  echo "setup-deps: run as root (sudo) to install them" >&2
  exit 1
fi
echo "setup-deps: installing$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update
# shellcheck disable=SC2086 # one word per package
apt-get install -y --no-install-recommends $missing
