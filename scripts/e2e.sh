#!/bin/sh
# Runs the end-to-end tests inside their private mount and network namespace. That needs root: as
# another user it asks through sudo (where sudo is installed) or says so.
# Arguments go to pytest: `scripts/e2e.sh -k user_agent -x`, `scripts/e2e.sh tests/e2e/test_startup.py`.
#   BUILD_DIR          build folder holding src/morvo-desktop (default: ./build)
#   MORVO_DESKTOP_BIN  the client to test, overriding BUILD_DIR
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR="${BUILD_DIR:-$repo/build}"
cd "$repo"
. "$repo/scripts/as-root.sh"

# Test the whole folder unless a test file or node id was named.
where=tests/e2e
for arg in "$@"; do
  if [ -e "${arg%%::*}" ]; then where=; fi
done

need_root "running the end-to-end tests (private namespaces)"
# sudo resets the environment: what the run reads is passed on explicitly.
# shellcheck disable=SC2086 # $as_root and $where are one word or nothing
exec $as_root env BUILD_DIR="$BUILD_DIR" MORVO_DESKTOP_BIN="${MORVO_DESKTOP_BIN:-}" \
  MORVO_E2E_ARTIFACTS="${MORVO_E2E_ARTIFACTS:-}" \
  /usr/bin/python3 tests/e2e/harness/netns.py -- /usr/bin/python3 -m pytest -c tests/e2e/pytest.ini \
  --rootdir tests/e2e -o cache_dir="$BUILD_DIR/pytest-cache" $where "$@"
