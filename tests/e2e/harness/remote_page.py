"""A page that the test drives while it is open: it fetches JavaScript from its own origin, runs it
and reports the result, so a test can start a download or open a window at the moment it wants.

Script run this way carries no user gesture; what the engine allows only on a click (opening a
pop-up) has to be clicked with xdotool.
"""

import itertools
import json
import queue

from . import hostnames, pages
from .fake_service import Response

# The page asks for its next step; the server holds the request up to POLL_SECONDS and then
# answers empty, and the page asks again.
POLL_SECONDS = 2.0

_POLL_JS = """
(function () {
  const channel = %(channel)s;
  async function runOne(step) {
    let result;
    try {
      const value = await (new Function('return (async function () {' + step.code + '})();'))();
      result = {channel: channel, id: step.id, ok: true, value: value === undefined ? null : value};
    } catch (e) {
      result = {channel: channel, id: step.id, ok: false, value: String(e)};
    }
    __e2eReport('remote-result', result);
  }
  async function poll() {
    for (;;) {
      let text = '';
      try {
        const answer = await fetch(%(path)s + '?t=' + Date.now(), {cache: 'no-store'});
        text = await answer.text();
      } catch (e) {
        await new Promise((r) => setTimeout(r, 250));
        continue;
      }
      if (text) runOne(JSON.parse(text));
    }
  }
  addEventListener('load', poll);
})();
"""


class RemotePage:
    """The steps of one named channel; a page takes part by embedding script()."""

    _ids = itertools.count(1)

    def __init__(self, service, channel="main", host=hostnames.SERVICE_HOST):
        self.service = service
        self.channel = channel
        self.host = host
        self.path = f"/remote/{channel}"
        self._steps = queue.Queue()
        service.page(self.path, self._next_step, host=host)

    def _next_step(self, _request):
        try:
            step = self._steps.get(timeout=POLL_SECONDS)
        except queue.Empty:
            return Response(b"", "text/plain")
        return Response(json.dumps(step).encode("utf-8"), "application/json")

    def script(self):
        """The page script that fetches and runs this channel's steps."""
        return _POLL_JS % {"channel": pages.js_string(self.channel), "path": pages.js_string(self.path)}

    def page(self, title, body="", script=pages.REPORT_LOAD_JS):
        """A whole test page on this channel."""
        return pages.html_page(title=title, body=body, script=script + self.script())

    def send(self, code):
        """Queues `code` (an async function body) for the page; returns the step's id."""
        step_id = next(self._ids)
        self._steps.put({"id": step_id, "code": code})
        return step_id

    def result(self, step_id, timeout=30):
        """What the step returned; AssertionError when it threw."""
        report = self.service.wait_for_report(
            "remote-result",
            where=lambda r: r.data.get("channel") == self.channel and r.data.get("id") == step_id,
            timeout=timeout,
        )
        if not report.data["ok"]:
            raise AssertionError(f"page step {step_id} on {self.channel!r} threw: {report.data['value']}")
        return report.data["value"]

    def run(self, code, timeout=30):
        return self.result(self.send(code), timeout)
