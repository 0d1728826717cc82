// The prelude: built-in script that every page's realm runs after its natives are installed. It
// completes the global environment where the natives leave a member missing, never replacing
// one (except performance.now and timeOrigin, document.createEvent, the href setter of location
// and the animate method of elements, which later code relies on).
//
// Four top-level blocks run in order. Block 1 opens here and goes on in prelude_streams.js and then
// prelude_nodes.js, which closes it; blocks 2 to 4 are in prelude_platform.js. The build joins the files.
//
// Every loop here is bounded by its input or by a fixed cap, and every list the page can grow
// through the prelude has a cap: page script is hostile.
(function () {
'use strict';
var W = window, OP = Object.prototype, defProp = Object.defineProperty;
// A property of the window read without letting a throwing getter stop the prelude.
function read(o, k) { try { return o[k]; } catch (e) { return undefined; } }
var D = read(W, 'document');
var T0 = Date.now();

// ---- Definition functions: they never replace a member and swallow every failure.
function isO(x) { return x !== null && (typeof x === 'object' || typeof x === 'function'); }
function has(o, k) { try { return k in o; } catch (e) { return true; } }
function def(o, k, get, set) {
  if (!isO(o) || has(o, k)) return;
  try {
    defProp(o, k, { configurable: true, get: get, set: set || function (v) {
      defProp(this, k, { value: v, writable: true, configurable: true, enumerable: true });
    } });
  } catch (e) {}
}
function fn(o, k, f) {
  if (!isO(o)) return;
  try {
    if (has(o, k) && o[k] != null) return;
    defProp(o, k, { value: f, writable: true, configurable: true });
  } catch (e) {}
}
function val(o, k, v) {
  if (!isO(o) || has(o, k)) return;
  try { defProp(o, k, { value: v, writable: true, configurable: true }); } catch (e) {}
}
function put(o, k, v) { try { defProp(o, k, { value: v, writable: true, configurable: true }); } catch (e) {} }
function noop() {}
function no() { return false; }
function empty() { return ''; }
function nil() { return null; }
function list() { return []; }
function resolved(v) { return function () { return Promise.resolve(v); }; }
function rejecting(msg) { return function () { return Promise.reject(new Error(msg)); }; }
// A DOMException of that name when the natives have one, else an Error; the message as given.
function domErr(msg, name) {
  try { if (typeof DOMException === 'function') return new DOMException(msg, name); } catch (e) {}
  var e2 = new Error(msg);
  try { e2.name = name; } catch (e) {}
  return e2;
}
function num(v, d) { v = +v; return v === v && v !== Infinity && v !== -Infinity ? v : d; }
function later(f, ms) { return typeof W.setTimeout === 'function' ? W.setTimeout(f, ms) : 0; }
// An address resolved against the document's through the natives' URL; what URL refuses (a base
// of a scheme without "//", such as about:blank) is resolved here in the common cases, and the raw
// text answers when that fails too.
function absURL(v, base) {
  v = String(v).trim();
  if (base === undefined) base = read(L, 'href');
  base = String(base);
  try { if (typeof W.URL === 'function') return new W.URL(v, base).href; } catch (e) {}
  if (/^[a-z][a-z0-9+.-]*:/i.test(v)) return v;
  var m = /^([a-z][a-z0-9+.-]*:)(\/\/[^\/?#]*)?([^?#]*)(\?[^#]*)?/i.exec(base);
  if (!m) return v;
  var scheme = m[1], auth = m[2] || '', path = m[3], query = m[4] || '';
  if (v.slice(0, 2) === '//') return scheme + v;
  if (v.charAt(0) === '#') return scheme + auth + path + query + v;
  if (v.charAt(0) === '?') return scheme + auth + path + v;
  var rest = /^([^?#]*)(.*)$/.exec(v), p = rest[1];
  if (p.charAt(0) !== '/') p = path.slice(0, path.lastIndexOf('/') + 1) + p;
  var out = [], segs = p.split('/');
  for (var i = 0; i < segs.length; i++) {
    var sg = segs[i];
    if (sg === '..') { if (out.length > 1) out.pop(); if (i === segs.length - 1) out.push(''); }
    else if (sg === '.') { if (i === segs.length - 1) out.push(''); }
    else out.push(sg);
  }
  return scheme + auth + out.join('/') + rest[2];
}
function log() { try { if (C && typeof C.log === 'function') C.log.apply(C, arguments); } catch (e) {} }
var C = read(W, 'console');
if (!isO(C)) { C = {}; put(W, 'console', C); }
var L = read(W, 'location'), N = read(W, 'navigator');

// ---- 1. performance
var P = read(W, 'performance');
if (!isO(P)) { P = {}; put(W, 'performance', P); }
put(P, 'now', function now() { return Date.now() - T0; });
put(P, 'timeOrigin', T0);
(function () {
  var t = {}, fields = ['navigationStart', 'unloadEventStart', 'unloadEventEnd', 'redirectStart', 'redirectEnd',
    'fetchStart', 'domainLookupStart', 'domainLookupEnd', 'connectStart', 'connectEnd', 'secureConnectionStart',
    'requestStart', 'responseStart', 'responseEnd', 'domLoading', 'domInteractive', 'domContentLoadedEventStart',
    'domContentLoadedEventEnd', 'domComplete', 'loadEventStart', 'loadEventEnd'];
  // A page loaded without a redirect, an unload of an earlier page or TLS has 0 for those times.
  var none = { unloadEventStart: 1, unloadEventEnd: 1, redirectStart: 1, redirectEnd: 1, secureConnectionStart: 1 };
  for (var i = 0; i < fields.length; i++) t[fields[i]] = none[fields[i]] ? 0 : T0;
  put(t, 'toJSON', function toJSON() { return this; });
  val(P, 'timing', t);
  var nav = { type: 0, redirectCount: 0, TYPE_NAVIGATE: 0, TYPE_RELOAD: 1, TYPE_BACK_FORWARD: 2 };
  put(nav, 'toJSON', function toJSON() { return { type: this.type, redirectCount: this.redirectCount }; });
  val(P, 'navigation', nav);
  // One list of marks and measures; past the cap further entries are not recorded.
  var entries = [], CAP = 10000;
  function record(e) { if (entries.length < CAP) entries.push(e); return e; }
  function markTime(name) {
    for (var i = entries.length - 1; i >= 0; i--)
      if (entries[i].entryType === 'mark' && entries[i].name === name) return entries[i].startTime;
    if (isO(P.timing) && typeof P.timing[name] === 'number') return P.timing[name] - T0;
    throw domErr("The mark '" + name + "' does not exist.", 'SyntaxError');
  }
  function point(v) { return typeof v === 'string' ? markTime(v) : num(v, 0); }
  fn(P, 'mark', function mark(name, opts) {
    var o = isO(opts) ? opts : {};
    return record({ name: String(name), entryType: 'mark', startTime: o.startTime !== undefined ? num(o.startTime, 0) : P.now(),
      duration: 0, detail: o.detail === undefined ? null : o.detail });
  });
  fn(P, 'measure', function measure(name, start, end) {
    var s = 0, e, detail = null;
    if (isO(start)) {
      var o = start, has_d = o.duration !== undefined;
      detail = o.detail === undefined ? null : o.detail;
      e = o.end !== undefined ? point(o.end) : has_d && o.start !== undefined ? point(o.start) + num(o.duration, 0) : P.now();
      s = o.start !== undefined ? point(o.start) : has_d ? e - num(o.duration, 0) : 0;
    } else {
      if (start !== undefined) s = point(start);
      e = end !== undefined ? point(end) : P.now();
    }
    return record({ name: String(name), entryType: 'measure', startTime: s, duration: e - s, detail: detail });
  });
  fn(P, 'getEntries', function getEntries() { return entries.slice(); });
  fn(P, 'getEntriesByType', function getEntriesByType(type) {
    return entries.filter(function (e) { return e.entryType === String(type); });
  });
  fn(P, 'getEntriesByName', function getEntriesByName(name, type) {
    return entries.filter(function (e) { return e.name === String(name) && (type === undefined || e.entryType === String(type)); });
  });
  function clearer(type) {
    return function (name) {
      entries = entries.filter(function (e) { return e.entryType !== type || (name !== undefined && e.name !== String(name)); });
    };
  }
  fn(P, 'clearMarks', clearer('mark'));
  fn(P, 'clearMeasures', clearer('measure'));
  fn(P, 'clearResourceTimings', noop);
  fn(P, 'setResourceTimingBufferSize', noop);
  fn(P, 'addEventListener', noop);
  fn(P, 'removeEventListener', noop);
  fn(P, 'toJSON', function toJSON() { return { timeOrigin: P.timeOrigin, timing: t, navigation: nav.toJSON() }; });
})();

// ---- 2. navigator
if (!isO(N)) { N = {}; put(W, 'navigator', N); }
try {
  var ua = typeof N.userAgent === 'string' ? N.userAgent : '';
  val(N, 'vendor', '');
  val(N, 'appName', 'Netscape');
  val(N, 'appCodeName', 'Mozilla');
  val(N, 'product', 'Gecko');
  val(N, 'productSub', '20030107');
  val(N, 'appVersion', ua ? (ua.indexOf('Mozilla/') === 0 ? ua.slice(8) : ua) : '5.0');
  val(N, 'maxTouchPoints', 5);
  val(N, 'deviceMemory', 4);
  val(N, 'doNotTrack', null);
  val(N, 'pdfViewerEnabled', false);
  val(N, 'webdriver', false);
  val(N, 'connection', { effectiveType: '4g', type: 'cellular', downlink: 10, rtt: 50, saveData: false,
    addEventListener: noop, removeEventListener: noop });
  fn(N, 'sendBeacon', function sendBeacon(url, data) {
    try {
      if (typeof W.fetch === 'function') {
        var p = W.fetch(String(url), { method: 'POST', body: data, keepalive: true, credentials: 'include' });
        if (p && typeof p.then === 'function') p.then(noop, noop);
      }
    } catch (e) {}
    return true;
  });
  fn(N, 'vibrate', no);
  fn(N, 'javaEnabled', no);
  val(N, 'storage', { estimate: resolved({ usage: 0, quota: 0 }), persist: resolved(false), persisted: resolved(false) });
  val(N, 'permissions', { query: function query(d) {
    return Promise.resolve({ name: isO(d) ? d.name : undefined, state: 'denied', onchange: null,
      addEventListener: noop, removeEventListener: noop });
  } });
  val(N, 'clipboard', { writeText: rejecting('clipboard nicht verfuegbar'), readText: rejecting('clipboard nicht verfuegbar'),
    write: rejecting('clipboard nicht verfuegbar'), read: rejecting('clipboard nicht verfuegbar') });
  val(N, 'mediaCapabilities', { decodingInfo: resolved({ supported: false, smooth: false, powerEfficient: false }),
    encodingInfo: resolved({ supported: false, smooth: false, powerEfficient: false }) });
  val(N, 'locks', {
    request: function request(name, opts, cb) {
      if (typeof opts === 'function') { cb = opts; opts = {}; }
      var mode = isO(opts) && opts.mode === 'shared' ? 'shared' : 'exclusive';
      try { return Promise.resolve(typeof cb === 'function' ? cb({ name: String(name), mode: mode }) : undefined); }
      catch (e) { return Promise.reject(e); }
    },
    query: resolved({ held: [], pending: [] })
  });
  val(N, 'scheduling', { isInputPending: no });
  val(W, 'clientInformation', N);
} catch (e) {}

// ---- 3. window
try {
  var iw = function () { return num(W.innerWidth, 360) || 360; }, ih = function () { return num(W.innerHeight, 640) || 640; };
  var orientation = {
    get type() { return ih() >= iw() ? 'portrait-primary' : 'landscape-primary'; },
    angle: 0, onchange: null, lock: rejecting('nicht verfuegbar'), unlock: noop,
    addEventListener: noop, removeEventListener: noop
  };
  if (!isO(read(W, 'screen'))) {
    put(W, 'screen', { get width() { return iw(); }, get height() { return ih(); }, get availWidth() { return iw(); },
      get availHeight() { return ih(); }, colorDepth: 24, pixelDepth: 24, orientation: orientation });
  } else {
    val(W.screen, 'orientation', orientation);
    val(W.screen, 'availLeft', 0);
    val(W.screen, 'availTop', 0);
  }
  val(W, 'devicePixelRatio', 1);
  def(W, 'outerWidth', iw);
  def(W, 'outerHeight', ih);
  val(W, 'screenX', 0); val(W, 'screenY', 0); val(W, 'screenLeft', 0); val(W, 'screenTop', 0);
  // The scroll position the prelude keeps; nothing here moves the page.
  var sx = 0, sy = 0;
  def(W, 'scrollX', function () { return sx; });
  def(W, 'scrollY', function () { return sy; });
  def(W, 'pageXOffset', function () { return sx; });
  def(W, 'pageYOffset', function () { return sy; });
  var scrollTo = function scrollTo(x, y) {
    if (isO(x)) { if (x.left !== undefined) sx = num(x.left, 0); if (x.top !== undefined) sy = num(x.top, 0); }
    else { sx = num(x, 0); sy = num(y, 0); }
    if (sx < 0) sx = 0;
    if (sy < 0) sy = 0;
  };
  fn(W, 'scrollTo', scrollTo);
  fn(W, 'scroll', scrollTo);
  fn(W, 'scrollBy', function scrollBy(x, y) {
    if (isO(x)) scrollTo({ left: sx + num(x.left, 0), top: sy + num(x.top, 0) });
    else scrollTo(sx + num(x, 0), sy + num(y, 0));
  });
  def(W, 'isSecureContext', function () { try { return String(L.href).indexOf('https:') === 0; } catch (e) { return false; } });
  def(W, 'origin', function () { try { return L.origin; } catch (e) { return 'null'; } });
  val(W, 'name', ''); val(W, 'status', ''); val(W, 'frameElement', null); val(W, 'closed', false); val(W, 'length', 0);
  val(W, 'visualViewport', { get width() { return iw(); }, get height() { return ih(); }, scale: 1, offsetLeft: 0,
    offsetTop: 0, get pageLeft() { return sx; }, get pageTop() { return sy; }, onresize: null, onscroll: null,
    addEventListener: noop, removeEventListener: noop });
  fn(W, 'alert', function alert(msg) { log('[alert] ' + (msg === undefined ? '' : String(msg))); });
  fn(W, 'confirm', no);
  fn(W, 'prompt', nil);
  fn(W, 'print', noop);
  fn(W, 'open', nil);
  fn(W, 'close', noop);
  fn(W, 'focus', noop);
  fn(W, 'blur', noop);
  fn(W, 'stop', noop);
  fn(W, 'postMessage', function postMessage(data) {
    later(function () {
      var o = W.origin, ev;
      try { ev = new W.MessageEvent('message', { data: data, origin: o, source: W }); } catch (e) { ev = null; }
      if (!isO(ev)) ev = { type: 'message' };
      if (ev.data !== data) try { defProp(ev, 'data', { value: data, configurable: true }); } catch (e) {}
      if (ev.origin !== o) try { defProp(ev, 'origin', { value: o, configurable: true }); } catch (e) {}
      if (ev.source !== W) try { defProp(ev, 'source', { value: W, configurable: true }); } catch (e) {}
      // The natives' dispatch calls onmessage too.
      if (typeof W.dispatchEvent === 'function') try { W.dispatchEvent(ev); } catch (e) {}
      else if (typeof W.onmessage === 'function') try { W.onmessage(ev); } catch (e) { reportError(e); }
    }, 0);
  });
  var handlers = ['onerror', 'onabort', 'onafterprint', 'onbeforeprint', 'onbeforeunload', 'onblur', 'oncanplay',
    'onchange', 'onclick', 'oncontextmenu', 'ondblclick', 'ondrag', 'ondragend', 'ondragover', 'ondragstart', 'ondrop',
    'onfocus', 'onhashchange', 'oninput', 'onkeydown', 'onkeypress', 'onkeyup', 'onlanguagechange', 'onload',
    'onmessage', 'onmousedown', 'onmousemove', 'onmouseout', 'onmouseover', 'onmouseup', 'onoffline', 'ononline',
    'onpagehide', 'onpageshow', 'onpopstate', 'onresize', 'onscroll', 'onstorage', 'onsubmit', 'onunhandledrejection',
    'onunload', 'onwheel', 'onanimationend', 'onanimationstart', 'ontransitionend'];
  for (var hi = 0; hi < handlers.length; hi++) val(W, handlers[hi], null);
} catch (e) {}
function reportError(e) { try { if (typeof C.error === 'function') C.error(e); } catch (e2) {} }

// The base64 alphabet (FileReader's data URLs).
var B64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

// encodeInto, which the native encoder leaves out: the UTF-8 of as many whole characters as fit
// (a lone surrogate as U+FFFD), with the units read and the bytes written.
(function () {
  var TE = read(W, 'TextEncoder');
  if (typeof TE !== 'function' || !isO(TE.prototype) || typeof TE.prototype.encodeInto === 'function') return;
  fn(TE.prototype, 'encodeInto', function encodeInto(s, dst) {
    s = String(s);
    if (!(dst instanceof Uint8Array)) throw new TypeError('encodeInto needs a Uint8Array');
    var n = 0, read = 0, room = dst.length;
    for (var i = 0; i < s.length; i++) {
      var c = s.charCodeAt(i), w = 1;
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.length && (s.charCodeAt(i + 1) & 0xFC00) === 0xDC00) {
        c = 0x10000 + ((c - 0xD800) << 10) + (s.charCodeAt(i + 1) - 0xDC00);
        w = 2;
      } else if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
      var len = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
      if (n + len > room) break;
      if (len === 1) dst[n++] = c;
      else if (len === 2) { dst[n++] = 0xC0 | (c >> 6); dst[n++] = 0x80 | (c & 63); }
      else if (len === 3) { dst[n++] = 0xE0 | (c >> 12); dst[n++] = 0x80 | ((c >> 6) & 63); dst[n++] = 0x80 | (c & 63); }
      else {
        dst[n++] = 0xF0 | (c >> 18); dst[n++] = 0x80 | ((c >> 12) & 63);
        dst[n++] = 0x80 | ((c >> 6) & 63); dst[n++] = 0x80 | (c & 63);
      }
      read += w;
      i += w - 1;
    }
    return { read: read, written: n };
  });
})();

// ---- 4. Intl, when the natives have none: small working forms of the common formatters.
if (!isO(W.Intl)) (function () {
  var I = {};
  function loc(l) { l = Array.isArray(l) ? l[0] : l; return typeof l === 'string' && l ? l : 'en-US'; }
  function opt(o) { return isO(o) ? o : {}; }
  var COMMA = /^(de|fr|es|it|nl|pt|tr|ru|pl)/;
  var SIGNS = { USD: '$', EUR: '\u20ac', GBP: '\u00a3', JPY: '\u00a5', CNY: '\u00a5', INR: '\u20b9', CHF: 'CHF ' };
  function NumberFormat(l, o) {
    o = opt(o);
    this.locale = loc(l);
    this.style = o.style || 'decimal';
    this.currency = o.currency ? String(o.currency).toUpperCase() : undefined;
    var cur = this.style === 'currency' ? (this.currency === 'JPY' ? 0 : 2) : 0;
    this.minimumFractionDigits = o.minimumFractionDigits !== undefined ? Math.min(20, Math.max(0, num(o.minimumFractionDigits, 0) | 0)) : cur;
    this.maximumFractionDigits = Math.min(20, Math.max(this.minimumFractionDigits, o.maximumFractionDigits !== undefined
      ? num(o.maximumFractionDigits, 3) | 0 : this.style === 'currency' ? cur : this.style === 'percent' ? 0 : 3));
    this.useGrouping = o.useGrouping !== false;
  }
  NumberFormat.prototype.format = function format(x) {
    var v = Number(x);
    if (this.style === 'percent') v *= 100;
    if (v !== v) return 'NaN';
    if (v === Infinity || v === -Infinity) return (v < 0 ? '-' : '') + '\u221e';
    var neg = v < 0, t = Math.abs(v).toFixed(this.maximumFractionDigits), dot = t.indexOf('.');
    var ip = dot < 0 ? t : t.slice(0, dot), fp = dot < 0 ? '' : t.slice(dot + 1);
    while (fp.length > this.minimumFractionDigits && fp.charAt(fp.length - 1) === '0') fp = fp.slice(0, -1);
    var de = COMMA.test(this.locale), g = de ? '.' : ',', dp = de ? ',' : '.';
    if (this.useGrouping && ip.length > 3) {
      var parts = [];
      for (var i = ip.length; i > 0; i -= 3) parts.unshift(ip.slice(Math.max(0, i - 3), i));
      ip = parts.join(g);
    }
    var s = ip + (fp ? dp + fp : '');
    if (this.style === 'percent') s += de ? '\u00a0%' : '%';
    if (this.style === 'currency') {
      var sign = SIGNS[this.currency] || (this.currency + '\u00a0');
      s = de ? s + '\u00a0' + sign.trim() : sign + s;
    }
    return (neg && +t !== 0 ? '-' : '') + s;
  };
  NumberFormat.prototype.formatToParts = function formatToParts(x) { return [{ type: 'literal', value: this.format(x) }]; };
  NumberFormat.prototype.resolvedOptions = function resolvedOptions() {
    return { locale: this.locale, numberingSystem: 'latn', style: this.style, currency: this.currency,
      minimumFractionDigits: this.minimumFractionDigits, maximumFractionDigits: this.maximumFractionDigits,
      useGrouping: this.useGrouping };
  };
  var MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October',
    'November', 'December'];
  var DAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
  function two(n) { return (n < 10 ? '0' : '') + n; }
  function DateTimeFormat(l, o) {
    this.locale = loc(l);
    var d = opt(o), c = {};
    for (var k in d) c[k] = d[k];
    if (d.dateStyle) { c.year = 'numeric'; c.month = d.dateStyle === 'long' || d.dateStyle === 'full' ? 'long' : 'numeric'; c.day = 'numeric'; }
    if (d.timeStyle) { c.hour = 'numeric'; c.minute = '2-digit'; if (d.timeStyle !== 'short') c.second = '2-digit'; }
    if (!c.year && !c.month && !c.day && !c.weekday && !c.hour && !c.minute && !c.second)
      c = { year: 'numeric', month: 'numeric', day: 'numeric', timeZone: d.timeZone };
    this.o = c;
  }
  DateTimeFormat.prototype.format = function format(x) {
    var t = x === undefined ? new Date() : new Date(typeof x === 'number' ? x : +x);
    if (t.getTime() !== t.getTime()) throw new RangeError('Invalid time value');
    var o = this.o, de = this.locale.indexOf('de') === 0, utc = o.timeZone === 'UTC', date = [], time = [];
    var Y = utc ? t.getUTCFullYear() : t.getFullYear(), M = utc ? t.getUTCMonth() : t.getMonth(),
      Dd = utc ? t.getUTCDate() : t.getDate(), wd = utc ? t.getUTCDay() : t.getDay();
    var h = utc ? t.getUTCHours() : t.getHours(), mi = utc ? t.getUTCMinutes() : t.getMinutes(),
      se = utc ? t.getUTCSeconds() : t.getSeconds();
    var month = o.month === 'long' ? MONTHS[M] : o.month === 'short' ? MONTHS[M].slice(0, 3) : o.month === '2-digit' ? two(M + 1) : M + 1;
    var day = o.day === '2-digit' ? two(Dd) : Dd;
    var named = o.month === 'long' || o.month === 'short';
    if (named) {
      if (de) date.push((o.day ? day + '. ' : '') + month + (o.year ? ' ' + Y : ''));
      else date.push(month + (o.day ? ' ' + day : '') + (o.year ? (o.day ? ', ' : ' ') + Y : ''));
    } else if (o.year || o.month || o.day) {
      var p = [];
      if (de) { if (o.day) p.push(day); if (o.month) p.push(month); if (o.year) p.push(Y); date.push(p.join('.')); }
      else { if (o.month) p.push(month); if (o.day) p.push(day); if (o.year) p.push(Y); date.push(p.join('/')); }
    }
    if (o.weekday) date.unshift((o.weekday === 'long' ? DAYS[wd] : DAYS[wd].slice(0, 3)) + ',');
    if (o.hour || o.minute || o.second) {
      var h12 = !de && o.hour12 !== false, hh = h12 ? (h % 12 || 12) : o.hour === '2-digit' || de ? two(h) : h;
      var tp = [];
      if (o.hour) tp.push(hh);
      if (o.minute) tp.push(two(mi));
      if (o.second) tp.push(two(se));
      time.push(tp.join(':') + (h12 && o.hour ? (h < 12 ? ' AM' : ' PM') : ''));
    }
    return date.join(' ') + (date.length && time.length ? ', ' : '') + time.join('');
  };
  DateTimeFormat.prototype.formatToParts = function formatToParts(x) { return [{ type: 'literal', value: this.format(x) }]; };
  DateTimeFormat.prototype.resolvedOptions = function resolvedOptions() {
    return { locale: this.locale, calendar: 'gregory', numberingSystem: 'latn', timeZone: this.o.timeZone || 'UTC' };
  };
  function Collator(l, o) {
    o = opt(o);
    this.locale = loc(l);
    this.numeric = !!o.numeric;
    this.caseless = o.sensitivity === 'base' || o.sensitivity === 'accent';
    var self = this;
    this.compare = function (a, b) {
      a = String(a); b = String(b);
      if (self.caseless) { a = a.toLowerCase(); b = b.toLowerCase(); }
      if (self.numeric) {
        var na = a.match(/\d+|\D+/g) || [], nb = b.match(/\d+|\D+/g) || [];
        for (var i = 0; i < na.length && i < nb.length; i++) {
          if (na[i] === nb[i]) continue;
          if (/^\d/.test(na[i]) && /^\d/.test(nb[i])) return +na[i] < +nb[i] ? -1 : 1;
          return na[i] < nb[i] ? -1 : 1;
        }
        return na.length - nb.length < 0 ? -1 : na.length > nb.length ? 1 : 0;
      }
      return a < b ? -1 : a > b ? 1 : 0;
    };
  }
  Collator.prototype.resolvedOptions = function resolvedOptions() { return { locale: this.locale, numeric: this.numeric }; };
  function PluralRules(l, o) { this.locale = loc(l); this.type = opt(o).type === 'ordinal' ? 'ordinal' : 'cardinal'; }
  PluralRules.prototype.select = function select(x) {
    var n = Math.abs(Number(x));
    if (this.type === 'cardinal') return n === 1 ? 'one' : 'other';
    var m10 = n % 10, m100 = n % 100;
    if (m10 === 1 && m100 !== 11) return 'one';
    if (m10 === 2 && m100 !== 12) return 'two';
    if (m10 === 3 && m100 !== 13) return 'few';
    return 'other';
  };
  PluralRules.prototype.resolvedOptions = function resolvedOptions() { return { locale: this.locale, type: this.type }; };
  function RelativeTimeFormat(l, o) { this.locale = loc(l); this.numeric = opt(o).numeric === 'auto' ? 'auto' : 'always'; }
  RelativeTimeFormat.prototype.format = function format(v, unit) {
    v = Number(v);
    var u = String(unit).replace(/s$/, '');
    if (this.numeric === 'auto' && u === 'day' && (v === 0 || v === 1 || v === -1))
      return v === 0 ? 'today' : v === 1 ? 'tomorrow' : 'yesterday';
    var a = Math.abs(v), w = u + (a === 1 ? '' : 's');
    return v < 0 || (v === 0 && 1 / v < 0) ? a + ' ' + w + ' ago' : 'in ' + a + ' ' + w;
  };
  function ListFormat(l, o) { this.locale = loc(l); this.word = opt(o).type === 'disjunction' ? 'or' : 'and'; }
  ListFormat.prototype.format = function format(items) {
    var a = Array.from(items || [], String);
    if (a.length < 2) return a.join('');
    if (a.length === 2) return a[0] + ' ' + this.word + ' ' + a[1];
    return a.slice(0, -1).join(', ') + ', ' + this.word + ' ' + a[a.length - 1];
  };
  function Segmenter(l, o) { this.locale = loc(l); this.granularity = opt(o).granularity || 'grapheme'; }
  Segmenter.prototype.segment = function segment(s) {
    s = String(s);
    var re = this.granularity === 'word' ? /\w+|\s+|[^\w\s]+/g : this.granularity === 'sentence' ? /[^.!?]+[.!?]*\s*|[.!?]+\s*/g
      : /[\ud800-\udbff][\udc00-\udfff]|[\s\S]/g;
    var word = this.granularity === 'word', segs = [], m;
    while ((m = re.exec(s)) !== null) {
      var e = { segment: m[0], index: m.index, input: s };
      if (word) e.isWordLike = /\w/.test(m[0]);
      segs.push(e);
    }
    var r = { containing: function containing(i) {
      i = num(i, 0);
      for (var k = 0; k < segs.length; k++) if (i >= segs[k].index && i < segs[k].index + segs[k].segment.length) return segs[k];
      return undefined;
    } };
    r[Symbol.iterator] = function () { return segs[Symbol.iterator](); };
    return r;
  };
  function DisplayNames(l, o) { this.locale = loc(l); this.type = opt(o).type; }
  DisplayNames.prototype.of = function of(code) { return String(code); };
  function Locale(tag) {
    var t = String(tag), p = t.split(/[-_]/);
    this.baseName = t;
    this.language = p[0];
    this.region = p.length > 1 && /^[A-Za-z]{2}$|^\d{3}$/.test(p[p.length - 1]) ? p[p.length - 1].toUpperCase() : undefined;
  }
  Locale.prototype.toString = function toString() { return this.baseName; };
  Locale.prototype.maximize = Locale.prototype.minimize = function () { return this; };
  var ctors = { NumberFormat: NumberFormat, DateTimeFormat: DateTimeFormat, Collator: Collator, PluralRules: PluralRules,
    RelativeTimeFormat: RelativeTimeFormat, ListFormat: ListFormat, Segmenter: Segmenter, DisplayNames: DisplayNames,
    Locale: Locale };
  Object.keys(ctors).forEach(function (k) {
    ctors[k].supportedLocalesOf = function supportedLocalesOf(l) { return l === undefined ? [] : [].concat(l).map(String); };
    put(I, k, ctors[k]);
  });
  put(I, 'getCanonicalLocales', function getCanonicalLocales(l) { return l === undefined ? [] : [].concat(l).map(String); });
  put(W, 'Intl', I);
  // The locale methods of the language that the natives lack, built on these.
  fn(Number.prototype, 'toLocaleString', function toLocaleString(l, o) { return new NumberFormat(l, o).format(this); });
  fn(Date.prototype, 'toLocaleDateString', function toLocaleDateString(l, o) { return new DateTimeFormat(l, o).format(this); });
  fn(String.prototype, 'localeCompare', function localeCompare(b, l, o) { return new Collator(l, o).compare(this, b); });
})();

// ---- 5. Error
try {
  var EP0 = Error.prototype;
  fn(Error, 'captureStackTrace', function captureStackTrace(o) {
    if (isO(o)) try { defProp(o, 'stack', { value: String(o), writable: true, configurable: true }); } catch (e) {}
  });
  def(EP0, 'stack', function () {
    var n = this && this.name ? String(this.name) : 'Error', m = this && this.message !== undefined ? String(this.message) : '';
    return n + ': ' + m + '\n    at <anonym>';
  });
  val(Error, 'stackTraceLimit', 10);
} catch (e) {}

// ---- 6. console
(function () {
  var fw = ['info', 'warn', 'error', 'debug', 'trace', 'dir', 'dirxml', 'table', 'group', 'groupCollapsed', 'count'];
  for (var i = 0; i < fw.length; i++) fn(C, fw[i], function () { log.apply(null, arguments); });
  fn(C, 'assert', function assert(ok) {
    if (ok) return;
    var a = Array.prototype.slice.call(arguments, 1);
    a.unshift('Assertion failed:');
    log.apply(null, a);
  });
  var quiet = ['groupEnd', 'clear', 'profile', 'profileEnd', 'timeStamp', 'countReset', 'time', 'timeEnd', 'timeLog'];
  for (var k = 0; k < quiet.length; k++) fn(C, quiet[k], noop);
})();

// ---- 7. document
if (isO(D)) (function () {
  var href = function () { try { return String(L.href); } catch (e) { return 'about:blank'; } };
  val(D, 'referrer', ''); val(D, 'dir', ''); val(D, 'lastModified', '');
  val(D, 'visibilityState', 'visible'); val(D, 'hidden', false); val(D, 'compatMode', 'CSS1Compat');
  val(D, 'characterSet', 'UTF-8'); val(D, 'charset', 'UTF-8'); val(D, 'inputEncoding', 'UTF-8');
  val(D, 'contentType', 'text/html'); val(D, 'designMode', 'off');
  def(D, 'domain', function () { try { return String(L.hostname); } catch (e) { return ''; } });
  def(D, 'URL', href); def(D, 'documentURI', href);
  val(D, 'fullscreenEnabled', false); val(D, 'fullscreenElement', null); val(D, 'pictureInPictureEnabled', false);
  val(D, 'wasDiscarded', false); val(D, 'prerendering', false);
  def(D, 'scripts', function () { return D.getElementsByTagName('script'); });
  def(D, 'forms', function () { return D.getElementsByTagName('form'); });
  def(D, 'images', function () { return D.getElementsByTagName('img'); });
  def(D, 'links', function () { return D.querySelectorAll('a[href],area[href]'); });
  def(D, 'anchors', function () { return D.querySelectorAll('a[name]'); });
  val(D, 'embeds', []); val(D, 'plugins', []);
  var fonts = { status: 'loaded', size: 0, onloadingdone: null, check: function check() { return true; },
    load: resolved([]), forEach: noop, add: noop, delete: no, has: no, clear: noop,
    addEventListener: noop, removeEventListener: noop };
  fonts.ready = Promise.resolve(fonts);
  val(D, 'fonts', fonts);
  val(D, 'implementation', {
    hasFeature: function hasFeature() { return true; },
    // A small stand-in for a document: an html element with head and body (and a title).
    createHTMLDocument: function createHTMLDocument(title) {
      var html = D.createElement('html'), head = D.createElement('head'), body = D.createElement('body');
      html.appendChild(head);
      html.appendChild(body);
      if (title !== undefined) {
        var t = D.createElement('title');
        t.textContent = String(title);
        head.appendChild(t);
      }
      return {
        nodeType: 9, documentElement: html, head: head, body: body, implementation: D.implementation,
        get title() { var t2 = head.querySelector('title'); return t2 ? t2.textContent : ''; },
        createElement: function createElement(n) { return D.createElement(n); },
        createTextNode: function createTextNode(s) { return D.createTextNode(s); },
        createComment: function createComment(s) { return D.createComment(s); },
        createDocumentFragment: function createDocumentFragment() { return D.createDocumentFragment(); },
        getElementById: function getElementById(id) {
          return html.querySelector('[id="' + String(id).replace(/["\\]/g, '\\$&') + '"]');
        },
        querySelector: function querySelector(s) { return html.querySelector(s); },
        querySelectorAll: function querySelectorAll(s) { return html.querySelectorAll(s); },
        getElementsByTagName: function getElementsByTagName(s) { return html.getElementsByTagName(s); },
        getElementsByClassName: function getElementsByClassName(s) { return html.getElementsByClassName(s); }
      };
    }
  });
  fn(D, 'execCommand', no);
  fn(D, 'queryCommandEnabled', no);
  fn(D, 'queryCommandState', no);
  fn(D, 'queryCommandSupported', no);
  fn(D, 'queryCommandValue', empty);
  fn(D, 'hasFocus', function hasFocus() { return true; });
  fn(D, 'elementFromPoint', function elementFromPoint() { return D.body || null; });
  fn(D, 'importNode', function importNode(n, deep) { return n.cloneNode(!!deep); });
  fn(D, 'adoptNode', function adoptNode(n) {
    if (isO(n) && n.parentNode) n.parentNode.removeChild(n);
    return n;
  });
  var attr = function (ns, q) {
    q = String(q);
    var c = q.indexOf(':');
    return { nodeType: 2, nodeName: q, name: q, localName: c < 0 ? q : q.slice(c + 1), prefix: c < 0 ? null : q.slice(0, c),
      namespaceURI: ns, value: '', ownerElement: null, specified: true };
  };
  fn(D, 'createAttribute', function createAttribute(n) { return attr(null, String(n).toLowerCase()); });
  fn(D, 'createAttributeNS', function createAttributeNS(ns, q) { return attr(ns == null ? null : String(ns), q); });
  fn(D, 'createProcessingInstruction', function createProcessingInstruction(t, data) { return D.createComment('?' + t + ' ' + data + '?'); });
  fn(D, 'createCDATASection', function createCDATASection(data) { return D.createTextNode(data); });
  fn(D, 'createElementNS', function createElementNS(ns, q) {
    var e = D.createElement(String(q));
    if (ns != null) try { defProp(e, 'namespaceURI', { value: String(ns), configurable: true }); } catch (x) {}
    return e;
  });
  // createEvent (DOM's legacy factory) is always this one: it answers events that the init
  // methods of the old interfaces can set up.
  var LEGACY = { event: 'Event', events: 'Event', htmlevents: 'Event', mouseevent: 'MouseEvent', mouseevents: 'MouseEvent',
    uievent: 'UIEvent', uievents: 'UIEvent', customevent: 'CustomEvent', keyboardevent: 'KeyboardEvent',
    focusevent: 'FocusEvent', messageevent: 'MessageEvent', touchevent: 'TouchEvent', compositionevent: 'CompositionEvent',
    hashchangeevent: 'HashChangeEvent', storageevent: 'StorageEvent', dragevent: 'DragEvent', textevent: 'CompositionEvent',
    beforeunloadevent: 'BeforeUnloadEvent', devicemotionevent: 'DeviceMotionEvent', deviceorientationevent: 'DeviceOrientationEvent' };
  function own(o, k, v) { try { defProp(o, k, { value: v, writable: true, configurable: true }); } catch (e) {} }
  put(D, 'createEvent', function createEvent(iface) {
    var name = LEGACY[String(iface).toLowerCase()], Ctor = name && W[name];
    if (typeof Ctor !== 'function') throw domErr('The event interface is not supported.', 'NotSupportedError');
    var ev = new Ctor('');
    var init = typeof ev.initEvent === 'function' ? ev.initEvent : null;
    if (!init) {
      init = function initEvent(type, bubbles, cancelable) {
        own(this, 'type', String(type)); own(this, 'bubbles', !!bubbles); own(this, 'cancelable', !!cancelable);
      };
      own(ev, 'initEvent', init);
    }
    var ui = function initUIEvent(type, bubbles, cancelable, view, detail) {
      init.call(this, type, bubbles, cancelable);
      own(this, 'view', view === undefined ? null : view);
      own(this, 'detail', num(detail, 0));
    };
    if (typeof ev.initUIEvent !== 'function') own(ev, 'initUIEvent', ui);
    if (typeof ev.initMouseEvent !== 'function')
      own(ev, 'initMouseEvent', function initMouseEvent(type, bubbles, cancelable, view, detail, screenX, screenY, clientX,
          clientY, ctrlKey, altKey, shiftKey, metaKey, button, relatedTarget) {
        ui.call(this, type, bubbles, cancelable, view, detail);
        var f = { screenX: num(screenX, 0), screenY: num(screenY, 0), clientX: num(clientX, 0), clientY: num(clientY, 0),
          ctrlKey: !!ctrlKey, altKey: !!altKey, shiftKey: !!shiftKey, metaKey: !!metaKey, button: num(button, 0),
          relatedTarget: relatedTarget === undefined ? null : relatedTarget };
        for (var k in f) own(this, k, f[k]);
        own(this, 'pageX', f.clientX); own(this, 'pageY', f.clientY);
      });
    if (typeof ev.initCustomEvent !== 'function')
      own(ev, 'initCustomEvent', function initCustomEvent(type, bubbles, cancelable, detail) {
        init.call(this, type, bubbles, cancelable);
        own(this, 'detail', detail === undefined ? null : detail);
      });
    return ev;
  });
})();

// ---- 9. location and history
try {
  var LP = isO(L) ? Object.getPrototypeOf(L) : null;
  var hd = LP && Object.getOwnPropertyDescriptor(LP, 'href');
  if (isO(L)) def(L, 'origin', function () { return L.protocol + '//' + L.host; });
  var hrefSet = hd && typeof hd.set === 'function' ? hd.set : null;
  var sansHash = function (u) { var i = u.indexOf('#'); return i < 0 ? u : u.slice(0, i); };
  if (hd && hd.get && hrefSet && hd.configurable) {
    // An address that differs from the current one only in its fragment changes the address in
    // place (through the history) instead of navigating.
    defProp(LP, 'href', { configurable: true, enumerable: hd.enumerable, get: hd.get, set: function (v) {
      var s = String(v), cur = String(hd.get.call(this)), to = s;
      if (s.charAt(0) === '#') to = sansHash(cur) + s;
      else to = absURL(s, cur);
      var H = W.history;
      if (to.indexOf('#') >= 0 && sansHash(to) === sansHash(cur) && isO(H) && typeof H.replaceState === 'function') {
        H.replaceState(H.state, '', to);
        return;
      }
      hrefSet.call(this, v);
    } });
  }
  if (isO(L)) {
    fn(L, 'assign', function assign(u) { L.href = u; });
    fn(L, 'replace', function replace(u) { L.href = u; });
    fn(L, 'reload', function reload() { if (hrefSet) hrefSet.call(L, L.href); else L.href = L.href; });
    fn(L, 'toString', function toString() { return L.href; });
    val(L, 'ancestorOrigins', []);
    // The window's and the document's location are that one object, and assigning either
    // navigates as assigning its href does.
    var locAcc = { configurable: true, get: function () { return L; }, set: function (v) { L.href = v; } };
    var wl = Object.getOwnPropertyDescriptor(W, 'location');
    if (wl && wl.configurable) defProp(W, 'location', locAcc);
    if (isO(D) && !Object.prototype.hasOwnProperty.call(D, 'location')) defProp(D, 'location', locAcc);
  }
} catch (e) {}
