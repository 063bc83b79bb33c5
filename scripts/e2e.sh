#!/bin/sh
# Runs the end-to-end tests inside their private mount and network namespace (needs root).
# Arguments go to pytest: `scripts/e2e.sh -k user_agent -x`, `scripts/e2e.sh tests/e2e/test_startup.py`.
#   BUILD_DIR          build folder holding src/morvo-desktop (default: ./build)
#   MORVO_DESKTOP_BIN  the client to test, overriding BUILD_DIR
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR="${BUILD_DIR:-$repo/build}"
cd "$repo"

# Test the whole folder unless a test file or node id was named.
where=tests/e2e
for arg in "$@"; do
  if [ -e "${arg%%::*}" ]; then where=; fi
done

exec /usr/bin/python3 tests/e2e/harness/netns.py -- \
  /usr/bin/python3 -m pytest -c tests/e2e/pytest.ini --rootdir tests/e2e -o cache_dir="$BUILD_DIR/pytest-cache" $where "$@"
