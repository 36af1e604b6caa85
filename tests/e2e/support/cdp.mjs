// A small DevTools-protocol client for the page inside the program's own web engine (Qt WebEngine
// answers the protocol on the port of QTWEBENGINE_REMOTE_DEBUGGING, but not the browser-context
// calls a full automation library makes first). Needs Node's WebSocket (node
// --experimental-websocket on Node 20).
//
// Page.connect(port) finds the page target and opens its socket; evaluate runs an expression in
// the page and returns its value; click and type act as a person's mouse and keyboard do, at the
// middle of an element found by a CSS selector; every uncaught page exception and console error
// is kept in `exceptions` and `consoleErrors` from the moment of connection.

import { setTimeout as sleep } from 'node:timers/promises';

/** The page targets the engine lists on its debugging port (empty while it does not answer). */
export async function listTargets(port) {
  try {
    const answer = await fetch(`http://127.0.0.1:${port}/json/list`, { signal: AbortSignal.timeout(2000) });
    if (!answer.ok) return [];
    return (await answer.json()).filter((t) => t.type === 'page');
  } catch {
    return [];
  }
}

/** Waits until `probe` gives a truthy value and returns it; throws `what` after `ms`. */
export async function waitFor(probe, what, ms = 30000, every = 100) {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (err) {
      last = err;
    }
    if (Date.now() > end) {
      const seen = last instanceof Error ? last.message : JSON.stringify(last);
      throw new Error(`timed out after ${ms} ms waiting for ${what} (last seen: ${seen})`);
    }
    await sleep(every);
  }
}

export class Page {
  /** Connects to the page target of the engine on `port` (optionally one not in `skipIds`). */
  static async connect(port, { skipIds = [], ms = 60000 } = {}) {
    const target = await waitFor(async () => {
      const targets = await listTargets(port);
      return targets.find((t) => !skipIds.includes(t.id) && t.webSocketDebuggerUrl);
    }, `a page target on debugging port ${port}`, ms, 200);
    const page = new Page(target);
    await page.open();
    return page;
  }

  constructor(target) {
    this.target = target;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Map();
    this.exceptions = [];
    this.consoleErrors = [];
    this.closed = false;
  }

  async open() {
    this.socket = new WebSocket(this.target.webSocketDebuggerUrl);
    await new Promise((resolve, reject) => {
      this.socket.onopen = resolve;
      this.socket.onerror = () => reject(new Error(`cannot open ${this.target.webSocketDebuggerUrl}`));
    });
    this.socket.onmessage = (event) => this.receive(JSON.parse(event.data));
    this.socket.onclose = () => {
      this.closed = true;
      for (const { reject } of this.pending.values()) reject(new Error('the page connection closed'));
      this.pending.clear();
    };
    this.on('Runtime.exceptionThrown', (p) => {
      const d = p.exceptionDetails;
      this.exceptions.push(d.exception?.description ?? d.text);
    });
    this.on('Runtime.consoleAPICalled', (p) => {
      if (p.type === 'error') this.consoleErrors.push(p.args.map((a) => a.value ?? a.description).join(' '));
    });
    await this.send('Runtime.enable');
    await this.send('Page.enable');
  }

  receive(message) {
    if (message.id !== undefined) {
      const call = this.pending.get(message.id);
      if (!call) return;
      this.pending.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    for (const fn of this.listeners.get(message.method) ?? []) fn(message.params);
  }

  on(method, fn) {
    if (!this.listeners.has(method)) this.listeners.set(method, []);
    this.listeners.get(method).push(fn);
  }

  /** One protocol call; it fails after `ms` (a page held by a modal box answers nothing). */
  send(method, params = {}, ms = 30000) {
    if (this.closed) return Promise.reject(new Error(`${method}: the page connection is closed`));
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method}: no answer after ${ms} ms`));
      }, ms);
      const settle = (fn) => (value) => {
        clearTimeout(timer);
        fn(value);
      };
      this.pending.set(id, { resolve: settle(resolve), reject: settle(reject), method });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }

  /** The value of a page expression (promises are awaited); a thrown error rejects. */
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`page: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
    return r.result.value;
  }

  /** Waits until the page expression is truthy and returns its value. */
  waitFor(expression, what = expression, ms = 30000) {
    return waitFor(() => this.evaluate(expression), what, ms);
  }

  /** The middle of the first visible element matching `selector`, in page pixels, or null. */
  async centre(selector) {
    return this.evaluate(`(() => {
      for (const el of document.querySelectorAll(${JSON.stringify(selector)})) {
        const r = el.getBoundingClientRect();
        if (r.width > 0 && r.height > 0) {
          el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
          const s = el.getBoundingClientRect();
          return { x: s.left + s.width / 2, y: s.top + s.height / 2 };
        }
      }
      return null;
    })()`);
  }

  /**
   * A left click at the middle of the first visible element matching `selector` (waited for).
   * With `opensModal` the release is not waited for: the page answers it only once a modal box
   * that the click opens (the engine's confirmation box) is closed.
   */
  async click(selector, { ms = 30000, opensModal = false } = {}) {
    const at = await waitFor(() => this.centre(selector), `a visible ${selector}`, ms);
    await this.clickAt(at.x, at.y, { opensModal });
  }

  async clickAt(x, y, { opensModal = false } = {}) {
    await this.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
    await this.send('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', buttons: 1, clickCount: 1 });
    const release = this.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', buttons: 0, clickCount: 1 }, 600000);
    if (opensModal) release.catch(() => undefined);
    else await release;
  }

  /** Types text into the focused element. */
  async type(text) {
    for (const ch of text) await this.send('Input.dispatchKeyEvent', { type: 'char', text: ch });
  }

  /** A PNG of the page as the engine draws it. */
  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  close() {
    if (!this.closed) this.socket.close();
    this.closed = true;
  }
}
