// Block 1 goes on (prelude.js opened it, prelude_nodes.js closes it): streams, compression, the
// Response body of streams, then Blob, File, FileReader, URL statics, abort signals, the small
// window services and the newer language built-ins.
//
// CompressionStream and DecompressionStream, the Response constructor and the abort method of
// AbortController replace what the natives hold; everything else is added only where missing.
//
// Every document runs this, so the top level only installs accessors: a missing interface is made
// on its first use (lazy), and each small member's function is made only when the member is missing.
(function () {
// A missing member made by make() on its first read, then kept as a plain data property; an
// assignment before that stores the value instead.
function lazy(o, k, make, always) {
  if (!isO(o) || (!always && has(o, k))) return;
  try {
    defProp(o, k, { configurable: true, get: function () {
      var v;
      try { v = make(); } catch (e) { v = undefined; }
      // What cannot be made is not there at all, rather than there and undefined.
      if (v === undefined) try { delete o[k]; } catch (e) {}
      else put(o, k, v);
      return v;
    }, set: function (v) { put(this, k, v); } });
  } catch (e) {}
}
// The member is absent, or null or undefined (the rule of fn).
function lacks(o, k) {
  if (!isO(o)) return false;
  try { return !has(o, k) || o[k] == null; } catch (e) { return false; }
}
function hide(o, k, v) {
  try { defProp(o, k, { value: v, configurable: true }); } catch (e) { try { o[k] = v; } catch (e2) {} }
}
function tag(C, name) {
  try { defProp(C, 'name', { value: name, configurable: true }); } catch (e) {}
  try { defProp(C.prototype, Symbol.toStringTag, { value: name, configurable: true }); } catch (e) {}
}
function methods(p, table) { for (var k in table) put(p, k, table[k]); }
function handled(p) { try { p.then(null, noop); } catch (e) {} return p; }
function isBuf(x) { return x instanceof ArrayBuffer || (isO(x) && ArrayBuffer.isView(x)); }
// A copy of the bytes a buffer or a view covers.
function copyBytes(x) {
  if (x instanceof ArrayBuffer) return new Uint8Array(x.slice(0));
  return new Uint8Array(x.buffer.slice(x.byteOffset, x.byteOffset + x.byteLength));
}
function utf8(s) { return new W.TextEncoder().encode(String(s)); }
function text8(b) { return new W.TextDecoder().decode(b); }
function join(pieces, total) {
  var out = new Uint8Array(total), at = 0;
  for (var i = 0; i < pieces.length; i++) { out.set(pieces[i], at); at += pieces[i].length; }
  return out;
}

// ---- ReadableStream, WritableStream, TransformStream
function makeReadable() {
  function settle(list, f, v) { var l = list.splice(0, list.length); for (var i = 0; i < l.length; i++) l[i][f](v); }
  function Controller(s) { this._s = s; }
  tag(Controller, 'ReadableStreamDefaultController');
  def(Controller.prototype, 'desiredSize', function () { return this._s._closed ? 0 : 1; }, noop);
  methods(Controller.prototype, {
    enqueue: function enqueue(chunk) {
      var s = this._s, r = s._reader;
      if (s._closed || s._err !== null) return;
      if (r && r._reads.length) r._reads.shift()[0]({ value: chunk, done: false });
      else s._q.push(chunk);
    },
    close: function close() {
      var s = this._s, r = s._reader;
      if (s._closed || s._err !== null) return;
      s._closed = true;
      if (r) { settle(r._reads, 0, { value: undefined, done: true }); r._done[0](undefined); }
    },
    error: function error(e) {
      var s = this._s, r = s._reader;
      if (s._err !== null || s._closed) return;
      s._err = arguments.length && e !== undefined ? e : new TypeError('stream error');
      if (r) { settle(r._reads, 1, s._err); r._done[1](s._err); }
    }
  });
  // The source's pull runs when a read finds the queue empty, one call at a time; a read that
  // comes meanwhile asks for one more call, so a pull that answers nothing is not called again
  // and again.
  function pull(s) {
    var src = s._src;
    if (!s._started || !isO(src) || typeof src.pull !== 'function') return;
    if (s._pulling) { s._again = true; return; }
    var r = s._reader;
    if (s._closed || s._err !== null || s._q.length || !r || !r._reads.length) return;
    s._pulling = true;
    s._again = false;
    var done = function () { s._pulling = false; if (s._again) pull(s); };
    try { Promise.resolve(src.pull(s._ctl)).then(done, function (e) { s._pulling = false; s._ctl.error(e); }); }
    catch (e) { s._pulling = false; s._ctl.error(e); }
  }
  function Reader(s) {
    if (!(s instanceof RS)) throw new TypeError('ReadableStreamDefaultReader needs a ReadableStream');
    if (s.locked) throw new TypeError('ReadableStream is locked');
    var self = this;
    this._s = s;
    this._reads = [];
    this.closed = handled(new Promise(function (ok, no) { self._done = [ok, no]; }));
    s.locked = true;
    s._reader = this;
    if (s._closed && !s._q.length) this._done[0](undefined);
    else if (s._err !== null) this._done[1](s._err);
  }
  tag(Reader, 'ReadableStreamDefaultReader');
  methods(Reader.prototype, {
    read: function read() {
      var s = this._s, self = this;
      if (!s || s._reader !== this) return Promise.reject(new TypeError('the reader is released'));
      if (s._q.length) return Promise.resolve({ value: s._q.shift(), done: false });
      if (s._closed) return Promise.resolve({ value: undefined, done: true });
      if (s._err !== null) return Promise.reject(s._err);
      var p = new Promise(function (ok, no) { self._reads.push([ok, no]); });
      pull(s);
      return p;
    },
    cancel: function cancel(reason) {
      return this._s && this._s._reader === this ? this._s.cancel(reason, this) : Promise.resolve(undefined);
    },
    releaseLock: function releaseLock() {
      var s = this._s;
      if (!s || s._reader !== this) return;
      settle(this._reads, 1, new TypeError('the reader is released'));
      s._reader = null;
      s.locked = false;
      this._s = null;
    }
  });
  function RS(source, strategy) {
    if (!(this instanceof RS)) throw new TypeError("Failed to construct 'ReadableStream': Please use the 'new' operator, this DOM object constructor cannot be called as a function.");
    var s = this;
    this._q = [];
    this._closed = false;
    this._err = null;
    this._reader = null;
    this._src = source;
    this._started = false;
    this._pulling = false;
    this._again = false;
    this.locked = false;
    var ctl = this._ctl = new Controller(this);
    var go = function () { s._started = true; pull(s); };
    if (isO(source) && typeof source.start === 'function') {
      try {
        var r = source.start(ctl);
        if (isO(r) && typeof r.then === 'function') r.then(go, function (e) { ctl.error(e); });
        else Promise.resolve().then(go);
      } catch (e) { ctl.error(e); }
    } else Promise.resolve().then(go);
  }
  tag(RS, 'ReadableStream');
  function readAll(reader, each) {
    // One read at a time, each after the last has settled: the loop is the stream's own length.
    return new Promise(function (ok, no) {
      function step() {
        reader.read().then(function (r) {
          if (r.done) return ok(undefined);
          each(r.value);
          step();
        }, no);
      }
      step();
    });
  }
  methods(RS.prototype, {
    getReader: function getReader() { return new Reader(this); },
    cancel: function cancel(reason, by) {
      if (this.locked && by === undefined) return Promise.reject(new TypeError('ReadableStream is locked'));
      var src = this._src, r = this._reader;
      if (this._closed || this._err !== null) return Promise.resolve(undefined);
      this._closed = true;
      this._q.length = 0;
      if (r) { settle(r._reads, 0, { value: undefined, done: true }); r._done[0](undefined); }
      try { if (isO(src) && typeof src.cancel === 'function') src.cancel(reason); } catch (e) {}
      return Promise.resolve(undefined);
    },
    tee: function tee() {
      var reader = this.getReader(), a = null, b = null;
      var one = new RS({ start: function (c) { a = c; } }), two = new RS({ start: function (c) { b = c; } });
      readAll(reader, function (v) {
        try { a.enqueue(v); } catch (e) {}
        try { b.enqueue(v); } catch (e) {}
      }).then(function () { a.close(); b.close(); }, function (e) { a.error(e); b.error(e); });
      return [one, two];
    },
    pipeTo: function pipeTo(dest) {
      var reader;
      try { reader = this.getReader(); } catch (e) { return Promise.reject(e); }
      var w = null;
      try { if (isO(dest) && typeof dest.getWriter === 'function') w = dest.getWriter(); } catch (e) {}
      return readAll(reader, function (v) {
        try { if (w) handled(w.write(v)); } catch (e) {}
      }).then(function () {
        try { if (w) handled(w.close()); } catch (e) {}
      }, function (e) {
        // The destination learns of the source's error, as it would of its end.
        try { if (w) handled(w.abort(e)); } catch (e2) {}
        throw e;
      });
    },
    pipeThrough: function pipeThrough(pair) {
      if (!isO(pair)) return this;
      try { handled(this.pipeTo(pair.writable)); } catch (e) {}
      return pair.readable;
    }
  });
  if (typeof Symbol === 'function' && Symbol.asyncIterator) {
    var iter = function values() {
      var reader = this.getReader();
      var it = {
        next: function next() { return reader.read(); },
        'return': function (v) { reader.releaseLock(); return Promise.resolve({ value: v, done: true }); }
      };
      it[Symbol.asyncIterator] = function () { return it; };
      return it;
    };
    put(RS.prototype, Symbol.asyncIterator, iter);
    put(RS.prototype, 'values', iter);
  }
  kit.ReadableStreamDefaultReader = Reader;
  kit.ReadableStreamDefaultController = Controller;
  return RS;
}

function makeWritable() {
  function WS(sink, strategy) {
    if (!(this instanceof WS)) throw new TypeError("Failed to construct 'WritableStream': Please use the 'new' operator, this DOM object constructor cannot be called as a function.");
    var s = this;
    this._sink = sink;
    this._closed = false;
    this._err = null;
    this.locked = false;
    this._ctl = { error: function error(e) { if (s._err === null) s._err = e === undefined ? new TypeError('stream error') : e; } };
    // Writes and the close run in order, each after the one before has settled.
    this._last = Promise.resolve(undefined);
    try { if (isO(sink) && typeof sink.start === 'function') {
      var r = sink.start(this._ctl);
      if (isO(r) && typeof r.then === 'function') this._last = r.then(noop, noop);
    } } catch (e) {}
  }
  tag(WS, 'WritableStream');
  function after(s, step) {
    var p = s._last.then(step);
    s._last = p.then(noop, noop);
    return p;
  }
  function Writer(s) {
    if (s.locked) throw new TypeError('WritableStream is locked');
    this._s = s;
    s.locked = true;
    this.ready = Promise.resolve(undefined);
    this.closed = Promise.resolve(undefined);
  }
  tag(Writer, 'WritableStreamDefaultWriter');
  def(Writer.prototype, 'desiredSize', function () { return this._s && this._s._closed ? 0 : 1; }, noop);
  methods(Writer.prototype, {
    write: function write(chunk) {
      var s = this._s;
      if (!s) return Promise.reject(new TypeError('the writer is released'));
      if (s._closed) return Promise.reject(new TypeError('WritableStream is closed'));
      return after(s, function () {
        if (s._err !== null) throw s._err;
        var sink = s._sink;
        if (!isO(sink) || typeof sink.write !== 'function') return undefined;
        return sink.write(chunk, s._ctl);
      }).then(null, function (e) { if (s._err === null) s._err = e; throw e; });
    },
    close: function close() { return this._s ? this._s.close() : Promise.resolve(undefined); },
    abort: function abort(reason) { return this._s ? this._s.abort(reason) : Promise.resolve(undefined); },
    releaseLock: function releaseLock() { if (this._s) { this._s.locked = false; this._s = null; } }
  });
  methods(WS.prototype, {
    getWriter: function getWriter() { return new Writer(this); },
    close: function close() {
      var s = this;
      if (s._closed) return Promise.resolve(undefined);
      s._closed = true;
      return after(s, function () {
        try { if (isO(s._sink) && typeof s._sink.close === 'function') return Promise.resolve(s._sink.close()).then(noop, noop); } catch (e) {}
      });
    },
    abort: function abort(reason) { this._closed = true; return Promise.resolve(undefined); }
  });
  kit.WritableStreamDefaultWriter = Writer;
  return WS;
}

function makeTransform() {
  function TS(transformer, writableStrategy, readableStrategy) {
    if (!(this instanceof TS)) throw new TypeError("Failed to construct 'TransformStream': Please use the 'new' operator, this DOM object constructor cannot be called as a function.");
    var t = isO(transformer) ? transformer : {}, rc = null;
    this.readable = new W.ReadableStream({ start: function (c) { rc = c; } });
    var tc = {
      enqueue: function enqueue(chunk) { rc.enqueue(chunk); },
      terminate: function terminate() { rc.close(); },
      error: function error(e) { rc.error(e); }
    };
    def(tc, 'desiredSize', function () { return rc.desiredSize; }, noop);
    this.writable = new W.WritableStream({
      write: function (chunk) {
        if (typeof t.transform !== 'function') { rc.enqueue(chunk); return undefined; }
        var fail = function (e) { rc.error(e); throw e; };
        try {
          var r = t.transform(chunk, tc);
          return isO(r) && typeof r.then === 'function' ? r.then(undefined, fail) : r;
        } catch (e) { fail(e); }
      },
      close: function () {
        var r;
        try { if (typeof t.flush === 'function') r = t.flush(tc); } catch (e) {}
        return Promise.resolve(r).then(noop, noop).then(function () { tc.terminate(); });
      }
    });
    try { if (typeof t.start === 'function') t.start(tc); } catch (e) {}
  }
  tag(TS, 'TransformStream');
  return TS;
}

// The constructors made beside ReadableStream and WritableStream, by name.
var kit = {};
lazy(W, 'ReadableStream', makeReadable);
lazy(W, 'WritableStream', makeWritable);
lazy(W, 'TransformStream', makeTransform);
function beside(name, owner) {
  lazy(W, name, function () { var touch = W[owner]; return kit[name]; });
}
beside('ReadableStreamDefaultReader', 'ReadableStream');
beside('ReadableStreamDefaultController', 'ReadableStream');
beside('WritableStreamDefaultWriter', 'WritableStream');

// ---- Compression: stored DEFLATE blocks out, all three block types in (RFC 1950, 1951, 1952).
var CORRUPT = 'Failed to decompress: the data is corrupt';
// The most one decompression stream may produce: a small input that claims more (a bomb) fails
// as corrupt data instead of taking the page's memory.
var INFLATE_LIMIT = 32 * 1024 * 1024;
var Z = null;
function zlib() {
  if (Z) return Z;
  var crcTable = null;
  function crc32(b) {
    if (!crcTable) {
      crcTable = new Int32Array(256);
      for (var n = 0; n < 256; n++) {
        var c = n;
        for (var k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c;
      }
    }
    var crc = -1;
    for (var i = 0; i < b.length; i++) crc = crcTable[(crc ^ b[i]) & 255] ^ (crc >>> 8);
    return (crc ^ -1) >>> 0;
  }
  function adler32(b) {
    var a = 1, s = 0, i = 0, n = b.length;
    while (i < n) {
      var end = Math.min(n, i + 5552);
      for (; i < end; i++) { a += b[i]; s += a; }
      a %= 65521; s %= 65521;
    }
    return ((s << 16) | a) >>> 0;
  }
  function bad() { throw new TypeError(CORRUPT); }
  var LBASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258];
  var LEXT = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
  var DBASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073,
    4097, 6145, 8193, 12289, 16385, 24577];
  var DEXT = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13];
  var ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];
  // A canonical Huffman code as counts per length and symbols in code order; an over-full set
  // of lengths is corrupt, an incomplete one fails only when a missing code is met.
  // The table fast holds, for every FAST-bit window of input, (length << 16) | symbol of the
  // code of at most FAST bits that begins it (0 where a longer code begins there).
  var FAST = 9;
  function code(lengths, n) {
    var count = new Int32Array(16), offs = new Int32Array(16), sym = new Int32Array(n), l, i;
    for (i = 0; i < n; i++) count[lengths[i]]++;
    var left = 1;
    for (l = 1; l < 16; l++) { left = left * 2 - count[l]; if (left < 0) bad(); }
    for (l = 1; l < 15; l++) offs[l + 1] = offs[l] + count[l];
    for (i = 0; i < n; i++) if (lengths[i]) sym[offs[lengths[i]]++] = i;
    var fast = new Int32Array(1 << FAST), c = 0, at = 0;
    for (l = 1; l <= FAST; l++, c <<= 1) for (var j = 0; j < count[l]; j++, c++, at++) {
      // Codes are sent from their highest bit: the window holds them reversed.
      var r = 0;
      for (var b = 0; b < l; b++) r |= ((c >>> b) & 1) << (l - 1 - b);
      for (; r < fast.length; r += 1 << l) fast[r] = (l << 16) | sym[at];
    }
    return { count: count, sym: sym, fast: fast };
  }
  var fixedLit = null, fixedDist = null;
  // Inflates the DEFLATE data of src from byte at; answers the output and the byte after the data.
  function inflate(src, at) {
    var n = src.length, pos = at, bitbuf = 0, bitcnt = 0;
    var cap = Math.min(INFLATE_LIMIT, Math.max(1024, n * 4)), out = new Uint8Array(cap), len = 0;
    function bits(need) {
      var v = bitbuf;
      while (bitcnt < need) { if (pos >= n) bad(); v |= src[pos++] << bitcnt; bitcnt += 8; }
      bitbuf = v >>> need;
      bitcnt -= need;
      return v & ((1 << need) - 1);
    }
    function room(k) {
      if (len + k <= cap) return;
      if (len + k > INFLATE_LIMIT) bad();
      while (cap < len + k) cap = Math.min(INFLATE_LIMIT, cap * 2);
      var grown = new Uint8Array(cap);
      grown.set(out.subarray(0, len));
      out = grown;
    }
    function decode(h) {
      while (bitcnt <= 24 && pos < n) { bitbuf |= src[pos++] << bitcnt; bitcnt += 8; }
      if (bitcnt >= FAST) {
        var e = h.fast[bitbuf & ((1 << FAST) - 1)];
        if (e) { bitbuf >>>= e >>> 16; bitcnt -= e >>> 16; return e & 0xFFFF; }
      }
      var c = 0, first = 0, index = 0, count = h.count;
      for (var l = 1; l < 16; l++) {
        if (bitcnt === 0) { if (pos >= n) bad(); bitbuf = src[pos++]; bitcnt = 8; }
        c |= bitbuf & 1;
        bitbuf >>>= 1;
        bitcnt--;
        var k = count[l];
        if (c - k < first) return h.sym[index + c - first];
        index += k;
        first = (first + k) << 1;
        c <<= 1;
      }
      bad();
    }
    function block(lit, dist) {
      for (;;) {
        var s = decode(lit);
        if (s < 256) { room(1); out[len++] = s; continue; }
        if (s === 256) return;
        s -= 257;
        if (s >= 29) bad();
        var length = LBASE[s] + bits(LEXT[s]);
        var ds = decode(dist);
        if (ds >= 30) bad();
        var d = DBASE[ds] + bits(DEXT[ds]);
        if (d > len) bad();
        room(length);
        // A run copies what it has just written: take it in pieces of at most the distance.
        while (length > 0) {
          var piece = length < d ? length : d;
          out.copyWithin(len, len - d, len - d + piece);
          len += piece;
          length -= piece;
          d += piece;
        }
      }
    }
    var last = 0;
    while (!last) {
      last = bits(1);
      var type = bits(2);
      if (type === 0) {
        // To the byte boundary; whole bytes read ahead go back to the input.
        pos -= bitcnt >>> 3;
        bitbuf = 0;
        bitcnt = 0;
        if (pos + 4 > n) bad();
        var size = src[pos] | (src[pos + 1] << 8), nsize = src[pos + 2] | (src[pos + 3] << 8);
        pos += 4;
        if ((size ^ 0xFFFF) !== nsize || pos + size > n) bad();
        room(size);
        out.set(src.subarray(pos, pos + size), len);
        len += size;
        pos += size;
      } else if (type === 1) {
        if (!fixedLit) {
          var fl = new Uint8Array(288), fd = new Uint8Array(30), i;
          for (i = 0; i < 288; i++) fl[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
          for (i = 0; i < 30; i++) fd[i] = 5;
          fixedLit = code(fl, 288);
          fixedDist = code(fd, 30);
        }
        block(fixedLit, fixedDist);
      } else if (type === 2) {
        var nlen = bits(5) + 257, ndist = bits(5) + 1, ncode = bits(4) + 4, j;
        var lens = new Uint8Array(320);
        for (j = 0; j < ncode; j++) lens[ORDER[j]] = bits(3);
        var lencode = code(lens, 19);
        lens = new Uint8Array(320);
        j = 0;
        while (j < nlen + ndist) {
          var sym = decode(lencode), rep = 0, v = 0;
          if (sym < 16) { lens[j++] = sym; continue; }
          if (sym === 16) { if (j === 0) bad(); v = lens[j - 1]; rep = 3 + bits(2); }
          else if (sym === 17) rep = 3 + bits(3);
          else rep = 11 + bits(7);
          if (j + rep > nlen + ndist) bad();
          while (rep--) lens[j++] = v;
        }
        block(code(lens.subarray(0, nlen), nlen), code(lens.subarray(nlen, nlen + ndist), ndist));
      } else bad();
    }
    return { out: out.slice(0, len), end: pos - (bitcnt >>> 3) };
  }
  function deflateStored(b) {
    var blocks = Math.max(1, Math.ceil(b.length / 65535)), out = new Uint8Array(b.length + blocks * 5), at = 0;
    for (var k = 0; k < blocks; k++) {
      var from = k * 65535, size = Math.min(65535, b.length - from);
      out[at] = k === blocks - 1 ? 1 : 0;
      out[at + 1] = size & 255;
      out[at + 2] = size >>> 8;
      out[at + 3] = ~size & 255;
      out[at + 4] = (~size >>> 8) & 255;
      out.set(b.subarray(from, from + size), at + 5);
      at += 5 + size;
    }
    return out;
  }
  function be32(b, i) { return ((b[i] << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]) >>> 0; }
  function le32(b, i) { return (b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (b[i + 3] << 24)) >>> 0; }
  function wrap(head, body, tail) {
    var out = new Uint8Array(head.length + body.length + tail.length);
    out.set(head, 0);
    out.set(body, head.length);
    out.set(tail, head.length + body.length);
    return out;
  }
  function compress(format, b) {
    var body = deflateStored(b);
    if (format === 'deflate-raw') return body;
    if (format === 'deflate') {
      var a = adler32(b);
      return wrap([0x78, 0x01], body, [a >>> 24, (a >>> 16) & 255, (a >>> 8) & 255, a & 255]);
    }
    var c = crc32(b), m = b.length;
    return wrap([31, 139, 8, 0, 0, 0, 0, 0, 0, 255], body,
      [c & 255, (c >>> 8) & 255, (c >>> 16) & 255, c >>> 24, m & 255, (m >>> 8) & 255, (m >>> 16) & 255, m >>> 24]);
  }
  function decompress(format, b) {
    var r, n = b.length;
    if (format === 'deflate-raw') return inflate(b, 0).out;
    if (format === 'deflate') {
      if (n < 6 || (b[0] & 15) !== 8 || ((b[0] << 8) | b[1]) % 31 !== 0 || (b[1] & 32)) bad();
      r = inflate(b, 2);
      if (r.end + 4 > n || be32(b, r.end) !== adler32(r.out)) bad();
      return r.out;
    }
    if (n < 18 || b[0] !== 31 || b[1] !== 139 || b[2] !== 8) bad();
    var flags = b[3], pos = 10;
    if (flags & 4) { if (pos + 2 > n) bad(); pos += 2 + (b[pos] | (b[pos + 1] << 8)); }
    if (flags & 8) { while (pos < n && b[pos] !== 0) pos++; pos++; }
    if (flags & 16) { while (pos < n && b[pos] !== 0) pos++; pos++; }
    if (flags & 2) pos += 2;
    if (pos > n) bad();
    r = inflate(b, pos);
    if (r.end + 8 > n || le32(b, r.end) !== crc32(r.out)) bad();
    return r.out;
  }
  Z = { compress: compress, decompress: decompress };
  return Z;
}

function makeCoder(name, run) {
  var C = function (format) {
    if (!(this instanceof C)) throw new TypeError("Failed to construct '" + name + "': Please use the 'new' operator, this DOM object constructor cannot be called as a function.");
    var f = String(format);
    if (f !== 'gzip' && f !== 'deflate' && f !== 'deflate-raw')
      throw new TypeError("Failed to construct '" + name + "': Unsupported compression format: '" + f + "'");
    var pieces = [], total = 0;
    var ts = new W.TransformStream({
      transform: function (chunk) {
        if (!isBuf(chunk)) throw new TypeError("The provided value is not of type '(ArrayBuffer or ArrayBufferView)'");
        var b = copyBytes(chunk);
        pieces.push(b);
        total += b.length;
      },
      flush: function (c) {
        var all = join(pieces, total);
        pieces = [];
        // A fault errors the readable side, so the reader learns of it instead of a quiet end.
        try { c.enqueue(run(f, all)); } catch (e) { c.error(e); throw e; }
      }
    });
    try {
      defProp(this, 'readable', { value: ts.readable, enumerable: true, configurable: true });
      defProp(this, 'writable', { value: ts.writable, enumerable: true, configurable: true });
    } catch (e) { this.readable = ts.readable; this.writable = ts.writable; }
  };
  tag(C, name);
  return C;
}
function coder(name, method) {
  return function () {
    if (typeof W.TransformStream !== 'function') return undefined;
    return makeCoder(name, function (f, b) { return zlib()[method](f, b); });
  };
}
// Always our own, whatever the natives hold: a window without TransformStream gets none.
lazy(W, 'CompressionStream', coder('CompressionStream', 'compress'), true);
lazy(W, 'DecompressionStream', coder('DecompressionStream', 'decompress'), true);

// ---- Response bodies of streams
function streamBody(b) { return isO(b) && typeof b.getReader === 'function' && !(typeof W.Blob === 'function' && b instanceof W.Blob); }
function drain(stream) {
  var pieces = [], total = 0;
  return new Promise(function (ok, no) {
    var reader = stream.getReader();
    function step() {
      reader.read().then(function (r) {
        if (r.done) return ok(join(pieces, total));
        var v = r.value, b;
        if (typeof v === 'string') b = utf8(v);
        else if (isBuf(v)) b = copyBytes(v);
        else throw new TypeError('Response body chunks must be strings, ArrayBuffers or views');
        pieces.push(b);
        total += b.length;
        step();
      }).then(null, no);
    }
    step();
  });
}
function wrapResponse(Native) {
  var proto = Native.prototype;
  var R = function Response(body, init) {
    var r;
    if (streamBody(body)) {
      r = new Native(null, init);
      var src = drain(body);
      handled(src);
      hide(r, '__src', src);
    } else r = arguments.length ? new Native(body, init) : new Native();
    return r;
  };
  try { defProp(R, 'prototype', { value: proto }); } catch (e) {}
  put(proto, 'constructor', R);
  try {
    var keys = Object.getOwnPropertyNames(Native);
    for (var i = 0; i < keys.length; i++) {
      var k = keys[i];
      if (k !== 'prototype' && k !== 'length' && k !== 'name' && !has(R, k))
        try { R[k] = Native[k]; } catch (e) {}
    }
  } catch (e) {}
  put(R, '__tamrel_stream', true);
  function body(name, fromBytes) {
    var prev = proto[name];
    put(proto, name, function () {
      var s = this.__src;
      if (s) return s.then(fromBytes);
      if (typeof prev === 'function') return prev.apply(this, arguments);
      return Promise.reject(new TypeError('Response.' + name + ' is not supported'));
    });
  }
  body('arrayBuffer', function (b) { return b.slice(0).buffer; });
  body('text', text8);
  body('json', function (b) { return JSON.parse(text8(b)); });
  var prevBytes = proto.bytes;
  put(proto, 'bytes', function bytes() {
    if (this.__src) return this.__src.then(function (b) { return b.slice(0); });
    if (typeof prevBytes === 'function') return prevBytes.apply(this, arguments);
    return this.arrayBuffer().then(function (a) { return new Uint8Array(a); });
  });
  put(proto, 'blob', function blob() {
    var type = '';
    try { type = (this.headers && this.headers.get('content-type')) || ''; } catch (e) {}
    return this.bytes().then(function (b) { return new W.Blob([b], { type: type }); });
  });
  return R;
}
(function () {
  var Native;
  try { Native = W.Response; } catch (e) { return; }
  if (typeof Native !== 'function' || Native.__tamrel_stream) return;
  lazy(W, 'Response', function () { return wrapResponse(Native); }, true);
})();

// ---- Queuing strategies
lazy(W, 'CountQueuingStrategy', function () {
  var C = function CountQueuingStrategy(o) { this.highWaterMark = isO(o) && o.highWaterMark !== undefined ? o.highWaterMark : 1; };
  put(C.prototype, 'size', function size() { return 1; });
  tag(C, 'CountQueuingStrategy');
  return C;
});
lazy(W, 'ByteLengthQueuingStrategy', function () {
  var C = function ByteLengthQueuingStrategy(o) { this.highWaterMark = isO(o) && o.highWaterMark !== undefined ? o.highWaterMark : 1; };
  put(C.prototype, 'size', function size(chunk) { return (isO(chunk) && chunk.byteLength) || 1; });
  tag(C, 'ByteLengthQueuingStrategy');
  return C;
});

// ---- Blob, File, FileReader, URL statics, abort signals, Promise, window services, built-ins
function clamp(v, size) {
  v = Math.trunc(num(v, 0));
  if (v < 0) v = Math.max(0, size + v);
  return Math.min(v, size);
}
function blobType(t) {
  t = t === undefined ? '' : String(t);
  return /^[\x20-\x7E]*$/.test(t) ? t.toLowerCase() : '';
}

// The most pieces one Blob takes from its sequence: an endless iterator ends in the TypeError.
var BLOB_PIECES_MAX = 100000;
lazy(W, 'Blob', function () {
  var NOSEQ = "Failed to construct 'Blob': The provided value cannot be converted to a sequence.";
  function Blob(pieces, options) {
    if (!(this instanceof Blob)) throw new TypeError("Failed to construct 'Blob': Please use the 'new' operator, this DOM object constructor cannot be called as a function.");
    var list = [], total = 0;
    if (pieces !== null && pieces !== undefined) {
      if (!isO(pieces) || typeof pieces[Symbol.iterator] !== 'function') throw new TypeError(NOSEQ);
      var it = pieces[Symbol.iterator](), count = 0;
      for (var step = it.next(); !step.done; step = it.next()) {
        if (++count > BLOB_PIECES_MAX) throw new TypeError(NOSEQ);
        var p = step.value, b;
        if (p instanceof Blob) b = p.__b;
        else if (p instanceof ArrayBuffer) b = new Uint8Array(p.slice(0));
        else if (isO(p) && ArrayBuffer.isView(p)) b = new Uint8Array(p.buffer.slice(p.byteOffset, p.byteOffset + p.byteLength));
        else b = new W.TextEncoder().encode(String(p));
        list.push(b);
        total += b.length;
      }
    }
    var all = new Uint8Array(total), at = 0;
    for (var i = 0; i < list.length; i++) { all.set(list[i], at); at += list[i].length; }
    hide(this, '__b', all);
    hide(this, '__t', blobType(isO(options) ? options.type : undefined));
  }
  tag(Blob, 'Blob');
  def(Blob.prototype, 'size', function () { return this.__b ? this.__b.length : 0; }, noop);
  def(Blob.prototype, 'type', function () { return this.__t || ''; }, noop);
  methods(Blob.prototype, {
    text: function text() { var b = this.__b; return Promise.resolve(new W.TextDecoder().decode(b)); },
    arrayBuffer: function arrayBuffer() { return Promise.resolve(this.__b.slice(0).buffer); },
    bytes: function bytes() { return Promise.resolve(this.__b.slice(0)); },
    slice: function slice(start, end, type) {
      var b = this.__b, size = b.length;
      var from = start === undefined ? 0 : clamp(start, size), to = end === undefined ? size : clamp(end, size);
      return new Blob([b.subarray(from, Math.max(from, to))], { type: type });
    },
    stream: function stream() {
      var b = this.__b;
      if (typeof W.ReadableStream !== 'function') return null;
      return new W.ReadableStream({ start: function (c) { c.enqueue(b.slice(0)); c.close(); } });
    }
  });
  return Blob;
});
lazy(W, 'File', function () {
  var Blob = W.Blob;
  if (typeof Blob !== 'function') return undefined;
  function File(pieces, name, options) {
    if (!(this instanceof File)) throw new TypeError("Failed to construct 'File': Please use the 'new' operator, this DOM object constructor cannot be called as a function.");
    Blob.call(this, pieces, options);
    var lm = isO(options) && options.lastModified !== undefined ? Number(options.lastModified) : Date.now();
    hide(this, 'name', String(name));
    hide(this, 'lastModified', lm);
    hide(this, 'webkitRelativePath', '');
  }
  File.prototype = Object.create(Blob.prototype);
  put(File.prototype, 'constructor', File);
  tag(File, 'File');
  return File;
});
lazy(W, 'FileReader', function () {
  function b64(b) {
    var out = [], i = 0, n = b.length, pieces = [];
    for (; i + 2 < n; i += 3) {
      var v = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
      out.push(B64.charCodeAt(v >> 18), B64.charCodeAt((v >> 12) & 63), B64.charCodeAt((v >> 6) & 63), B64.charCodeAt(v & 63));
      if (out.length >= 8192) { pieces.push(String.fromCharCode.apply(null, out)); out = []; }
    }
    if (n - i === 1) out.push(B64.charCodeAt(b[i] >> 2), B64.charCodeAt((b[i] & 3) << 4), 61, 61);
    else if (n - i === 2) {
      var w = (b[i] << 8) | b[i + 1];
      out.push(B64.charCodeAt(w >> 10), B64.charCodeAt((w >> 4) & 63), B64.charCodeAt((w & 15) << 2), 61);
    }
    pieces.push(String.fromCharCode.apply(null, out));
    return pieces.join('');
  }
  function FileReader() {
    if (!(this instanceof FileReader)) throw new TypeError("Failed to construct 'FileReader': Please use the 'new' operator, this DOM object constructor cannot be called as a function.");
    this.result = null;
    this.error = null;
    this.readyState = 0;
    this.onload = this.onerror = this.onloadend = this.onprogress = this.onabort = this.onloadstart = null;
  }
  tag(FileReader, 'FileReader');
  var consts = { EMPTY: 0, LOADING: 1, DONE: 2 };
  for (var k in consts) { put(FileReader, k, consts[k]); put(FileReader.prototype, k, consts[k]); }
  function start(r, p) {
    r.readyState = 1;
    Promise.resolve(p).then(function (v) {
      r.result = v;
      r.readyState = 2;
      later(function () {
        var ev = { type: 'load', target: r, currentTarget: r };
        var hs = ['onloadstart', 'onload', 'onloadend'];
        for (var i = 0; i < hs.length; i++) if (typeof r[hs[i]] === 'function') try { r[hs[i]](ev); } catch (e) { reportError(e); }
      }, 0);
    }, noop);
  }
  function readAsText(blob) {
    start(this, isO(blob) && typeof blob.text === 'function' ? blob.text() : String(blob));
  }
  methods(FileReader.prototype, {
    readAsText: readAsText,
    readAsBinaryString: readAsText,
    readAsDataURL: function readAsDataURL(blob) {
      var type = (isO(blob) && blob.type) || 'application/octet-stream';
      var bytes = isO(blob) && typeof blob.arrayBuffer === 'function' ? blob.arrayBuffer() : Promise.resolve(new ArrayBuffer(0));
      start(this, bytes.then(function (a) { return 'data:' + type + ';base64,' + b64(new Uint8Array(a)); }));
    },
    readAsArrayBuffer: function readAsArrayBuffer(blob) {
      start(this, isO(blob) && typeof blob.arrayBuffer === 'function' ? blob.arrayBuffer() : new ArrayBuffer(0));
    },
    abort: function abort() { this.readyState = 2; },
    addEventListener: function addEventListener(type, f) { this['on' + type] = f; },
    removeEventListener: function removeEventListener(type) { this['on' + type] = null; }
  });
  return FileReader;
});

// ---- URL statics
(function () {
  var U = read(W, 'URL');
  if (typeof U !== 'function') return;
  if (lacks(U, 'createObjectURL')) fn(U, 'createObjectURL', function createObjectURL(obj) {
    var cr = read(W, 'crypto'), id;
    if (isO(cr) && typeof cr.randomUUID === 'function') id = cr.randomUUID();
    else id = Math.random().toString(36).slice(2) + Date.now().toString(36);
    var l = read(W, 'location'), o = (isO(l) && l.origin) || read(W, 'origin') || 'null';
    return 'blob:' + o + '/' + id;
  });
  if (lacks(U, 'revokeObjectURL')) fn(U, 'revokeObjectURL', noop);
  if (lacks(U, 'canParse')) fn(U, 'canParse', function canParse(a, b) {
    try { new U(a, b); return true; } catch (e) { return false; }
  });
  if (lacks(U, 'parse')) fn(U, 'parse', function parse(a, b) {
    try { return new U(a, b); } catch (e) { return null; }
  });
})();

// ---- Abort signals
(function () {
  if (typeof W.AbortSignal !== 'function') put(W, 'AbortSignal', function AbortSignal() {});
  var AS = W.AbortSignal, AC = W.AbortController;
  function controller() { return new W.AbortController(); }
  if (lacks(AS, 'timeout')) fn(AS, 'timeout', function timeout(ms) {
    var c = controller();
    later(function () { c.abort(domErr('signal timed out', 'TimeoutError')); }, num(ms, 0));
    return c.signal;
  });
  if (lacks(AS, 'abort')) fn(AS, 'abort', function abort(reason) {
    var c = controller();
    c.abort(reason);
    return c.signal;
  });
  if (lacks(AS, 'any')) fn(AS, 'any', function any(signals) {
    var c = controller(), list = [];
    // The signals are taken once, up to a fixed count.
    if (isO(signals) && typeof signals[Symbol.iterator] === 'function') {
      var it = signals[Symbol.iterator]();
      for (var s = it.next(); !s.done && list.length < 10000; s = it.next()) list.push(s.value);
    }
    for (var i = 0; i < list.length; i++) if (isO(list[i]) && list[i].aborted) { c.abort(list[i].reason); return c.signal; }
    var done = false;
    list.forEach(function (sig) {
      try {
        sig.addEventListener('abort', function () { if (!done) { done = true; c.abort(sig.reason); } });
      } catch (e) {}
    });
    return c.signal;
  });
  var sample;
  try { sample = typeof AC === 'function' ? new AC() : null; } catch (e) { sample = null; }
  if (!isO(sample) || !isO(sample.signal)) return;
  var SP = Object.getPrototypeOf(sample.signal);
  if (isO(SP)) {
    if (lacks(SP, 'throwIfAborted')) fn(SP, 'throwIfAborted', function throwIfAborted() {
      if (this.aborted) throw this.reason !== undefined ? this.reason : domErr('aborted', 'AbortError');
    });
    if (lacks(SP, 'addEventListener')) fn(SP, 'addEventListener', function addEventListener(type, f) {
      if (type !== 'abort' || f == null) return;
      if (!Object.prototype.hasOwnProperty.call(this, '__abortls')) put(this, '__abortls', []);
      var l = this.__abortls;
      if (l.indexOf(f) < 0 && l.length < 10000) l.push(f);
    });
    if (lacks(SP, 'removeEventListener')) fn(SP, 'removeEventListener', function removeEventListener(type, f) {
      var l = Object.prototype.hasOwnProperty.call(this, '__abortls') ? this.__abortls : null, i = l ? l.indexOf(f) : -1;
      if (i >= 0) l.splice(i, 1);
    });
    if (lacks(SP, 'dispatchEvent')) fn(SP, 'dispatchEvent', function dispatchEvent(ev) {
      var l = Object.prototype.hasOwnProperty.call(this, '__abortls') ? this.__abortls.slice() : [];
      for (var i = 0; i < l.length; i++) try {
        if (typeof l[i] === 'function') l[i].call(this, ev); else if (isO(l[i]) && typeof l[i].handleEvent === 'function') l[i].handleEvent(ev);
      } catch (e) {}
      if (typeof this.onabort === 'function') try { this.onabort(ev); } catch (e) {}
      return true;
    });
    val(SP, 'reason', undefined);
    val(SP, 'onabort', null);
  }
  var CP = AC.prototype;
  if (!isO(CP) || CP.__abfix || typeof CP.abort !== 'function') return;
  var prev = CP.abort;
  put(CP, 'abort', function abort(reason) {
    var sig = this.signal, was = isO(sig) && !!sig.aborted;
    var r = prev.apply(this, arguments);
    if (isO(sig)) {
      if (sig.reason === undefined) {
        var why = reason !== undefined ? reason : domErr('signal is aborted without reason', 'AbortError');
        try { defProp(sig, 'reason', { value: why, writable: true, configurable: true }); } catch (e) {}
      }
      if (!was) try { sig.dispatchEvent({ type: 'abort', target: sig }); } catch (e) {}
    }
    return r;
  });
  put(CP, '__abfix', true);
})();

// ---- Promise
(function () {
  var Pr = W.Promise;
  if (typeof Pr !== 'function' || Pr.__vorspann) return;
  put(Pr, '__vorspann', true);
  if (lacks(Pr, 'withResolvers')) fn(Pr, 'withResolvers', function withResolvers() {
    var o = {};
    o.promise = new Pr(function (ok, no) { o.resolve = ok; o.reject = no; });
    return o;
  });
  if (lacks(Pr, 'try')) fn(Pr, 'try', function (f) {
    var args = Array.prototype.slice.call(arguments, 1);
    return new Pr(function (ok) { ok(f.apply(undefined, args)); });
  });
})();

// ---- Window services
if (W.queueMicrotask == null) fn(W, 'queueMicrotask', function queueMicrotask(f) {
  if (typeof f !== 'function') throw new TypeError('queueMicrotask needs a function');
  Promise.resolve().then(function () { f(); });
});
if (W.reportError == null) fn(W, 'reportError', function (e) { reportError(e); });
if (W.requestAnimationFrame == null) {
  fn(W, 'requestAnimationFrame', function requestAnimationFrame(f) {
    return later(function () { f(P.now()); }, 16);
  });
  fn(W, 'cancelAnimationFrame', function cancelAnimationFrame(id) { if (typeof W.clearTimeout === 'function') W.clearTimeout(id); });
}
lazy(W, 'MessageChannel', function () {
  function Port() { this.onmessage = null; this._peer = null; }
  methods(Port.prototype, {
    postMessage: function postMessage(data) {
      var peer = this._peer;
      later(function () {
        if (peer && typeof peer.onmessage === 'function') try { peer.onmessage({ data: data, ports: [], source: null, origin: '' }); } catch (e) { reportError(e); }
      }, 0);
    },
    addEventListener: function addEventListener(type, f) { if (type === 'message') this.onmessage = f; },
    removeEventListener: noop, start: noop, close: noop
  });
  function MessageChannel() {
    this.port1 = new Port();
    this.port2 = new Port();
    this.port1._peer = this.port2;
    this.port2._peer = this.port1;
  }
  tag(MessageChannel, 'MessageChannel');
  val(W, 'MessagePort', function MessagePort() {});
  return MessageChannel;
});
lazy(W, 'BroadcastChannel', function () {
  var byName = {};
  function BroadcastChannel(name) {
    this.name = String(name);
    this.onmessage = null;
    var l = Object.prototype.hasOwnProperty.call(byName, this.name) ? byName[this.name] : (byName[this.name] = []);
    if (l.length < 10000) l.push(this);
  }
  methods(BroadcastChannel.prototype, {
    postMessage: function postMessage(data) {
      var l = byName[this.name] || [], self = this;
      l.forEach(function (ch) {
        if (ch === self) return;
        later(function () {
          if (!ch._closed && typeof ch.onmessage === 'function') try { ch.onmessage({ data: data }); } catch (e) { reportError(e); }
        }, 0);
      });
    },
    close: function close() {
      var l = byName[this.name] || [], i = l.indexOf(this);
      this._closed = true;
      if (i >= 0) l.splice(i, 1);
    },
    addEventListener: function addEventListener(type, f) { if (type === 'message') this.onmessage = f; },
    removeEventListener: noop
  });
  tag(BroadcastChannel, 'BroadcastChannel');
  return BroadcastChannel;
});
lazy(W, 'scheduler', function () {
  return {
    postTask: function postTask(f, o) {
      return new Promise(function (ok, no) {
        later(function () { try { ok(f()); } catch (e) { no(e); } }, isO(o) ? num(o.delay, 0) : 0);
      });
    },
    yield: function () { return new Promise(function (ok) { later(ok, 0); }); }
  };
});
lazy(W, 'trustedTypes', function () {
  function pass(rules, k) {
    return function (s) {
      var f = isO(rules) ? rules[k] : null;
      return typeof f === 'function' ? f.apply(rules, arguments) : String(s);
    };
  }
  return {
    createPolicy: function createPolicy(name, rules) {
      return { name: name, createHTML: pass(rules, 'createHTML'), createScript: pass(rules, 'createScript'),
        createScriptURL: pass(rules, 'createScriptURL') };
    },
    isHTML: no, isScript: no, isScriptURL: no, emptyHTML: '', emptyScript: '',
    getAttributeType: nil, getPropertyType: nil, defaultPolicy: null
  };
});
val(W, 'caches', undefined);
lazy(W, 'speechSynthesis', function () {
  return { speak: noop, cancel: noop, pause: noop, resume: noop, addEventListener: noop, removeEventListener: noop,
    getVoices: list, speaking: false, pending: false, paused: false, onvoiceschanged: null };
});

// ---- Language built-ins, each only when the engine lacks it (plain reads: these objects have no
// throwing getters, and the whole list is read at every set-up)
try {
var SP2 = String.prototype, AP = Array.prototype, MA = Math;
if (SP2.normalize == null) fn(SP2, 'normalize', function normalize() { return String(this); });
if (SP2.toWellFormed == null) fn(SP2, 'toWellFormed', function toWellFormed() { return String(this); });
if (SP2.isWellFormed == null) fn(SP2, 'isWellFormed', function isWellFormed() { return true; });
function groups(items, f, map) {
  var out = map ? new Map() : Object.create(null), i = 0;
  Array.from(items).forEach(function (x) {
    var k = f(x, i++);
    if (map) { if (!out.has(k)) out.set(k, []); out.get(k).push(x); }
    else { k = String(k); (out[k] || (out[k] = [])).push(x); }
  });
  return out;
}
if (AP.group == null) fn(AP, 'group', function group(f) {
  var a = this, out = Object.create(null);
  for (var i = 0; i < a.length; i++) { var k = String(f(a[i], i, a)); (out[k] || (out[k] = [])).push(a[i]); }
  return out;
});
if (Object.groupBy == null) fn(Object, 'groupBy', function groupBy(items, f) { return groups(items, f, false); });
if (Map.groupBy == null) fn(Map, 'groupBy', function groupBy(items, f) { return groups(items, f, true); });
if (AP.toSorted == null) fn(AP, 'toSorted', function toSorted(cmp) { return AP.slice.call(this).sort(cmp); });
if (AP.toReversed == null) fn(AP, 'toReversed', function toReversed() { return AP.slice.call(this).reverse(); });
if (AP.toSpliced == null) fn(AP, 'toSpliced', function toSpliced() {
  var c = AP.slice.call(this);
  AP.splice.apply(c, arguments);
  return c;
});
if (AP.with == null) fn(AP, 'with', function (i, v) {
  var c = AP.slice.call(this), k = Math.trunc(num(i, 0));
  if (k < 0) k += c.length;
  if (k < 0 || k >= c.length) throw new RangeError('Invalid index : ' + i);
  c[k] = v;
  return c;
});
if (AP.findLast == null) fn(AP, 'findLast', function findLast(f, that) {
  for (var i = this.length - 1; i >= 0; i--) if (f.call(that, this[i], i, this)) return this[i];
  return undefined;
});
if (AP.findLastIndex == null) fn(AP, 'findLastIndex', function findLastIndex(f, that) {
  for (var i = this.length - 1; i >= 0; i--) if (f.call(that, this[i], i, this)) return i;
  return -1;
});
if (Array.fromAsync == null) fn(Array, 'fromAsync', function fromAsync(items, f) {
  return new Promise(function (ok) { ok(f === undefined ? Array.from(items) : Array.from(items, f)); });
});
if (Object.hasOwn == null) fn(Object, 'hasOwn', function hasOwn(o, k) { return OP.hasOwnProperty.call(Object(o), k); });
function half(getter) {
  return function (k, f) { var d = { enumerable: true, configurable: true }; d[getter ? 'get' : 'set'] = f; defProp(this, k, d); };
}
function lookup(getter) {
  return function (k) {
    // The chain of a hostile object may be a Proxy's: the walk is bounded.
    for (var o = Object(this), depth = 0; o && depth < 10000; o = Object.getPrototypeOf(o), depth++) {
      var d = Object.getOwnPropertyDescriptor(o, k);
      if (d) return getter ? d.get : d.set;
    }
    return undefined;
  };
}
if (OP.__defineGetter__ == null) fn(OP, '__defineGetter__', half(true));
if (OP.__defineSetter__ == null) fn(OP, '__defineSetter__', half(false));
if (OP.__lookupGetter__ == null) fn(OP, '__lookupGetter__', lookup(true));
if (OP.__lookupSetter__ == null) fn(OP, '__lookupSetter__', lookup(false));
try { if (!has(Function.prototype, 'caller')) defProp(Function.prototype, 'caller', { value: null, configurable: true }); } catch (e) {}
if (W.escape == null) fn(W, 'escape', function escape(s) {
  return encodeURIComponent(String(s)).replace(/%2F/g, '/').replace(/%40/g, '@').replace(/%2B/g, '+');
});
if (W.unescape == null) fn(W, 'unescape', function unescape(s) { return decodeURIComponent(String(s).replace(/\+/g, '%2B')); });
if (W.WeakRef == null) {
  var WR = function WeakRef(t) { hide(this, '__t', t); };
  put(WR.prototype, 'deref', function deref() { return this.__t; });
  put(W, 'WeakRef', WR);
}
if (W.FinalizationRegistry == null) {
  var FR = function FinalizationRegistry(cb) {};
  methods(FR.prototype, { register: noop, unregister: no });
  put(W, 'FinalizationRegistry', FR);
}
if (W.Atomics == null) put(W, 'Atomics', {
  load: function (a, i) { return a[i]; },
  store: function (a, i, v) { a[i] = v; return a[i]; },
  exchange: function (a, i, v) { var o = a[i]; a[i] = v; return o; },
  compareExchange: function (a, i, e, v) { var o = a[i]; if (o === e) a[i] = v; return o; },
  add: function () { return 0; }, sub: function () { return 0; }, and: function () { return 0; },
  or: function () { return 0; }, xor: function () { return 0; },
  wait: function () { return 'not-equal'; }, notify: function () { return 0; }, isLockFree: function () { return true; }
});
if (typeof Symbol === 'function') {
  if (Symbol.dispose == null) val(Symbol, 'dispose', Symbol('Symbol.dispose'));
  if (Symbol.asyncDispose == null) val(Symbol, 'asyncDispose', Symbol('Symbol.asyncDispose'));
}
if (Number.isSafeInteger == null) fn(Number, 'isSafeInteger', function isSafeInteger(v) {
  return typeof v === 'number' && Math.floor(v) === v && Math.abs(v) <= 9007199254740991;
});
if (MA.cbrt == null) fn(MA, 'cbrt', function cbrt(x) { x = +x; return x < 0 ? -Math.pow(-x, 1 / 3) : Math.pow(x, 1 / 3); });
if (MA.hypot == null) fn(MA, 'hypot', function hypot() {
  var s = 0;
  for (var i = 0; i < arguments.length; i++) { var v = +arguments[i]; if (v === Infinity || v === -Infinity) return Infinity; s += v * v; }
  return Math.sqrt(s);
});
if (MA.log1p == null) fn(MA, 'log1p', function log1p(x) { return Math.log(1 + +x); });
if (MA.expm1 == null) fn(MA, 'expm1', function expm1(x) { return Math.exp(+x) - 1; });
if (MA.sinh == null) fn(MA, 'sinh', function sinh(x) { return (Math.exp(+x) - Math.exp(-x)) / 2; });
if (MA.cosh == null) fn(MA, 'cosh', function cosh(x) { return (Math.exp(+x) + Math.exp(-x)) / 2; });
if (MA.tanh == null) fn(MA, 'tanh', function tanh(x) {
  var e = Math.exp(2 * x);
  return e === Infinity ? 1 : (e - 1) / (e + 1);
});
if (MA.asinh == null) fn(MA, 'asinh', function asinh(x) { x = +x; return Math.log(x + Math.sqrt(x * x + 1)); });
if (MA.acosh == null) fn(MA, 'acosh', function acosh(x) { x = +x; return Math.log(x + Math.sqrt(x * x - 1)); });
if (MA.atanh == null) fn(MA, 'atanh', function atanh(x) { x = +x; return Math.log((1 + x) / (1 - x)) / 2; });
if (MA.imul == null) fn(MA, 'imul', function imul(a, b) {
  a >>>= 0; b >>>= 0;
  var lo = (a & 0xFFFF) * (b & 0xFFFF), hi = ((a >>> 16) * (b & 0xFFFF) + (a & 0xFFFF) * (b >>> 16)) & 0xFFFF;
  return (lo + (hi << 16)) | 0;
});
if (MA.f16round == null) fn(MA, 'f16round', function f16round(x) { return +x; });
} catch (e) {}
})();
