"""Host events and call answers stay with the document that asked for them. A service page in
"main" listens for an event that a child window keeps emitting to "main", then navigates; the
page that takes its place must receive nothing meant for the one it replaced, whether it is a
foreign site or another service page, and a service page's own listeners and calls still work.

The pages drive themselves from one to the next; each reports what its world saw of the bridge's
messages ("pane:host" for events, "pane:reply" for answers), not only what its callbacks got."""

import pytest

from harness import hostnames, pages, popups
from harness.remote_page import RemotePage

EVENT = "doc-race"
FOREIGN_ROUNDS = 20
SERVICE_ROUNDS = 10
# How long a page that replaced a listener watches for messages that are not its own.
WATCH_MS = 1500

# The child: eight chains of emits to "main", without pause, for as long as it is open.
EMITTER_JS = """
addEventListener('load', function () {
  let sent = 0;
  async function chain() {
    for (;;) {
      await window.__PANE__.invoke('plugin:event|emit_to',
        {target: 'main', event: %(event)s, payload: {n: ++sent}}).catch(() => {});
    }
  }
  for (let i = 0; i < 8; ++i) chain();
  setTimeout(() => __e2eReport('emitting', {sent: sent}), 500);
});
""" % {"event": pages.js_string(EVENT)}

HELPERS_JS = """
function __round() { return Number(new URLSearchParams(location.search).get('round')); }
function __wait(ms) { return new Promise((r) => setTimeout(r, ms)); }
"""

# What a page's world sees of the bridge's messages from its first moment on.
WATCH_JS = HELPERS_JS + """
window.__seen = {host: 0, reply: 0, called: 0};
document.addEventListener('pane:host', () => ++window.__seen.host);
document.addEventListener('pane:reply', () => ++window.__seen.reply);
// The first function a document registers gets the number the old document's listener used.
window.__firstHandler = window.__PANE__.callback(() => ++window.__seen.called);
"""

# Listens with its first registered function, waits for the first event, then fires more listens
# and calls that are still on their way when it navigates to `next` (a function of the round).
LISTENER_JS = HELPERS_JS + """
addEventListener('load', async function () {
  const round = __round();
  const got = new Promise((resolve) => {
    const handler = window.__PANE__.callback((e) => resolve(e.event));
    window.__handler = handler;
  });
  const listen = () => window.__PANE__.invoke('plugin:event|listen', {event: %(event)s, handler: window.__handler});
  await listen();
  const first = await Promise.race([got, __wait(10000).then(() => 'none')]);
  __e2eReport('listening', {round: round, first: first});
  for (let i = 0; i < 50; ++i) {
    listen().catch(() => {});
    window.__PANE__.invoke('plugin:app|version').catch(() => {});
  }
  location.href = %(next)s(round);
});
"""

# Watches for a while, reports, then goes back to the listener for the next round.
FOREIGN_JS = WATCH_JS + """
addEventListener('load', async function () {
  const round = __round();
  await __wait(%(watch)d);
  await __e2eReport('foreign', {round: round, seen: window.__seen, handler: window.__firstHandler});
  if (round < %(rounds)d) location.href = %(service)s + '/listener.html?round=' + (round + 1);
});
"""

# A service page after a service page: nothing of the old document's, then its own listener and
# call work.
FRESH_JS = WATCH_JS + """
addEventListener('load', async function () {
  const round = __round();
  await __wait(%(watch)d);
  const before = Object.assign({}, window.__seen);
  const own = new Promise((resolve) => {
    const handler = window.__PANE__.callback((e) => resolve(e));
    window.__PANE__.invoke('plugin:event|listen', {event: %(event)s, handler: handler})
      .then((id) => { window.__ownId = id; });
  });
  const event = await Promise.race([own, __wait(10000).then(() => null)]);
  const name = await window.__PANE__.invoke('plugin:app|name');
  await __e2eReport('fresh', {round: round, before: before, handler: window.__firstHandler,
                              own: event === null ? null : {event: event.event, id: event.id === window.__ownId},
                              name: name});
  if (round < %(rounds)d) location.href = '/listener.html?round=' + (round + 1);
});
"""


def serve_race(service, next_js, rounds):
    service.page("/emitter.html", pages.html_page(title="Emitter", script=EMITTER_JS))
    service.page("/listener.html", pages.html_page(
        title="Listener", script=LISTENER_JS % {"event": pages.js_string(EVENT), "next": next_js}))
    service.page("/foreign.html", pages.html_page(title="Foreign", script=FOREIGN_JS % {
        "watch": WATCH_MS, "rounds": rounds, "service": pages.js_string(hostnames.SERVICE_ORIGIN)}),
        host=hostnames.FOREIGN_HOST)
    service.page("/fresh.html", pages.html_page(title="Fresh", script=FRESH_JS % {
        "watch": WATCH_MS, "rounds": rounds, "event": pages.js_string(EVENT)}))
    opener = RemotePage(service, "opener")
    service.set_root(opener.page("Opener", body=popups.button(
        "emitter", "open the emitter", 0, onclick="window.open('/emitter.html')")))
    return opener


def start_emitting(service, launch_client, opener):
    """Starts the client, opens the emitting child from "main" and sends "main" to round 1."""
    client = launch_client()
    main = client.wait_for_window()
    opener.run("return location.href")
    known = client.windows()
    client.x.xdotool("windowactivate", "--sync", main)
    popups.click_slot(client.x, main, 0)
    popups.wait_for_new_window(client, known)
    service.wait_for_report("emitting", where=lambda r: r.data["sent"] > 0)
    opener.send("location.href = '/listener.html?round=1'")
    return client


def wait_round(service, kind, round_number):
    return service.wait_for_report(kind, where=lambda r: r.data["round"] == round_number, timeout=60).data


FOREIGN_NEXT = "((round) => %s + '/foreign.html?round=' + round)" % pages.js_string(
    f"https://{hostnames.FOREIGN_HOST}")


def test_a_foreign_page_never_gets_the_events_of_the_service_page_it_replaced(service, launch_client):
    opener = serve_race(service, FOREIGN_NEXT, FOREIGN_ROUNDS)
    start_emitting(service, launch_client, opener)

    for round_number in range(1, FOREIGN_ROUNDS + 1):
        assert wait_round(service, "listening", round_number)["first"] == EVENT
        foreign = wait_round(service, "foreign", round_number)
        assert foreign["handler"] == 1
        assert foreign["seen"] == {"host": 0, "reply": 0, "called": 0}, f"round {round_number}"


SERVICE_NEXT = "((round) => '/fresh.html?round=' + round)"


def test_a_service_page_gets_only_its_own_events_and_answers_after_another(service, launch_client):
    opener = serve_race(service, SERVICE_NEXT, SERVICE_ROUNDS)
    start_emitting(service, launch_client, opener)

    for round_number in range(1, SERVICE_ROUNDS + 1):
        assert wait_round(service, "listening", round_number)["first"] == EVENT
        fresh = wait_round(service, "fresh", round_number)
        assert fresh["handler"] == 1
        # Nothing of the old document's: no event for its listeners, no answer to its calls.
        assert fresh["before"] == {"host": 0, "reply": 0, "called": 0}, f"round {round_number}"
        assert fresh["own"] == {"event": EVENT, "id": True}
        assert fresh["name"] == "MorvoPDF"
