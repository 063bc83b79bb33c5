"""Test pages for the fake service. Each page carries a small reporter, `__e2eReport(kind, data)`,
that POSTs what the page sees to /report on the page's own origin."""

import html
import json

REPORTER_JS = """
window.__e2eReport = function (kind, data) {
  return fetch('/report', {
    method: 'POST', keepalive: true, headers: {'content-type': 'application/json'},
    body: JSON.stringify({kind: kind, data: data === undefined ? null : data,
                          href: location.href, at: Date.now()})
  });
};
"""

# Reports `load` with what any test about the page's start wants to know.
REPORT_LOAD_JS = """
addEventListener('load', function () {
  __e2eReport('load', {userAgent: navigator.userAgent, title: document.title,
                       readyState: document.readyState});
});
"""


def call_js(timeout_ms=3000):
    """Defines `__call(cmd, args)`: a framework command's outcome as {state, value}, where state is
    "resolved", "rejected" or, when no answer came within the timeout, "pending"."""
    return """
window.__call = function (cmd, args) {
  const timeout = new Promise((resolve) => setTimeout(() => resolve({state: 'pending'}), %d));
  const call = window.__PANE__.invoke(cmd, args).then(
    (value) => ({state: 'resolved', value: value}),
    (error) => ({state: 'rejected', value: String(error)}));
  return Promise.race([call, timeout]);
};
""" % timeout_ms


def html_page(title="Test page", body="", script=REPORT_LOAD_JS, head=""):
    """A complete HTML document with the reporter; script runs after it, in the head."""
    return (
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
        f"<title>{html.escape(title)}</title>"
        f"<script>{REPORTER_JS}{script}</script>{head}</head>"
        f"<body>{body}</body></html>\n"
    )


def js_string(value):
    """A JavaScript literal for a Python value, safe inside a <script> element."""
    return json.dumps(value).replace("</", "<\\/")
