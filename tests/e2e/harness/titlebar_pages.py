"""Pages and page scripts for the title-bar tests.

The bar's control addresses never reach the network (the control host is under ".invalid") and
the client cancels their navigation, so a page cannot see them being sent. To watch the script's
own decisions, a frame of the test page evaluates the very script text that the client injects,
with its `window.location` replaced by a recorder that reports each address it is given. The
client injects its script into top-level documents only, so that frame holds no other bar.
"""

import json
import pathlib

from . import hostnames, pages

_SETTINGS = json.loads((hostnames.REPO / "config" / "build-settings.json").read_text(encoding="utf-8"))
CONTROL_HOST = _SETTINGS["control_host"]
BAR_ID = "morvo-desktop-titlebar"


def injected_script_text(binary):
    """The title-bar script exactly as the client under test injects it.

    The build writes the script with its hosts filled in next to the program; the text is taken
    from there and must occur byte for byte in the program, which embeds it.
    """
    binary = pathlib.Path(binary)
    path = binary.parent / "titlebar.js"
    if not path.is_file():
        raise AssertionError(f"no built title-bar script beside {binary} (expected {path})")
    text = path.read_text(encoding="utf-8")
    if "@" + "CONTROL_HOST@" in text or CONTROL_HOST not in text:
        raise AssertionError(f"{path} has not been configured with the control host")
    if text.encode("utf-8") not in binary.read_bytes():
        raise AssertionError(f"{path} differs from the script embedded in {binary}: rebuild")
    return text


# Describes an element as {tag, attrs, children}; text nodes become strings, whitespace-only ones
# are left out. Class lists are sorted, so their order plays no part. The attribute that the fake
# icon component sets once it has run is left out as well.
DESCRIBE_JS = """
window.__describe = function describe(node) {
  if (node.nodeType === Node.TEXT_NODE) return node.data;
  const attrs = {};
  for (const a of node.attributes) {
    if (a.name === 'data-fake-iconify') continue;
    attrs[a.name] = a.name === 'class' ? a.value.split(/\\s+/).filter(Boolean).sort().join(' ') : a.value;
  }
  const children = [];
  for (const child of node.childNodes) {
    if (child.nodeType === Node.TEXT_NODE && !child.data.trim()) continue;
    if (child.nodeType === Node.TEXT_NODE || child.nodeType === Node.ELEMENT_NODE) children.push(describe(child));
  }
  return {tag: node.localName, attrs: attrs, children: children};
};
window.__sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
"""

# Rectangles of the bar's parts in the viewport of the document that holds the bar.
BAR_RECTS_JS = """
window.__barRects = function (doc) {
  const rect = (selector) => {
    const el = doc.querySelector(selector);
    if (!el) return null;
    const r = el.getBoundingClientRect();
    return {left: r.left, top: r.top, width: r.width, height: r.height};
  };
  return {
    bar: rect('#morvo-desktop-titlebar'),
    drag: rect('.morvo-titlebar-drag'),
    logo: rect('.morvo-titlebar-logo'),
    name: rect('.morvo-titlebar-drag span'),
    minimize: rect('.morvo-titlebar-minimize'),
    maximize: rect('.morvo-titlebar-maximize'),
    close: rect('.morvo-titlebar-close'),
    viewport: {width: innerWidth, height: innerHeight},
  };
};
"""


def recorded_mount_js(script_text):
    """Evaluates the title-bar script now, with window.location (and location) recording.

    Each address the script navigates to is reported as "sent" with {seq, url}; the sequence
    number keeps their order, whatever order the reports arrive in.
    """
    return """
(function () {
  let seq = 0;
  const recorder = {
    assign: function (url) { __e2eReport('sent', {seq: ++seq, url: String(url)}); },
    replace: function (url) { __e2eReport('sent', {seq: ++seq, url: 'replace:' + String(url)}); },
  };
  Object.defineProperty(recorder, 'href', {
    get: () => location.href,
    set: (url) => __e2eReport('sent', {seq: ++seq, url: 'href:' + String(url)}),
  });
  const realWindow = window;
  const recordingWindow = new Proxy(realWindow, {
    get: function (target, key) {
      if (key === 'location') return recorder;
      const value = Reflect.get(target, key);
      // Window methods need the real window as their receiver; constructors stay as they are.
      return typeof value === 'function' && /^[a-z]/.test(String(key)) ? value.bind(target) : value;
    },
  });
  Function('window', 'location', SCRIPT)(recordingWindow, recorder);
})();
""".replace("SCRIPT", pages.js_string(script_text))


# The probe frame's own listeners: presses that reach its document, and clicks that bubble to its
# body and document. Each is reported as "page-event" with {seq, where, type, button}.
PAGE_LISTENERS_JS = """
let __eventSeq = 0;
function __reportEvent(where, event) {
  __e2eReport('page-event', {seq: ++__eventSeq, where: where, type: event.type, button: event.button});
}
document.addEventListener('pointerdown', (e) => __reportEvent('document', e));
// No context menu: its grab would swallow the release of a secondary press, and the engine would
// then take the next press for a chord, with no pointerdown of its own.
document.addEventListener('contextmenu', (e) => e.preventDefault());
for (const type of ['click', 'dblclick']) {
  document.addEventListener(type, (e) => __reportEvent('document', e));
  document.addEventListener('DOMContentLoaded', () => {
    document.body.addEventListener(type, (e) => __reportEvent('body', e));
  });
}
"""


def probe_frame_page(script_text):
    """A frame document with its own bar from the recorded script, mounted as the client would:
    evaluated while the document is still loading, mounted when it has been parsed."""
    script = (
        PAGE_LISTENERS_JS + BAR_RECTS_JS + recorded_mount_js(script_text)
        + "addEventListener('load', () => __e2eReport('frame-bar', __barRects(document)));"
    )
    return pages.html_page(title="Probe frame", body="<p>frame content</p>", script=script)


def framing_page(frame_path, width=900, height=300):
    """A top-level page holding one frame; it reports the frame's rectangle once loaded."""
    script = pages.REPORT_LOAD_JS + """
addEventListener('load', () => {
  const r = document.getElementById('probe').getBoundingClientRect();
  __e2eReport('frame-rect', {left: r.left, top: r.top, width: r.width, height: r.height});
});
"""
    body = (f'<iframe id="probe" src="{frame_path}" width="{width}" height="{height}" '
            'style="border:0;display:block"></iframe>')
    return pages.html_page(title="Framing page", body=body, script=script)
