// Block 1 goes on (prelude.js opened it): the completions of nodes, elements, forms and events,
// the interface objects, and last the per-tag element interfaces; then block 1 closes.
var NP = isO(read(W, 'Node')) ? W.Node.prototype : null, EP = isO(read(W, 'Element')) ? W.Element.prototype : null;
var HP = isO(read(W, 'HTMLElement')) ? W.HTMLElement.prototype : EP;
// The canvas element's members, which the media natives put on HTMLElement.prototype: kept aside
// before the attribute reflections below claim width and height, and given to
// HTMLCanvasElement.prototype with the per-tag interfaces.
var CANVAS_OWN = [];
if (HP) ['getContext', 'toDataURL', 'width', 'height'].forEach(function (k) {
  var d = Object.getOwnPropertyDescriptor(HP, k);
  if (d && typeof (d.value || d.get) === 'function') { CANVAS_OWN.push([k, d]); delete HP[k]; }
});

// ---- 8. Range, Selection, NodeFilter, TreeWalker and NodeIterator
var SHOW = { 1: 1, 3: 4, 8: 128, 9: 256, 11: 1024 };
val(W, 'NodeFilter', { FILTER_ACCEPT: 1, FILTER_REJECT: 2, FILTER_SKIP: 3, SHOW_ALL: 0xFFFFFFFF, SHOW_ELEMENT: 1,
  SHOW_ATTRIBUTE: 2, SHOW_TEXT: 4, SHOW_CDATA_SECTION: 8, SHOW_COMMENT: 128, SHOW_DOCUMENT: 256,
  SHOW_DOCUMENT_TYPE: 512, SHOW_DOCUMENT_FRAGMENT: 1024 });
// 1 accept, 2 reject (skips the children too), 3 skip.
function accept(w, n) {
  var bit = SHOW[n.nodeType] || 0;
  if (!((w.whatToShow >>> 0) & bit)) return 3;
  var f = w.filter;
  if (f == null) return 1;
  var r = typeof f === 'function' ? f.call(undefined, n) : f.acceptNode(n);
  return r === 2 || r === 3 ? r : 1;
}
// The next node in tree order inside root; with skip the children of n are passed over.
function following(root, n, skip) {
  if (!skip && n.firstChild) return n.firstChild;
  while (n && n !== root) {
    if (n.nextSibling) return n.nextSibling;
    n = n.parentNode;
  }
  return null;
}
if (isO(D) && typeof D.createTreeWalker !== 'function') {
  var TW = function TreeWalker(root, what, filter) {
    this.root = root; this.currentNode = root; this.filter = filter === undefined ? null : filter;
    this.whatToShow = what === undefined ? 0xFFFFFFFF : what >>> 0;
  };
  TW.prototype.nextNode = function nextNode() {
    var n = this.currentNode, r = 1;
    for (;;) {
      n = following(this.root, n, r === 2);
      if (!n) return null;
      r = accept(this, n);
      if (r === 1) return (this.currentNode = n);
    }
  };
  TW.prototype.parentNode = function parentNode() {
    var n = this.currentNode;
    while (n && n !== this.root) {
      n = n.parentNode;
      if (n && accept(this, n) === 1) return (this.currentNode = n);
    }
    return null;
  };
  var sib = function (w, first, next) {
    return function () {
      for (var n = this.currentNode[first]; n; n = n[next]) if (accept(this, n) === 1) return (this.currentNode = n);
      return null;
    };
  };
  TW.prototype.firstChild = sib(null, 'firstChild', 'nextSibling');
  TW.prototype.lastChild = sib(null, 'lastChild', 'previousSibling');
  TW.prototype.nextSibling = sib(null, 'nextSibling', 'nextSibling');
  TW.prototype.previousSibling = sib(null, 'previousSibling', 'previousSibling');
  put(W, 'TreeWalker', TW);
  put(D, 'createTreeWalker', function createTreeWalker(root, what, filter) { return new TW(root, what, filter); });
}
if (isO(D) && typeof D.createNodeIterator !== 'function') {
  var NI = function NodeIterator(root, what, filter) {
    this.root = root; this.referenceNode = root; this.pointerBeforeReferenceNode = true;
    this.filter = filter === undefined ? null : filter; this.whatToShow = what === undefined ? 0xFFFFFFFF : what >>> 0;
  };
  NI.prototype.nextNode = function nextNode() {
    for (;;) {
      var n = this.pointerBeforeReferenceNode ? this.referenceNode : following(this.root, this.referenceNode, false);
      if (!n) return null;
      this.referenceNode = n;
      this.pointerBeforeReferenceNode = false;
      if (accept(this, n) === 1) return n;
    }
  };
  NI.prototype.previousNode = nil;
  NI.prototype.detach = noop;
  put(W, 'NodeIterator', NI);
  put(D, 'createNodeIterator', function createNodeIterator(root, what, filter) { return new NI(root, what, filter); });
}
// The natives serve Range; what they leave: markup parsed in the range's context, and the
// geometry a range has no layout for.
if (typeof read(W, 'Range') === 'function') {
  var RP = W.Range.prototype;
  fn(RP, 'createContextualFragment', function createContextualFragment(html) {
    var t = D.createElement('template');
    t.innerHTML = String(html);
    return t.content;
  });
  fn(RP, 'getBoundingClientRect', function getBoundingClientRect() { return rect(0, 0, 0, 0); });
  fn(RP, 'getClientRects', list);
}

// ---- Geometry interfaces
function rect(x, y, w, h) { return typeof W.DOMRect === 'function' ? new W.DOMRect(x, y, w, h) : { x: x, y: y, width: w, height: h }; }
if (typeof W.DOMRectReadOnly !== 'function' || typeof W.DOMRect !== 'function') (function () {
  function RO(x, y, w, h) { this.x = num(x, 0); this.y = num(y, 0); this.width = num(w, 0); this.height = num(h, 0); }
  var gs = { top: function () { return Math.min(this.y, this.y + this.height); },
    bottom: function () { return Math.max(this.y, this.y + this.height); },
    left: function () { return Math.min(this.x, this.x + this.width); },
    right: function () { return Math.max(this.x, this.x + this.width); } };
  for (var k in gs) defProp(RO.prototype, k, { get: gs[k], configurable: true });
  RO.prototype.toJSON = function toJSON() {
    return { x: this.x, y: this.y, width: this.width, height: this.height, top: this.top, right: this.right,
      bottom: this.bottom, left: this.left };
  };
  RO.fromRect = function fromRect(r) { r = isO(r) ? r : {}; return new this(r.x, r.y, r.width, r.height); };
  function Rect(x, y, w, h) { RO.call(this, x, y, w, h); }
  Rect.prototype = Object.create(RO.prototype, { constructor: { value: Rect, writable: true, configurable: true } });
  Rect.fromRect = RO.fromRect;
  val(W, 'DOMRectReadOnly', RO);
  val(W, 'DOMRect', Rect);
  val(W, 'DOMRectList', function DOMRectList() {});
})();
if (typeof W.DOMPoint !== 'function') (function () {
  function PRO(x, y, z, w) { this.x = num(x, 0); this.y = num(y, 0); this.z = num(z, 0); this.w = w === undefined ? 1 : num(w, 1); }
  PRO.fromPoint = function fromPoint(p) { p = isO(p) ? p : {}; return new this(p.x, p.y, p.z, p.w); };
  PRO.prototype.toJSON = function toJSON() { return { x: this.x, y: this.y, z: this.z, w: this.w }; };
  function Pt(x, y, z, w) { PRO.call(this, x, y, z, w); }
  Pt.prototype = Object.create(PRO.prototype, { constructor: { value: Pt, writable: true, configurable: true } });
  Pt.fromPoint = PRO.fromPoint;
  val(W, 'DOMPointReadOnly', PRO);
  put(W, 'DOMPoint', Pt);
})();
if (typeof W.DOMMatrix !== 'function') (function () {
  // The identity, whatever it is asked to do.
  function M() { this.a = 1; this.b = 0; this.c = 0; this.d = 1; this.e = 0; this.f = 0; this.is2D = true; this.isIdentity = true; }
  ['translate', 'scale', 'rotate', 'multiply', 'inverse', 'skewX', 'skewY', 'flipX', 'flipY', 'translateSelf', 'scaleSelf',
    'rotateSelf', 'multiplySelf', 'invertSelf'].forEach(function (k) { M.prototype[k] = function () { return this; }; });
  M.prototype.transformPoint = function transformPoint(p) { return p; };
  M.prototype.toString = function toString() { return 'matrix(1, 0, 0, 1, 0, 0)'; };
  put(W, 'DOMMatrix', M);
  val(W, 'DOMMatrixReadOnly', M);
  val(W, 'WebKitCSSMatrix', M);
})();
(function () {
  var X = W.DOMException;
  if (typeof X !== 'function') {
    X = function DOMException(message, name) {
      this.message = message === undefined ? '' : String(message);
      this.name = name === undefined ? 'Error' : String(name);
    };
    X.prototype = Object.create(Error.prototype, { constructor: { value: X, writable: true, configurable: true } });
    put(W, 'DOMException', X);
  }
  var codes = { NOT_FOUND_ERR: 8, NOT_SUPPORTED_ERR: 9, INVALID_STATE_ERR: 11, SYNTAX_ERR: 12, SECURITY_ERR: 18,
    NETWORK_ERR: 19, ABORT_ERR: 20, QUOTA_EXCEEDED_ERR: 22, TIMEOUT_ERR: 23, DATA_CLONE_ERR: 25 };
  for (var k in codes) { val(X, k, codes[k]); val(X.prototype, k, codes[k]); }
  val(X.prototype, 'code', 0);
})();

// ---- Node and element completions
fn(NP, 'isSameNode', function isSameNode(o) { return this === o; });
fn(NP, 'lookupNamespaceURI', nil);
fn(NP, 'lookupPrefix', nil);
fn(NP, 'isDefaultNamespace', function isDefaultNamespace() { return true; });
['scrollIntoView', 'scrollIntoViewIfNeeded', 'scrollTo', 'scrollBy', 'scroll', 'setPointerCapture', 'releasePointerCapture',
  'requestPointerLock'].forEach(function (k) { fn(EP, k, noop); });
fn(EP, 'hasPointerCapture', no);
fn(EP, 'requestFullscreen', rejecting('nicht verfuegbar'));
fn(EP, 'checkVisibility', function checkVisibility() { return !!this.isConnected; });
if (EP && typeof EP.getAttribute === 'function') {
  fn(EP, 'toggleAttribute', function toggleAttribute(name, force) {
    var on = this.hasAttribute(name);
    if (force === undefined ? on : !force) { if (on) this.removeAttribute(name); return false; }
    if (!on) this.setAttribute(name, '');
    return true;
  });
}
(function () {
  // The four insertion points of insertAdjacent*, any letter case.
  function place(el, where, node) {
    var w = String(where).toLowerCase(), p = el.parentNode;
    if (w === 'beforebegin') { if (!p) return null; p.insertBefore(node, el); }
    else if (w === 'afterbegin') el.insertBefore(node, el.firstChild);
    else if (w === 'beforeend') el.appendChild(node);
    else if (w === 'afterend') { if (!p) return null; p.insertBefore(node, el.nextSibling); }
    else throw domErr("The value provided ('" + where + "') is not one of the insertion points.", 'SyntaxError');
    return node;
  }
  fn(EP, 'insertAdjacentElement', function insertAdjacentElement(where, el) { return place(this, where, el); });
  fn(EP, 'insertAdjacentText', function insertAdjacentText(where, text) { place(this, where, D.createTextNode(String(text))); });
  fn(EP, 'insertAdjacentHTML', function insertAdjacentHTML(where, html) {
    var t = D.createElement('template');
    t.innerHTML = String(html);
    place(this, where, t.content || D.createDocumentFragment());
  });
})();
// A result of getBoundingClientRect without a numeric width becomes an empty rectangle.
if (EP && typeof EP.getBoundingClientRect === 'function' && !EP.__gbcr_fix) {
  var gbcr = EP.getBoundingClientRect;
  put(EP, 'getBoundingClientRect', function getBoundingClientRect() {
    var r = gbcr.call(this);
    if (!isO(r) || typeof r.width !== 'number') r = rect(0, 0, 0, 0);
    if (typeof r.toJSON !== 'function') put(r, 'toJSON', function toJSON() { return { x: r.x, y: r.y, width: r.width, height: r.height }; });
    return r;
  });
  put(EP, '__gbcr_fix', 1);
}

// The wrapper that finishes finite animations of the native animate at their end time (its
// "__tamrelEnd"): a timer calls finish() and onfinish. cancel and pause stop the timer (and set
// "__tamrelStop"); play starts it again for the time left; a finish() of the script's own calls
// onfinish after it, once.
if (EP && typeof EP.animate === 'function') (function () {
  var inner = EP.animate;
  put(EP, 'animate', function animate() {
    var a = inner.apply(this, arguments), end = isO(a) ? a.__tamrelEnd : undefined;
    if (typeof end === 'number' && end >= 0 && end < 1e9) {
      var gen = 0, fired = false, own = {}, fire = function () {
        if (fired) return;
        fired = true;
        if (typeof a.onfinish === 'function')
          try { a.onfinish({ type: 'finish', target: a, currentTime: end, timelineTime: null }); } catch (e) { reportError(e); }
      };
      ['cancel', 'pause', 'play', 'finish'].forEach(function (k) { own[k] = a[k]; });
      var call = function (k, args) { return typeof own[k] === 'function' ? own[k].apply(a, args) : undefined; };
      var arm = function (ms) {
        var g = ++gen;
        a.__tamrelStop = 0;
        fired = false;
        later(function () {
          if (g !== gen || a.__tamrelStop) return;
          a.__tamrelStop = 1;
          try { call('finish', []); } catch (e) {}
          fire();
        }, ms);
      };
      ['cancel', 'pause'].forEach(function (k) {
        put(a, k, function () { a.__tamrelStop = 1; gen++; return call(k, arguments); });
      });
      put(a, 'play', function () {
        var r = call('play', arguments);
        if (a.playState === 'running') arm(Math.max(0, end - (+a.currentTime || 0)));
        return r;
      });
      put(a, 'finish', function () {
        var r = call('finish', arguments);
        a.__tamrelStop = 1;
        gen++;
        later(fire, 0);
        return r;
      });
      arm(end);
    }
    return a;
  });
})();

// ---- Attribute reflection on HTMLElement.prototype (HTML's reflecting IDL attributes)
function attrAcc(proto, prop, attr, kind, dflt) {
  if (!isO(proto) || has(proto, prop)) return;
  var get, set = function (v) { this.setAttribute(attr, String(v)); };
  if (kind === 'bool') {
    get = function () { return this.hasAttribute(attr); };
    set = function (v) { if (v) this.setAttribute(attr, ''); else this.removeAttribute(attr); };
  } else if (kind === 'num') {
    get = function () { var v = parseFloat(this.getAttribute(attr)); return v === v ? v : dflt; };
  } else if (kind === 'url') {
    get = function () {
      var v = this.getAttribute(attr);
      if (v === null) return '';
      return absURL(v);
    };
  } else {
    get = function () { var v = this.getAttribute(attr); return v === null ? (dflt === undefined ? '' : dflt) : v; };
  }
  try { defProp(proto, prop, { get: get, set: set, configurable: true }); } catch (e) {}
}
if (HP && EP && typeof EP.getAttribute === 'function') (function () {
  // property, then "kind/attribute=default" where given: kind bool, num or url; the attribute is
  // the lower-cased property unless named.
  var T = ['hidden bool', 'tabIndex num/tabindex=-1', 'dir', 'lang', 'title', 'accessKey /accesskey',
    'contentEditable /contenteditable=inherit', 'draggable bool', 'spellcheck bool', 'translate bool', 'inert bool',
    'autofocus bool', 'nonce', 'slot', 'popover =null', 'enterKeyHint', 'inputMode',
    'name', 'value', 'href url', 'alt', 'placeholder', 'action url', 'method', 'target', 'rel',
    'htmlFor /for', 'disabled bool', 'checked bool', 'selected bool', 'readOnly bool/readonly', 'required bool',
    'multiple bool', 'autocomplete', 'maxLength num=-1', 'minLength num=-1', 'size num=20', 'rows num=2', 'cols num=20',
    'width', 'height', 'loading', 'crossOrigin =null', 'referrerPolicy', 'srcset', 'sizes', 'poster url', 'preload',
    'autoplay bool', 'loop bool', 'controls bool', 'playsInline bool', 'integrity', 'charset', 'media', 'content', 'httpEquiv /http-equiv', 'label', 'pattern', 'step',
    'min', 'max', 'accept', 'download', 'ping', 'hreflang', 'colSpan num=1', 'rowSpan num=1',
    'start num=1', 'reversed bool', 'scope', 'headers', 'abbr', 'span num=1', 'useMap', 'isMap bool', 'coords', 'shape',
    'dateTime', 'cite url', 'wrap', 'dirName', 'formAction url', 'formMethod', 'formTarget', 'formNoValidate bool',
    'noValidate bool', 'enctype', 'acceptCharset /accept-charset', 'allow', 'allowFullscreen bool', 'sandbox', 'srcdoc',
    'decoding', 'fetchPriority', 'blocking', 'as', 'imageSrcset', 'imageSizes', 'kind', 'srclang', 'default bool',
    'align', 'valign', 'bgColor', 'border', 'cellPadding', 'cellSpacing', 'frameBorder', 'scrolling', 'marginWidth',
    'marginHeight', 'vspace', 'hspace', 'longDesc', 'noWrap bool/nowrap', 'compact bool', 'noShade bool/noshade',
    'color', 'face', 'text', 'link', 'vLink /vlink', 'aLink /alink', 'background'];
  // The element-reference ARIA attributes as text; the others are natives of the Element prototype.
  var ARIA = ['LabelledBy', 'DescribedBy'];
  for (var a = 0; a < ARIA.length; a++) attrAcc(HP, 'aria' + ARIA[a], 'aria-' + ARIA[a].toLowerCase(), '', null);
  for (var i = 0; i < T.length; i++) {
    var m = /^(\w+)(?: (\w*)(?:\/([\w-]+))?(?:=(.*))?)?$/.exec(T[i]), d = m[4];
    attrAcc(HP, m[1], m[3] || m[1].toLowerCase(), m[2] || '', d === undefined ? undefined : d === 'null' ? null : m[2] === 'num' ? +d : d);
  }
})();

// ---- Event-handler properties of elements and the document
(function () {
  var names = ('click dblclick mousedown mouseup mousemove mouseover mouseout mouseenter mouseleave keydown keyup ' +
    'keypress input change submit reset focus blur focusin focusout load error abort scroll resize wheel touchstart ' +
    'touchmove touchend touchcancel pointerdown pointerup pointermove pointerover pointerout pointerenter pointerleave ' +
    'pointercancel contextmenu drag dragstart dragend dragover dragenter dragleave drop animationstart animationend ' +
    'animationiteration transitionend transitionstart play pause ended timeupdate canplay loadeddata loadedmetadata ' +
    'volumechange seeking seeked progress loadstart waiting playing durationchange ratechange stalled suspend emptied ' +
    'toggle select invalid cut copy paste beforeinput compositionstart compositionend compositionupdate ' +
    'gotpointercapture lostpointercapture auxclick securitypolicyviolation slotchange cancel close formdata ' +
    'selectionchange selectstart fullscreenchange beforetoggle').split(' ');
  function handler(o, p) {
    var key = '__' + p;
    def(o, p, function () { return this[key] === undefined ? null : this[key]; }, function (v) {
      put(this, key, typeof v === 'function' || isO(v) ? v : null);
    });
  }
  var DP = isO(D) ? Object.getPrototypeOf(D) : null;
  for (var i = 0; i < names.length; i++) {
    if (HP && !has(HP, 'onclick')) handler(HP, 'on' + names[i]);
    handler(DP, 'on' + names[i]);
  }
})();

// ---- Event completions and the missing event constructors
(function () {
  var E = W.Event;
  if (typeof E !== 'function') return;
  var EvP = E.prototype;
  def(EvP, 'timeStamp', function () { return P.now(); });
  val(EvP, 'composed', false);
  val(EvP, 'isTrusted', false);
  val(EvP, 'srcElement', null);
  fn(EvP, 'initEvent', noop);
  fn(EvP, 'composedPath', function composedPath() {
    var p = [];
    for (var n = this.target; n && p.length < 100000; n = n.parentNode) p.push(n);
    if (p.length) p.push(W);
    return p;
  });
  var phases = { NONE: 0, CAPTURING_PHASE: 1, AT_TARGET: 2, BUBBLING_PHASE: 3 };
  for (var k in phases) { val(EvP, k, phases[k]); val(E, k, phases[k]); }
  // The defaults of the fields an init leaves out, by type as the event interfaces declare them.
  var NULLS = { detail: 1, data: 1, relatedTarget: 1, error: 1, reason: 1, promise: 1, state: 1, view: 1, source: 1,
    dataTransfer: 1, clipboardData: 1, submitter: 1, formData: 1, storageArea: 1, key: 1, oldValue: 1, newValue: 1 };
  var TEXTS = { code: 1, locale: 1, inputType: 1, newURL: 1, oldURL: 1, propertyName: 1, animationName: 1,
    pseudoElement: 1, origin: 1, lastEventId: 1, message: 1, filename: 1, pointerType: 1, media: 1, oldState: 1,
    newState: 1, url: 1 };
  var BOOLS = { persisted: 1, wasClean: 1, ctrlKey: 1, shiftKey: 1, altKey: 1, metaKey: 1, repeat: 1, isComposing: 1,
    isPrimary: 1, lengthComputable: 1, matches: 1 };
  var LISTS = { ports: 1, touches: 1, targetTouches: 1, changedTouches: 1 };
  var SKIP = { bubbles: 1, cancelable: 1, composed: 1 };
  function maker(name, fields) {
    if (typeof W[name] === 'function') return;
    var C2 = function (type, init) {
      var ev, o = isO(init) ? init : {};
      try { ev = new E(type, o); } catch (e) { ev = { type: String(type), bubbles: !!o.bubbles, cancelable: !!o.cancelable }; }
      for (var key in o) if (!SKIP[key]) put(ev, key, o[key]);
      for (var i = 0; i < fields.length; i++) {
        var f = fields[i], text = f.charAt(f.length - 1) === '$';
        if (text) f = f.slice(0, -1);
        if (!(f in o)) put(ev, f, text || TEXTS[f] ? '' : NULLS[f] ? null : BOOLS[f] ? false : LISTS[f] ? [] : 0);
      }
      try { Object.setPrototypeOf(ev, C2.prototype); } catch (e) {}
      return ev;
    };
    try { defProp(C2, 'name', { value: name, configurable: true }); } catch (e) {}
    C2.prototype = Object.create(EvP, { constructor: { value: C2, writable: true, configurable: true } });
    put(W, name, C2);
  }
  var MOUSE = 'clientX clientY screenX screenY pageX pageY offsetX offsetY button buttons ctrlKey shiftKey altKey metaKey relatedTarget movementX movementY';
  var TABLE = {
    UIEvent: 'detail view', MouseEvent: MOUSE,
    PointerEvent: 'pointerId pointerType clientX clientY pageX pageY screenX screenY button buttons isPrimary pressure width height',
    KeyboardEvent: 'key code keyCode which charCode ctrlKey shiftKey altKey metaKey repeat location isComposing',
    TouchEvent: 'touches targetTouches changedTouches', FocusEvent: 'relatedTarget', InputEvent: 'data inputType isComposing',
    WheelEvent: 'deltaX deltaY deltaZ deltaMode clientX clientY', MessageEvent: 'data origin lastEventId source ports',
    ErrorEvent: 'message filename lineno colno error', PromiseRejectionEvent: 'promise reason',
    ProgressEvent: 'lengthComputable loaded total', TransitionEvent: 'propertyName elapsedTime pseudoElement',
    AnimationEvent: 'animationName elapsedTime pseudoElement', PopStateEvent: 'state', HashChangeEvent: 'oldURL newURL',
    PageTransitionEvent: 'persisted', StorageEvent: 'key oldValue newValue url storageArea', CloseEvent: 'code reason$ wasClean',
    DragEvent: 'dataTransfer', ClipboardEvent: 'clipboardData', BeforeUnloadEvent: '', CompositionEvent: 'data',
    SubmitEvent: 'submitter', FormDataEvent: 'formData', ToggleEvent: 'oldState newState', SecurityPolicyViolationEvent: '',
    MediaQueryListEvent: 'matches media', DeviceMotionEvent: '', DeviceOrientationEvent: '', GamepadEvent: '',
    MutationEvent: '', CustomEvent: 'detail' };
  for (var n in TABLE) maker(n, TABLE[n] ? TABLE[n].split(' ') : []);
})();

// ---- Constructors of elements
if (isO(D)) {
  fn(W, 'Image', function Image(w, h) {
    var e = D.createElement('img');
    if (w !== undefined) e.setAttribute('width', String(w));
    if (h !== undefined) e.setAttribute('height', String(h));
    return e;
  });
  fn(W, 'Audio', function Audio(src) {
    var e = D.createElement('audio');
    if (src !== undefined) e.setAttribute('src', String(src));
    return e;
  });
  fn(W, 'Option', function Option(text, value, defaultSelected, selected) {
    var e = D.createElement('option');
    if (text !== undefined) e.textContent = String(text);
    if (value !== undefined) e.setAttribute('value', String(value));
    if (defaultSelected) e.setAttribute('selected', '');
    if (selected) put(e, 'selected', true);
    return e;
  });
}

// ---- CSS: escape and supports are the natives'; the rest of the namespace is completed here
// (registerProperty by the platform block).
(function () {
  if (!isO(W.CSS)) put(W, 'CSS', {});
  var C = W.CSS, more = {
    px: function px(n) { return { value: num(n, 0), unit: 'px', toString: function () { return this.value + 'px'; } }; },
    number: function number(n) { return { value: num(n, 0), unit: 'number', toString: function () { return String(this.value); } }; },
    paintWorklet: { addModule: resolved(undefined) },
    highlights: new Map()
  };
  for (var k in more) if (!(k in C)) put(C, k, more[k]);
})();

// ---- Interface objects that pages test for: the per-tag element interfaces
(function () {
  var reg = read(W, '__tamrel_tagproto');
  try { delete W.__tamrel_tagproto; } catch (e) {}
  if (!HP) return;
  function illegal(name) {
    var f = function () { throw new TypeError('Illegal constructor'); };
    try { defProp(f, 'name', { value: name, configurable: true }); } catch (e) {}
    return f;
  }
  var TAGS = ['Anchor a', 'Area area', 'Base base', 'Body body', 'BR br', 'Button button', 'Canvas canvas', 'Data data',
    'DataList datalist', 'Details details', 'Dialog dialog', 'Directory dir', 'Div div', 'DList dl', 'Embed embed',
    'FieldSet fieldset', 'Font font', 'Form form', 'Frame frame', 'FrameSet frameset', 'Head head',
    'Heading h1 h2 h3 h4 h5 h6', 'HR hr', 'Html html', 'IFrame iframe', 'Image img', 'Input input', 'Label label',
    'Legend legend', 'LI li', 'Link link', 'Map map', 'Marquee marquee', 'Menu menu', 'Meta meta', 'Meter meter',
    'Mod ins del', 'Object object', 'OList ol', 'OptGroup optgroup', 'Option option', 'Output output', 'Paragraph p', 'Param param', 'Picture picture', 'Pre pre listing xmp',
    'Progress progress', 'Quote q blockquote', 'Script script', 'Select select', 'Slot slot', 'Source source',
    'Span span', 'Style style', 'TableCaption caption', 'TableCell td th', 'TableCol col colgroup', 'Table table',
    'TableRow tr', 'TableSection thead tbody tfoot', 'Template template', 'TextArea textarea', 'Time time',
    'Title title', 'Track track', 'UList ul', 'Audio audio', 'Video video'];
  var protos = {};
  function iface(short, parent, tags) {
    var name = 'HTML' + short + 'Element', C3 = W[name], p;
    // The natives' marker interfaces come with a prototype of their own that lacks the string tag.
    if (typeof C3 === 'function' && isO(C3.prototype) && Object.getPrototypeOf(C3.prototype) === parent) {
      p = C3.prototype;
      if (!Object.prototype.hasOwnProperty.call(p, Symbol.toStringTag))
        try { defProp(p, Symbol.toStringTag, { value: name, configurable: true }); } catch (e) {}
    } else {
      p = Object.create(parent);
      if (typeof C3 === 'function') try { C3.prototype = p; } catch (e) {}
      if (typeof C3 !== 'function' || C3.prototype !== p) C3 = illegal(name);
      try { defProp(C3, 'prototype', { value: p }); } catch (e) {}
      put(p, 'constructor', C3);
      try { defProp(p, Symbol.toStringTag, { value: name, configurable: true }); } catch (e) {}
      put(W, name, C3);
    }
    protos[short] = p;
    if (typeof reg === 'function') for (var i = 0; i < tags.length; i++) try { reg(tags[i], p); } catch (e) {}
  }
  iface('Media', HP, []);
  for (var t = 0; t < TAGS.length; t++) {
    var parts = TAGS[t].split(' '), short = parts.shift();
    iface(short, short === 'Audio' || short === 'Video' ? protos.Media : HP, parts);
  }
  for (var c = 0; c < CANVAS_OWN.length; c++) try { defProp(protos.Canvas, CANVAS_OWN[c][0], CANVAS_OWN[c][1]); } catch (e) {}
  // Members move to the interfaces that own them.
  var OWN = { checked: 'Input', accept: 'Input', defaultChecked: 'Input', indeterminate: 'Input', list: 'Input',
    step: 'Input', stepDown: 'Input', stepUp: 'Input', valueAsNumber: 'Input', valueAsDate: 'Input', files: 'Input',
    multiple: 'Input Select', placeholder: 'Input TextArea', maxLength: 'Input TextArea', minLength: 'Input TextArea',
    rows: 'TextArea FrameSet', cols: 'TextArea FrameSet', selected: 'Option', defaultSelected: 'Option',
    src: 'Embed Frame IFrame Image Input Media Script Source Track', href: 'Anchor Area Link Base',
    protocol: 'Anchor Area', host: 'Anchor Area', hostname: 'Anchor Area', port: 'Anchor Area',
    pathname: 'Anchor Area', search: 'Anchor Area', hash: 'Anchor Area', origin: 'Anchor Area',
    value: 'Button Input Select TextArea', alt: 'Area Image Input', name: 'Button Input Select TextArea',
    disabled: 'Button Input Select TextArea Link Style',
    action: 'Form', method: 'Form', enctype: 'Form', noValidate: 'Form', acceptCharset: 'Form',
    htmlFor: 'Label Output', colSpan: 'TableCell', rowSpan: 'TableCell', headers: 'TableCell', scope: 'TableCell',
    abbr: 'TableCell', poster: 'Video', autoplay: 'Media', loop: 'Media', muted: 'Media', controls: 'Media',
    preload: 'Media', playsInline: 'Video', defer: 'Script', async: 'Script', noModule: 'Script', integrity: 'Script Link',
    charset: 'Script Meta', media: 'Link Style Source Meta', srcset: 'Image Source', sizes: 'Image Source Link',
    rel: 'Anchor Area Link', target: 'Anchor Area Base Form', download: 'Anchor Area', hreflang: 'Anchor Link',
    ping: 'Anchor Area', open: 'Details Dialog', reversed: 'OList', start: 'OList', span: 'TableCol', useMap: 'Image',
    isMap: 'Image', coords: 'Area Anchor', shape: 'Area Anchor', dateTime: 'Time Mod', cite: 'Quote Mod',
    wrap: 'TextArea', srcdoc: 'IFrame', sandbox: 'IFrame', allow: 'IFrame', allowFullscreen: 'IFrame',
    currentSrc: 'Image Media', kind: 'Track', srclang: 'Track', label: 'Track Option OptGroup', default: 'Track',
    decoding: 'Image',
    loading: 'Image IFrame', crossOrigin: 'Image Script Link Media', referrerPolicy: 'Anchor Area Image IFrame Link Script',
    formAction: 'Button Input', formMethod: 'Button Input', formTarget: 'Button Input', formNoValidate: 'Button Input',
    min: 'Input Meter', max: 'Input Meter Progress', pattern: 'Input', required: 'Input Select TextArea',
    readOnly: 'Input TextArea', size: 'Input Select', as: 'Link', content: 'Template', httpEquiv: 'Meta',
    complete: 'Image', naturalWidth: 'Image', naturalHeight: 'Image', decode: 'Image',
    text: 'Anchor Option Script Title', show: 'Dialog', showModal: 'Dialog', close: 'Dialog', returnValue: 'Dialog',
    readyState: 'Media Track' };
  ('networkState paused ended seeking currentTime duration volume playbackRate defaultPlaybackRate error play ' +
    'pause load canPlayType buffered played seekable NETWORK_EMPTY NETWORK_IDLE NETWORK_LOADING NETWORK_NO_SOURCE ' +
    'HAVE_NOTHING HAVE_METADATA HAVE_CURRENT_DATA HAVE_FUTURE_DATA HAVE_ENOUGH_DATA').split(' ')
    .forEach(function (k) { OWN[k] = 'Media'; });
  function move(from, prop, to) {
    var d = Object.getOwnPropertyDescriptor(from, prop);
    if (!d || !d.configurable) return false;
    for (var i = 0; i < to.length; i++) if (to[i] && !Object.prototype.hasOwnProperty.call(to[i], prop)) defProp(to[i], prop, d);
    delete from[prop];
    return true;
  }
  for (var prop in OWN) {
    var to = OWN[prop].split(' ').map(function (s) { return protos[s]; });
    try { if (!move(EP, prop, to)) move(HP, prop, to); } catch (e) {}
  }
  if (EP !== HP) ['innerText', 'outerText', 'offsetParent', 'offsetTop', 'offsetLeft', 'offsetWidth', 'offsetHeight']
    .forEach(function (k) { try { move(EP, k, [HP]); } catch (e) {} });
  if (typeof EP.getAttribute === 'function') {
    // The control natives serve the form controls; the other elements keep reflecting the attribute.
    attrAcc(HP, 'name', 'name');
    attrAcc(HP, 'disabled', 'disabled', 'bool');
    ['Data', 'LI', 'Meter', 'Option', 'Output', 'Param', 'Progress'].forEach(function (s) { attrAcc(protos[s], 'value', 'value'); });
    attrAcc(protos.Meta, 'content', 'content');
    attrAcc(protos.Meta, 'scheme', 'scheme');
    attrAcc(protos.Meta, 'httpEquiv', 'http-equiv');
    attrAcc(protos.Body, 'text', 'text');
  }
  // The other element interfaces pages test for; they are never constructed.
  var SVG = ['SVGElement', 'SVGSVGElement', 'SVGGraphicsElement', 'SVGPathElement', 'SVGUseElement', 'SVGGElement',
    'SVGCircleElement', 'SVGRectElement', 'SVGLineElement', 'SVGTextElement', 'SVGImageElement', 'SVGAnimateElement',
    'MathMLElement'];
  for (var s = 0; s < SVG.length; s++) if (typeof W[SVG[s]] !== 'function') {
    var f = illegal(SVG[s]);
    f.prototype = Object.create(EP || OP, { constructor: { value: f, writable: true, configurable: true } });
    put(W, SVG[s], f);
  }
  var BARE = ['Attr', 'NamedNodeMap', 'HTMLCollection', 'NodeList', 'DOMTokenList', 'DOMStringMap', 'CSSStyleDeclaration',
    'StyleSheet', 'CSSRule', 'MediaList', 'HTMLUnknownElement', 'HTMLAllCollection',
    'ValidityState', 'TimeRanges', 'TextTrack', 'TextTrackList', 'FileList', 'Plugin', 'PluginArray', 'MimeType',
    'MimeTypeArray', 'BarProp', 'History', 'Navigator', 'Screen', 'Location', 'Storage', 'Performance',
    'PerformanceEntry', 'PerformanceMark', 'PerformanceMeasure', 'MutationRecord',
    'CSSMediaRule', 'CSSImportRule', 'CSSFontFaceRule', 'CSSKeyframesRule', 'CSSKeyframeRule',
    'CSSSupportsRule', 'CSSNamespaceRule', 'CSSPageRule', 'FontFace', 'FontFaceSet', 'FontFaceSetLoadEvent'];
  for (var b = 0; b < BARE.length; b++) if (typeof W[BARE[b]] !== 'function') put(W, BARE[b], illegal(BARE[b]));
  // The window's singletons are instances of their interfaces: history instanceof History holds.
  var ONE = { History: 'history', Navigator: 'navigator', Screen: 'screen', Location: 'location', Performance: 'performance' };
  for (var iname in ONE) {
    var inst = read(W, ONE[iname]), ip = isO(inst) ? Object.getPrototypeOf(inst) : null, ctor = W[iname];
    if (!ip || ip === OP || typeof ctor !== 'function') continue;
    try {
      defProp(ctor, 'prototype', { value: ip, writable: false, enumerable: false, configurable: false });
      if (!OP.hasOwnProperty.call(ip, 'constructor')) defProp(ip, 'constructor', { value: ctor, writable: true, configurable: true });
    } catch (e) {}
  }
  val(W, 'HTMLFormControlsCollection', W.HTMLCollection);
  val(W, 'HTMLOptionsCollection', W.HTMLCollection);
  if (typeof W.Document !== 'function') put(W, 'Document', function Document() {});
  val(W, 'HTMLDocument', W.Document);
})();
})();
