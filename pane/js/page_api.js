// The framework's page API, run at document start in the page's own world of every frame.
//
// Publishes one global object, window.__PANE__:
//   invoke(cmd, args)  calls a host command; a Promise of its answer
//   callback(fn)       registers fn for messages of the host; the handler number to give the
//                      host (the "handler" of plugin:event|listen)
//   release(handler)   forgets a registered function
// This
// script holds no invoke key: it hands each call to the bridge's sender in an isolated world of
// the top frame, through events on the document, and settles the promise from its reply. Only
// strings cross between worlds, so the messages are framed text:
//   "pane:call"   "<id>:<JSON body {cmd, args}>"
//   "pane:reply"  "<id>:1:<JSON payload>" (resolved) or "<id>:0:<JSON payload>" (rejected)
//   "pane:drop"   "<id>"  the call was dropped: its promise never settles
//   "pane:host"   a message of the host, JSON; {"kind": "event", "event", "payload",
//                 "listeners": [{"id", "handler"}]} calls each listener's registered function
//                 with {event, id, payload}
// A frame without the sender (every subframe) gets no answer at all.
//
// It is also the drag-region handler: a primary-button press on an element that itself carries
// data-pane-drag-region="" starts a window drag, and the second press of a double click toggles
// maximize. Elements inside a marked element are not handles unless they are marked too. The top
// frame's page then never sees the dblclick of a double click whose second press toggled, as where
// the system takes double clicks on drag regions itself: the page's own handlers must not act on
// the same double click again.
(function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__PANE__')) return;

  const DRAG_REGION_ATTRIBUTE = 'data-pane-drag-region';
  // Taken now, so a page that later replaces these globals does not break its own calls.
  const doc = document;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const PageCustomEvent = CustomEvent;
  const PageElement = Element;

  const pending = new Map();
  let nextId = 1;
  const callbacks = new Map();
  let nextHandler = 1;

  function leadingId(text) {
    const colon = text.indexOf(':');
    return colon > 0 ? Number(text.slice(0, colon)) : Number(text);
  }

  doc.addEventListener('pane:reply', (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    const id = leadingId(text);
    const call = pending.get(id);
    if (call === undefined) return;
    const first = text.indexOf(':');
    const flag = text.slice(first + 1, first + 2);
    if (text.charAt(first + 2) !== ':' || (flag !== '0' && flag !== '1')) return;
    pending.delete(id);
    let payload;
    try {
      payload = parse(text.slice(first + 3));
    } catch (error) {
      call.reject(error);
      return;
    }
    if (flag === '1') {
      call.resolve(payload);
    } else {
      call.reject(payload);
    }
  });

  doc.addEventListener('pane:drop', (event) => {
    if (typeof event.detail === 'string') pending.delete(leadingId(event.detail));
  });

  doc.addEventListener('pane:host', (event) => {
    if (typeof event.detail !== 'string') return;
    let message;
    try {
      message = parse(event.detail);
    } catch (error) {
      return;
    }
    if (message === null || message.kind !== 'event' || !Array.isArray(message.listeners)) return;
    for (const listener of message.listeners) {
      const fn = listener !== null ? callbacks.get(listener.handler) : undefined;
      if (fn === undefined) continue;
      try {
        fn({event: message.event, id: listener.id, payload: message.payload});
      } catch (error) {
        // One failing listener must not keep the event from the others.
        setTimeout(() => {
          throw error;
        });
      }
    }
  });

  function callback(fn) {
    if (typeof fn !== 'function') throw new TypeError('a callback must be a function');
    const handler = nextHandler++;
    callbacks.set(handler, fn);
    return handler;
  }

  function release(handler) {
    callbacks.delete(handler);
  }

  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      if (typeof cmd !== 'string' || cmd.length === 0) {
        reject(new TypeError('a command name must be a non-empty string'));
        return;
      }
      const body = stringify({cmd, args: args === undefined ? {} : args});
      const id = nextId++;
      pending.set(id, {resolve, reject});
      doc.dispatchEvent(new PageCustomEvent('pane:call', {detail: id + ':' + body}));
    });
  }

  Object.defineProperty(window, '__PANE__', {
    value: Object.freeze({invoke, callback, release}),
    writable: false,
    enumerable: false,
    configurable: false,
  });

  // Frames have no sender: their presses change nothing, so they keep their dblclick.
  const topFrame = window.top === window;
  let toggledByPress = false;

  doc.addEventListener('mousedown', (event) => {
    toggledByPress = false;
    if (event.button !== 0) return;
    const target = event.target;
    if (!(target instanceof PageElement) || target.getAttribute(DRAG_REGION_ATTRIBUTE) !== '') {
      return;
    }
    const toggle = event.detail === 2;
    toggledByPress = toggle && topFrame;
    const command = toggle ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
    // A refused call changes nothing; the page has no use for the rejection.
    invoke(command).catch(() => {});
  });
  doc.addEventListener(
    'dblclick',
    (event) => {
      if (!toggledByPress) return;
      toggledByPress = false;
      event.stopImmediatePropagation();
    },
    true,
  );
})();
