// Blocks 2 to 4 of the prelude, each on its own so that a failure in one never stops the next:
// 2 object URLs and the fetch of blob addresses, workers and shared workers, event sources, the
// document timeline and caches; 3 geolocation, media devices, credentials and
// CSS.registerProperty; 4 createImageBitmap, MediaSource, the service-worker container and
// navigator.share. Each adds a member only where the natives and block 1 left it missing.
//
// Most members are made on their first read (an accessor that leaves a plain data property), so a
// document that never uses them pays one small closure each at set-up.

// ---- Block 2: object URLs, workers, message ports, EventSource, the timeline, caches
(function () {
'use strict';
var W = window, defProp = Object.defineProperty;
function isO(x) { return x !== null && (typeof x === 'object' || typeof x === 'function'); }
function read(o, k) { try { return o[k]; } catch (e) { return undefined; } }
function has(o, k) { try { return k in o; } catch (e) { return true; } }
function put(o, k, v) { try { defProp(o, k, { value: v, writable: true, configurable: true }); } catch (e) {} }
// A member made on its first read; assigning first replaces it. force: also when the name holds a
// falsy value.
function lazy(o, k, make, force) {
  if (!isO(o) || (has(o, k) && !(force && !read(o, k)))) return;
  try {
    defProp(o, k, { configurable: true,
      get: function () { var v; try { v = make(); } catch (e) {} put(o, k, v); return v; },
      set: function (v) { put(o, k, v); } });
  } catch (e) {}
}
// Memoised builder: one interface object however many names read it.
function once(make) { var v, done = false; return function () { if (!done) { done = true; v = make(); } return v; }; }
var D = read(W, 'document'), URLC = read(W, 'URL'), F = read(W, 'fetch'), R = read(W, 'Response');
// The page's timers as they were at set-up, so that deliveries keep their order whatever the
// page later puts on the window.
var ST = read(W, 'setTimeout'), CT = read(W, 'clearTimeout'), SI = read(W, 'setInterval'), CI = read(W, 'clearInterval');
// Everything else is built on first use: a document that touches none of it pays for the names.
var K = null;
function kit() { return K || (K = build()); }

// The wrappers take the natives' functions as they are at set-up.
if (typeof URLC === 'function') {
  var prevCreate = read(URLC, 'createObjectURL'), prevRevoke = read(URLC, 'revokeObjectURL');
  put(URLC, 'createObjectURL', function createObjectURL(blob) { return kit().createURL(prevCreate, blob); });
  put(URLC, 'revokeObjectURL', function revokeObjectURL(u) { kit().revokeURL(prevRevoke, u); });
}
if (typeof F === 'function' && typeof R === 'function')
  put(W, 'fetch', function fetch(input) { return kit().fetchBlob(F, R, input, arguments); });
lazy(W, 'Worker', function () { return kit().Worker(); });
lazy(W, 'SharedWorker', function () { return kit().SharedWorker(); });
lazy(W, 'EventSource', function () { return kit().EventSource(); });
// MessagePort: the constructor of a channel's ports, where there is a MessageChannel but no
// MessagePort (read when first asked for, so that a channel made on first use stays so).
if (!has(W, 'MessagePort') && has(W, 'MessageChannel'))
  lazy(W, 'MessagePort', function () { return new W.MessageChannel().port1.constructor; });
if (isO(D) && !read(D, 'timeline')) {
  lazy(W, 'AnimationTimeline', function () { return kit().timelines().AnimationTimeline; });
  lazy(W, 'DocumentTimeline', function () { return kit().timelines().DocumentTimeline; });
  lazy(D, 'timeline', function () { return new (kit().timelines().DocumentTimeline)(); }, true);
}
// Cache and CacheStorage, held in memory for the document.
if (typeof R === 'function' && typeof read(W, 'Request') === 'function' && !read(W, 'caches')) {
  lazy(W, 'Cache', function () { return kit().caches().Cache; });
  lazy(W, 'CacheStorage', function () { return kit().caches().CacheStorage; });
  lazy(W, 'caches', function () { return new (kit().caches().CacheStorage)(); }, true);
}

// The block's machinery, made on the first use of any of its members.
function build() {
var OWN = Object.prototype.hasOwnProperty, CLONE = read(W, 'structuredClone'), EV = read(W, 'Event');
function later(f, ms) { return typeof ST === 'function' ? ST.call(W, f, ms) : 0; }
function domErr(msg, name) {
  try { if (typeof W.DOMException === 'function') return new W.DOMException(msg, name); } catch (e) {}
  var e2 = new Error(msg);
  try { e2.name = name; } catch (e) {}
  return e2;
}
function here() { try { return String(W.location.href); } catch (e) { return ''; } }

// Addresses: resolved against the document's, through URL when the natives have it, else through
// an anchor's href reflection; the raw text when neither resolves.
function resolve(u) {
  u = String(u);
  try { if (typeof URLC === 'function') return String(new URLC(u, here()).href); } catch (e) { return u; }
  try {
    var a = D.createElement('a');
    a.setAttribute('href', u);
    if (typeof a.href === 'string' && a.href) return a.href;
  } catch (e) {}
  return u;
}
// The origin of an http or https address ("null" for every other one).
function originOf(u) {
  var m = /^(https?):\/\/(?:[^\/?#@]*@)?(\[[^\]\/?#]*\]|[^\/?#:]*)(?::([0-9]*))?(?:[\/?#]|$)/i.exec(String(u));
  if (!m || !m[2]) return 'null';
  var s = m[1].toLowerCase(), p = m[3] ? String(parseInt(m[3], 10)) : '';
  if ((s === 'http' && p === '80') || (s === 'https' && p === '443')) p = '';
  return s + '://' + m[2].toLowerCase() + (p ? ':' + p : '');
}

// Messages cross by copy (HTML's structured clone): never the sender's objects themselves. A
// value that cannot be cloned throws at the sender, as in HTML; so does one past these bounds,
// which keep a page from making the prelude copy without end.
var MSG_OBJECTS = 1000000, MSG_BYTES = 256 * 1048576;
function tooBig(v) {
  var seen = new Set(), work = [v], n = 0, bytes = 0;
  function push(x) { work.push(x); }
  while (work.length) {
    var x = work.pop();
    if (typeof x === 'string') { bytes += 2 * x.length; if (bytes > MSG_BYTES) return true; continue; }
    if (!isO(x) || seen.has(x)) continue;
    seen.add(x);
    if (++n > MSG_OBJECTS) return true;
    if (x instanceof ArrayBuffer || ArrayBuffer.isView(x)) bytes += x.byteLength;
    else if (x instanceof Map) x.forEach(function (a, b) { work.push(a, b); });
    else if (x instanceof Set) x.forEach(push);
    else if (typeof x !== 'function') {
      var ks = Object.keys(x);
      for (var i = 0; i < ks.length; i++) work.push(x[ks[i]]);
    }
    if (bytes > MSG_BYTES || work.length > MSG_OBJECTS) return true;
  }
  return false;
}
function copy(m) {
  if (!isO(m)) {
    if (typeof m === 'symbol') throw domErr('A symbol could not be cloned.', 'DataCloneError');
    return m;
  }
  if (tooBig(m)) throw domErr('The message is too large to be cloned.', 'DataCloneError');
  if (typeof CLONE === 'function') return CLONE(m);
  var s;
  try { s = JSON.stringify(m); } catch (e) { throw domErr('The message could not be cloned.', 'DataCloneError'); }
  return s === undefined ? undefined : JSON.parse(s);
}
// Deliveries waiting for one receiver (a worker, a scope, a port) are bounded: a sender that posts
// without end gets an error instead of filling the page's timer list.
var PENDING_MAX = 10000, pend = new WeakMap();
function reserve(dst) {
  var n = pend.get(dst) || 0;
  if (n >= PENDING_MAX) throw domErr('Too many messages are waiting to be delivered.', 'QuotaExceededError');
  pend.set(dst, n + 1);
}
function release(dst) { var n = pend.get(dst) || 0; if (n > 0) pend.set(dst, n - 1); }
// One delivery from a zero-delay timer; the reservation is given back when it runs.
function fire(dst, f) {
  var id = later(function () { release(dst); f(); }, 0);
  if (!id) {
    release(dst);
    throw domErr('Too many messages are waiting to be delivered.', 'QuotaExceededError');
  }
}
function send(dst, f) { reserve(dst); fire(dst, f); }

function mkEvent(type, fields) {
  var ev;
  try { ev = new EV(type); } catch (e) { ev = null; }
  if (!isO(ev)) ev = { type: type };
  for (var k in fields) try { defProp(ev, k, { value: fields[k], enumerable: true, configurable: true }); } catch (e) {}
  return ev;
}
function rethrow(e) { later(function () { throw e; }, 0); }

// The block's event target: listener lists per type under "__l"; the on-handler runs first; a
// throwing handler is reported from a timer and the dispatch goes on.
var target = once(function () {
  function Target() {}
  var P = Target.prototype;
  put(P, 'addEventListener', function addEventListener(type, l) {
    if (typeof l !== 'function' && !(isO(l) && typeof l.handleEvent === 'function')) return;
    var m = this.__l;
    if (!isO(m)) { m = Object.create(null); put(this, '__l', m); }
    var t = String(type), a = OWN.call(m, t) ? m[t] : (m[t] = []);
    if (a.indexOf(l) < 0) a.push(l);
  });
  put(P, 'removeEventListener', function removeEventListener(type, l) {
    var m = this.__l, t = String(type);
    if (!isO(m) || !OWN.call(m, t)) return;
    var i = m[t].indexOf(l);
    if (i >= 0) m[t].splice(i, 1);
  });
  put(P, 'dispatchEvent', function dispatchEvent(ev) {
    var self = this, t = String(ev.type);
    if (ev.target == null) try { defProp(ev, 'target', { value: self, enumerable: true, configurable: true }); } catch (e) {}
    var h = self['on' + t];
    if (typeof h === 'function') try { h.call(self, ev); } catch (e) { rethrow(e); }
    var m = self.__l, a = isO(m) && OWN.call(m, t) ? m[t].slice() : [];
    for (var i = 0; i < a.length; i++) {
      try { if (typeof a[i] === 'function') a[i].call(self, ev); else a[i].handleEvent(ev); } catch (e) { rethrow(e); }
    }
    return true;
  });
  return Target;
});
function derive(C, tag) {
  C.prototype = Object.create(target().prototype);
  put(C.prototype, 'constructor', C);
  try { defProp(C.prototype, Symbol.toStringTag, { value: tag, configurable: true }); } catch (e) {}
}

// ---- Object URLs: one table per document, shared with every later reader.
var BLOB_URLS_MAX = 100000, blobCount = 0, blobSeq = 0;
function blobs() {
  var t = read(W, '__tamrelBlobs');
  if (!isO(t)) { t = Object.create(null); put(W, '__tamrelBlobs', t); }
  return t;
}
function lookup(u) {
  u = String(u);
  var i = u.indexOf('#'), t = blobs();
  if (i >= 0) u = u.slice(0, i);
  return OWN.call(t, u) ? t[u] : undefined;
}
function isBlobURL(u) { return typeof u === 'string' && u.slice(0, 5).toLowerCase() === 'blob:'; }
// A fresh name: crypto's UUID where there is one, else a counter (unique, and not pretending to
// be random).
function fresh() {
  try { if (W.crypto && typeof W.crypto.randomUUID === 'function') return String(W.crypto.randomUUID()); } catch (e) {}
  return (++blobSeq).toString(36) + '-' + Date.now().toString(36);
}
function createURL(prev, blob) {
  if (blobCount >= BLOB_URLS_MAX) throw domErr('Too many object URLs are in use.', 'QuotaExceededError');
  var u;
  if (typeof prev === 'function') u = String(prev.call(URLC, blob));
  else u = 'blob:' + read(W.location, 'origin') + '/' + fresh();
  var t = blobs();
  if (!OWN.call(t, u)) blobCount++;
  t[u] = blob;
  return u;
}
function revokeURL(prev, u) {
  var t = blobs(), k = String(u);
  if (OWN.call(t, k)) { delete t[k]; blobCount--; }
  if (typeof prev === 'function') try { prev.call(URLC, u); } catch (e) {}
}
// fetch of a blob address answers from the table, never from the network.
function fetchBlob(F, R, input, args) {
  var u = typeof input === 'string' ? input : isO(input) && typeof input.url === 'string' ? input.url : null;
  if (!isBlobURL(u)) return F.apply(W, args);
  var b = lookup(u);
  if (b === undefined) return Promise.reject(new TypeError('Failed to fetch'));
  try {
    var type = isO(b) && typeof b.type === 'string' ? b.type : '';
    return Promise.resolve(new R(b, { status: 200, headers: { 'content-type': type } }));
  } catch (e) { return Promise.reject(e); }
}

// ---- Workers: their code runs in the page's realm, inside a scope object, and every message
// crosses through the page's timers.
//
// A worker runs only code the page could run itself: a blob address of this document's table, a
// data address, or an http(s) address of the document's own origin. Any other address (another
// origin, file:, the browser's internal pages) is refused like a failed load.
function load(u) {
  return new Promise(function (ok, no) {
    var s = String(u), lower = s.slice(0, 5).toLowerCase();
    if (lower === 'blob:') {
      var b = lookup(s);
      if (b === undefined) throw new Error('blob URL not found');
      ok(isO(b) && typeof b.text === 'function' ? b.text() : String(b));
      return;
    }
    if (lower === 'data:') {
      var c = s.indexOf(','), meta = c < 0 ? s.slice(5) : s.slice(5, c), body = c < 0 ? '' : s.slice(c + 1);
      ok(/;base64/i.test(meta) ? W.atob(body) : decodeURIComponent(body));
      return;
    }
    var abs = resolve(s), mine = originOf(here());
    if (mine === 'null' || originOf(abs) !== mine)
      throw domErr("Script at '" + abs + "' cannot be accessed from origin '" + mine + "'.", 'SecurityError');
    ok(W.fetch(abs).then(function (r) {
      // A redirect must not carry the load to another origin either.
      if (typeof r.url === 'string' && r.url && originOf(r.url) !== mine)
        throw domErr("Script at '" + r.url + "' cannot be accessed from origin '" + mine + "'.", 'SecurityError');
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.text();
    }));
  });
}
function errText(e) {
  try { return isO(e) && e.message !== undefined ? String(e.message) : String(e); } catch (x) { return ''; }
}
// The worker's code as the body of one function, under a proxy of its scope: free names read the
// scope first and the window second, and assignments to free names land on the scope.
function runIn(scope, code) {
  var f = new Function('__tamrelScope', 'with(__tamrelScope){\n' + code + '\n}');
  var px = typeof Proxy === 'function' ? new Proxy(scope, {
    has: function (t, k) { return k !== '__tamrelScope'; },
    get: function (t, k) {
      if (k === Symbol.unscopables) return undefined;
      return k in t ? t[k] : W[k];
    },
    set: function (t, k, v) { t[k] = v; return true; }
  }) : scope;
  f.call(px, px);
}
function makeScope(name, src, extra) {
  var T = target(), s = new T(), timers = [], fired = Object.create(null), room = 1024;
  s.self = s;
  s.globalThis = s;
  s.name = name;
  var abs = resolve(src);
  try { s.location = typeof URLC === 'function' ? new URLC(abs) : { href: abs }; } catch (e) { s.location = { href: abs }; }
  s.navigator = read(W, 'navigator');
  s.console = read(W, 'console');
  s.performance = read(W, 'performance');
  put(s, '__timers', timers);
  put(s, '__dead', false);
  // The id list keeps only timers that may still call: spent ones are swept out as it grows.
  function remember(id) {
    if (!id) return;
    timers.push(id);
    if (timers.length < room) return;
    var live = timers.filter(function (t) { return !fired[t]; });
    timers.length = 0;
    for (var i = 0; i < live.length; i++) timers.push(live[i]);
    fired = Object.create(null);
    room = Math.max(1024, 2 * timers.length);
  }
  function job(cb, args, done) {
    return function () {
      if (done) fired[done.id] = 1;
      if (s.__dead) return;
      if (typeof cb === 'function') cb.apply(s, args);
      else runIn(s, String(cb));
    };
  }
  s.setTimeout = function setTimeout(cb, ms) {
    var d = { id: 0 };
    d.id = ST.call(W, job(cb, [].slice.call(arguments, 2), d), ms);
    remember(d.id);
    return d.id;
  };
  s.setInterval = function setInterval(cb, ms) {
    var id = SI.call(W, job(cb, [].slice.call(arguments, 2), null), ms);
    remember(id);
    return id;
  };
  s.clearTimeout = function clearTimeout(id) { fired[id] = 1; CT.call(W, id); };
  s.clearInterval = function clearInterval(id) { fired[id] = 1; CI.call(W, id); };
  s.importScripts = function importScripts() {
    throw domErr("importScripts is not supported in this browser's workers", 'NetworkError');
  };
  s.close = function close() { put(s, '__dead', true); };
  for (var k in extra) s[k] = extra[k];
  return {
    scope: s,
    stop: function () {
      put(s, '__dead', true);
      for (var i = 0; i < timers.length; i++) { CT.call(W, timers[i]); CI.call(W, timers[i]); }
      timers.length = 0;
    }
  };
}
function message(d) { return mkEvent('message', { data: d, ports: [] }); }

var workerClass = once(function () {
  var recs = new WeakMap();
  function Worker(url, opts) {
    if (!(this instanceof Worker)) throw new TypeError("Failed to construct 'Worker': Please use the 'new' operator.");
    var self = this, src = String(url), rec = { dead: false, ready: false, queue: [], sc: null };
    this.onmessage = null;
    this.onerror = null;
    this.onmessageerror = null;
    var name = isO(opts) && opts.name !== undefined ? String(opts.name) : '';
    rec.sc = makeScope(name, src, {
      postMessage: function postMessage(m) {
        if (rec.dead) return;
        var d = copy(m);
        send(self, function () { if (!rec.dead) self.dispatchEvent(message(d)); });
      }
    });
    recs.set(this, rec);
    function failed(fields) { later(function () { if (!rec.dead) self.dispatchEvent(mkEvent('error', fields)); }, 0); }
    load(src).then(function (code) {
      if (rec.dead) return;
      try { runIn(rec.sc.scope, code); } catch (e) {
        failed({ message: errText(e), error: e, filename: resolve(src) });
        return;
      }
      rec.ready = true;
      var q = rec.queue;
      rec.queue = [];
      for (var i = 0; i < q.length; i++) try { fire(rec.sc.scope, q[i]); } catch (e) {}
    }, function (e) { failed({ message: errText(e) }); });
  }
  derive(Worker, 'Worker');
  function recOf(w) {
    var r = recs.get(w);
    if (!r) throw new TypeError('Illegal invocation');
    return r;
  }
  put(Worker.prototype, 'postMessage', function postMessage(m) {
    var rec = recOf(this), sc = rec.sc.scope;
    if (rec.dead) return;
    var d = copy(m), f = function () { if (!rec.dead && !sc.__dead) sc.dispatchEvent(message(d)); };
    reserve(sc);
    if (rec.ready) fire(sc, f);
    else rec.queue.push(f);
  });
  put(Worker.prototype, 'terminate', function terminate() {
    var rec = recOf(this);
    rec.dead = true;
    rec.queue = [];
    rec.sc.stop();
  });
  return Worker;
});

// The ports of shared workers: "__q" undelivered data, "__on" started, "__other" the peer, "__h"
// the stored message handler (setting onmessage starts the port).
var portClass = once(function () {
  function MessagePort() {
    put(this, '__q', []);
    put(this, '__on', false);
    put(this, '__other', null);
    put(this, '__h', null);
  }
  derive(MessagePort, 'MessagePort');
  var P = MessagePort.prototype;
  defProp(P, 'onmessage', { configurable: true,
    get: function () { return this.__h; },
    set: function (h) { put(this, '__h', h); this.start(); } });
  put(P, 'postMessage', function postMessage(m) {
    var peer = this.__other;
    if (!isO(peer)) return;
    var d = copy(m);
    // Queued data counts against the same bound as data on its way.
    if ((pend.get(peer) || 0) + peer.__q.length >= PENDING_MAX)
      throw domErr('Too many messages are waiting to be delivered.', 'QuotaExceededError');
    send(peer, function () {
      if (peer.__on) peer.dispatchEvent(message(d));
      else peer.__q.push(d);
    });
  });
  put(P, 'start', function start() {
    if (this.__on) return;
    put(this, '__on', true);
    var self = this, q = this.__q;
    put(this, '__q', []);
    q.forEach(function (d) { later(function () { self.dispatchEvent(message(d)); }, 0); });
  });
  put(P, 'close', function close() { put(this, '__other', null); });
  return MessagePort;
});

var sharedClass = once(function () {
  // From key (address, "#", name) to {scope, ready, queue}: one table per document.
  var instances = Object.create(null);
  function SharedWorker(url, opts) {
    if (!(this instanceof SharedWorker))
      throw new TypeError("Failed to construct 'SharedWorker': Please use the 'new' operator.");
    var self = this, src = String(url);
    var name = typeof opts === 'string' ? opts : isO(opts) && opts.name !== undefined ? String(opts.name) : '';
    var key = resolve(src) + '#' + name, Port = portClass(), p1 = new Port(), p2 = new Port();
    put(p1, '__other', p2);
    put(p2, '__other', p1);
    this.port = p1;
    this.onerror = null;
    var inst = OWN.call(instances, key) ? instances[key] : null;
    if (!inst) {
      inst = instances[key] = { sc: makeScope(name, src, {}), ready: false, queue: [] };
      var failed = function (fields) {
        // A failed instance is forgotten: the next construction tries again.
        if (instances[key] === inst) delete instances[key];
        later(function () { self.dispatchEvent(mkEvent('error', fields)); }, 0);
      };
      load(src).then(function (code) {
        try { runIn(inst.sc.scope, code); } catch (e) { failed({ message: errText(e), error: e }); return; }
        inst.ready = true;
        var q = inst.queue;
        inst.queue = [];
        for (var i = 0; i < q.length; i++) q[i]();
      }, function (e) { failed({ message: errText(e) }); });
    }
    var scope = inst.sc.scope;
    var connect = function () {
      later(function () { scope.dispatchEvent(mkEvent('connect', { ports: [p2], data: '', source: p2 })); }, 0);
    };
    if (inst.ready) connect();
    else if (inst.queue.length < PENDING_MAX) inst.queue.push(connect);
    else throw domErr('Too many connections are waiting for this shared worker.', 'QuotaExceededError');
  }
  derive(SharedWorker, 'SharedWorker');
  return SharedWorker;
});

// ---- EventSource (Server-Sent Events). The body is read whole and parsed when it ends; then the
// connection counts as lost and is made again after the reconnection time.
//
// Reconnection is bounded: never sooner than RETRY_MIN_MS, and after each failed fetch the wait
// doubles (up to RETRY_MAX_MS) until a response arrives again. Addresses other than http(s) and
// a page without fetch fail the connection for good.
var RETRY_MIN_MS = 250, RETRY_MAX_MS = 300000;
var sourceClass = once(function () {
  var fails = new WeakMap();
  function EventSource(url, opts) {
    if (!(this instanceof EventSource))
      throw new TypeError("Failed to construct 'EventSource': Please use the 'new' operator.");
    this.url = resolve(url);
    this.withCredentials = isO(opts) && !!opts.withCredentials;
    this.readyState = 0;
    this.onopen = null;
    this.onmessage = null;
    this.onerror = null;
    put(this, '__retry', 3000);
    put(this, '__last', '');
    put(this, '__ac', null);
    var es = this;
    later(function () { connect(es); }, 0);
  }
  derive(EventSource, 'EventSource');
  var P = EventSource.prototype;
  [EventSource, P].forEach(function (o) {
    defProp(o, 'CONNECTING', { value: 0, enumerable: true });
    defProp(o, 'OPEN', { value: 1, enumerable: true });
    defProp(o, 'CLOSED', { value: 2, enumerable: true });
  });
  put(P, 'close', function close() {
    this.readyState = 2;
    var ac = this.__ac;
    if (isO(ac) && typeof ac.abort === 'function') try { ac.abort(); } catch (e) {}
  });
  function failFor(es) {
    if (es.readyState === 2) return;
    es.readyState = 2;
    es.dispatchEvent(mkEvent('error', {}));
  }
  function lost(es, fetchFailed) {
    if (es.readyState === 2) return;
    var n = fetchFailed ? Math.min((fails.get(es) || 0) + 1, 30) : 0;
    fails.set(es, n);
    es.readyState = 0;
    es.dispatchEvent(mkEvent('error', {}));
    var base = Math.max(RETRY_MIN_MS, +es.__retry || 0);
    var ms = n > 1 ? Math.max(base, Math.min(RETRY_MAX_MS, base * Math.pow(2, n - 1))) : base;
    later(function () { connect(es); }, ms);
  }
  function connect(es) {
    if (es.readyState === 2) return;
    var F = read(W, 'fetch');
    if (!/^https?:/i.test(es.url) || typeof F !== 'function') return failFor(es);
    var h = { Accept: 'text/event-stream', 'Cache-Control': 'no-cache' };
    if (es.__last) h['Last-Event-ID'] = es.__last;
    var init = { headers: h, credentials: es.withCredentials ? 'include' : 'same-origin' };
    var AC = read(W, 'AbortController');
    if (typeof AC === 'function') try { var ac = new AC(); put(es, '__ac', ac); init.signal = ac.signal; } catch (e) {}
    var p;
    try { p = F.call(W, es.url, init); } catch (e) { p = Promise.reject(e); }
    Promise.resolve(p).then(function (r) {
      if (es.readyState === 2) return 0;
      var ct = '';
      try { ct = String(r.headers.get('content-type') || '').toLowerCase(); } catch (e) {}
      if (!r.ok || ct.indexOf('text/event-stream') < 0) { failFor(es); return 0; }
      fails.set(es, 0);
      es.readyState = 1;
      es.dispatchEvent(mkEvent('open', {}));
      if (es.readyState === 2) return 0;
      return Promise.resolve(r.text()).then(function (t) { parse(es, t); return 1; });
    }).then(function (ended) { if (ended) lost(es, false); }, function () { lost(es, true); });
  }
  function parse(es, text) {
    var lines = String(text).replace(/\r\n?/g, '\n').split('\n');
    lines.pop();  // the text after the last line feed is no whole line
    var data = '', type = '', origin = originOf(es.url);
    for (var i = 0; i < lines.length && es.readyState !== 2; i++) {
      var ln = lines[i];
      if (ln === '') {
        if (data !== '')
          es.dispatchEvent(mkEvent(type || 'message', { data: data.slice(0, -1), origin: origin, lastEventId: es.__last }));
        data = '';
        type = '';
        continue;
      }
      if (ln.charAt(0) === ':') continue;
      var c = ln.indexOf(':'), field = c < 0 ? ln : ln.slice(0, c), value = c < 0 ? '' : ln.slice(c + 1);
      if (value.charAt(0) === ' ') value = value.slice(1);
      if (field === 'data') data += value + '\n';
      else if (field === 'event') type = value;
      else if (field === 'id') { if (value.indexOf('\0') < 0) put(es, '__last', value); }
      else if (field === 'retry') { if (/^[0-9]+$/.test(value)) put(es, '__retry', parseInt(value, 10)); }
    }
  }
  return EventSource;
});

// ---- The document timeline
var timelines = once(function () {
  var origins = new WeakMap();
  function AnimationTimeline() {}
  defProp(AnimationTimeline.prototype, 'currentTime', { configurable: true, get: function () {
    return W.performance.now() - (origins.get(this) || 0);
  } });
  function DocumentTimeline(opts) {
    var o = isO(opts) ? +opts.originTime : 0;
    origins.set(this, o === o ? o : 0);
  }
  DocumentTimeline.prototype = Object.create(AnimationTimeline.prototype);
  put(DocumentTimeline.prototype, 'constructor', DocumentTimeline);
  return { AnimationTimeline: AnimationTimeline, DocumentTimeline: DocumentTimeline };
});

// ---- Cache and CacheStorage, held in memory for the document. Both are bounded in entries.
var CACHE_ENTRIES_MAX = 10000, CACHES_MAX = 1000;
var cacheClasses = once(function () {
  function key(req) { return isO(req) && typeof req.url === 'string' ? req.url : resolve(req); }
  function dup(r) { return isO(r) && typeof r.clone === 'function' ? r.clone() : r; }
  function full() { return domErr('The cache quota has been exceeded.', 'QuotaExceededError'); }
  // Entry counts beside the tables, so that the bound costs no walk.
  var sizes = new WeakMap();
  function Cache() { put(this, '__m', Object.create(null)); }
  var CP = Cache.prototype;
  put(CP, 'match', function match(req) {
    var m = this.__m, k = key(req);
    return Promise.resolve(OWN.call(m, k) ? dup(m[k]) : undefined);
  });
  put(CP, 'matchAll', function matchAll(req) {
    var m = this.__m;
    if (req === undefined) return Promise.resolve(Object.keys(m).map(function (k) { return dup(m[k]); }));
    var k = key(req);
    return Promise.resolve(OWN.call(m, k) ? [dup(m[k])] : []);
  });
  put(CP, 'put', function put(req, res) {
    var m = this.__m, k = key(req), n = sizes.get(m) || 0;
    if (!OWN.call(m, k)) {
      if (n >= CACHE_ENTRIES_MAX) return Promise.reject(full());
      sizes.set(m, n + 1);
    }
    m[k] = dup(res);
    return Promise.resolve(undefined);
  });
  put(CP, 'add', function add(req) {
    var self = this;
    return Promise.resolve(W.fetch(req)).then(function (r) {
      if (!r.ok) throw new TypeError('Request failed');
      return self.put(req, r);
    });
  });
  put(CP, 'addAll', function addAll(reqs) {
    var self = this;
    return Promise.all(Array.from(reqs, function (r) { return self.add(r); })).then(function () { return undefined; });
  });
  put(CP, 'delete', function (req) {
    var m = this.__m, k = key(req), was = OWN.call(m, k);
    if (was) { delete m[k]; sizes.set(m, (sizes.get(m) || 1) - 1); }
    return Promise.resolve(was);
  });
  put(CP, 'keys', function keys() {
    return Promise.resolve(Object.keys(this.__m).map(function (k) { return new W.Request(k); }));
  });
  function CacheStorage() { put(this, '__c', Object.create(null)); }
  var SP = CacheStorage.prototype;
  put(SP, 'open', function open(name) {
    var c = this.__c, n = String(name);
    if (!OWN.call(c, n)) {
      if (Object.keys(c).length >= CACHES_MAX) return Promise.reject(full());
      c[n] = new Cache();
    }
    return Promise.resolve(c[n]);
  });
  put(SP, 'has', function has(name) { return Promise.resolve(OWN.call(this.__c, String(name))); });
  put(SP, 'delete', function (name) {
    var c = this.__c, n = String(name), was = OWN.call(c, n);
    if (was) delete c[n];
    return Promise.resolve(was);
  });
  put(SP, 'keys', function keys() { return Promise.resolve(Object.keys(this.__c)); });
  put(SP, 'match', function match(req) {
    var c = this.__c, names = Object.keys(c), i = 0;
    function next(r) {
      if (r !== undefined || i >= names.length) return r;
      return c[names[i++]].match(req).then(next);
    }
    return Promise.resolve(undefined).then(next);
  });
  return { Cache: Cache, CacheStorage: CacheStorage };
});

return { createURL: createURL, revokeURL: revokeURL, fetchBlob: fetchBlob, Worker: workerClass,
  SharedWorker: sharedClass, EventSource: sourceClass, timelines: timelines, caches: cacheClasses };
}
})();

// ---- Block 3: geolocation, media devices, credentials, CSS.registerProperty
(function () {
'use strict';
var W = window, defProp = Object.defineProperty;
function isO(x) { return x !== null && (typeof x === 'object' || typeof x === 'function'); }
function read(o, k) { try { return o[k]; } catch (e) { return undefined; } }
var N = read(W, 'navigator');
if (!isO(N)) return;
function has(o, k) { try { return k in o; } catch (e) { return true; } }
function put(o, k, v) { try { defProp(o, k, { value: v, writable: true, configurable: true }); } catch (e) {} }
// A member made on its first read (enumerable on the navigator, as the natives' members are).
function lazy(o, k, make, enumerable) {
  if (!isO(o) || has(o, k)) return;
  var set = function (v) {
    try { defProp(o, k, { value: v, writable: true, configurable: true, enumerable: enumerable }); } catch (e) {}
  };
  try {
    defProp(o, k, { configurable: true, enumerable: enumerable,
      get: function () { var v; try { v = make(); } catch (e) {} set(v); return v; }, set: set });
  } catch (e) {}
}
function domErr(msg, name) {
  try { if (typeof W.DOMException === 'function') return new W.DOMException(msg, name); } catch (e) {}
  var e2 = new Error(msg);
  try { e2.name = name; } catch (e) {}
  return e2;
}
function rejects(msg, name) { return function () { return Promise.reject(domErr(msg, name)); }; }
function noop() {}

lazy(W, 'GeolocationPositionError', function () {
  var GPE = function GeolocationPositionError() {};
  [GPE, GPE.prototype].forEach(function (o) {
    defProp(o, 'PERMISSION_DENIED', { value: 1, enumerable: true });
    defProp(o, 'POSITION_UNAVAILABLE', { value: 2, enumerable: true });
    defProp(o, 'TIMEOUT', { value: 3, enumerable: true });
  });
  return GPE;
}, false);
lazy(N, 'geolocation', function () {
  function Geolocation() {}
  function deny(failure) {
    if (typeof failure !== 'function') return;
    W.setTimeout(function () {
      failure({ code: 1, message: 'User denied Geolocation', PERMISSION_DENIED: 1, POSITION_UNAVAILABLE: 2, TIMEOUT: 3 });
    }, 0);
  }
  var P = Geolocation.prototype;
  put(P, 'getCurrentPosition', function getCurrentPosition(success, failure) { deny(failure); });
  put(P, 'watchPosition', function watchPosition(success, failure) { deny(failure); return 0; });
  put(P, 'clearWatch', noop);
  return new Geolocation();
}, true);
lazy(N, 'mediaDevices', function () {
  function MediaDevices() { this.ondevicechange = null; }
  var P = MediaDevices.prototype;
  put(P, 'enumerateDevices', function enumerateDevices() { return Promise.resolve([]); });
  put(P, 'getUserMedia', rejects('Requested device not found', 'NotFoundError'));
  put(P, 'getDisplayMedia', rejects('Screen capture is not available', 'NotAllowedError'));
  put(P, 'getSupportedConstraints', function getSupportedConstraints() { return {}; });
  put(P, 'addEventListener', noop);
  put(P, 'removeEventListener', noop);
  put(P, 'dispatchEvent', function dispatchEvent() { return true; });
  return new MediaDevices();
}, true);
lazy(N, 'credentials', function () {
  function CredentialsContainer() {}
  var P = CredentialsContainer.prototype;
  put(P, 'get', function get() { return Promise.resolve(null); });
  put(P, 'store', function store(c) { return Promise.resolve(c); });
  put(P, 'create', rejects('The operation is not supported.', 'NotSupportedError'));
  put(P, 'preventSilentAccess', function preventSilentAccess() { return Promise.resolve(undefined); });
  return new CredentialsContainer();
}, true);

// CSS.registerProperty: records the registration and, with an initial value, writes a rule that
// gives the property that value.
var CSSO = read(W, 'CSS'), registered = null;
if (isO(CSSO) && !has(CSSO, 'registerProperty')) {
  put(CSSO, 'registerProperty', function registerProperty(desc) {
    var name = isO(desc) ? desc.name : undefined;
    if (typeof name !== 'string' || name.slice(0, 2) !== '--')
      throw new TypeError("Failed to execute 'registerProperty' on 'CSS': The name provided is not a custom property name.");
    if (desc.inherits === undefined)
      throw new TypeError("Failed to execute 'registerProperty' on 'CSS': required member inherits is undefined.");
    if (!registered) registered = Object.create(null);
    if (Object.prototype.hasOwnProperty.call(registered, name))
      throw domErr('The name provided has already been registered.', 'InvalidModificationError');
    var syntax = desc.syntax === undefined ? '*' : String(desc.syntax), init = desc.initialValue;
    if (syntax !== '*' && init === undefined)
      throw domErr("An initial value must be provided if the syntax is not '*'", 'SyntaxError');
    registered[name] = { syntax: syntax, inherits: !!desc.inherits, initialValue: init };
    if (init === undefined) return;
    try {
      var D = W.document, st = D.createElement('style'), host = D.head || D.documentElement;
      st.setAttribute('data-tamrel-registered', name);
      st.textContent = (desc.inherits ? ':root' : '*') + '{' + name + ':' + String(init) + '}';
      host.insertBefore(st, host.firstChild);
    } catch (e) {}
  });
}
})();

// ---- Block 4: createImageBitmap, MediaSource, the service-worker container, navigator.share
(function () {
'use strict';
var W = window, defProp = Object.defineProperty;
function isO(x) { return x !== null && (typeof x === 'object' || typeof x === 'function'); }
function read(o, k) { try { return o[k]; } catch (e) { return undefined; } }
function has(o, k) { try { return k in o; } catch (e) { return true; } }
function put(o, k, v) { try { defProp(o, k, { value: v, writable: true, configurable: true }); } catch (e) {} }
function lazy(o, k, make, enumerable) {
  if (!isO(o) || has(o, k)) return;
  try {
    defProp(o, k, { configurable: true, enumerable: !!enumerable,
      get: function () {
        var v;
        try { v = make(); } catch (e) {}
        try { defProp(o, k, { value: v, writable: true, configurable: true, enumerable: !!enumerable }); } catch (e) {}
        return v;
      },
      set: function (v) { put(o, k, v); } });
  } catch (e) {}
}
function domErr(msg, name) {
  try { if (typeof W.DOMException === 'function') return new W.DOMException(msg, name); } catch (e) {}
  var e2 = new Error(msg);
  try { e2.name = name; } catch (e) {}
  return e2;
}
function illegal() { return function () { throw new TypeError('Illegal constructor'); }; }
function tag(C, t) { try { defProp(C.prototype, Symbol.toStringTag, { value: t, configurable: true }); } catch (e) {} }
function noop() {}
var D = read(W, 'document'), N = read(W, 'navigator');

// ---- createImageBitmap: a bitmap is a canvas of the drawn pixels ("__cv", null after close) and
// its size ("__w", "__h").
var made = {};
// Memoised builder of one group of members.
function group(name, make) { return function () { return made[name] || (made[name] = make()); }; }
if (typeof read(W, 'createImageBitmap') !== 'function' && isO(D) && typeof D.createElement === 'function') {
  var bitmaps = group('bitmaps', function () {
    var IB = function ImageBitmap() { throw new TypeError('Illegal constructor'); };
    var P = IB.prototype;
    defProp(P, 'width', { configurable: true, get: function () { return this.__cv ? this.__w : 0; } });
    defProp(P, 'height', { configurable: true, get: function () { return this.__cv ? this.__h : 0; } });
    put(P, 'close', function close() { put(this, '__cv', null); });
    tag(IB, 'ImageBitmap');
    var wrapped = false;
    // drawImage takes a bitmap for its canvas, and refuses a closed one.
    function wrapDraw(ctx) {
      if (wrapped || !isO(ctx)) return;
      wrapped = true;
      var CR = read(W, 'CanvasRenderingContext2D');
      var proto = typeof CR === 'function' && isO(CR.prototype) ? CR.prototype : Object.getPrototypeOf(ctx);
      var prev = read(proto, 'drawImage');
      if (typeof prev !== 'function') return;
      put(proto, 'drawImage', function drawImage(img) {
        var a = Array.prototype.slice.call(arguments);
        if (img instanceof IB) {
          if (!img.__cv) throw domErr('The image source is detached', 'InvalidStateError');
          a[0] = img.__cv;
        }
        return prev.apply(this, a);
      });
    }
    function dim(s, keys) {
      for (var i = 0; i < keys.length; i++) { var v = +read(s, keys[i]); if (v) return v; }
      return 0;
    }
    function draw(src, crop) {
      var w = crop ? crop.w : dim(src, ['naturalWidth', 'videoWidth', 'width']);
      var h = crop ? crop.h : dim(src, ['naturalHeight', 'videoHeight', 'height']);
      if (!(w > 0 && h > 0)) throw domErr('The source image has zero width or height.', 'InvalidStateError');
      var aw = Math.abs(w), ah = Math.abs(h), cv = D.createElement('canvas');
      cv.width = aw;
      cv.height = ah;
      var ctx = typeof cv.getContext === 'function' ? cv.getContext('2d') : null;
      // Without a 2D context there are no pixels to keep: the bitmap has its size alone.
      if (isO(ctx)) {
        wrapDraw(ctx);
        if (src instanceof IB) src = src.__cv;
        var ID = read(W, 'ImageData');
        if (typeof ID === 'function' && src instanceof ID) ctx.putImageData(src, crop ? -crop.x : 0, crop ? -crop.y : 0);
        else if (crop) ctx.drawImage(src, crop.x, crop.y, crop.w, crop.h, 0, 0, aw, ah);
        else ctx.drawImage(src, 0, 0);
      }
      var b = Object.create(P);
      put(b, '__cv', cv);
      put(b, '__w', aw);
      put(b, '__h', ah);
      return b;
    }
    function num(v) { v = +v; return v === v ? v : 0; }
    function createImageBitmap(source, x, y, w, h) {
      return new Promise(function (ok, no) {
        if (source == null)
          throw new TypeError("Failed to execute 'createImageBitmap' on 'Window': The provided value is not of type " +
            "'(Blob or HTMLCanvasElement or HTMLImageElement or ImageBitmap or ImageData or OffscreenCanvas)'.");
        var crop = null;
        if (typeof x === 'number') {
          crop = { x: num(x), y: num(y), w: num(w), h: num(h) };
          if (!crop.w || !crop.h) throw new RangeError('The crop rect width or height is 0.');
        }
        var undecodable = function () { return domErr('The source image could not be decoded.', 'InvalidStateError'); };
        var B = read(W, 'Blob');
        if (typeof B === 'function' && source instanceof B) {
          var U = W.URL, u = U.createObjectURL(source), im = new W.Image();
          var revoke = function () { try { U.revokeObjectURL(u); } catch (e) {} };
          im.onload = function () { try { ok(draw(im, crop)); } catch (e) { no(e); } revoke(); };
          im.onerror = function () { revoke(); no(undecodable()); };
          im.src = u;
          return;
        }
        var HI = read(W, 'HTMLImageElement');
        if (typeof HI === 'function' && source instanceof HI && source.complete === false) {
          var onload = function () { off(); try { ok(draw(source, crop)); } catch (e) { no(e); } };
          var onerror = function () { off(); no(undecodable()); };
          var off = function () {
            source.removeEventListener('load', onload);
            source.removeEventListener('error', onerror);
          };
          source.addEventListener('load', onload);
          source.addEventListener('error', onerror);
          return;
        }
        ok(draw(source, crop));
      });
    }
    return { ImageBitmap: IB, createImageBitmap: createImageBitmap };
  });
  lazy(W, 'ImageBitmap', function () { return bitmaps().ImageBitmap; });
  lazy(W, 'createImageBitmap', function () { return bitmaps().createImageBitmap; });
}

// ---- MediaSource: no media pipeline to feed, so it stays closed and refuses every buffer.
if (typeof read(W, 'MediaSource') !== 'function') {
  var media = group('media', function () {
    function SourceBufferList() { this.length = 0; }
    put(SourceBufferList.prototype, 'item', function item() { return null; });
    var SB = illegal();
    var ET = read(W, 'EventTarget'), base = typeof ET === 'function' && isO(ET.prototype) ? ET.prototype : null;
    function MediaSource() {
      if (!(this instanceof MediaSource))
        throw new TypeError("Failed to construct 'MediaSource': Please use the 'new' operator");
      this.readyState = 'closed';
      this.duration = NaN;
      this.sourceBuffers = new SourceBufferList();
      this.activeSourceBuffers = new SourceBufferList();
      this.onsourceopen = null;
      this.onsourceended = null;
      this.onsourceclose = null;
    }
    var P = MediaSource.prototype = Object.create(base || Object.prototype);
    put(P, 'constructor', MediaSource);
    if (!base || typeof base.addEventListener !== 'function') {
      put(P, 'addEventListener', noop);
      put(P, 'removeEventListener', noop);
      put(P, 'dispatchEvent', function dispatchEvent() { return true; });
    }
    put(MediaSource, 'isTypeSupported', function isTypeSupported() { return false; });
    put(P, 'addSourceBuffer', function addSourceBuffer(type) {
      throw domErr("Failed to execute 'addSourceBuffer' on 'MediaSource': The type provided ('" + String(type) +
        "') is unsupported.", 'NotSupportedError');
    });
    put(P, 'removeSourceBuffer', function removeSourceBuffer() {
      throw domErr('The SourceBuffer provided is not found.', 'NotFoundError');
    });
    var notOpen = function () { throw domErr("The MediaSource's readyState is not 'open'.", 'InvalidStateError'); };
    put(P, 'endOfStream', notOpen);
    put(P, 'setLiveSeekableRange', notOpen);
    put(P, 'clearLiveSeekableRange', notOpen);
    tag(MediaSource, 'MediaSource');
    return { MediaSource: MediaSource, SourceBuffer: SB, SourceBufferList: SourceBufferList };
  });
  lazy(W, 'MediaSource', function () { return media().MediaSource; });
  lazy(W, 'SourceBuffer', function () { return media().SourceBuffer; });
  lazy(W, 'SourceBufferList', function () { return media().SourceBufferList; });
}

// ---- The service-worker container: registration is refused, so nothing ever controls the page.
if (isO(N) && !has(N, 'serviceWorker')) {
  if (typeof read(W, 'ServiceWorkerRegistration') !== 'function') put(W, 'ServiceWorkerRegistration', illegal());
  lazy(N, 'serviceWorker', function () {
    var never = new Promise(noop);
    function ServiceWorkerContainer() {
      this.controller = null;
      this.oncontrollerchange = null;
      this.onmessage = null;
      this.onmessageerror = null;
      put(this, '__l', []);
    }
    var P = ServiceWorkerContainer.prototype;
    put(P, 'register', function register() {
      return Promise.reject(domErr('Failed to register a ServiceWorker: The operation is insecure.', 'SecurityError'));
    });
    put(P, 'getRegistration', function getRegistration() { return Promise.resolve(undefined); });
    put(P, 'getRegistrations', function getRegistrations() { return Promise.resolve([]); });
    put(P, 'startMessages', noop);
    // Listeners are kept (each once) but never called: no event ever comes.
    put(P, 'addEventListener', function addEventListener(type, l) {
      var a = this.__l;
      for (var i = 0; i < a.length; i++) if (a[i].type === String(type) && a[i].l === l) return;
      a.push({ type: String(type), l: l });
    });
    put(P, 'removeEventListener', function removeEventListener(type, l) {
      var a = this.__l;
      for (var i = 0; i < a.length; i++) if (a[i].type === String(type) && a[i].l === l) { a.splice(i, 1); return; }
    });
    put(P, 'dispatchEvent', function dispatchEvent() { return true; });
    defProp(P, 'ready', { configurable: true, get: function () { return never; } });
    tag(ServiceWorkerContainer, 'ServiceWorkerContainer');
    return new ServiceWorkerContainer();
  }, true);
}

// ---- navigator.share: the shared text goes to the clipboard, where there is one.
if (isO(N) && !has(N, 'share')) {
  var valid = function (d) {
    if (!isO(d)) return false;
    var files = read(d, 'files');
    if (isO(files) && files.length > 0) return false;
    return d.url != null || d.text != null || d.title != null;
  };
  if (!has(N, 'canShare')) put(N, 'canShare', function canShare(d) { return valid(d); });
  put(N, 'share', function share(d) {
    if (!valid(d))
      return Promise.reject(new TypeError("Failed to execute 'share' on 'Navigator': No known share data fields supplied."));
    var text = String(d.url != null ? d.url : d.text != null ? d.text : d.title);
    var cb = read(N, 'clipboard');
    if (!isO(cb) || typeof cb.writeText !== 'function') return Promise.reject(domErr('Share canceled', 'AbortError'));
    return Promise.resolve().then(function () { return cb.writeText(text); }).then(function () { return undefined; },
      function () { throw domErr('Must be handling a user gesture to perform a share request.', 'NotAllowedError'); });
  });
}
})();
