// The page API (page world) and the bridge's sender (isolated world) as the engine runs them:
// two script worlds sharing one document, with the IPC request replaced by a recording fake.
import assert from 'node:assert/strict';
import {test} from 'node:test';
import vm from 'node:vm';

import {FakeDocument, pageScripts} from '../support/page_world.mjs';

const PAGE_API = pageScripts('page_api.js');
const SENDER = pageScripts('bridge_world.js');
const KEY = '00112233445566778899aabbccddeeff';
const PAGE_URL = 'https://www.morvo.example/tools?x=1#top';
// What the sender picks for its document when every random byte is `byte`.
const documentOf = (byte) => byte.toString(16).padStart(2, '0').repeat(16);

class FakeElement {
  constructor(attributes = {}) {
    this.attributes = attributes;
  }
  getAttribute(name) {
    return Object.hasOwn(this.attributes, name) ? this.attributes[name] : null;
  }
}

/// One document with a page world and an isolated world. `answer(request)` gives the fake
/// IPC response: {resolved, payload} or null for a dropped call.
function makePage({answer = () => ({resolved: true, payload: 'null'}), senders = 1, timer = setTimeout,
                   top = true, randomByte = 0xab, messages = null} = {}) {
  const document = new FakeDocument();
  const requests = [];
  const page = vm.createContext({document, CustomEvent, Element: FakeElement, setTimeout: timer});
  page.window = page;
  page.top = top ? page : {};
  vm.runInContext(PAGE_API, page);
  // Answers on a later turn, as the engine does.
  class FakeXMLHttpRequest {
    open(method, url) {
      this.request = {method, url, headers: {}};
    }
    setRequestHeader(name, value) {
      this.request.headers[name] = value;
    }
    getResponseHeader(name) {
      return name === 'X-Pane-Resolved' && this.reply ? String(this.reply.resolved) : null;
    }
    send(body) {
      this.request.body = body;
      requests.push(this.request);
      const reply = answer(this.request);
      setImmediate(() => {
        if (reply === null) {
          this.onerror?.();
          return;
        }
        this.reply = reply;
        this.status = 200;
        this.responseText = reply.payload;
        this.onload?.();
      });
    }
  }
  const isolated = vm.createContext({
    document,
    CustomEvent,
    location: {href: PAGE_URL},
    XMLHttpRequest: FakeXMLHttpRequest,
    crypto: {getRandomValues: (bytes) => bytes.fill(randomByte)},
  });
  // The engine's handler of the sender's world, when the test gives one: `messages(text)` answers.
  const posted = [];
  if (messages !== null) {
    isolated.webkit = {messageHandlers: {pane: {postMessage: (text) => {
      posted.push(text);
      return new Promise((resolve) => setImmediate(resolve)).then(() => messages(text));
    }}}};
  }
  for (let i = 0; i < senders; ++i) {
    vm.runInContext(SENDER.replace('@PANE_INVOKE_KEY@', KEY), isolated);
  }
  return {page, isolated, document, requests, posted, api: page.__PANE__,
    identity: documentOf(randomByte)};
}

async function settled(promise) {
  let state = 'pending';
  promise.then(
    (value) => (state = {resolved: value}),
    (error) => (state = {rejected: error}),
  );
  for (let i = 0; i < 10; ++i) await new Promise((r) => setImmediate(r));
  return state;
}

test('a call travels to the IPC scheme with the key and the document, and resolves', async () => {
  const {api, requests} = makePage({answer: () => ({resolved: true, payload: '"MorvoPDF"'}),
    randomByte: 0x0f});
  const outcome = await settled(api.invoke('plugin:app|name', {a: [1, 2]}));
  assert.deepEqual(outcome, {resolved: 'MorvoPDF'});
  assert.equal(requests.length, 1);
  const [request] = requests;
  assert.equal(request.url, 'pane-ipc://localhost/');
  assert.equal(request.method, 'POST');
  assert.equal(request.headers['X-Pane-Key'], KEY);
  assert.equal(request.headers['X-Pane-Url'], PAGE_URL);
  assert.equal(request.headers['X-Pane-Document'], '0f'.repeat(16));
  assert.deepEqual(JSON.parse(request.body), {cmd: 'plugin:app|name', args: {a: [1, 2]}});
});

test('a rejected answer rejects with its payload; missing arguments are an empty object', async () => {
  const {api, requests} = makePage({
    answer: () => ({resolved: false, payload: '"Command window_control not allowed by ACL"'}),
  });
  const outcome = await settled(api.invoke('window_control'));
  assert.deepEqual(outcome, {rejected: 'Command window_control not allowed by ACL'});
  assert.deepEqual(JSON.parse(requests[0].body), {cmd: 'window_control', args: {}});
});

test('concurrent calls each get their own answer', async () => {
  const {api} = makePage({
    answer: (request) => ({resolved: true, payload: JSON.stringify(JSON.parse(request.body).args.n)}),
  });
  const outcomes = await Promise.all([1, 2, 3].map((n) => settled(api.invoke('echo', {n}))));
  assert.deepEqual(outcomes, [{resolved: 1}, {resolved: 2}, {resolved: 3}]);
});

test('a dropped call never settles, and a forged reply cannot settle it later', async () => {
  const {api, document} = makePage({answer: () => null});
  const call = api.invoke('plugin:app|name');
  assert.equal(await settled(call), 'pending');
  document.dispatchEvent(new CustomEvent('pane:reply', {detail: '1:1:"forged"'}));
  assert.equal(await settled(call), 'pending');
});

test('a response without the answer header counts as dropped', async () => {
  const {api} = makePage({answer: () => ({resolved: 'maybe', payload: '1'})});
  assert.equal(await settled(api.invoke('x')), 'pending');
});

test('replies for unknown calls and malformed replies change nothing', async () => {
  const {api, document} = makePage({answer: () => null});
  const call = api.invoke('x');
  for (const detail of ['2:1:1', '1:2:1', '1:1', '1', 'x:1:1', 7, null]) {
    document.dispatchEvent(new CustomEvent('pane:reply', {detail}));
  }
  assert.equal(await settled(call), 'pending');
});

test('a call that cannot be sent rejects without reaching the sender', async () => {
  const {api, requests} = makePage();
  const cyclic = {};
  cyclic.self = cyclic;
  for (const [cmd, args] of [['', {}], [7, {}], [undefined, {}], ['x', cyclic]]) {
    const outcome = await settled(api.invoke(cmd, args));
    assert.equal(outcome.rejected?.name, 'TypeError', String(cmd));
  }
  assert.equal(requests.length, 0);
});

test('the sender ignores events that are not calls of the page API', async () => {
  const {document, requests} = makePage();
  for (const detail of [{id: 1}, '', ':{}', 'a:{}', '1x:{}', '-1:{}']) {
    document.dispatchEvent(new CustomEvent('pane:call', {detail}));
  }
  await settled(Promise.resolve());
  assert.equal(requests.length, 0);
});

test('the global object is fixed and published once', () => {
  const {page, api} = makePage();
  const descriptor = Object.getOwnPropertyDescriptor(page, '__PANE__');
  assert.equal(descriptor.writable, false);
  assert.equal(descriptor.configurable, false);
  assert.ok(Object.isFrozen(api));
  assert.deepEqual(Object.keys(api), ['invoke', 'callback', 'release']);
  vm.runInContext(PAGE_API, page);
  assert.equal(page.__PANE__, api);
  assert.throws(() => vm.runInContext('"use strict"; window.__PANE__ = {};', page));
});

test('the page API holds no key', () => {
  assert.ok(!PAGE_API.includes('@PANE_INVOKE_KEY@'));
  assert.equal((SENDER.match(/@PANE_INVOKE_KEY@/g) ?? []).length, 1);
});

test('a sender attached twice sends each call once', async () => {
  const {api, requests} = makePage({senders: 2});
  await settled(api.invoke('x'));
  assert.equal(requests.length, 1);
});

test('host messages reach the registered functions of their listeners', () => {
  const deferred = [];
  const {api, isolated, identity} = makePage({timer: (fn) => deferred.push(fn)});
  const seen = [];
  const first = api.callback((e) => seen.push(['first', e]));
  const second = api.callback(() => {
    throw new Error('a failing listener');
  });
  const third = api.callback((e) => seen.push(['third', e]));
  const released = api.callback((e) => seen.push(['released', e]));
  api.release(released);
  const message = {
    kind: 'event', event: 'progress', payload: {done: 3},
    listeners: [{id: 10, handler: first}, {id: 11, handler: second}, {id: 12, handler: third},
      {id: 13, handler: released}, {id: 14, handler: 999}],
  };
  isolated.__paneBridgeDeliver(identity, JSON.stringify(message));
  assert.deepEqual(JSON.parse(JSON.stringify(seen)), [
    ['first', {event: 'progress', id: 10, payload: {done: 3}}],
    ['third', {event: 'progress', id: 12, payload: {done: 3}}],
  ]);
  // The failure is rethrown later, where the engine reports it.
  assert.equal(deferred.length, 1);
  assert.throws(deferred[0], /a failing listener/);
});

test('malformed host messages change nothing', () => {
  const {api, isolated, identity} = makePage();
  let calls = 0;
  const handler = api.callback(() => ++calls);
  for (const text of ['', 'null', '{', '{"kind":"other","listeners":[{"id":1,"handler":1}]}',
    '{"kind":"event","listeners":{}}', '{"kind":"event","listeners":[null]}', 7]) {
    isolated.__paneBridgeDeliver(identity, text);
  }
  assert.equal(calls, 0);
  assert.equal(typeof handler, 'number');
  assert.throws(() => api.callback('not a function'));
});

test('a host message for another document never reaches the page world', () => {
  const {api, isolated, document, identity} = makePage({randomByte: 0xab});
  const seen = [];
  const handler = api.callback((e) => seen.push(e));
  const hostEvents = [];
  document.addEventListener('pane:host', (e) => hostEvents.push(e.detail));
  const message = JSON.stringify(
    {kind: 'event', event: 'e', payload: 1, listeners: [{id: 1, handler}]});
  // The document this one replaced, no document, and the identity in another form.
  for (const other of [documentOf(0x02), undefined, '', identity.toUpperCase(), [identity]]) {
    isolated.__paneBridgeDeliver(other, message);
  }
  assert.deepEqual(hostEvents, []);
  isolated.__paneBridgeDeliver(identity, message);
  assert.equal(seen.length, 1);
  assert.equal(hostEvents.length, 1);
});

const VIEW = 'fe'.repeat(16);

/// A page whose sender has the message handler; the greeting is answered `greeting`.
function messagePage({greeting = {resolved: true, payload: VIEW}, messages}) {
  return makePage({
    answer: (request) => (request.url.endsWith('/greet') ? greeting : {resolved: true, payload: '"by post"'}),
    messages,
  });
}

test('with the message handler, a document greets once and then sends messages', async () => {
  const {api, requests, posted, identity} = messagePage({
    messages: (text) => '1:' + JSON.stringify(JSON.parse(text.split('\n')[4]).args.n),
  });
  // Calls made before the greeting is answered wait for it.
  const outcomes = await Promise.all([1, 2, 3].map((n) => settled(api.invoke('echo', {n}))));
  assert.deepEqual(outcomes, [{resolved: 1}, {resolved: 2}, {resolved: 3}]);
  assert.deepEqual(await settled(api.invoke('echo', {n: 4})), {resolved: 4});
  assert.equal(requests.length, 1);
  assert.equal(requests[0].url, 'pane-ipc://localhost/greet');
  assert.equal(requests[0].headers['X-Pane-Key'], KEY);
  assert.equal(requests[0].headers['X-Pane-Document'], identity);
  assert.equal(posted.length, 4);
  const [key, view, document, url, body] = posted[0].split('\n');
  assert.deepEqual([key, view, document, url], [KEY, VIEW, identity, PAGE_URL]);
  assert.deepEqual(JSON.parse(body), {cmd: 'echo', args: {n: 1}});
});

test('a rejected or malformed message answer, or a failed greeting, leaves the call unsettled', async () => {
  const answers = [() => '0:"refused"', () => 'x', () => 7, () => Promise.reject(new Error('dropped'))];
  const outcomes = [];
  for (const answer of answers) {
    const {api} = messagePage({messages: answer});
    outcomes.push(await settled(api.invoke('x')));
  }
  assert.deepEqual(outcomes, [{rejected: 'refused'}, 'pending', 'pending', 'pending']);
  for (const greeting of [null, {resolved: true, payload: 'not an identity'}]) {
    const {api, posted, requests} = messagePage({greeting, messages: () => '1:1'});
    assert.equal(await settled(api.invoke('x')), 'pending');
    // The next call greets again.
    assert.equal(await settled(api.invoke('y')), 'pending');
    assert.equal(requests.length, 2);
    assert.equal(posted.length, 0);
  }
});

const MARKED = {'data-pane-drag-region': ''};
const dragCases = [
  {name: 'primary press on a marked element', target: MARKED, button: 0, detail: 1,
    command: 'plugin:window|start_dragging'},
  {name: 'second press of a double click', target: MARKED, button: 0, detail: 2,
    command: 'plugin:window|internal_toggle_maximize'},
  {name: 'third press', target: MARKED, button: 0, detail: 3, command: 'plugin:window|start_dragging'},
  {name: 'secondary button', target: MARKED, button: 2, detail: 1, command: null},
  {name: 'middle button', target: MARKED, button: 1, detail: 1, command: null},
  {name: 'an unmarked element inside a marked one', target: {}, button: 0, detail: 1, command: null},
  {name: 'a marked element with a value', target: {'data-pane-drag-region': 'true'}, button: 0,
    detail: 1, command: null},
  {name: 'not an element', target: null, button: 0, detail: 1, command: null},
];

for (const c of dragCases) {
  test(`drag region: ${c.name}`, async () => {
    const {document, requests} = makePage();
    const target = c.target === null ? document : new FakeElement(c.target);
    document.dispatchEvent({type: 'mousedown', button: c.button, detail: c.detail, target});
    await settled(Promise.resolve());
    const sent = requests.map((r) => JSON.parse(r.body).cmd);
    assert.deepEqual(sent, c.command === null ? [] : [c.command]);
  });
}

test('drag region: the dblclick after a toggling press is kept from the top frame page', async (t) => {
  const rows = [
    {name: 'top frame, second press on a region', top: true, presses: [{detail: 2, target: MARKED}], stopped: true},
    {name: 'a frame', top: false, presses: [{detail: 2, target: MARKED}], stopped: false},
    {name: 'second press elsewhere', top: true, presses: [{detail: 2, target: {}}], stopped: false},
    {name: 'a later press in between', top: true,
      presses: [{detail: 2, target: MARKED}, {detail: 1, target: {}}], stopped: false},
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const {document} = makePage({top: row.top});
      for (const press of row.presses) {
        document.dispatchEvent({type: 'mousedown', button: 0, detail: press.detail,
                                target: new FakeElement(press.target)});
      }
      let stopped = false;
      document.dispatchEvent({type: 'dblclick', stopImmediatePropagation: () => { stopped = true; }});
      assert.equal(stopped, row.stopped);
    });
  }
});

test('a refused drag call leaves no unhandled rejection', async () => {
  const unhandled = [];
  const onUnhandled = (reason) => unhandled.push(reason);
  process.on('unhandledRejection', onUnhandled);
  const {document} = makePage({answer: () => ({resolved: false, payload: '"refused"'})});
  document.dispatchEvent({type: 'mousedown', button: 0, detail: 1, target: new FakeElement(MARKED)});
  await settled(Promise.resolve());
  process.off('unhandledRejection', onUnhandled);
  assert.deepEqual(unhandled, []);
});
