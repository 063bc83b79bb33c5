// The page API's event and command helpers (page_api_groups.js, page_api_commands.js), run after
// page_api.js as the build joins them, against a fake document whose sender answers calls from a
// table.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {test} from 'node:test';
import vm from 'node:vm';

import {FakeDocument, pageScripts} from '../support/page_world.mjs';

const PAGE_API = pageScripts('page_api.js', 'page_api_groups.js', 'page_api_commands.js');

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

/// A page whose calls are recorded and answered: listen gets ids 100, 101, ...
function makePage() {
  const document = new FakeDocument();
  const calls = [];
  let nextListener = 100;
  const errors = [];
  const page = vm.createContext({
    document,
    CustomEvent,
    Element: class {},
    setTimeout: (fn) => setTimeout(() => {
      try {
        fn();
      } catch (error) {
        errors.push(error);
      }
    }),
  });
  page.window = page;
  document.addEventListener('pane:call', (event) => {
    const colon = event.detail.indexOf(':');
    const id = event.detail.slice(0, colon);
    const body = JSON.parse(event.detail.slice(colon + 1));
    calls.push(body);
    const payload = body.cmd === 'plugin:event|listen' ? nextListener++ : null;
    queueMicrotask(() =>
      document.dispatchEvent(
        new CustomEvent('pane:reply', {detail: `${id}:1:${JSON.stringify(payload)}`}),
      ),
    );
  });
  vm.runInContext(PAGE_API, page);
  const host = (message) =>
    document.dispatchEvent(new CustomEvent('pane:host', {detail: JSON.stringify(message)}));
  /// Hands the page one event for the listeners given as [id, handler] pairs.
  const deliver = (event, payload, listeners) =>
    host({kind: 'event', event, payload, listeners: listeners.map(([id, handler]) => ({id, handler}))});
  return {api: page.__PANE_EVENTS__, page, calls, deliver, errors};
}

const commands = (calls) => calls.map((c) => c.cmd);

test('listen registers a handler and unlisten ends it', async () => {
  const {api, calls, deliver} = makePage();
  const seen = [];
  const end = await api.listen('saved', (e) => seen.push(e), {target: {kind: 'Any'}});
  assert.equal(calls[0].cmd, 'plugin:event|listen');
  assert.deepEqual(calls[0].args.target, {kind: 'Any'});
  const handler = calls[0].args.handler;
  deliver('saved', {pages: 3}, [[100, handler]]);
  assert.deepEqual(JSON.parse(JSON.stringify(seen)), [{event: 'saved', id: 100, payload: {pages: 3}}]);
  await end();
  assert.deepEqual(calls[1], {cmd: 'plugin:event|unlisten', args: {event: 'saved', id: 100}});
  deliver('saved', null, [[100, handler]]);
  assert.equal(seen.length, 1);
});

test('once ends itself after the first event', async () => {
  const {api, calls, deliver} = makePage();
  const seen = [];
  await api.once('tick', (e) => seen.push(e.payload));
  const handler = calls[0].args.handler;
  deliver('tick', 1, [[100, handler]]);
  deliver('tick', 2, [[100, handler]]);
  await settle();
  assert.deepEqual(seen, [1]);
  assert.deepEqual(commands(calls), ['plugin:event|listen', 'plugin:event|unlisten']);
});

test('emit and emitTo send null for a missing payload', async () => {
  const {api, calls} = makePage();
  await api.emit('a');
  await api.emitTo('child-1', 'b', {x: 1});
  assert.deepEqual(calls, [
    {cmd: 'plugin:event|emit', args: {event: 'a', payload: null}},
    {cmd: 'plugin:event|emit_to', args: {target: 'child-1', event: 'b', payload: {x: 1}}},
  ]);
});

test('close requests: handlers may prevent, else the page lets go and closes', async (t) => {
  const rows = [
    {name: 'nobody prevents', prevent: [false, false], closes: true},
    {name: 'the first prevents', prevent: [true, false], closes: false},
    {name: 'the last prevents, asynchronously', prevent: [false, 'async'], closes: false},
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const {api, calls, deliver} = makePage();
      const order = [];
      for (const [i, prevent] of row.prevent.entries()) {
        await api.onCloseRequested(async (event) => {
          order.push(i);
          if (prevent === 'async') await settle();
          if (prevent) event.preventDefault();
        });
      }
      // One host listener for all handlers, plus one the page made by hand.
      await api.listen('pane://close-requested', () => {});
      assert.deepEqual(commands(calls), ['plugin:event|listen', 'plugin:event|listen']);
      deliver('pane://close-requested', null, [[100, calls[0].args.handler]]);
      await settle();
      await settle();
      assert.deepEqual(order, [0, 1]);
      const after = calls.slice(2);
      if (row.closes) {
        assert.deepEqual(after, [
          {cmd: 'plugin:event|unlisten', args: {event: 'pane://close-requested', id: 100}},
          {cmd: 'plugin:event|unlisten', args: {event: 'pane://close-requested', id: 101}},
          {cmd: 'plugin:window|close', args: {}},
        ]);
      } else {
        assert.deepEqual(after, []);
      }
    });
  }
});

test('a failing close handler does not keep the window open', async () => {
  const {api, calls, deliver, errors} = makePage();
  await api.onCloseRequested(() => {
    throw new Error('boom');
  });
  deliver('pane://close-requested', null, [[100, calls[0].args.handler]]);
  await settle();
  await settle();
  assert.equal(calls.at(-1).cmd, 'plugin:window|close');
  assert.equal(errors[0].message, 'boom');
});

test('removing the last close handler ends the host listener', async () => {
  const {api, calls} = makePage();
  const remove = await api.onCloseRequested(() => {});
  await remove();
  assert.deepEqual(commands(calls), ['plugin:event|listen', 'plugin:event|unlisten']);
});

test('the helpers are frozen and published once', () => {
  const {page, api} = makePage();
  assert.ok(Object.isFrozen(api));
  vm.runInContext(PAGE_API, page);
  assert.equal(page.__PANE_EVENTS__, api);
});

// --- command helpers ------------------------------------------------------------------------------

/// Every command a helper sends, with no arguments given.
async function helperCommands() {
  const {page, calls} = makePage();
  const api = page.__PANE_API__;
  for (const [group, helpers] of Object.entries(api)) {
    if (group === 'event') continue;
    for (const helper of Object.values(helpers)) await helper();
  }
  return calls;
}

test('command helpers send their command and arguments unchanged', async () => {
  const {page, calls} = makePage();
  const api = page.__PANE_API__;
  await api.menu.setText({rid: 7, text: 'Open'});
  await api.window.innerSize();
  await api.path.resolveDirectory({directory: 'Download'});
  assert.deepEqual(calls, [
    {cmd: 'plugin:menu|set_text', args: {rid: 7, text: 'Open'}},
    {cmd: 'plugin:window|inner_size', args: {}},
    {cmd: 'plugin:path|resolve_directory', args: {directory: 'Download'}},
  ]);
  assert.equal(api.event, page.__PANE_EVENTS__);
  assert.ok(Object.isFrozen(api) && Object.isFrozen(api.menu));
});

// The client's capability, resolved at build time: every granted command but the tray's (a group
// this platform does not have) has exactly one helper, and no helper sends anything else.
test('the command helpers are the granted commands', {skip: !process.env.PANE_CAPABILITY_HEADER}, async () => {
  const header = readFileSync(process.env.PANE_CAPABILITY_HEADER, 'utf8');
  const granted = [...header.matchAll(/"(plugin:[a-z_]+\|[a-z_]+)"/g)].map((m) => m[1]);
  const helpers = (await helperCommands()).map((c) => c.cmd);
  const expected = granted.filter((cmd) => !cmd.startsWith('plugin:tray|') && !cmd.startsWith('plugin:event|'));
  assert.ok(expected.length > 0);
  assert.deepEqual([...helpers].sort(), [...expected].sort());
});
