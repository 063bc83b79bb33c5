#!/bin/sh
# Tries the README's two commands on a fresh Debian 12 machine: makes a minimal bookworm root with
# debootstrap (main, updates and security sources, a standard /etc/hosts, nothing else), unpacks
# the committed HEAD of this checkout into /root/morvopdf there and, as root without sudo (what such
# a machine has), runs `scripts/test.sh` in full, then `scripts/run-client.sh` until its screenshot
# exists. Prints one summary line and ends non-zero when anything failed.
#
# Everything runs in private mount and process namespaces: every mount made for the root and every
# process started in it ends with them, however the run ends; the root itself is removed afterwards.
#   FRESH_CACHE   folder keeping debootstrap's package tarball between runs, refreshed after a week
#                 (default /var/cache/morvo-fresh-machine; empty: download everything each time).
#                 Each run still installs a new root from it.
#   FRESH_MIRROR  Debian mirror (default http://deb.debian.org/debian)
#   FRESH_OUT     folder for the log, the screenshot and failed tests' artifacts (default ./build)
#   FUZZ_SECONDS, E2E_MINUTES  passed to scripts/test.sh
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
self="$repo/scripts/check-fresh-machine.sh"
. "$repo/scripts/as-root.sh"

cache=${FRESH_CACHE-/var/cache/morvo-fresh-machine}
mirror=${FRESH_MIRROR:-http://deb.debian.org/debian}
out=${FRESH_OUT:-$repo/build}
tarball="$cache/bookworm-minbase.tgz"
checkout=/root/morvopdf

say() { echo "check-fresh-machine: $*" >&2; }

# --- inside the private namespaces: make the root, run the two commands, print the summary -----

mount_root() { # mount_root ROOT: what a booted machine has mounted; / a mount point of its own
  mount --bind "$1" "$1"
  mount -t proc proc "$1/proc"
  mount -t sysfs sysfs "$1/sys"
  mount --rbind /dev "$1/dev"
  mount -t tmpfs -o mode=0755 tmpfs "$1/run"
}

make_root() { # debootstraps $root, from the cached tarball where there is one
  if [ -n "$cache" ]; then
    if [ -z "$(find "$tarball" -mtime -7 2>/dev/null)" ]; then
      say "downloading the packages of a minimal bookworm root into $tarball"
      mkdir -p "$cache"
      debootstrap --variant=minbase --make-tarball="$tarball.new" bookworm "$work/tarball" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        { tail -n 20 "$work/debootstrap.log" >&2; return 1; }
      mv "$tarball.new" "$tarball"
    fi
    set -- --unpack-tarball="$tarball"
  else
    set --
  fi
  say "installing a minimal bookworm root"
  debootstrap --variant=minbase "$@" bookworm "$root" "$mirror" >>"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log" >&2; return 1; }
  rm -f "$root/etc/apt/sources.list"
  cat >"$root/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  echo fresh-debian >"$root/etc/hostname"
  cat >"$root/etc/hosts" <<'EOF'
127.0.0.1	localhost
127.0.1.1	fresh-debian

::1	localhost ip6-localhost ip6-loopback
ff02::1	ip6-allnodes
ff02::2	ip6-allrouters
EOF
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
}

in_root() { # in_root COMMAND: runs a shell command in the checkout as root with a login's environment
  chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/sh TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    ${FUZZ_SECONDS:+FUZZ_SECONDS="$FUZZ_SECONDS"} ${E2E_MINUTES:+E2E_MINUTES="$E2E_MINUTES"} \
    /bin/sh -c "cd $checkout && $1"
}

run_client_until_screenshot() { # the client's log in $1; succeeds once the screenshot is written
  in_root scripts/run-client.sh >"$1" 2>&1 &
  client=$!
  shot="$root$checkout/build/run-client.png"
  waited=0
  while ! grep -qs '^run-client: screenshot in' "$1" && kill -0 "$client" 2>/dev/null && [ "$waited" -lt 900 ]; do
    sleep 2
    waited=$((waited + 2))
  done
  kill "$client" 2>/dev/null || true
  wait "$client" 2>/dev/null || true
  [ -s "$shot" ] && grep -qs '^run-client: screenshot in' "$1" && cp "$shot" "$out/fresh-machine-run-client.png"
}

step_result() { # step_result NAME: passed/FAILED/skipped of a step in test.sh's summary, or "missing"
  sed -n '/^=== summary$/,$p' "$log" | awk -v name="$1" '
    substr($0, 1, 26) ~ "^" name " *$" { split(substr($0, 27), f, " "); print f[1]; found = 1 }
    END { if (!found) print "missing" }'
}

summary() { # one line from test.sh's log and the client's result
  unit=$(step_result "unit tests")
  unit_count=$(grep -Eo 'tests failed out of [0-9]+' "$log" | tail -n 1 | grep -Eo '[0-9]+$' || echo 0)
  # pytest's last line of each run: "== 90 passed, 1 failed in 300.1s ==" (a re-run follows a failure)
  e2e=$(step_result "end-to-end tests")
  e2e_runs=$(grep -E '^=+ .*[0-9]+ (passed|failed|error).* in [0-9.]+s' "$log" || true)
  e2e_count=$(echo "$e2e_runs" | head -n 1 | grep -Eo '[0-9]+ (passed|failed|errors?)' | awk '{ n += $1 } END { print n + 0 }')
  rerun=
  if [ "$(echo "$e2e_runs" | grep -c .)" -gt 1 ]; then
    rerun=", $(echo "$e2e_runs" | sed -n 2p | grep -Eo '[0-9]+ passed' || echo '0 passed') on re-run"
  fi
  fuzz=$(step_result "fuzz run")
  if [ "$(step_result "fuzz build")" = FAILED ]; then fuzz="FAILED (build)"; fi
  echo "fresh-machine: packages $(step_result packages), build $(step_result build)," \
    "unit tests $unit ($unit_count), end-to-end tests $e2e ($e2e_count$rerun), fuzz run $fuzz," \
    "run-client screenshot $client_result; $(($(date +%s) - started)) s"
}

inner() { # inner WORK: the whole check, as the first process of the private namespaces
  work=$1
  log="$out/fresh-machine.log"
  started=$(date +%s)
  root="$work/root"
  : >"$log"
  if ! make_root; then
    echo "fresh-machine: making the Debian root FAILED; $(($(date +%s) - started)) s" | tee -a "$log"
    return 1
  fi
  mount_root "$root"
  mkdir -p "$root$checkout"
  tar -x -C "$root$checkout" -f "$work/source.tar"
  say "scripts/test.sh in the new root (log: $log)"
  in_root scripts/test.sh >>"$log" 2>&1 || true
  say "scripts/run-client.sh in the new root (log: $out/fresh-machine-run-client.log)"
  client_result=FAILED
  if run_client_until_screenshot "$out/fresh-machine-run-client.log"; then client_result=passed; fi
  if [ -d "$root$checkout/build/e2e-artifacts" ]; then
    rm -rf "$out/fresh-machine-e2e-artifacts"
    cp -r "$root$checkout/build/e2e-artifacts" "$out/fresh-machine-e2e-artifacts"
  fi
  line=$(summary)
  echo "$line" | tee -a "$log"
  case "$line" in
    *FAILED* | *missing* | *skipped*) return 1 ;;
  esac
}

if [ "${1:-}" = --inner ]; then
  inner "$2"
  exit
fi

# --- outside: become root, fetch debootstrap, enter the namespaces, remove the root afterwards ----

need_root "making a Debian root (debootstrap, chroot, mounts)"
if [ -n "$as_root" ]; then
  exec sudo env FRESH_CACHE="$cache" FRESH_MIRROR="$mirror" FRESH_OUT="$out" \
    ${FUZZ_SECONDS:+FUZZ_SECONDS="$FUZZ_SECONDS"} ${E2E_MINUTES:+E2E_MINUTES="$E2E_MINUTES"} "$self" "$@"
fi
if ! command -v debootstrap >/dev/null 2>&1; then
  say "installing debootstrap on this machine"
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap >/dev/null
fi
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
  say "note: uncommitted changes are not part of the check; it uses HEAD ($(git -C "$repo" rev-parse --short HEAD))"
fi

mkdir -p "$out" /var/tmp
work=$(mktemp -d /var/tmp/morvo-fresh-machine.XXXXXX)
inner_pid=
# shellcheck disable=SC2317 # called by the trap
cleanup() {
  if [ -n "$inner_pid" ]; then
    # unshare ignores SIGTERM while it waits; its end takes the namespace's first process with it
    # (--kill-child), and the kernel then ends every process of the namespace.
    kill -KILL "$inner_pid" 2>/dev/null || true
    wait "$inner_pid" 2>/dev/null || true
  fi
  # The mounts lived in the ended namespace only; never cross into another file system anyway.
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

git -C "$repo" archive --format=tar -o "$work/source.tar" HEAD
FRESH_CACHE="$cache" FRESH_MIRROR="$mirror" FRESH_OUT="$out" \
  unshare --mount --pid --fork --kill-child --mount-proc "$self" --inner "$work" &
inner_pid=$!
status=0
wait "$inner_pid" || status=$?
inner_pid=
exit "$status"
