"""Opening pop-ups as a person does: the engine opens windows only on a real click, so test pages
carry large buttons at fixed places and xdotool clicks them."""

import json
import time

from . import hostnames

_CONTROL_HOST = json.loads((hostnames.REPO / "config" / "build-settings.json").read_text())["control_host"]

BUTTON_WIDTH, BUTTON_HEIGHT = 300, 60


def button(element_id, label, slot, onclick=None, tag="button", href=None, target=None):
    """A large control at a fixed place in the page; `slot` counts rows from below the title bar."""
    left, top = 100, 120 + slot * (BUTTON_HEIGHT + 20)
    style = (f"position:fixed;left:{left}px;top:{top}px;width:{BUTTON_WIDTH}px;height:{BUTTON_HEIGHT}px;"
             "display:block;font-size:20px;background:#cde;")
    attrs = f'id="{element_id}" style="{style}"'
    if onclick:
        attrs += f' onclick="{onclick}"'
    if href:
        attrs += f' href="{href}"'
    if target:
        attrs += f' target="{target}"'
    return f"<{tag} {attrs}>{label}</{tag}>"


def slot_centre(slot):
    return 100 + BUTTON_WIDTH // 2, 120 + slot * (BUTTON_HEIGHT + 20) + BUTTON_HEIGHT // 2


def click_slot(xsession, window, slot):
    """Clicks the control in `slot` of the page in `window`."""
    x, y = slot_centre(slot)
    click_at(xsession, window, x, y)


def click_at(xsession, window, x, y):
    """Clicks at (x, y) inside the window's area, held a moment as a person's click is."""
    g = xsession.geometry(window)
    xsession.xdotool("mousemove", g.x + x, g.y + y, "sleep", "0.2",
                     "mousedown", "1", "sleep", "0.1", "mouseup", "1")


def click_titlebar_button(xsession, window, from_right):
    """Clicks a button of the injected title bar: 1 is the close button, 2 maximize, 3 minimize."""
    g = xsession.geometry(window)
    click_at(xsession, window, g.width - 46 * from_right + 23, 19)


def wait_for_new_window(client, known, timeout=60, exclude_titles=()):
    """The first window of the client that is not in `known` (nor titled as one of exclude_titles)."""
    def probe():
        for window in client.windows():
            if window not in known and client.x.title(window) not in exclude_titles:
                return window
        return None

    return client.x.wait_for(probe, timeout, what="new window of the client")


def assert_no_new_window(client, known, within=3.0):
    deadline = time.monotonic() + within
    while time.monotonic() < deadline:
        extra = [w for w in client.windows() if w not in known]
        assert extra == [], f"windows opened: {[client.x.title(w) for w in extra]}"
        time.sleep(0.1)


def slow_page(content, delay):
    """A route that answers after `delay` seconds, so the window shows the state before the load."""
    def answer(_request):
        time.sleep(delay)
        return content

    return answer



def control_url(action):
    """The address that the title bar's buttons navigate to for a window action."""
    return f"https://{_CONTROL_HOST}/{action}?time=0"
