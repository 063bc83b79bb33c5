// The bridge's sender, run at document start in the isolated script world "pane-bridge" of the
// top frame only. It alone holds this run's invoke key, which the page's scripts and every frame
// cannot reach. It takes the calls that the page API (page_api.js) hands over on the document,
// posts each to the IPC scheme with the key and the sending document's URL, and hands the answer
// back. A call that is dropped on the way gets a "pane:drop" and no answer. Messages of the host
// (events) arrive through __paneBridgeDeliver, which the host evaluates in this world, and go on
// to the page API as "pane:host".
//
// Each document gets an identity of its own, chosen here at random when it starts and sent with
// every call. The host hands it back with every message meant for that document; a message for
// another one (the document this one replaced, whose listeners the host still served while the
// frame changed hands) is dropped here, before the page's world sees anything of it.
(function () {
  'use strict';
  // Related web views share one content manager, so this may be attached more than once.
  if (globalThis.__paneBridgeSender) return;
  Object.defineProperty(globalThis, '__paneBridgeSender', {value: true});

  // Filled in when the script is attached; always lowercase hex.
  const KEY = '@PANE_INVOKE_KEY@';
  const ENDPOINT = 'pane-ipc://localhost/';
  const DOCUMENT = Array.from(crypto.getRandomValues(new Uint8Array(16)), (b) =>
    b.toString(16).padStart(2, '0'),
  ).join('');

  function tell(type, detail) {
    document.dispatchEvent(new CustomEvent(type, {detail}));
  }

  Object.defineProperty(globalThis, '__paneBridgeDeliver', {
    value: (document, text) => {
      if (document === DOCUMENT && typeof text === 'string') tell('pane:host', text);
    },
  });

  document.addEventListener('pane:call', (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    const colon = text.indexOf(':');
    const id = text.slice(0, colon);
    if (colon < 1 || !/^[0-9]+$/.test(id)) return;
    // XMLHttpRequest rather than fetch: the same request, measurably quicker on this engine.
    const request = new XMLHttpRequest();
    request.open('POST', ENDPOINT);
    request.setRequestHeader('Content-Type', 'application/json');
    request.setRequestHeader('X-Pane-Key', KEY);
    request.setRequestHeader('X-Pane-Url', location.href);
    request.setRequestHeader('X-Pane-Document', DOCUMENT);
    request.onload = () => {
      const resolved = request.getResponseHeader('X-Pane-Resolved');
      if (request.status !== 200 || (resolved !== 'true' && resolved !== 'false')) {
        tell('pane:drop', id);
        return;
      }
      tell('pane:reply', id + ':' + (resolved === 'true' ? '1' : '0') + ':' + request.responseText);
    };
    request.onerror = () => tell('pane:drop', id);
    request.send(text.slice(colon + 1));
  });
})();
