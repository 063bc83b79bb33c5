// What the Node tests of the page scripts share: the scripts' text and a document stand-in.
import {readFileSync} from 'node:fs';
import {join} from 'node:path';

const JS_DIR = process.env.PANE_JS_DIR ?? new URL('../../../pane/js', import.meta.url).pathname;

/// The named scripts of pane/js, joined in the order given, as the build joins them.
export function pageScripts(...names) {
  return names.map((name) => readFileSync(join(JS_DIR, name), 'utf8')).join('');
}

/// Listeners by type; dispatch calls them in order, as a document does at its target phase.
export class FakeDocument {
  constructor() {
    this.listeners = new Map();
  }
  addEventListener(type, listener) {
    if (!this.listeners.has(type)) this.listeners.set(type, []);
    this.listeners.get(type).push(listener);
  }
  dispatchEvent(event) {
    for (const listener of this.listeners.get(event.type) ?? []) listener(event);
    return true;
  }
}
