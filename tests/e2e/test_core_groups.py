"""The framework's command groups as a service page uses them on the real client: what it learns
about its window, an event the host emits (a menu entry chosen in a native pop-up menu), a close
that the page prevents once, a granted command of a group this platform does not have, and answers
whose cost is bounded however large what the page holds."""

import struct
import subprocess
import time
import zlib

from harness import pages, pointer, shared_start, titlebar_pages
from harness.remote_page import RemotePage
from harness.xsession import SCREEN_HEIGHT, SCREEN_WIDTH, Geometry

CALL_JS = pages.call_js(5000)


def service_page(title, script):
    return pages.html_page(title=title, script=CALL_JS + script)


def resolved(value):
    return {"state": "resolved", "value": value}


def start(service, launch_client, xsession, page):
    service.set_root(page)
    client = launch_client()
    window = client.wait_for_window()
    return client, window


def test_a_service_page_learns_about_its_window(service, launch_client, xsession):
    remote = RemotePage(service)
    page = remote.page("Window facts", script=CALL_JS + """
addEventListener('load', async () => {
  const names = ['get_all_windows', 'title', 'inner_size', 'outer_size', 'inner_position',
                 'scale_factor', 'is_maximized', 'is_minimized', 'is_decorated', 'is_visible'];
  const window_ = {};
  for (const name of names) window_[name] = await __call('plugin:window|' + name);
  __e2eReport('result', {
    window: window_,
    webviews: await __call('plugin:webview|get_all_webviews'),
    version: await __call('plugin:app|version'),
    tray: await __call('plugin:tray|new', {options: {}}),
    elsewhere: await __call('plugin:window|activity_name'),
    helper: await window.__PANE_API__.window.innerSize(),
  });
});
// The screen, asked once the test has put the pointer at a known place.
window.__screen = async () => ({
  current: await __call('plugin:window|current_monitor'),
  all: await __call('plugin:window|available_monitors'),
  at: await __call('plugin:window|monitor_from_point', {x: 100, y: 100}),
  off: await __call('plugin:window|monitor_from_point', {x: -5000, y: 100}),
  cursor: await __call('plugin:window|cursor_position'),
  webview: await __call('plugin:webview|webview_position'),
});""")
    client, window = start(service, launch_client, xsession, page)
    result = service.wait_for_report("result").data
    geometry = shared_start.settled_geometry(xsession, window)

    facts = result["window"]
    assert facts["get_all_windows"] == resolved(["main"])
    assert facts["title"] == resolved("MorvoPDF")
    assert facts["scale_factor"] == resolved(1)
    assert facts["inner_size"] == resolved({"width": geometry.width, "height": geometry.height})
    # Frameless: the outer size is the inner one.
    assert facts["outer_size"] == facts["inner_size"]
    assert resolved(result["helper"]) == facts["inner_size"]
    assert facts["inner_position"] == resolved({"x": geometry.x, "y": geometry.y})
    assert [facts[k] for k in ("is_maximized", "is_minimized", "is_decorated", "is_visible")] == [
        resolved(False), resolved(False), resolved(False), resolved(True)]
    assert result["webviews"]["state"] == "resolved"
    assert [w["label"] for w in result["webviews"]["value"]] == ["main"]
    assert result["version"] == resolved("1.0.0")
    assert result["tray"] == {"state": "rejected", "value": "Command plugin:tray|new not found"}
    assert result["elsewhere"]["state"] == "rejected"
    assert "not available on this platform" in result["elsewhere"]["value"]

    pointer.move(xsession, geometry.x + 300, geometry.y + 200)
    screen = remote.run("return await __screen()")
    whole = {"position": {"x": 0, "y": 0}, "size": {"width": SCREEN_WIDTH, "height": SCREEN_HEIGHT}}
    monitor = screen["current"]["value"]
    assert {k: monitor[k] for k in ("position", "size")} == whole
    assert screen["all"] == resolved([monitor])
    assert screen["at"] == resolved(monitor)
    assert screen["off"] == resolved(None)
    assert screen["cursor"] == resolved({"x": geometry.x + 300, "y": geometry.y + 200})
    # The web view fills its frameless window.
    assert screen["webview"] == resolved({"x": 0, "y": 0})
    assert client.running()


def blue_pixels(path, geometry):
    """How many pure blue pixels the picture has in the given screen area."""
    crop = f"{geometry.width}x{geometry.height}+{geometry.x}+{geometry.y}"
    out = subprocess.run(["convert", str(path), "-crop", crop, "-format", "%c", "histogram:info:-"],
                         capture_output=True, text=True, check=True).stdout
    return sum(int(line.split(":")[0]) for line in out.splitlines() if "#0000FF" in line.upper())


def test_a_menu_popped_up_by_the_page_reports_the_chosen_entry(service, launch_client, xsession, artifacts):
    page = service_page("Menu", """
const popup = (rid) => __call('plugin:menu|popup', {rid, at: {x: 120, y: 120}});
addEventListener('load', async () => {
  const blue = [];
  for (let i = 0; i < 16 * 16; i++) blue.push(0, 0, 255, 255);
  const image = await __call('plugin:image|new', {rgba: blue, width: 16, height: 16});
  const item = async (kind, options) => (await __call('plugin:menu|new', {kind, options})).value.rid;
  const items = [
    await item('Icon', {id: 'e2e-print', text: 'Print', icon: image.value}),
    await item('MenuItem', {id: 'e2e-save', text: 'Save'}),
    await item('Predefined', {predefined: 'about'}),
  ];
  const menu = (await __call('plugin:menu|new', {kind: 'Menu', options: {items}})).value.rid;
  await window.__PANE_EVENTS__.listen('pane://menu-event', async (event) => {
    __e2eReport('chosen', event.payload);
    __e2eReport('shown-again', await popup(menu));
  });
  __e2eReport('shown', {items: await __call('plugin:menu|items', {rid: menu}), shown: await popup(menu)});
});""")
    client, window = start(service, launch_client, xsession, page)
    shown = service.wait_for_report("shown").data
    geometry = shared_start.settled_geometry(xsession, window)

    assert [i["text"] for i in shown["items"]["value"]] == ["Print", "Save", "About"]
    assert shown["shown"] == resolved(None)
    picture = xsession.screenshot("menu-popped-up", settle=1.0)
    # The icon entry draws the page's image beside its text.
    menu_area = Geometry(geometry.x + 120, geometry.y + 120, 300, 200)
    assert blue_pixels(picture, menu_area) >= 100

    # The pop-up holds the keyboard: the second entry is chosen as a user would.
    xsession.xdotool("key", "Down", "Down", "Return")
    assert service.wait_for_report("chosen", timeout=15).data == {"id": "e2e-save"}
    assert service.wait_for_report("shown-again").data == resolved(None)

    # The predefined "About" entry opens the application's own dialog.
    time.sleep(0.5)
    xsession.xdotool("key", "Down", "Down", "Down", "Return")
    about = xsession.wait_for(lambda: [w for w in client.windows() if w != window], timeout=15,
                              what="about dialog")
    assert [xsession.title(w) for w in about] == ["About MorvoPDF"]
    assert len(service.reports("chosen")) == 1
    assert client.running()


MENU_JS = """
window.__makeMenu = async () => {
  const blue = [];
  for (let i = 0; i < 16 * 16; i++) blue.push(0, 0, 255, 255);
  const image = await __call('plugin:image|new', {rgba: blue, width: 16, height: 16});
  const item = async (kind, options) => (await __call('plugin:menu|new', {kind, options})).value.rid;
  const items = [await item('Icon', {id: 'e2e-print', text: 'Print', icon: image.value}),
                 await item('MenuItem', {id: 'e2e-save', text: 'Save'})];
  return (await __call('plugin:menu|new', {kind: 'Menu', options: {items}})).value.rid;
};"""


def test_a_menu_popped_up_without_a_position_outside_a_click_shows_at_the_pointer(service, launch_client,
                                                                                   xsession):
    remote = RemotePage(service)
    client, window = start(service, launch_client, xsession, remote.page("Menu", script=CALL_JS + MENU_JS))
    geometry = shared_start.settled_geometry(xsession, window)
    remote.run("window.__menu = await __makeMenu(); return true")
    at = (geometry.x + 400, geometry.y + 300)
    pointer.move(xsession, *at)

    # The page's step runs from a fetch, long after any click: GTK has no event to place it by.
    shown = remote.run("return await __call('plugin:menu|popup', {rid: window.__menu})")

    assert shown == resolved(None)
    picture = xsession.screenshot("menu-at-the-pointer", settle=1.0)
    assert blue_pixels(picture, Geometry(*at, 300, 200)) >= 100
    xsession.xdotool("key", "Escape")
    output = client.output()
    assert "Gtk-CRITICAL" not in output and "GDK_IS_WINDOW" not in output, output[-2000:]
    assert client.running()


def blank_png(width, height):
    """A PNG of transparent black pixels: tiny however many pixels it holds."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = (b"\x00" + bytes(width * 4)) * height
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def peak_memory_kib(pid):
    """The peak resident memory of a process (VmHWM), in KiB."""
    for line in open(f"/proc/{pid}/status", encoding="ascii"):
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    raise AssertionError(f"no VmHWM for {pid}")


# One answer carries at most 1024 x 1024 pixels; a 4096 x 4096 image's 64 MiB are refused.
HUGE_REFUSAL = ("the image is 4096 x 4096: its 67108864 bytes of pixels are more than one answer carries "
                "(4194304)")


def test_the_pixels_of_a_huge_image_are_refused_and_the_client_stays_small(service, launch_client, xsession):
    huge = blank_png(4096, 4096)
    assert len(huge) < 100_000
    service.page("/huge.png", huge, content_type="image/png")
    service.page("/fits.png", blank_png(1024, 1024), content_type="image/png")
    page = service_page("Pixels", """
const bytesOf = async (path) => Array.from(new Uint8Array(await (await fetch(path)).arrayBuffer()));
addEventListener('load', async () => {
  const huge = await __call('plugin:image|from_bytes', {bytes: await bytesOf('/huge.png')});
  const fits = await __call('plugin:image|from_bytes', {bytes: await bytesOf('/fits.png')});
  const started = performance.now();
  const answers = await Promise.all([1, 2, 3, 4, 5, 6].map(
      () => __call('plugin:image|rgba', {rid: huge.value})));
  const elapsed = performance.now() - started;
  const whole = await __call('plugin:image|rgba', {rid: fits.value});
  __e2eReport('result', {
    made: [huge.state, fits.state], answers, elapsed,
    size: await __call('plugin:image|size', {rid: huge.value}),
    whole: whole.state === 'resolved' ? {length: whole.value.length, zeros: whole.value.every((b) => b === 0)}
                                      : whole,
  });
});""")
    client, _window = start(service, launch_client, xsession, page)
    result = service.wait_for_report("result", timeout=60).data

    assert result["made"] == ["resolved", "resolved"]
    assert result["answers"] == [{"state": "rejected", "value": HUGE_REFUSAL}] * 6
    assert result["size"] == resolved({"width": 4096, "height": 4096})
    assert result["whole"] == {"length": 1024 * 1024 * 4, "zeros": True}
    # The host held the 64 MiB image and answered a 4 MiB one; it never built the huge answer.
    peak = peak_memory_kib(client.pid)
    print(f"six refused answers took {result['elapsed']:.0f} ms; peak memory {peak // 1024} MiB")
    assert peak < 768 * 1024
    assert client.running()


def test_a_page_prevents_a_close_once(service, launch_client, xsession):
    page = pages.html_page(title="Unsaved work", script=CALL_JS + titlebar_pages.BAR_RECTS_JS + """
let asked = 0;
addEventListener('load', async () => {
  await window.__PANE_EVENTS__.onCloseRequested((event) => {
    asked += 1;
    if (asked === 1) event.preventDefault();
    __e2eReport('close-requested', {asked: asked, prevented: event.isDefaultPrevented()});
  });
  __e2eReport('bar', __barRects(document));
});""")
    client, window = start(service, launch_client, xsession, page)
    bar = service.wait_for_report("bar").data
    geometry = shared_start.settled_geometry(xsession, window)
    close = bar["close"]

    # The bar's own close button first: the page keeps the window.
    pointer.click(xsession, int(geometry.x + close["left"] + close["width"] / 2),
                  int(geometry.y + close["top"] + close["height"] / 2))
    first = service.wait_for_report("close-requested").data
    assert first == {"asked": 1, "prevented": True}
    time.sleep(1.0)
    assert client.running()
    assert window in xsession.client_windows()

    # Then the window manager's: the page lets it go, and the program ends.
    xsession.close_window(window)
    second = service.wait_for_report("close-requested", where=lambda r: r.data["asked"] == 2).data
    assert second == {"asked": 2, "prevented": False}
    assert client.wait_exit(timeout=60) == 0



def test_the_page_opens_and_closes_the_web_inspector(service, launch_client, xsession):
    # The inspector docks at the bottom of the window, so the page's viewport shrinks and grows.
    page = service_page("Inspector", """
const resized = () => new Promise((resolve) => {
  addEventListener('resize', resolve, {once: true});
  setTimeout(resolve, 10000);
});
addEventListener('load', async () => {
  const heights = [innerHeight];
  const answers = [];
  for (let i = 0; i < 2; i++) {
    const resize = resized();
    answers.push(await __call('plugin:webview|internal_toggle_devtools'));
    await resize;
    await new Promise((resolve) => setTimeout(resolve, 300));
    heights.push(innerHeight);
  }
  __e2eReport('result', {heights, answers});
});""")
    client, window = start(service, launch_client, xsession, page)
    result = service.wait_for_report("result", timeout=60).data

    assert result["answers"] == [resolved(None), resolved(None)]
    opened, shown, closed = result["heights"]
    assert shown < opened
    assert closed == opened
    assert client.windows() == [window]
