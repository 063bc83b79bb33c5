"""The client runs once per user: a second start hands over to the running instance, which brings
its main window to the front, and ends with code 0 before it does any work of its own."""

import os
import signal
import subprocess
import time

import pytest

from harness import pages, popups
from harness.downloads import DOWNLOAD_DIR_FILE
from harness.xsession import eventually

MAIN_TITLE = "MorvoPDF"
ENTRY = "MorvoPDF.desktop"


def watch_until_exit(process, xsession, timeout=60):
    """The exit code, and every window the process showed on the way."""
    seen = set()
    deadline = time.monotonic() + timeout
    while process.running():
        seen.update(xsession.windows_of(process.pid))
        if time.monotonic() > deadline:
            raise TimeoutError(f"the second start still runs after {timeout} s:\n{process.output()}")
        time.sleep(0.05)
    return process.wait_exit(1), seen


@pytest.fixture
def first(service, launch_client, home):
    """The first instance, running with its main window and its desktop entry made."""
    client = launch_client()
    client.main = client.wait_for_window()
    service.wait_for_report("load")
    client.x.wait_for(lambda: (home.desktop / ENTRY).exists(), 30, what="desktop entry of the first start")
    return client


def document(home):
    path = home.home / "Documents" / "报告 final.pdf"
    path.parent.mkdir(exist_ok=True)
    path.write_bytes(b"%PDF-1.4\n")
    return path


ARGUMENTS = {
    "none": lambda home: [],
    "document": lambda home: [str(document(home))],
    "several": lambda home: ["--new-window", "relative/file.pdf", str(document(home))],
}


@pytest.mark.parametrize("args", ARGUMENTS, ids=list(ARGUMENTS))
def test_a_second_start_ends_with_code_0_and_does_no_work_of_its_own(
        first, launch_client, home, xsession, args):
    # Whatever the first start made, the second must not make again; and a second start that read
    # the remembered folder would hang on this pipe.
    (home.desktop / ENTRY).unlink()
    home.app_data.mkdir(parents=True, exist_ok=True)
    remembered = home.app_data / DOWNLOAD_DIR_FILE
    remembered.unlink(missing_ok=True)
    os.mkfifo(remembered)

    second = launch_client(args=ARGUMENTS[args](home))
    code, shown = watch_until_exit(second, xsession)

    assert code == 0
    assert shown == set(), "the second start showed a window"
    assert second.output() == ""
    time.sleep(2.0)  # time for a desktop entry that a second start would have made
    assert list(home.desktop.iterdir()) == []
    assert first.running()
    assert first.windows() == [first.main]


def x_tool(xsession, *argv):
    result = subprocess.run(argv, env={**os.environ, "LC_ALL": "C.UTF-8", **xsession.env()},
                            capture_output=True, text=True)
    return result.stdout


def windows_named(xsession, name):
    """Windows by their WM_NAME too, which programs of older toolkits alone set."""
    return [int(w) for w in x_tool(xsession, "xdotool", "search", "--onlyvisible", "--name", f"^{name}$").split()]


def minimize(xsession, window):
    xsession.xdotool("windowminimize", "--sync", window)
    assert eventually(lambda: "HIDDEN" in xsession.states(window), True)


def cover_with_another_application(launch, xsession):
    """Another program's window over the main window, holding the focus."""
    launch(["xmessage", "-title", "Another application", "-geometry", "1800x1000+60+40",
            "Another application's window"])
    other = xsession.wait_for(lambda: windows_named(xsession, "Another application")[:1], 30,
                              what="the other application's window")[0]
    xsession.xdotool("windowactivate", "--sync", other)
    assert eventually(xsession.active_window, other) == other
    return other


@pytest.mark.parametrize("situation, args", [
    ("minimized", "none"),
    ("minimized", "document"),
    ("behind-another-application", "none"),
])
def test_a_second_start_brings_the_main_window_to_the_front(
        first, launch, launch_client, home, xsession, situation, args):
    if situation == "minimized":
        minimize(xsession, first.main)
    else:
        cover_with_another_application(launch, xsession)

    second = launch_client(args=ARGUMENTS[args](home))
    assert second.wait_exit(60) == 0

    assert eventually(lambda: "HIDDEN" in xsession.states(first.main), False) is False
    assert eventually(xsession.active_window, first.main) == first.main
    assert x_tool(xsession, "xprop", "-root", "_NET_CLIENT_LIST_STACKING").split()[-1] == hex(first.main), \
        "the main window is on top"
    assert first.windows() == [first.main]


@pytest.mark.parametrize("ending", ["closed", "killed"])
def test_once_the_first_instance_is_gone_the_next_start_is_a_first_instance(
        first, launch_client, home, xsession, ending):
    if ending == "closed":
        xsession.close_window(first.main)
        assert first.wait_exit(60) == 0
    else:
        os.kill(first.pid, signal.SIGKILL)
        assert first.wait_exit(30) == -signal.SIGKILL

    (home.desktop / ENTRY).unlink()
    successor = launch_client()
    main = successor.wait_for_window()
    # It runs as a first instance does: its own setup, and later starts hand over to it.
    successor.x.wait_for(lambda: (home.desktop / ENTRY).exists(), 30, what="desktop entry")
    minimize(xsession, main)
    third = launch_client()
    assert third.wait_exit(60) == 0
    assert eventually(lambda: "HIDDEN" in xsession.states(main), False) is False
    assert successor.running()
    assert successor.windows() == [main]


def test_starts_at_the_same_moment_leave_exactly_one_instance(service, launch_client, home, xsession):
    starts = [launch_client() for _ in range(20)]

    def settled():
        return sum(1 for s in starts if not s.running()) >= len(starts) - 1

    xsession.wait_for(settled, 180, interval=0.2, what="all but one start to end")
    survivors = [s for s in starts if s.running()]
    assert len(survivors) == 1
    codes = {s.argv[0] + f" #{i}": s.wait_exit(1) for i, s in enumerate(starts) if s is not survivors[0]}
    assert set(codes.values()) == {0}, codes

    main = survivors[0].wait_for_window()
    service.wait_for_report("load")
    time.sleep(2.0)
    assert survivors[0].running()
    assert xsession.windows_titled(MAIN_TITLE) == [main]
    xsession.wait_for(lambda: (home.desktop / ENTRY).exists(), 30, what="desktop entry")
    assert [p.name for p in home.desktop.iterdir()] == [ENTRY]


def test_a_second_start_with_only_a_child_window_open_changes_nothing(service, launch_client, xsession):
    opener = popups.button("open", "Open a window", 0, onclick="window.open('/child.html')")
    service.set_root(pages.html_page(title="Opener", body=opener))
    service.page("/child.html", pages.html_page(title="Child page"))
    first = launch_client()
    main = first.wait_for_window()
    service.wait_for_report("load")
    time.sleep(0.5)
    popups.click_slot(xsession, main, 0)
    child = popups.wait_for_new_window(first, [main])
    assert eventually(lambda: xsession.title(child), "Child page") == "Child page"
    xsession.close_window(main)
    xsession.wait_for(lambda: main not in xsession.client_windows(), 30, what="main window to close")
    minimize(xsession, child)
    before = (xsession.client_windows(), xsession.states(child), xsession.geometry(child))

    second = launch_client()
    code, shown = watch_until_exit(second, xsession)
    time.sleep(1.0)

    assert code == 0 and shown == set()
    assert (xsession.client_windows(), xsession.states(child), xsession.geometry(child)) == before
    assert first.running()
