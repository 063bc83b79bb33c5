// The bridge's sender, run at document start in the isolated script world "pane-bridge" of the
// top frame only. It alone holds this run's invoke key, which the page's scripts and every frame
// cannot reach. It takes the calls that the page API (page_api.js) hands over on the document,
// sends each to the host with the key and the sending document's URL, and hands the answer
// back. A call that is dropped on the way gets a "pane:drop" and no answer. Messages of the host
// (events) arrive through __paneBridgeDeliver, which the host evaluates in this world, and go on
// to the page API as "pane:host".
//
// Calls travel as script messages with reply to the handler "pane", which exists in this world
// only. A message does not tell the host which web view sent it (pop-ups share their opener's
// content manager), so a document first greets the host once through the IPC scheme, whose
// request names the calling web view, and is answered that web view's identity; it sends that
// identity with each message. Calls made before the answer wait for it. Without the handler,
// each call is a POST to the IPC scheme, which checks it the same way.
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
  const IDENTITY = /^[0-9a-f]{32}$/;
  const DOCUMENT = Array.from(crypto.getRandomValues(new Uint8Array(16)), (b) =>
    b.toString(16).padStart(2, '0'),
  ).join('');
  const handlers = globalThis.webkit && globalThis.webkit.messageHandlers;
  const handler = handlers ? handlers.pane : undefined;

  // The web view's identity once the greeting was answered; the calls waiting for it before.
  let view = null;
  let waiting = null;

  function tell(type, detail) {
    document.dispatchEvent(new CustomEvent(type, {detail}));
  }

  Object.defineProperty(globalThis, '__paneBridgeDeliver', {
    value: (document, text) => {
      if (document === DOCUMENT && typeof text === 'string') tell('pane:host', text);
    },
  });

  function request(path, onanswer, onfail) {
    const xhr = new XMLHttpRequest();
    xhr.open('POST', ENDPOINT + path);
    xhr.setRequestHeader('Content-Type', 'application/json');
    xhr.setRequestHeader('X-Pane-Key', KEY);
    xhr.setRequestHeader('X-Pane-Url', location.href);
    xhr.setRequestHeader('X-Pane-Document', DOCUMENT);
    xhr.onload = () => (xhr.status === 200 ? onanswer(xhr) : onfail());
    xhr.onerror = onfail;
    return xhr;
  }

  // XMLHttpRequest rather than fetch: the same request, measurably quicker on this engine.
  function post(id, body) {
    const xhr = request(
      '',
      () => {
        const resolved = xhr.getResponseHeader('X-Pane-Resolved');
        if (resolved !== 'true' && resolved !== 'false') {
          tell('pane:drop', id);
          return;
        }
        tell('pane:reply', id + ':' + (resolved === 'true' ? '1' : '0') + ':' + xhr.responseText);
      },
      () => tell('pane:drop', id),
    );
    xhr.send(body);
  }

  // One line each for the key, the web view, the document and its URL (which holds no line
  // break), then the body; the answer is "1:<JSON>" or "0:<JSON>".
  function message(id, body) {
    handler.postMessage(KEY + '\n' + view + '\n' + DOCUMENT + '\n' + location.href + '\n' + body).then(
      (answer) => {
        if (typeof answer === 'string' && (answer.startsWith('1:') || answer.startsWith('0:'))) {
          tell('pane:reply', id + ':' + answer);
        } else {
          tell('pane:drop', id);
        }
      },
      () => tell('pane:drop', id),
    );
  }

  function greet() {
    waiting = [];
    const fail = () => {
      // A later call greets again; these are dropped.
      const dropped = waiting;
      waiting = null;
      for (const [id] of dropped) tell('pane:drop', id);
    };
    const xhr = request(
      'greet',
      () => {
        if (!IDENTITY.test(xhr.responseText)) {
          fail();
          return;
        }
        view = xhr.responseText;
        const ready = waiting;
        waiting = null;
        for (const [id, body] of ready) message(id, body);
      },
      fail,
    );
    xhr.send('');
  }

  document.addEventListener('pane:call', (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    const colon = text.indexOf(':');
    const id = text.slice(0, colon);
    if (colon < 1 || !/^[0-9]+$/.test(id)) return;
    const body = text.slice(colon + 1);
    if (handler === undefined) {
      post(id, body);
    } else if (view !== null) {
      message(id, body);
    } else {
      if (waiting === null) greet();
      waiting.push([id, body]);
    }
  });
})();
