#!/usr/bin/python3
"""Runs a command inside private mount, network and process namespaces set up for the end-to-end tests.

    sudo /usr/bin/python3 tests/e2e/harness/netns.py -- COMMAND [ARGS...]

Inside, only the loopback device exists; it carries 127.0.0.1 and 127.0.0.2 (glibc's
AI_ADDRCONFIG, which the web engine's resolver uses, answers nothing while 127.0.0.1 is the only
IPv4 address). A generated hosts file maps the service's and the icon network's names to
127.0.0.1, and the system CA bundle plus a throw-away test CA is mounted over the system bundle.
/tmp/.X11-unix is a private tmpfs, so the X server's sockets never meet another run's (its
abstract socket lives in the private network namespace anyway).
Where a file mounted over does not exist (a minimal system), its mount point is made for the run
and removed afterwards. Both mounts vanish with the namespace, and every process started inside ends with it, however
the run ends (the process namespace's first process is this script). The command gets:

    MORVO_E2E_NETNS=1       the namespace is ready
    MORVO_E2E_STATE=DIR     ca.pem, server.pem, server.key and hosts of this run

The command's exit code is returned. Before entering, every external program the tests call is
looked for (harness/tools.py); a missing one ends the run naming its Debian package.
"""

import os
import pathlib
import shutil
import signal
import socket
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))

from harness import certs, hostnames, tools  # noqa: E402

HOSTS = pathlib.Path("/etc/hosts")
BUNDLE = certs.SYSTEM_BUNDLE
MARKER = "MORVO_E2E_NETNS"
STATE = "MORVO_E2E_STATE"


def inside():
    return os.environ.get(MARKER) == "1"


def _run(*argv):
    subprocess.run(argv, check=True)


def _check_resolution():
    for name in (hostnames.SERVICE_HOST, hostnames.ICON_CDN_HOST):
        found = {
            info[4][0]
            for info in socket.getaddrinfo(name, 443, socket.AF_UNSPEC, socket.SOCK_STREAM, 0, socket.AI_ADDRCONFIG)
        }
        if found != {"127.0.0.1"}:
            raise SystemExit(f"netns: {name} resolves to {sorted(found)}, expected 127.0.0.1 only")


def _mount_point(target, made):
    """Creates target (and its folders) when missing, so a minimal system can be mounted over too.

    What was made is listed in made, deepest last, and removed again after the run.
    """
    missing = [parent for parent in reversed(target.parents) if not parent.exists()]
    for folder in missing:
        folder.mkdir()
        made.append(folder)
    if not target.exists():
        target.touch()
        made.append(target)


def _unmake(made):
    """Removes what _mount_point made: it lives on the shared file system, which is left as found."""
    for path in reversed(made):
        try:
            path.rmdir() if path.is_dir() else path.unlink()
        except OSError:
            pass


def _prepare(state, made):
    _run("ip", "link", "set", "lo", "up")
    _run("ip", "addr", "add", "127.0.0.2/32", "dev", "lo")
    pki = certs.make_test_pki(state, list(hostnames.ALL_HOSTS))
    (state / "hosts").write_text(hostnames.hosts_file_text())
    certs.write_trust_bundle(state / "ca-bundle.crt", pki["ca"])
    for source, target in ((state / "hosts", HOSTS), (state / "ca-bundle.crt", BUNDLE)):
        _mount_point(target, made)
        _run("mount", "--bind", str(source), str(target))
    _check_resolution()


def _wait_reaping(child):
    """Waits for child while reaping every orphan, as the first process of a namespace must."""
    while True:
        pid, status = os.wait()
        if pid == child.pid:
            child.returncode = os.waitstatus_to_exitcode(status)
            return child.returncode


def _inner(command):
    _run("mount", "--make-rprivate", "/")
    x11_sockets = pathlib.Path("/tmp/.X11-unix")
    if not x11_sockets.is_dir():
        x11_sockets.mkdir(mode=0o1777)
        os.chmod(x11_sockets, 0o1777)
    _run("mount", "-t", "tmpfs", "-o", "mode=1777,size=1m", "morvo-e2e-x11", str(x11_sockets))
    state = pathlib.Path(tempfile.mkdtemp(prefix="morvo-e2e-netns-"))
    made = []
    try:
        _prepare(state, made)
        env = dict(os.environ, **{MARKER: "1", STATE: str(state)})
        child = subprocess.Popen(command, env=env)
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(sig, lambda signum, _frame: child.send_signal(signum))
        code = _wait_reaping(child)
        return code if code >= 0 else 128 - code
    finally:
        for target in (BUNDLE, HOSTS):
            subprocess.run(["umount", str(target)], stderr=subprocess.DEVNULL)
        _unmake(made)
        shutil.rmtree(state, ignore_errors=True)


def run(command):
    """Runs command in the namespace (entering it first unless already inside); returns its code."""
    if inside():
        return subprocess.call(command)
    if os.geteuid() != 0:
        raise SystemExit("netns: the end-to-end tests run in private mount, network and process namespaces,"
                         " which needs root: run scripts/e2e.sh (or scripts/test.sh) as root or through sudo")
    problem = tools.problem()
    if problem:
        raise SystemExit(f"netns: {problem}")
    unshare = ["unshare", "--mount", "--net", "--pid", "--mount-proc", "--fork", "--kill-child"]
    child = subprocess.Popen([*unshare, sys.executable, str(pathlib.Path(__file__).resolve()), "--inner", "--", *command])
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda signum, _frame: child.send_signal(signum))
    return child.wait()


def main(argv):
    inner = bool(argv) and argv[0] == "--inner"
    if inner:
        argv = argv[1:]
    if argv and argv[0] == "--":
        argv = argv[1:]
    if not argv:
        raise SystemExit(__doc__)
    return _inner(argv) if inner else run(argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
