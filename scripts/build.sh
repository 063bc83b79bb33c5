#!/bin/sh
# Configure and build the client, its unit tests and benchmarks with Ninja.
#   BUILD_DIR   build folder (default: ./build in the repository)
#   BUILD_TYPE  CMake build type (default: RelWithDebInfo)
#   JOBS        parallel jobs (default: all processors)
# Extra arguments go to `cmake --build` (for example `--target morvo-desktop`).
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$repo/build}
jobs=${JOBS:-$(nproc)}

if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
fi
cmake --build "$build_dir" -j "$jobs" "$@"
