"""The title bar's window actions on the real window under openbox: what the bar looks like, its
buttons, dragging the window by the bar, double clicks and presses that must do nothing, and the
close button ending the program. The pointer is real (xdotool); window states come from the window
manager's properties."""

import dataclasses
import os
import re
import subprocess
import time

import pytest

from harness import pages, pointer, shared_start, titlebar_pages
from harness.xsession import SCREEN_HEIGHT, SCREEN_WIDTH, Geometry, eventually

MAXIMIZED = {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"}
WINDOW_STATES = MAXIMIZED | {"HIDDEN"}
FULL_SCREEN = Geometry(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT)
BAR_PAGE = pages.html_page(
    title="Service page", body='<main style="padding:40px;font:20px sans-serif">service content</main>',
    script=pages.REPORT_LOAD_JS + titlebar_pages.BAR_RECTS_JS + """
addEventListener('load', () => __e2eReport('bar', __barRects(document)));
// A control address whose navigation went ahead would replace the page (by an error page, as its
// host never resolves).
addEventListener('pagehide', () => __e2eReport('left'));
""",
)


@dataclasses.dataclass
class MainWindow:
    service: object
    xsession: object
    client: object
    window: int
    bar: dict

    def point(self, part, dx=None, at=None):
        """Screen point in a part of the bar: its middle, or dx from its left. Buttons keep their
        distance from the window's right edge, whatever the window's width."""
        at = at or self.xsession.geometry(self.window)
        rect = self.bar[part]
        x = rect["left"] + (rect["width"] / 2 if dx is None else dx)
        if part in ("minimize", "maximize", "close"):
            x += at.width - self.bar["viewport"]["width"]
        return int(at.x + x), int(at.y + rect["top"] + rect["height"] / 2)

    def states(self):
        return self.xsession.states(self.window) & WINDOW_STATES

    def geometry(self):
        return shared_start.settled_geometry(self.xsession, self.window)

    def page_stayed(self):
        """The first document is still the one shown: it was neither left nor loaded again."""
        return not self.service.reports("left") and len(self.service.requests("/", method="GET")) == 1

    def wmctrl(self, *args):
        """Asks the window manager, as a panel or a keyboard shortcut would: -a activates (and
        shows), -b changes states, -e moves."""
        target = ["-a", hex(self.window)] if args == ("-a",) else ["-r", hex(self.window), *args]
        subprocess.run(["wmctrl", "-i", *target], env={**os.environ, **self.xsession.env()}, check=True)

    def restore(self):
        """Back to a shown, restored and active window, whatever a test left behind."""
        self.xsession.xdotool("key", "Escape")  # a context menu, if one is open
        self.wmctrl("-b", "remove,maximized_vert,maximized_horz")
        self.wmctrl("-a")
        assert eventually(self.states, set()) == set()


def start_main_window(service, xsession, client):
    window = client.wait_for_window()
    bar = service.wait_for_report("bar").data
    shared_start.settled_geometry(xsession, window)
    return MainWindow(service, xsession, client, window, bar)


@pytest.fixture(scope="class")
def main_window(fake_service, xsession, engine_cache, tmp_path_factory):
    """One client for the checks that leave the window as they found it."""
    fake_service.reset()
    fake_service.set_root(BAR_PAGE)
    root = tmp_path_factory.mktemp("window-actions")
    with shared_start.started_client(xsession, engine_cache, root, "test_window_actions-main-window") as client:
        yield start_main_window(fake_service, xsession, client)


@pytest.fixture
def window(request, main_window, xsession):
    main_window.restore()
    yield main_window
    shared_start.screenshot_if_failed(request, xsession)


def pixel(path, x, y):
    """The colour at (x, y) of a picture, as "#rrggbb"."""
    out = subprocess.run(["convert", str(path), "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    return re.search(r"#[0-9A-Fa-f]{6}", out).group(0).lower()


class TestTheBarOnTheMainWindow:
    def test_the_bar_lies_across_the_top_of_the_window(self, window, xsession, artifacts):
        at = window.geometry()
        bar = window.bar

        shot = xsession.screenshot("main-window-with-titlebar")
        shared_start.artifacts_root().mkdir(parents=True, exist_ok=True)
        (shared_start.artifacts_root() / "titlebar.png").write_bytes(shot.read_bytes())

        # 38 pixels high, and its bottom line below.
        assert bar["bar"] == {"left": 0, "top": 0, "width": bar["viewport"]["width"], "height": 39}
        assert bar["viewport"]["width"] == at.width
        # Three 46-pixel buttons at the right end, the bar's full height.
        assert [(bar[b]["left"], bar[b]["width"], bar[b]["height"]) for b in ("minimize", "maximize", "close")] == [
            (at.width - 138, 46, 38), (at.width - 92, 46, 38), (at.width - 46, 46, 38)]
        # White bar, its bottom line and the service's logo.
        assert pixel(shot, at.x + 300, at.y + 5) == "#ffffff"
        assert pixel(shot, at.x + 300, at.y + 38) == "#e7eaf0"
        logo_x, logo_y = window.point("logo", at=at)
        assert pixel(shot, logo_x, logo_y) == "#d03030"

    def test_minimize_then_maximize_twice(self, window, xsession):
        before = window.geometry()

        pointer.click(xsession, *window.point("minimize"))
        assert eventually(window.states, {"HIDDEN"}) == {"HIDDEN"}

        window.wmctrl("-a")
        assert eventually(window.states, set()) == set()
        assert window.geometry() == before

        pointer.click(xsession, *window.point("maximize"))
        assert eventually(window.states, MAXIMIZED) == MAXIMIZED
        assert window.geometry() == FULL_SCREEN

        pointer.click(xsession, *window.point("maximize"))
        assert eventually(window.states, set()) == set()
        assert window.geometry() == before
        assert window.page_stayed()

    @pytest.mark.parametrize("part, dx", [("drag", 500), ("name", None), ("logo", None)],
                             ids=["drag-area", "product-name", "logo"])
    def test_dragging_the_bar_moves_the_window(self, window, xsession, part, dx):
        before = window.geometry()

        pointer.press_and_move(xsession, *window.point(part, dx), 200, 100)
        moved = window.geometry()
        pointer.press_and_move(xsession, *window.point(part, dx), -200, -100)
        back = window.geometry()

        assert moved == dataclasses.replace(before, x=before.x + 200, y=before.y + 100)
        assert back == before
        assert window.states() == set()
        assert window.page_stayed()

    def test_double_clicking_the_drag_area_maximizes_the_window(self, window, xsession):
        pointer.double_click(xsession, *window.point("drag", 500))

        assert eventually(window.states, MAXIMIZED) == MAXIMIZED
        time.sleep(1.0)  # and it stays so
        assert window.states() == MAXIMIZED
        assert window.geometry() == FULL_SCREEN
        assert window.page_stayed()

    def test_double_clicking_the_bar_of_a_window_at_the_top_of_the_screen_maximizes_it(self, window, xsession):
        """Here the bar stays under the pointer once the window is maximized, so the double click's
        release lands on the bar again; the second press is held until the window has changed.
        The double click still toggles once: its second press maximizes, and the page does not
        also act on its dblclick."""
        before = window.geometry()
        window.wmctrl("-e", f"0,{before.x},0,-1,-1")
        assert eventually(lambda: window.geometry().y, 0) == 0

        try:
            pointer.double_click(xsession, *window.point("drag", 500), second_hold=0.5)
            eventually(window.states, MAXIMIZED, timeout=5)
            time.sleep(1.0)
            assert window.states() == MAXIMIZED
        finally:
            window.restore()
            window.wmctrl("-e", f"0,{before.x},{before.y},-1,-1")
            eventually(window.geometry, before)

    @pytest.mark.parametrize(
        "part, dx, button",
        [
            pytest.param("drag", 500, 3, id="secondary-press-on-drag-area"),
            pytest.param("name", None, 3, id="secondary-press-on-name"),
            pytest.param("minimize", None, 1, id="press-on-minimize"),
            pytest.param("maximize", None, 1, id="press-on-maximize"),
            pytest.param("close", None, 1, id="press-on-close"),
        ],
    )
    def test_presses_that_start_no_drag(self, window, xsession, part, dx, button):
        """A press and move that must neither move the window nor change its state; a button that
        is let go elsewhere is not clicked."""
        before = window.geometry()

        pointer.press_and_move(xsession, *window.point(part, dx), 200, 100, button=button)
        time.sleep(1.0)

        assert window.client.running()
        assert window.states() == set()
        assert window.geometry() == before
        assert window.page_stayed()


def test_the_close_button_ends_the_program_with_code_0(service, launch_client, xsession):
    service.set_root(BAR_PAGE)
    client = launch_client()
    main = start_main_window(service, xsession, client)

    pointer.click(xsession, *main.point("close"))

    assert client.wait_exit(timeout=60) == 0
    assert main.window not in xsession.client_windows()
