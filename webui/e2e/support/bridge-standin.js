// A stand-in for the program's web channel, installed before the page's scripts as the program's
// page host installs its channel library. It builds the object "bridge" from the bridge table
// (src/bridge/contract.ts) and behaves as the channel's page library does with a native object:
//   - properties read synchronously from a cache; a notify signal updates the cache first;
//   - a slot call goes over a "wire" (JSON: NaN and undefined become null) and its arguments are
//     converted to the declared native types (null to an int is 0, to a text ""); a call with the
//     wrong number of arguments is refused with a console error; a trailing function argument
//     receives the slot's return value later;
//   - signals keep a plain list of connections called in a forEach over the live list, and
//     disconnect finds a callback by identity (an unknown one is a console error);
//   - everything that comes from the native side arrives later, as a separate task.
// Used by the browser tests (injected as an init script) and by the unit tests (imported).
(function (root) {
  'use strict';

  function defaultOf(type) {
    switch (type) {
      case 'int':
        return 0;
      case 'bool':
        return false;
      case 'QVariantList':
        return [];
      default:
        return '';
    }
  }

  function convert(type, value) {
    if (value === null || value === undefined) return defaultOf(type);
    switch (type) {
      case 'int': {
        const n = typeof value === 'boolean' ? Number(value) : Number(value);
        return Number.isFinite(n) ? Math.round(n) : 0;
      }
      case 'bool':
        if (typeof value === 'string') return value !== '' && value !== 'false' && value !== '0';
        return Boolean(value);
      case 'QString':
        return typeof value === 'string' ? value : typeof value === 'object' ? JSON.stringify(value) : String(value);
      case 'QVariantList':
        return Array.isArray(value) ? value : [];
      default:
        return value;
    }
  }

  const wire = (values) => JSON.parse(JSON.stringify(values));

  root.installStandInBridge = function installStandInBridge(table, options) {
    options = options || {};
    const properties = Object.assign({ imageBaseUrl: 'http://images.standin.test/', theme: 'dark', lang: 1 }, options.properties);
    const answers = Object.assign({}, options.answers); // slot -> [[signal, ...args], ...]
    const returns = Object.assign({ isMaximized: false }, options.returns); // slot -> value
    const handlers = {}; // slot -> function(args) (unit tests)
    const connections = {}; // signal -> [callback]
    const calls = [];
    const errors = [];

    // Native messages arrive as tasks of their own.
    let pending = 0;
    const waiters = [];
    const channel = new MessageChannel();
    const queue = [];
    channel.port1.onmessage = () => {
      const job = queue.shift();
      try {
        if (job) job();
      } finally {
        pending--;
        if (pending === 0) waiters.splice(0).forEach((w) => w());
      }
    };
    if (channel.port1.unref) channel.port1.unref();
    if (channel.port2.unref) channel.port2.unref();
    function later(job) {
      pending++;
      queue.push(job);
      channel.port2.postMessage(0);
    }

    function signalDef(name) {
      return table.signals.find((s) => s.name === name);
    }

    function emitNow(name, args) {
      const def = signalDef(name);
      if (!def) throw new Error('stand-in: no signal ' + name);
      const values = wire(args || []).map((v, i) => (def.params[i] ? convert(def.params[i].type, v) : v));
      const list = connections[name];
      if (list) {
        list.forEach(function (callback) {
          callback.apply(callback, values);
        });
      }
    }

    const bridge = {};
    for (const p of table.properties) {
      Object.defineProperty(bridge, p.name, {
        enumerable: true,
        get: () => properties[p.name],
        set: (v) => {
          properties[p.name] = v;
        },
      });
    }
    for (const s of table.signals) {
      bridge[s.name] = {
        connect(callback) {
          if (typeof callback !== 'function') {
            console.error('Bad callback given to connect to signal ' + s.name);
            return;
          }
          (connections[s.name] = connections[s.name] || []).push(callback);
        },
        disconnect(callback) {
          if (typeof callback !== 'function') {
            console.error('Bad callback given to disconnect from signal ' + s.name);
            return;
          }
          const list = (connections[s.name] = connections[s.name] || []);
          const at = list.indexOf(callback);
          if (at === -1) {
            console.error('Cannot find connection of signal ' + s.name + ' to ' + callback.name);
            return;
          }
          list.splice(at, 1);
        },
      };
    }
    for (const m of table.slots) {
      bridge[m.name] = function () {
        let callback;
        const raw = [];
        for (let i = 0; i < arguments.length; i++) {
          if (typeof arguments[i] === 'function') callback = arguments[i];
          else raw.push(arguments[i]);
        }
        const sent = wire(raw);
        if (sent.length !== m.params.length) {
          const message = 'stand-in: ' + m.name + ' takes ' + m.params.length + ' arguments, got ' + sent.length;
          errors.push(message);
          console.error(message);
          return;
        }
        const args = sent.map((v, i) => convert(m.params[i].type, v));
        calls.push({ slot: m.name, args, sent });
        later(() => {
          if (handlers[m.name]) handlers[m.name](args);
          for (const answer of answers[m.name] || []) emitNow(answer[0], answer.slice(1));
          if (callback && m.returnType !== 'void') callback(convert(m.returnType, returns[m.name]));
        });
      };
    }

    const api = {
      calls,
      errors,
      /** Calls of one slot: their converted arguments, oldest first. */
      callsOf: (slot) => calls.filter((c) => c.slot === slot).map((c) => c.args),
      /** Calls of one slot: their arguments as the page sent them, before the native conversion. */
      sentOf: (slot) => calls.filter((c) => c.slot === slot).map((c) => c.sent),
      /** A signal from the native side, delivered now. */
      emit: (name, ...args) => emitNow(name, args),
      /** A signal from the native side, delivered as a later task. */
      emitLater: (name, ...args) => later(() => emitNow(name, args)),
      /** What a slot answers from now on: a list of [signal, ...args]. */
      answer: (slot, list) => {
        answers[slot] = list;
      },
      /** The value a slot with a result returns. */
      returns: (slot, value) => {
        returns[slot] = value;
      },
      /** A function run with the converted arguments of every call of the slot. */
      onCall: (slot, fn) => {
        handlers[slot] = fn;
      },
      /** A property change with its notify signal, as the native side sends it. */
      setProperty: (name, value) => {
        properties[name] = value;
        const def = table.properties.find((p) => p.name === name);
        if (def && def.notify) later(() => emitNow(def.notify, [value]));
      },
      connectionCount: (name) => (connections[name] || []).length,
      connectionCounts: () => {
        const out = {};
        for (const s of table.signals) out[s.name] = (connections[s.name] || []).length;
        return out;
      },
      /** Resolves once every native message sent so far has been delivered. */
      settle: () => (pending === 0 ? Promise.resolve() : new Promise((r) => waiters.push(r))),
    };

    root.qt = { webChannelTransport: { send() {}, onmessage: null } };
    // With options.hold the channel becomes ready only when the test calls connect().
    let held = null;
    api.connect = () => {
      if (held) later(held);
      held = null;
    };
    root.QWebChannel = function QWebChannel(transport, ready) {
      this.objects = options.registered === false ? {} : { bridge };
      const self = this;
      const job = () => ready && ready(self);
      if (options.hold) held = job;
      else later(job);
    };
    root.__standin = api;
    return api;
  };
})(globalThis);
