#!/bin/sh
# Everything a change must pass, as CI runs it. Root is needed for installing missing packages and
# for the end-to-end tests' private namespaces: as another user those steps ask through sudo.
#   1. install missing packages, 2. build, 3. unit tests (ctest), 4. end-to-end tests,
#   5. a short libFuzzer run of every fuzz target.
# Ends with a summary and a non-zero code when any step failed.
#   BUILD_DIR      build folder (default: ./build); the fuzz build goes to $BUILD_DIR-fuzz
#   FUZZ_SECONDS   seconds per fuzz target (default: 20; 0 skips fuzzing)
#   E2E_MINUTES    bound on the end-to-end run (default: 40)
# shellcheck disable=SC2317 # the step functions are called through step()
set -u

repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo" || exit 1
export BUILD_DIR="${BUILD_DIR:-$repo/build}"
fuzz_dir="${BUILD_DIR}-fuzz"
fuzz_seconds="${FUZZ_SECONDS:-20}"
summary=
failed=0

step() { # step NAME COMMAND...: runs and records one step
  step_name=$1
  shift
  echo
  echo "=== $step_name"
  step_started=$(date +%s)
  if "$@"; then step_result=passed; else step_result=FAILED; failed=1; fi
  summary="$summary$(printf '%-26s %-8s %5ss' "$step_name" "$step_result" $(($(date +%s) - step_started)))
"
}

skip() {
  summary="$summary$(printf '%-26s %-8s (%s)' "$1" skipped "$2")
"
}

finish() {
  echo
  echo "=== summary"
  printf '%s' "$summary"
  if [ "$failed" -ne 0 ]; then echo "test.sh: FAILED"; exit 1; fi
  echo "test.sh: all steps passed"
  exit 0
}

unit_tests() {
  ctest --test-dir "$BUILD_DIR" -j "$(nproc)" --output-on-failure --timeout 300 --no-tests=error
}

e2e_tests() {
  # The real client under a loaded machine has timing-sensitive cases (double clicks, window
  # manager round trips). A failed test gets one more run on its own; one that fails twice fails
  # the step, and the first run's failures stay in the log above.
  if timeout --kill-after=60 "$((${E2E_MINUTES:-40} * 60))" scripts/e2e.sh; then return 0; fi
  echo "test.sh: re-running the end-to-end tests that failed"
  timeout --kill-after=60 "$((${E2E_MINUTES:-20} * 60))" scripts/e2e.sh --last-failed --last-failed-no-failures none
}

fuzz_targets() {
  find "$fuzz_dir/fuzz" -path '*/CMakeFiles' -prune -o -type f -perm -u+x -print 2>/dev/null | sort
}

build_fuzzers() {
  if [ ! -f "$fuzz_dir/build.ninja" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$repo" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMORVO_BUILD_FUZZ=ON -DMORVO_BUILD_TESTS=OFF -DMORVO_BUILD_BENCH=OFF || return 1
  fi
  cmake --build "$fuzz_dir" -j "$(nproc)" --target fuzz/all
}

# Seeds and dictionary of a target fuzz/<area>/<name>: fuzz/<area>/corpus/<short>/ and
# fuzz/<area>/<short>.dict, where <short> is the name without its "fuzz_" prefix.
run_fuzzers() {
  status=0
  for target in $(fuzz_targets); do
    name=$(basename "$target")
    short=${name#fuzz_}
    area="$repo/fuzz/$(basename "$(dirname "$target")")"
    corpus=$(mktemp -d)
    for seeds in "$area/corpus/$short" "$area/corpus/$name"; do
      if [ -d "$seeds" ]; then cp -r "$seeds/." "$corpus/"; fi
    done
    dict=
    if [ -f "$area/$short.dict" ]; then dict="-dict=$area/$short.dict"; fi
    mkdir -p "$fuzz_dir/crashes/$name"
    echo "--- $name ($fuzz_seconds s)"
    # shellcheck disable=SC2086 # $dict is one option or nothing
    if ! "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$fuzz_dir/crashes/$name/" $dict "$corpus" >"$fuzz_dir/$name.log" 2>&1; then
      tail -n 40 "$fuzz_dir/$name.log"
      echo "--- $name failed; the input that broke it is kept in $fuzz_dir/crashes/$name/"
      status=1
    else
      grep -E '^stat::(number_of_executed_units|new_units_added)' "$fuzz_dir/$name.log" || true
    fi
    rm -rf "$corpus"
  done
  return "$status"
}

if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
  echo "test.sh: this user ($(id -un)) is not root and sudo is not installed: the end-to-end tests" \
    "(private namespaces) and installing missing packages need root, so those steps will fail;" \
    "run scripts/test.sh as root (for example: su -c scripts/test.sh) for every step" >&2
fi
step "packages" scripts/setup-deps.sh
[ "$failed" -eq 0 ] || finish
step "build" scripts/build.sh
[ "$failed" -eq 0 ] || finish
step "unit tests" unit_tests
step "end-to-end tests" e2e_tests

if [ "$fuzz_seconds" = 0 ]; then
  skip "fuzzing" "FUZZ_SECONDS=0"
elif ! grep -Eqs '^[[:space:]]*morvo_fuzzer\(' "$repo"/fuzz/CMakeLists.txt "$repo"/fuzz/*/CMakeLists.txt; then
  skip "fuzzing" "no fuzz targets"
else
  step "fuzz build" build_fuzzers
  if [ -n "$(fuzz_targets)" ]; then
    step "fuzz run" run_fuzzers
  else
    skip "fuzz run" "no fuzz targets built"
  fi
fi
finish
