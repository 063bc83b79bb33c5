"""The command bridge on the real engine: what the service's pages may call, what frames and
forged requests get, and the drag region. Pages tell the test what their calls answered through
the fake service's report channel."""

import time

import pytest

from harness import hostnames, pages
from harness.xsession import eventually

CALL_JS = pages.call_js(3000) + """
// A request to the IPC scheme written by the page itself, as an attacker would.
window.__forge = function (headers) {
  return fetch('pane-ipc://localhost/', {
    method: 'POST', headers: headers,
    body: JSON.stringify({cmd: 'plugin:window|minimize', args: {}}),
  }).then((r) => ({state: 'answered', status: r.status}), (e) => ({state: 'failed', value: String(e)}));
};
"""


def page_running(title, steps_js, body=""):
    """A page that runs `steps_js` (an async function body) once loaded and reports its result."""
    script = CALL_JS + (
        "addEventListener('load', async function () {"
        f"  const result = await (async function () {{ {steps_js} }})();"
        "  __e2eReport('result', result);"
        "});"
    )
    return pages.html_page(title=title, body=body, script=script)


def start(launch_client, xsession):
    client = launch_client()
    window = client.wait_for_window()
    return client, window


def assert_window_unchanged(xsession, window, before):
    time.sleep(0.5)
    assert "HIDDEN" not in xsession.states(window)
    assert "MAXIMIZED_VERT" not in xsession.states(window)
    assert xsession.geometry(window) == before


def test_a_service_page_reads_the_application_identity(service, launch_client, xsession):
    service.set_root(page_running("Identity", """
        return {
          name: await __call('plugin:app|name'),
          version: await __call('plugin:app|version'),
          identifier: await __call('plugin:app|identifier'),
          api: Object.keys(window.__PANE__),
        };"""))
    start(launch_client, xsession)

    result = service.wait_for_report("result").data

    assert result["name"] == {"state": "resolved", "value": "MorvoPDF"}
    assert result["version"] == {"state": "resolved", "value": "1.0.0"}
    assert result["identifier"] == {"state": "resolved", "value": "com.morvo.desktop"}
    assert result["api"] == ["invoke", "callback", "release"]


def test_calls_work_under_a_strict_content_security_policy(service, launch_client, xsession):
    # The page's policy binds the page's own requests, not the framework's sender.
    policy = "default-src 'self' 'unsafe-inline'; connect-src 'self'"
    service.set_root(page_running("Strict policy", """
        const refused = await fetch('https://www.elsewhere.example/').then(() => 'allowed', () => 'refused');
        return {name: await __call('plugin:app|name'), own_fetch: refused};"""),
        headers={"Content-Security-Policy": policy})
    start(launch_client, xsession)

    result = service.wait_for_report("result").data

    assert result["own_fetch"] == "refused"
    assert result["name"] == {"state": "resolved", "value": "MorvoPDF"}


def test_host_events_reach_the_page_through_its_registered_function(service, launch_client, xsession):
    service.set_root(page_running("Events", """
        const received = new Promise((resolve) => {
          const handler = window.__PANE__.callback((event) => resolve(event));
          window.__listened = __call('plugin:event|listen', {event: 'bridge-check', handler: handler});
        });
        const listened = await window.__listened;
        const emitted = await __call('plugin:event|emit', {event: 'bridge-check', payload: {n: 7}});
        const event = await Promise.race([received, new Promise((r) => setTimeout(() => r('none'), 3000))]);
        return {listened: listened, emitted: emitted, event: event};"""))
    start(launch_client, xsession)

    result = service.wait_for_report("result").data

    assert result["listened"]["state"] == "resolved"
    assert result["emitted"] == {"state": "resolved", "value": None}
    assert result["event"] == {"event": "bridge-check", "id": result["listened"]["value"], "payload": {"n": 7}}


def test_window_control_is_refused_for_the_service_page(service, launch_client, xsession):
    service.set_root(page_running("Refused", """
        await new Promise((r) => setTimeout(r, 500));
        const out = {};
        for (const action of ['drag', 'maximize', 'minimize']) {
          out[action] = await __call('window_control', {action: action});
        }
        out.ungranted = await __call('plugin:window|maximize');
        return out;"""))
    client, window = start(launch_client, xsession)
    time.sleep(1.0)
    before = xsession.geometry(window)

    result = service.wait_for_report("result").data

    for action in ("drag", "maximize", "minimize"):
        assert result[action] == {"state": "rejected", "value": "Command window_control not allowed by ACL"}
    assert result["ungranted"] == {"state": "rejected", "value": "Command plugin:window|maximize not allowed by ACL"}
    assert_window_unchanged(xsession, window, before)


FRAME_STEPS = """
    return {
      api: typeof window.__PANE__,
      invoke: await __call('plugin:window|minimize'),
      forged: await __forge({'X-Pane-Key': '0'.repeat(64), 'X-Pane-Url': top_url}),
    };"""


@pytest.mark.parametrize("frame_host", [hostnames.FOREIGN_HOST, hostnames.SUBDOMAIN_HOSTS[0]],
                         ids=["foreign-site", "granted-subdomain"])
def test_a_cross_origin_frame_gets_no_acceptance(service, launch_client, xsession, frame_host):
    frame_url = f"https://{frame_host}/frame.html"
    top_url = hostnames.SERVICE_ORIGIN + "/"
    service.page("/frame.html", page_running(
        "Frame", FRAME_STEPS.replace("top_url", pages.js_string(top_url))), host=frame_host)
    service.set_root(pages.html_page(
        title="Framing page", body=f'<iframe src="{frame_url}" width="400" height="200"></iframe>'))
    client, window = start(launch_client, xsession)
    time.sleep(1.0)
    before = xsession.geometry(window)

    report = service.wait_for_report("result", where=lambda r: r.host == frame_host)

    # Every frame has the page API, but only the top frame has a sender.
    assert report.data["api"] == "object"
    assert report.data["invoke"] == {"state": "pending"}
    assert report.data["forged"]["state"] == "failed"
    assert_window_unchanged(xsession, window, before)
    assert "0" * 64 not in client.output()


def test_a_forged_call_without_the_key_is_dropped_and_reported(service, launch_client, xsession):
    guess = "ab" * 32
    service.set_root(page_running("Forger", f"""
        await new Promise((r) => setTimeout(r, 500));
        return {{
          none: await __forge({{'X-Pane-Url': location.href}}),
          guessed: await __forge({{'X-Pane-Key': '{guess}', 'X-Pane-Url': location.href}}),
          honest: await __call('plugin:app|name'),
        }};"""))
    client, window = start(launch_client, xsession)
    time.sleep(1.0)
    before = xsession.geometry(window)

    result = service.wait_for_report("result").data

    assert result["none"]["state"] == "failed"
    assert result["guessed"]["state"] == "failed"
    # The page's own calls still work after the forgeries.
    assert result["honest"] == {"state": "resolved", "value": "MorvoPDF"}
    assert_window_unchanged(xsession, window, before)
    output = eventually(lambda: client.output().count("wrong invoke key"), 2, timeout=5)
    assert output == 2
    assert guess not in client.output()


def test_remote_pages_cannot_open_or_frame_the_local_pages(service, launch_client, xsession):
    service.set_root(page_running("Remote page", """
        const frame = document.getElementById('local');
        await new Promise((r) => setTimeout(r, 1500));
        let framed = 'no frame';
        if (frame.contentWindow !== null) {
          try { framed = frame.contentWindow.location.href; } catch (e) { framed = 'cross-origin'; }
        }
        location.href = 'pane://localhost/index.html';
        await new Promise((r) => setTimeout(r, 1500));
        return {framed: framed, still_here: location.href};""",
        body='<iframe id="local" src="pane://localhost/index.html"></iframe>'))
    client, window = start(launch_client, xsession)

    result = service.wait_for_report("result", timeout=30).data

    # The engine refuses the frame's load (it never leaves about:blank, or gets no frame at all),
    # and the navigation never happens.
    assert result["framed"] in ("no frame", "about:blank")
    assert result["still_here"] == hostnames.SERVICE_ORIGIN + "/"


DRAG_PAGE_BODY = """
<div id="handle" data-pane-drag-region
     style="position:fixed;left:300px;top:300px;width:400px;height:300px;background:#8ac">
  <div id="inner" style="margin:100px;width:200px;height:100px;background:#c88">inner</div>
</div>"""


# What the page sees of each press, so a failure tells the engine's part from the host's.
DRAG_PAGE_JS = """
document.addEventListener('mousedown', function (e) {
  __e2eReport('mousedown', {detail: e.detail, button: e.button, target: e.target.id});
});
"""


def drag(xsession, x, y, dx, dy):
    xsession.xdotool("mousemove", x, y, "sleep", "0.2", "mousedown", "1", "sleep", "0.4")
    for step in range(1, 11):
        xsession.xdotool("mousemove", x + dx * step // 10, y + dy * step // 10, "sleep", "0.05")
    xsession.xdotool("sleep", "0.3", "mouseup", "1")


def double_click(xsession, x, y):
    """Two presses as a person makes them: each held a moment, the second soon after the first."""
    xsession.xdotool("mousemove", x, y, "sleep", "0.2",
                     "mousedown", "1", "sleep", "0.12", "mouseup", "1", "sleep", "0.1",
                     "mousedown", "1", "sleep", "0.12", "mouseup", "1")


@pytest.fixture
def drag_window(service, launch_client, xsession):
    service.set_root(pages.html_page(title="Drag", body=DRAG_PAGE_BODY, script=pages.REPORT_LOAD_JS + DRAG_PAGE_JS))
    client, window = start(launch_client, xsession)
    service.wait_for_report("load")
    time.sleep(1.0)
    return window


def test_dragging_a_marked_element_moves_the_window(xsession, drag_window):
    before = xsession.geometry(drag_window)
    # Inside #handle, outside #inner: the marked element itself is under the pointer.
    x, y = before.x + 320, before.y + 320

    drag(xsession, x, y, 150, 90)

    eventually(lambda: xsession.geometry(drag_window) != before, True, timeout=5)
    after = xsession.geometry(drag_window)
    assert (after.x - before.x, after.y - before.y) == (150, 90)
    assert (after.width, after.height) == (before.width, before.height)


def test_an_unmarked_child_of_a_marked_element_is_no_handle(xsession, drag_window):
    before = xsession.geometry(drag_window)
    # Over #inner.
    x, y = before.x + 300 + 150, before.y + 300 + 120

    drag(xsession, x, y, 150, 90)

    time.sleep(0.5)
    assert xsession.geometry(drag_window) == before


def test_double_clicking_a_marked_element_toggles_maximize(service, xsession, drag_window):
    before = xsession.geometry(drag_window)
    double_click(xsession, before.x + 320, before.y + 320)

    service.wait_for_report("mousedown", where=lambda r: r.data["detail"] == 2, timeout=10)

    maximized = eventually(lambda: {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= xsession.states(drag_window), True)
    assert maximized

    # Long enough apart that the engine counts the next presses as a new double click.
    time.sleep(1.0)
    now = xsession.geometry(drag_window)
    double_click(xsession, now.x + 320, now.y + 320)
    restored = eventually(lambda: "MAXIMIZED_VERT" in xsession.states(drag_window), False)
    assert restored is False
