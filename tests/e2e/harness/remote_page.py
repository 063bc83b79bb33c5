"""A page that the test drives while it is open: it fetches JavaScript from its own origin, runs it
and reports the result, so a test can start a download or open a window at the moment it wants.

Script run this way carries no user gesture; what the engine allows only on a click (opening a
pop-up) has to be clicked with xdotool.
"""

import itertools
import json
import threading
import urllib.parse

from . import hostnames, pages
from .fake_service import Response

# The page asks for the steps after the last one it has; the server holds the request up to
# POLL_SECONDS and then answers none, and the page asks again. A step stays queued until a poll
# shows that the page has it: a poll that the engine dropped (a navigation of the page cancels its
# requests) or a page that is gone loses no step, and a page that replaces it gets the step.
POLL_SECONDS = 2.0

_POLL_JS = """
(function () {
  const channel = %(channel)s;
  let last = 0;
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
      let steps = [];
      try {
        const answer = await fetch(%(path)s + '?after=' + last + '&t=' + Date.now(), {cache: 'no-store'});
        steps = await answer.json();
      } catch (e) {
        await new Promise((r) => setTimeout(r, 250));
        continue;
      }
      for (const step of steps) {
        if (step.id > last) {
          last = step.id;
          runOne(step);
        }
      }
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
        self._queued = []
        self._changed = threading.Condition()
        service.page(self.path, self._steps_after, host=host)

    def _steps_after(self, request):
        query = urllib.parse.parse_qs(request.query)
        after = int(query.get("after", ["0"])[0] or 0)
        with self._changed:
            self._queued = [s for s in self._queued if s["id"] > after]
            self._changed.wait_for(lambda: self._queued, timeout=POLL_SECONDS)
            steps = list(self._queued)
        return Response(json.dumps(steps).encode("utf-8"), "application/json")

    def script(self):
        """The page script that fetches and runs this channel's steps."""
        return _POLL_JS % {"channel": pages.js_string(self.channel), "path": pages.js_string(self.path)}

    def page(self, title, body="", script=pages.REPORT_LOAD_JS):
        """A whole test page on this channel."""
        return pages.html_page(title=title, body=body, script=script + self.script())

    def send(self, code):
        """Queues `code` (an async function body) for the page; returns the step's id."""
        with self._changed:
            step_id = next(self._ids)
            self._queued.append({"id": step_id, "code": code})
            self._changed.notify_all()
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
