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
// MessagePort: the natives' port constructor, when they have MessageChannel but no MessagePort.
if (typeof read(W, 'MessagePort') !== 'function' && typeof read(W, 'MessageChannel') === 'function')
  try { put(W, 'MessagePort', new W.MessageChannel().port1.constructor); } catch (e) {}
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

// ---- Block 3: geolocation, media devices, credentials, CSS.registerProperty (still to come)
(function () {
})();

// ---- Block 4: createImageBitmap, MediaSource, the service-worker container, navigator.share (still to come)
(function () {
})();
