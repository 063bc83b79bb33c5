// The page API's event helpers, run right after page_api.js in the same script and world.
//
// window.__PANE__ is frozen, so these are published as a second frozen global,
// window.__PANE_EVENTS__, built only on __PANE__.invoke, callback and release:
//   listen(event, handler, {target}?)  a Promise of a function that ends the listener; the
//                                      handler gets {event, id, payload} for each event
//   once(event, handler, {target}?)    as listen(), ended after the first event
//   unlisten(event, id)                ends the listener `id` (what listen() answered the host)
//   emit(event, payload?)              to every listener
//   emitTo(target, event, payload?)    to the listeners `target` reaches; a target is a label or
//                                      {kind: "Any" | "AnyLabel" | "Window" | "Webview" |
//                                      "WebviewWindow", label}
//   onCloseRequested(handler)          a Promise of a function that removes the handler
//
// Closing: while the page has a close-requested listener, the host keeps the window open and
// hands the page the event instead. The handlers run in the order they were added, each awaited,
// with {event, id, payload, preventDefault(), isDefaultPrevented()}. When none prevented it, the
// page ends every close-requested listener it holds and asks the host to close again; when one
// did, nothing happens and the window stays open (the next request asks the page again).
(function () {
  'use strict';
  const pane = window.__PANE__;
  if (pane === undefined || Object.prototype.hasOwnProperty.call(window, '__PANE_EVENTS__')) {
    return;
  }
  const CLOSE_REQUESTED = 'pane://close-requested';
  const {invoke, callback, release} = pane;

  /// The page's listeners by host id: {event, handler number}.
  const listeners = new Map();

  function report(error) {
    // One failing handler must not keep the event from the others.
    setTimeout(() => {
      throw error;
    });
  }

  function unlisten(event, id) {
    const held = listeners.get(id);
    if (held !== undefined) {
      listeners.delete(id);
      release(held.handler);
    }
    return invoke('plugin:event|unlisten', {event, id});
  }

  async function listen(event, handler, options) {
    if (typeof handler !== 'function') throw new TypeError('a handler must be a function');
    const number = callback(handler);
    const args = {event, handler: number};
    if (options !== undefined && options !== null && options.target !== undefined) {
      args.target = options.target;
    }
    let id;
    try {
      id = await invoke('plugin:event|listen', args);
    } catch (error) {
      release(number);
      throw error;
    }
    listeners.set(id, {event, handler: number});
    return () => unlisten(event, id);
  }

  async function once(event, handler, options) {
    let end = null;
    let fired = false;
    end = await listen(
      event,
      (message) => {
        if (fired) return;
        fired = true;
        if (end !== null) end().catch(() => {});
        handler(message);
      },
      options,
    );
    if (fired) end().catch(() => {});
    return end;
  }

  function emit(event, payload) {
    return invoke('plugin:event|emit', {event, payload: payload === undefined ? null : payload});
  }

  function emitTo(target, event, payload) {
    return invoke('plugin:event|emit_to', {
      target,
      event,
      payload: payload === undefined ? null : payload,
    });
  }

  // --- closing ----------------------------------------------------------------------------------

  /// The handlers of onCloseRequested, behind one host listener while there are any.
  const closeHandlers = [];
  let closeListener = null;  // a Promise of the function that ends the host listener

  async function onCloseMessage(message) {
    let prevented = false;
    const event = {
      event: message.event,
      id: message.id,
      payload: message.payload,
      preventDefault() {
        prevented = true;
      },
      isDefaultPrevented() {
        return prevented;
      },
    };
    for (const handler of closeHandlers.slice()) {
      try {
        await handler(event);
      } catch (error) {
        report(error);
      }
    }
    if (prevented) return;
    // The host holds the window open while any close-requested listener of this page is left.
    const ends = [];
    for (const [id, held] of listeners) {
      if (held.event === CLOSE_REQUESTED) ends.push(unlisten(CLOSE_REQUESTED, id).catch(() => {}));
    }
    closeListener = null;
    closeHandlers.length = 0;
    await Promise.all(ends);
    await invoke('plugin:window|close');
  }

  async function onCloseRequested(handler) {
    if (typeof handler !== 'function') throw new TypeError('a handler must be a function');
    closeHandlers.push(handler);
    if (closeListener === null) {
      closeListener = listen(CLOSE_REQUESTED, (message) => {
        onCloseMessage(message).catch(report);
      });
      closeListener.catch(() => {
        closeListener = null;
      });
    }
    try {
      await closeListener;
    } catch (error) {
      closeHandlers.splice(closeHandlers.indexOf(handler), 1);
      throw error;
    }
    return async () => {
      const at = closeHandlers.indexOf(handler);
      if (at < 0) return;
      closeHandlers.splice(at, 1);
      if (closeHandlers.length > 0 || closeListener === null) return;
      const end = closeListener;
      closeListener = null;
      await (await end)();
    };
  }

  Object.defineProperty(window, '__PANE_EVENTS__', {
    value: Object.freeze({listen, once, unlisten, emit, emitTo, onCloseRequested}),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
