# shellcheck shell=sh disable=SC2034 # as_root is read by the scripts that source this
# Sourced by the scripts that need root for one step:  . "$repo/scripts/as-root.sh"
#
# need_root WHAT: sets $as_root to what runs a command as root: nothing when root already, sudo
# where it is installed (said on standard error). Otherwise explains that WHAT needs root and how
# to get it, and fails; never "sudo: command not found".
need_root() {
  as_root=
  if [ "$(id -u)" -eq 0 ]; then return 0; fi
  if command -v sudo >/dev/null 2>&1; then
    echo "$(basename "$0"): $1 needs root; asking through sudo" >&2
    as_root=sudo
    return 0
  fi
  echo "$(basename "$0"): $1 needs root, but this user ($(id -un)) is not root and sudo is not" \
    "installed: run the command as root (for example: su -c '$0'), or install sudo and allow this" \
    "user to use it" >&2
  return 1
}
