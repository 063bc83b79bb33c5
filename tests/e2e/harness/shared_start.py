"""One start of the client shared by the tests of a class, for checks that only look at one page
and leave the window as they found it. The fixtures of conftest.py are per test; this makes the
same pieces (a fresh home with its bus, the program with its log) for a longer scope."""

import contextlib
import os
import pathlib
import re
import time

from . import client as client_mod


def artifacts_root():
    """The folder that conftest.py keeps logs and screenshots in."""
    if os.environ.get("MORVO_E2E_ARTIFACTS"):
        return pathlib.Path(os.environ["MORVO_E2E_ARTIFACTS"])
    return pathlib.Path(os.environ.get("BUILD_DIR") or client_mod.REPO / "build") / "e2e-artifacts"


@contextlib.contextmanager
def started_client(xsession, engine_cache, root, name):
    """Starts the client in a fresh home under root; its log goes to artifacts/<name>/."""
    binary = client_mod.client_binary()
    home = client_mod.UserHome(root / "user", xsession.env(), engine_cache).start_bus()
    log = artifacts_root() / re.sub(r"[^A-Za-z0-9_.-]+", "_", name) / "morvo-desktop.log"
    process = client_mod.AppProcess([binary], home, xsession, log)
    try:
        yield process
    finally:
        process.stop()
        home.stop()


def settled_geometry(xsession, window, timeout=15, interval=0.3):
    """The window's geometry once two reads a moment apart agree (the window manager has placed it)."""
    last = None
    deadline = time.monotonic() + timeout
    while True:
        now = xsession.geometry(window)
        if now == last or time.monotonic() > deadline:
            return now
        last = now
        time.sleep(interval)


def screenshot_if_failed(request, xsession):
    """After a test that uses a shared start: keeps a screenshot when it failed (conftest.py records
    each phase's report on the test item)."""
    report = getattr(request.node, "report_call", None)
    if report is not None and report.failed:
        folder = artifacts_root() / re.sub(r"[^A-Za-z0-9_.-]+", "_", request.node.nodeid)
        xsession.screenshot_to(folder / "failure.png")
