"""The title bar that the client injects into its pages, as JavaScript in the real engine: what
it adds to a document, when it stays away, what its presses and clicks send, how the page scrolls
and looks, and the user agent that the pages and their requests carry.

Pages report what they see to the fake service. The control addresses themselves never leave the
client, so the tests of what the bar sends evaluate the injected script text in a frame whose
navigation is recorded (harness/titlebar_pages.py); the window's side of those addresses is in
test_window_actions.py.
"""

import dataclasses
import re
import time

import pytest

from harness import client as client_mod
from harness import hostnames, pointer, shared_start, titlebar_pages
from harness.titlebar_pages import BAR_ID, CONTROL_HOST
from harness.xsession import eventually

CONTROL_URL = re.compile(rf"https://{re.escape(CONTROL_HOST)}/([a-z]+)\?time=(\d+)")


def control_actions(reports):
    """The actions of "sent" reports in the order the page sent them; every address must be a
    control address stamped with the page's clock at the moment it was sent."""
    actions = []
    for report in sorted(reports, key=lambda r: r.data["seq"]):
        match = CONTROL_URL.fullmatch(report.data["url"])
        assert match, f"not a control address: {report.data['url']!r}"
        assert abs(int(match.group(2)) - report.received_at * 1000) < 10_000, report.data["url"]
        actions.append(match.group(1))
    return actions


# -- what the bar's presses and clicks send


@dataclasses.dataclass
class Probe:
    service: object
    xsession: object
    window: int
    frame: dict
    bar: dict

    def point(self, part, dx=None):
        """Screen point inside a part of the frame's bar; its middle unless dx (from its left)."""
        rect = self.bar[part]
        origin = self.xsession.geometry(self.window)
        x = rect["left"] + (rect["width"] / 2 if dx is None else dx)
        y = rect["top"] + rect["height"] / 2
        return int(origin.x + self.frame["left"] + x), int(origin.y + self.frame["top"] + y)

    def new_reports(self, kind, since):
        return self.service.reports(kind)[since:]


@pytest.fixture(scope="class")
def probe(fake_service, xsession, engine_cache, tmp_path_factory):
    """The client on a page whose frame has a bar of the injected script with recorded navigation."""
    text = titlebar_pages.injected_script_text(client_mod.client_binary())
    fake_service.reset()
    fake_service.set_root(titlebar_pages.framing_page("/probe-frame.html"))
    fake_service.page("/probe-frame.html", titlebar_pages.probe_frame_page(text))
    root = tmp_path_factory.mktemp("probe-frame")
    with shared_start.started_client(xsession, engine_cache, root, "test_titlebar-probe-frame") as client:
        window = client.wait_for_window()
        frame = fake_service.wait_for_report("frame-rect").data
        bar = fake_service.wait_for_report("frame-bar").data
        shared_start.settled_geometry(xsession, window)
        yield Probe(fake_service, xsession, window, frame, bar)


def gesture_click(probe, part, button=1, dx=None):
    pointer.click(probe.xsession, *probe.point(part, dx), button=button)


def gesture_double_click(probe, part, dx=None):
    pointer.double_click(probe.xsession, *probe.point(part, dx))


def pressed(button=0):
    return [("document", "pointerdown", button)]


def clicked(*types):
    return [(where, kind, 0) for kind in types for where in ("body", "document")]


PRIMARY_CLICK = pressed() + clicked("click")
DOUBLE_CLICK = PRIMARY_CLICK * 2 + clicked("dblclick")
# Left of the buttons, right of the product name: the drag area itself.
DRAG_AREA_GAP = 500


@pytest.mark.parametrize(
    "gesture, sent, page_events",
    [
        pytest.param(lambda p: gesture_click(p, "name"), ["drag"], PRIMARY_CLICK, id="primary-press-on-name"),
        pytest.param(lambda p: gesture_click(p, "logo"), ["drag"], PRIMARY_CLICK, id="primary-press-on-logo"),
        pytest.param(lambda p: gesture_click(p, "drag", dx=DRAG_AREA_GAP), ["drag"], PRIMARY_CLICK,
                     id="primary-press-on-drag-area"),
        pytest.param(lambda p: gesture_double_click(p, "drag", dx=DRAG_AREA_GAP), ["drag", "drag", "maximize"],
                     DOUBLE_CLICK, id="double-click-on-drag-area"),
        pytest.param(lambda p: gesture_click(p, "drag", button=3, dx=DRAG_AREA_GAP), [], pressed(2),
                     id="secondary-press-on-drag-area"),
        pytest.param(lambda p: gesture_click(p, "name", button=2), [], pressed(1), id="middle-press-on-name"),
        pytest.param(lambda p: gesture_click(p, "minimize"), ["minimize"], pressed(), id="click-minimize"),
        pytest.param(lambda p: gesture_click(p, "maximize"), ["maximize"], pressed(), id="click-maximize"),
        pytest.param(lambda p: gesture_click(p, "close"), ["close"], pressed(), id="click-close"),
    ],
)
class TestWhatTheBarSends:
    """Presses and clicks on a bar whose navigation is recorded: what it sends, and which of the
    page's own listeners still hear of it (a button's click stops at the button)."""

    def test_gesture(self, probe, gesture, sent, page_events):
        sent_before = len(probe.service.reports("sent"))
        events_before = len(probe.service.reports("page-event"))

        gesture(probe)

        # Every expected report, then time for one that should not come.
        eventually(lambda: len(probe.new_reports("sent", sent_before)), len(sent), timeout=5)
        eventually(lambda: len(probe.new_reports("page-event", events_before)), len(page_events), timeout=5)
        time.sleep(0.8)
        # A secondary press may open the engine's context menu; leave none behind.
        probe.xsession.xdotool("key", "Escape")
        assert control_actions(probe.new_reports("sent", sent_before)) == sent
        events = sorted(probe.new_reports("page-event", events_before), key=lambda r: r.data["seq"])
        assert [(e.data["where"], e.data["type"], e.data["button"]) for e in events] == page_events
