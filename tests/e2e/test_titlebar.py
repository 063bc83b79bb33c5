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
from harness import hostnames, pages, pointer, shared_start, titlebar_pages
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
def probe_client(fake_service, xsession, engine_cache, tmp_path_factory):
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


@pytest.fixture
def probe(request, probe_client, xsession):
    yield probe_client
    shared_start.screenshot_if_failed(request, xsession)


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
        assert control_actions(probe.new_reports("sent", sent_before)) == sent
        events = sorted(probe.new_reports("page-event", events_before), key=lambda r: r.data["seq"])
        assert [(e.data["where"], e.data["type"], e.data["button"]) for e in events] == page_events


# -- what one mount adds to a document

STYLE_RULES = [
    "html{padding-top:38px!important;overflow:hidden!important;height:100vh!important;}",
    "body{height:calc(100vh - 38px)!important;min-height:0!important;overflow-x:hidden!important;"
    "overflow-y:auto!important;}",
    ".header-wapper{top:38px!important;}",
    ".download-exe,.header-client-download{display:none!important;}",
    "html{scrollbar-width:thin;scrollbar-color:#b8c5da #f3f6fa;}",
    "::-webkit-scrollbar{width:9px;height:9px;}",
    "::-webkit-scrollbar-track{background:#f3f6fa;}",
    "::-webkit-scrollbar-thumb{background:#b8c5da;border:2px solid #f3f6fa;border-radius:8px;}",
    "::-webkit-scrollbar-thumb:hover{background:#8fa3c2;}",
    "::-webkit-scrollbar-corner{background:#f3f6fa;}",
    "#morvo-desktop-titlebar{position:fixed;top:0;left:0;right:0;height:38px;display:flex;align-items:center;"
    "background:#fff;border-bottom:1px solid #e7eaf0;z-index:2147483647;color:#252932;"
    'font-family:"Microsoft YaHei","Segoe UI",sans-serif;user-select:none;}',
    ".morvo-titlebar-drag{height:100%;display:flex;align-items:center;gap:9px;flex:1;padding:0 12px;"
    "font-size:12px;-webkit-app-region:drag;}",
    ".morvo-titlebar-logo{width:19px;height:19px;border-radius:4px;}",
    ".morvo-titlebar-actions{height:100%;display:flex;margin-left:auto;}",
    ".morvo-titlebar-button{width:46px;height:38px;display:grid;place-items:center;padding:0;border:0;"
    "border-radius:0;background:transparent;color:#394150;cursor:pointer;"
    "transition:background-color .15s ease,color .15s ease;-webkit-app-region:no-drag;}",
    ".morvo-titlebar-button:hover{background:#edf2fa;color:#1f5ed7;}",
    ".morvo-titlebar-button:active{background:#dce7fb;}",
    ".morvo-titlebar-close:hover{background:#e5484d;color:#fff;}",
    ".morvo-titlebar-close:active{background:#c9363d;color:#fff;}",
    ".morvo-titlebar-button iconify-icon{pointer-events:none;}",
]
STYLE_TEXT = "".join(STYLE_RULES)
ICONIFY_SRC = f"https://{hostnames.ICON_CDN_HOST}/iconify-icon/3.0.0/iconify-icon.min.js"
LOGO_SRC = f"{hostnames.SERVICE_ORIGIN}/icon/logo.png"
DRAG = {"data-pane-drag-region": ""}


def element(tag, attrs=None, *children):
    return {"tag": tag, "attrs": attrs or {}, "children": list(children)}


def button(action, icon, label):
    classes = " ".join(sorted(["morvo-titlebar-button", f"morvo-titlebar-{action}"]))
    return element("button", {"type": "button", "class": classes, "aria-label": label, "title": label},
                   element("iconify-icon", {"icon": icon, "width": "18", "height": "18"}))


EXPECTED_BAR = element(
    "div", {"id": BAR_ID},
    element("div", {"class": "morvo-titlebar-drag", **DRAG},
            element("img", {"class": "morvo-titlebar-logo", "src": LOGO_SRC, "alt": "", **DRAG}),
            element("span", DRAG, "MorvoPDF")),
    element("div", {"class": "morvo-titlebar-actions"},
            button("minimize", "material-symbols:remove-rounded", "最小化"),
            button("maximize", "material-symbols:check-box-outline-blank", "最大化"),
            button("close", "material-symbols:close-rounded", "关闭")),
)

SCRIPT_NAMES = ["TITLEBAR_ID", "invokeWindowAction", "installIconify", "createButton", "mountTitlebar"]

MOUNTED_PAGE_JS = titlebar_pages.DESCRIBE_JS + """
addEventListener('load', async function () {
  // The icon component is fetched asynchronously; give it time to run.
  for (let i = 0; i < 50 && !window.__fakeIconifyLoaded; i++) await __sleep(100);
  const bar = document.getElementById('morvo-desktop-titlebar');
  const head = document.head;
  const [script, style] = Array.from(head.children).slice(-2);
  const blank = document.createElement('iframe');
  document.body.appendChild(blank);
  const fresh = new Set(Object.getOwnPropertyNames(blank.contentWindow));
  blank.remove();
  const pick = (style, names) => Object.fromEntries(names.map((n) => [n, style[n]]));
  await __e2eReport('mounted', {
    bars: document.querySelectorAll('#morvo-desktop-titlebar').length,
    bar: bar && __describe(bar),
    barIsFirstChild: document.body.firstChild === bar,
    headTail: [script.localName, style.localName],
    iconifyScripts: document.querySelectorAll('script[data-morvo-iconify]').length,
    iconify: {attrs: __describe(script).attrs, async: script.async},
    styles: document.querySelectorAll('style').length,
    style: {attrs: __describe(style).attrs, text: style.textContent},
    iconifyRuns: window.__fakeIconifyLoaded || 0,
    iconsRendered: Array.from(document.querySelectorAll('iconify-icon'))
      .map((icon) => icon.getAttribute('data-fake-iconify')),
    scriptNames: Function('return [' + NAMES.map((n) => 'typeof ' + n).join(',') + '];')(),
    newGlobals: Object.getOwnPropertyNames(window).filter((name) => !fresh.has(name)),
    effects: {
      html: pick(getComputedStyle(document.documentElement), ['paddingTop', 'overflowX', 'overflowY']),
      body: pick(getComputedStyle(document.body), ['overflowX', 'overflowY', 'minHeight']),
      siteHeaderTop: getComputedStyle(document.querySelector('.header-wapper')).top,
      clientDownloads: Array.from(document.querySelectorAll('.download-exe, .header-client-download'))
        .map((el) => getComputedStyle(el).display),
    },
  });
  // On to the next document, which gets a bar of its own.
  location.assign('/next');
});
""".replace("NAMES", pages.js_string(SCRIPT_NAMES))

# Elements of the service's site that the style sheet moves or hides.
SITE_MARKUP = """
<div class="header-wapper" style="position:fixed;top:0;left:0;right:0">site header</div>
<a class="download-exe" href="#">download the client</a>
<div class="header-client-download">client download</div>
<main id="content"><p>service content</p></main>"""

# The globals that this test's page and the fake icon component define.
PAGE_GLOBALS = {"__e2eReport", "__describe", "__sleep", "__fakeIconifyLoaded"}


def test_one_mount_adds_the_bar_the_icon_component_and_the_style_sheet(service, launch_client):
    service.set_root(pages.html_page(title="Mounted", body=SITE_MARKUP, script=MOUNTED_PAGE_JS))
    service.page("/next", pages.html_page(title="Next", body="<p>next</p>", script=CENSUS_JS))
    launch_client()

    seen = service.wait_for_report("mounted").data
    next_document = service.wait_for_report("census").data

    assert seen["bars"] == 1
    assert seen["bar"] == EXPECTED_BAR
    assert seen["barIsFirstChild"]
    assert seen["headTail"] == ["script", "style"]
    assert seen["iconifyScripts"] == 1
    # Loading asynchronously, whether or not an "async" attribute says so.
    assert seen["iconify"]["async"] is True
    assert {k: v for k, v in seen["iconify"]["attrs"].items() if k != "async"} == {
        "src": ICONIFY_SRC, "data-morvo-iconify": "true"}
    assert seen["styles"] == 1
    assert seen["style"]["attrs"] == {}
    assert seen["style"]["text"] == STYLE_TEXT
    # The component loaded from the content network and drew each button's icon.
    assert seen["iconifyRuns"] == 1
    assert seen["iconsRendered"] == ["rendered"] * 3
    # The script keeps its names to itself.
    assert seen["scriptNames"] == ["undefined"] * len(SCRIPT_NAMES)
    assert set(seen["newGlobals"]) - PAGE_GLOBALS == set()
    # The sheet at work: room for the bar, a root that never scrolls, a body that does, the
    # site's header below the bar and its offers of the desktop client hidden.
    assert seen["effects"] == {
        "html": {"paddingTop": "38px", "overflowX": "hidden", "overflowY": "hidden"},
        "body": {"overflowX": "hidden", "overflowY": "auto", "minHeight": "0px"},
        "siteHeaderTop": "38px",
        "clientDownloads": ["none", "none"],
    }
    assert next_document == {"bars": 1, "dragAreas": 1, "styles": 1, "iconifyMarkers": ["true"],
                             "barIsFirstChild": True, "headLast": "style"}


CENSUS_JS = """
addEventListener('load', function () {
  const bar = document.getElementById('morvo-desktop-titlebar');
  __e2eReport('census', {
    bars: document.querySelectorAll('#morvo-desktop-titlebar').length,
    dragAreas: document.querySelectorAll('.morvo-titlebar-drag').length,
    styles: document.querySelectorAll('style').length,
    iconifyMarkers: Array.from(document.querySelectorAll('script[data-morvo-iconify]'))
      .map((s) => s.getAttribute('data-morvo-iconify')),
    barIsFirstChild: document.body.firstChild === bar,
    headLast: document.head.lastElementChild.localName,
  });
});
"""

NO_MOUNT = {"bars": 1, "dragAreas": 0, "styles": 0, "iconifyMarkers": [], "barIsFirstChild": False}


@pytest.mark.parametrize(
    "head, body, census",
    [
        pytest.param("", f'<section><div id="{BAR_ID}">the page\'s own</div></section>', NO_MOUNT,
                     id="bar-id-in-the-body"),
        pytest.param(f'<meta id="{BAR_ID}" name="page-own">', "<p>content</p>", NO_MOUNT,
                     id="bar-id-in-the-head"),
        pytest.param('<script data-morvo-iconify="page"></script>', "<p>content</p>",
                     {"bars": 1, "dragAreas": 1, "styles": 1, "iconifyMarkers": ["page"], "barIsFirstChild": True,
                      "headLast": "style"},
                     id="own-icon-component-script"),
    ],
)
def test_what_the_page_already_holds_is_not_added_again(service, launch_client, head, body, census):
    service.set_root(pages.html_page(title="Already there", head=head, body=body, script=CENSUS_JS))
    launch_client()

    seen = service.wait_for_report("census").data

    assert {key: seen[key] for key in census} == census


# The page evaluates the injected script text itself, as an inline script: synchronously.
EVALUATE_AGAIN_JS = """
function __evaluateTitlebarScript() {
  const script = document.createElement('script');
  script.textContent = SCRIPT;
  document.head.appendChild(script);
  script.remove();
}
function __count(selector) { return document.querySelectorAll(selector).length; }
addEventListener('load', async function () {
  const first = document.getElementById('morvo-desktop-titlebar');
  __evaluateTitlebarScript();
  const again = {bars: __count('#morvo-desktop-titlebar'),
                 sameBar: document.getElementById('morvo-desktop-titlebar') === first,
                 styles: __count('style'), iconifyScripts: __count('script[data-morvo-iconify]')};
  first.remove();
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const removed = {bars: __count('#morvo-desktop-titlebar')};
  __evaluateTitlebarScript();
  const bar = document.getElementById('morvo-desktop-titlebar');
  const afterLoad = {readyState: document.readyState, bars: __count('#morvo-desktop-titlebar'),
                     firstChild: document.body.firstChild === bar, dragAreas: __count('.morvo-titlebar-drag'),
                     styles: __count('style'), iconifyScripts: __count('script[data-morvo-iconify]')};
  __e2eReport('evaluated', {again: again, removed: removed, afterLoad: afterLoad});
});
"""


def test_a_second_evaluation_adds_nothing_and_a_loaded_document_gets_the_bar_at_once(
        service, launch_client, client_binary):
    text = titlebar_pages.injected_script_text(client_binary)
    service.set_root(pages.html_page(title="Twice", body="<p>content</p>",
                                     script=EVALUATE_AGAIN_JS.replace("SCRIPT", pages.js_string(text))))
    launch_client()

    seen = service.wait_for_report("evaluated").data

    # In the same document, the second evaluation leaves the first mount as it is.
    assert seen["again"] == {"bars": 1, "sameBar": True, "styles": 1, "iconifyScripts": 1}
    # Nothing puts back a bar that the page has removed...
    assert seen["removed"] == {"bars": 0}
    # ...but an evaluation in a document that has finished loading mounts at once, within the
    # evaluation; the icon component's script is already there.
    assert seen["afterLoad"] == {"readyState": "complete", "bars": 1, "firstChild": True, "dragAreas": 1,
                                 "styles": 2, "iconifyScripts": 1}


# -- the user agent

USER_AGENT = "Mozilla/5.0 MORVODesktop/1.0.0"

FETCHING_PAGE_JS = """
addEventListener('load', async function () {
  const answer = await fetch('/data.json', {cache: 'no-store'});
  __e2eReport('fetched', {status: answer.status, userAgent: navigator.userAgent});
});
"""


def test_the_page_and_every_request_it_causes_carry_the_exact_user_agent(service, launch_client):
    service.page("/data.json", b'{"ok": true}', content_type="application/json")
    service.set_root(pages.html_page(title="Agent", body="<p>content</p>", script=FETCHING_PAGE_JS))
    launch_client()

    fetched = service.wait_for_report("fetched").data
    service.wait_for_request("/icon/logo.png")
    service.wait_for_request("/iconify-icon/3.0.0/iconify-icon.min.js", host=hostnames.ICON_CDN_HOST)
    seen = service.requests()

    assert fetched == {"status": 200, "userAgent": USER_AGENT}
    # The document, the bar's logo and icon component, the page's fetch and its report.
    assert {
        ("GET", hostnames.SERVICE_HOST, "/"),
        ("GET", hostnames.SERVICE_HOST, "/icon/logo.png"),
        ("GET", hostnames.ICON_CDN_HOST, "/iconify-icon/3.0.0/iconify-icon.min.js"),
        ("GET", hostnames.SERVICE_HOST, "/data.json"),
        ("POST", hostnames.SERVICE_HOST, "/report"),
    } <= {(r.method, r.host, r.path) for r in seen}
    assert [(r.url, r.header("User-Agent")) for r in seen] == [(r.url, USER_AGENT) for r in seen]


# -- how the page scrolls and how the buttons look

SCROLL_PAGE_JS = """
let __documentScrolls = 0;
addEventListener('scroll', () => { __documentScrolls += 1; });
addEventListener('load', () => {
  let settle = null;
  document.body.addEventListener('scroll', () => {
    clearTimeout(settle);
    settle = setTimeout(() => {
      const barElement = document.getElementById('morvo-desktop-titlebar');
      const bar = barElement.getBoundingClientRect();
      __e2eReport('scrolled', {
        body: document.body.scrollTop, document: document.scrollingElement.scrollTop,
        scrollY: window.scrollY, documentScrollEvents: __documentScrolls,
        scrollingElement: document.scrollingElement.localName,
        barTop: bar.top, barHeight: getComputedStyle(barElement).height,
      });
    }, 400);
  });
});
"""


def test_the_body_scrolls_under_the_bar_and_the_document_stays(service, launch_client, xsession):
    service.set_root(pages.html_page(title="Tall", body='<div style="height:6000px">tall content</div>',
                                     script=pages.REPORT_LOAD_JS + SCROLL_PAGE_JS))
    client = launch_client()
    window = client.wait_for_window()
    service.wait_for_report("load")
    at = shared_start.settled_geometry(xsession, window)

    pointer.move(xsession, at.x + at.width // 2, at.y + at.height // 2)
    xsession.xdotool("click", "--repeat", "8", "--delay", "60", "5")

    scrolled = service.wait_for_report("scrolled", where=lambda r: r.data["body"] > 0, timeout=15)
    time.sleep(1.0)
    last = service.reports("scrolled")[-1].data

    assert scrolled.data["body"] > 0
    assert last["scrollingElement"] == "html"
    assert (last["document"], last["scrollY"], last["documentScrollEvents"]) == (0, 0, 0)
    assert (last["barTop"], last["barHeight"]) == (0, "38px")


HOVER_PAGE_JS = titlebar_pages.BAR_RECTS_JS + """
function __colours(button) {
  const style = getComputedStyle(button);
  return {background: style.backgroundColor, color: style.color};
}
addEventListener('load', () => {
  const report = {};
  for (const button of document.querySelectorAll('.morvo-titlebar-button')) {
    const action = button.className.match(/morvo-titlebar-(minimize|maximize|close)/)[1];
    report[action] = __colours(button);
    // Past the colour transition.
    button.addEventListener('pointerenter', () =>
      setTimeout(() => __e2eReport('hover', {action: action, ...__colours(button)}), 500));
    button.addEventListener('pointerdown', () =>
      setTimeout(() => __e2eReport('pressed', {action: action, ...__colours(button)}), 500));
  }
  __e2eReport('at-rest', {colours: report, rects: __barRects(document)});
});
"""

BLUE_HOVER = {"background": "rgb(237, 242, 250)", "color": "rgb(31, 94, 215)"}
RED_HOVER = {"background": "rgb(229, 72, 77)", "color": "rgb(255, 255, 255)"}
BLUE_PRESSED = {"background": "rgb(220, 231, 251)", "color": "rgb(31, 94, 215)"}
RED_PRESSED = {"background": "rgb(201, 54, 61)", "color": "rgb(255, 255, 255)"}
AT_REST = {"background": "rgba(0, 0, 0, 0)", "color": "rgb(57, 65, 80)"}


def test_buttons_change_colour_under_the_pointer_and_while_pressed(service, launch_client, xsession):
    service.set_root(pages.html_page(title="Colours", body="<p>content</p>", script=HOVER_PAGE_JS))
    client = launch_client()
    window = client.wait_for_window()
    rest = service.wait_for_report("at-rest").data
    at = shared_start.settled_geometry(xsession, window)

    def centre(action):
        rect = rest["rects"][action]
        return int(at.x + rect["left"] + rect["width"] / 2), int(at.y + rect["top"] + rect["height"] / 2)

    seen = {}
    for action in ("minimize", "maximize", "close"):
        pointer.move(xsession, *centre(action))
        hover = service.wait_for_report("hover", where=lambda r: r.data["action"] == action, timeout=10).data
        # Pressed, then let go away from the button, so that no click follows.
        pointer.press_and_hold(xsession, *centre(action))
        pressed = service.wait_for_report("pressed", where=lambda r: r.data["action"] == action, timeout=10).data
        pointer.release_at(xsession, at.x + at.width // 2, at.y + at.height // 2)
        seen[action] = {kind: {k: v for k, v in report.items() if k != "action"}
                        for kind, report in (("hover", hover), ("pressed", pressed))}

    assert rest["colours"] == {action: AT_REST for action in ("minimize", "maximize", "close")}
    assert seen == {
        "minimize": {"hover": BLUE_HOVER, "pressed": BLUE_PRESSED},
        "maximize": {"hover": BLUE_HOVER, "pressed": BLUE_PRESSED},
        "close": {"hover": RED_HOVER, "pressed": RED_PRESSED},
    }
    assert client.running()
    assert xsession.states(window) & {"HIDDEN", "MAXIMIZED_VERT", "MAXIMIZED_HORZ"} == set()
