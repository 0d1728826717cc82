// The input script: the shell's clicks and keys reach the page through __tamrel_in.click (x, y),
// __tamrel_in.key (key, character, modifiers) and __tamrel_in.caret (). It runs once per
// document as the body of a function whose one parameter, melde, is the private reporter: a call
// melde(-1e9, code) stores the report word, melde(-(slot + 2) * 1e9, value) one caret number.
// The reporter never leaves this closure: it is only ever called directly, so no page-made
// prototype method sees it. Every walk over page content stops after LIMIT steps.
'use strict';
var G = typeof globalThis === 'object' && globalThis ? globalThis : typeof window === 'object' ? window : this;
if (!G) return;
var LIMIT = 4096;
var EDITABLE_TYPES = { '': 1, text: 1, search: 1, email: 1, password: 1, url: 1, tel: 1, number: 1 };
var KEY_CODES = { Backspace: 8, Tab: 9, Enter: 13, Escape: 27, ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39,
  ArrowDown: 40, Delete: 46, Home: 36, End: 35 };
var SUBMITTERS = 'button:not([type]),button[type=submit],input[type=submit],input[type=image]';
var TABBABLE = 'input,textarea,select,button,a[href],[tabindex]';
var doc = null;
var measurer = null;
var measurerTried = false;
var formsPatched = false;
var busy = false;

function report(code) {
  try { melde(-1e9, code); } catch (e) { /* the shell then sees no answer */ }
}
function slot(i, v) {
  try { melde(-(i + 2) * 1e9, v); } catch (e) { /* the slot keeps its older value */ }
}

function tag(el) {
  try { return el && typeof el.tagName === 'string' ? el.tagName.toUpperCase() : ''; } catch (e) { return ''; }
}
function attr(el, name) {
  try { return el.getAttribute(name); } catch (e) { return null; }
}
function hasAttr(el, name) {
  try { return el.hasAttribute(name); } catch (e) { return false; }
}
function lower(v) { return v === null || v === undefined ? '' : String(v).toLowerCase(); }
function isElement(n) {
  try { return !!n && n.nodeType === 1; } catch (e) { return false; }
}
function parentElementOf(n) {
  try { var p = n.parentNode; return isElement(p) ? p : null; } catch (e) { return null; }
}
function disabled(el) {
  try { return !!el.disabled || hasAttr(el, 'disabled'); } catch (e) { return false; }
}
function typeProp(el) {
  try { return lower(el.type !== undefined ? el.type : attr(el, 'type')); } catch (e) { return ''; }
}
function valueOf(el) {
  try { var v = el.value; return v === null || v === undefined ? '' : String(v); } catch (e) { return ''; }
}

function editable(el) {
  var t = tag(el);
  if (t !== 'TEXTAREA' && !(t === 'INPUT' && EDITABLE_TYPES[lower(attr(el, 'type'))] === 1)) return false;
  if (disabled(el) || hasAttr(el, 'readonly')) return false;
  try { if (el.readOnly) return false; } catch (e) { /* no readOnly property */ }
  return true;
}

function active() {
  try { var a = doc.activeElement; return isElement(a) ? a : null; } catch (e) { return null; }
}
function body() {
  try { return doc.body || doc.documentElement; } catch (e) { return null; }
}

// ---- Caret and selection of a text control

function caretOf(el) {
  var n = valueOf(el).length;
  var s = el.__kxS, e = el.__kxE;
  if (typeof s !== 'number' || !(s >= 0 && s <= n)) s = n;
  if (typeof e !== 'number' || !(e >= s && e <= n)) e = s;
  return [s, e];
}
function setCaret(el, s, e) {
  el.__kxS = s;
  el.__kxE = e;
  try { if (typeof el.setSelectionRange === 'function') el.setSelectionRange(s, e); } catch (x) { /* ignored */ }
}

// ---- Events

function make(cls, type, opts) {
  var ev = null;
  try {
    var C = G[cls];
    if (typeof C === 'function') ev = new C(type, opts);
  } catch (e) { ev = null; }
  if (!ev) {
    try {
      ev = doc.createEvent('Event');
      ev.initEvent(type, !!opts.bubbles, !!opts.cancelable);
    } catch (e) { return null; }
  }
  for (var k in opts) {
    try { if (ev[k] === undefined) ev[k] = opts[k]; } catch (e) { /* kept */ }
  }
  return ev;
}
// True unless a listener cancelled the event.
function fire(target, cls, type, opts) {
  if (!target) return true;
  var ev = make(cls, type, opts);
  if (!ev) return true;
  try { return target.dispatchEvent(ev) !== false; } catch (e) { return true; }
}
function fireMouse(target, type, x, y, buttons) {
  var opts = { bubbles: true, cancelable: true, composed: true, clientX: x, clientY: y, screenX: x, screenY: y,
    button: 0, buttons: buttons, detail: 1, view: G, pointerId: 1, pointerType: 'mouse', isPrimary: true };
  var cls = type.slice(0, 7) === 'pointer' && typeof G.PointerEvent === 'function' ? 'PointerEvent' : 'MouseEvent';
  return fire(target, cls, type, opts);
}
function firePlain(target, type, bubbles, composed) {
  return fire(target, 'Event', type, { bubbles: bubbles, cancelable: false, composed: composed });
}
function fireKey(target, type, k, ch, mods) {
  var code = KEY_CODES[k];
  if (code === undefined) code = k.length === 1 ? k.toUpperCase().charCodeAt(0) : 0;
  var charCode = 0;
  if (type === 'keypress') charCode = ch.length === 1 ? ch.charCodeAt(0) : code;
  return fire(target, 'KeyboardEvent', type, { key: k, code: '', bubbles: true, cancelable: true, composed: true,
    view: G, keyCode: code, which: code, charCode: charCode, ctrlKey: (mods & 1) !== 0, shiftKey: (mods & 2) !== 0,
    altKey: (mods & 4) !== 0 });
}

// ---- Focus

function focusable(el) {
  for (var i = 0; el && i < LIMIT; i++, el = parentElementOf(el)) {
    var t = tag(el);
    if (editable(el) || t === 'BUTTON' || t === 'SELECT' || t === 'INPUT' || t === 'TEXTAREA') return el;
    if (t === 'A' && hasAttr(el, 'href')) return el;
    if (hasAttr(el, 'tabindex')) return el;
    try { if (el.isContentEditable === true || lower(attr(el, 'contenteditable')) === 'true') return el; } catch (e) { /* no */ }
  }
  return null;
}
function labelControl(el) {
  var lab = null;
  for (var i = 0; el && i < LIMIT; i++, el = parentElementOf(el))
    if (tag(el) === 'LABEL') { lab = el; break; }
  if (!lab) return null;
  var id = attr(lab, 'for');
  try {
    if (id !== null) return doc.getElementById(id);
    return lab.querySelector('input,textarea,select,button');
  } catch (e) { return null; }
}
function changeCheck(el) {
  var held = el.__kxV;
  el.__kxV = undefined;
  if (held !== undefined && held !== valueOf(el)) firePlain(el, 'change', true, false);
}
function focusTo(f) {
  var a = active();
  if (f === a) return;
  if (a && editable(a)) changeCheck(a);
  if (a && a !== body()) { try { a.blur(); } catch (e) { /* ignored */ } }
  if (f) {
    try { f.focus(); } catch (e) { /* ignored */ }
    if (editable(f)) { var n = valueOf(f).length; setCaret(f, n, n); }
  }
}

// ---- Check boxes and radio buttons

function toggle(el) {
  if (tag(el) !== 'INPUT' || disabled(el)) return null;
  var t = typeProp(el);
  if (t !== 'checkbox' && t !== 'radio') return null;
  var was;
  try { was = !!el.checked; } catch (e) { return null; }
  if (t === 'radio' && was) return null;
  try { el.checked = t === 'radio' ? true : !was; } catch (e) { return null; }
  return { el: el, was: was };
}
function afterToggle(tg, cancelled) {
  if (cancelled) { try { tg.el.checked = tg.was; } catch (e) { /* ignored */ } return; }
  fire(tg.el, 'Event', 'input', { bubbles: true, cancelable: false, composed: true });
  firePlain(tg.el, 'change', true, false);
}

// ---- Forms

function formOf(el) {
  try { if (el.form && tag(el.form) === 'FORM') return el.form; } catch (e) { /* walk up */ }
  for (var i = 0, p = parentElementOf(el); p && i < LIMIT; i++, p = parentElementOf(p))
    if (tag(p) === 'FORM') return p;
  return null;
}
function submitterOf(el) {
  for (var i = 0; el && i < LIMIT; i++, el = parentElementOf(el)) {
    var t = tag(el);
    if (t === 'BUTTON') {
      var bt = attr(el, 'type');
      return lower(bt === null ? 'submit' : bt) === 'submit' && !disabled(el) ? el : null;
    }
    if (t === 'INPUT') {
      var it = typeProp(el);
      return (it === 'submit' || it === 'image') && !disabled(el) ? el : null;
    }
  }
  return null;
}
function enc(v) { return encodeURIComponent(v).split('%20').join('+'); }
function formQuery(form, submitter) {
  var out = [];
  var list;
  try { list = form.querySelectorAll('input,select,textarea,button'); } catch (e) { return ''; }
  var n = Math.min(list.length >>> 0, LIMIT);
  for (var i = 0; i < n; i++) {
    var el = list[i];
    var name = attr(el, 'name');
    if (name === null || disabled(el)) continue;
    var t = tag(el), ty = t === 'INPUT' ? typeProp(el) : '', v = null;
    if (t === 'BUTTON' || ty === 'submit' || ty === 'image' || ty === 'button' || ty === 'reset') {
      if (el !== submitter) continue;
      v = valueOf(el);
    } else if (ty === 'checkbox' || ty === 'radio') {
      var on = false;
      try { on = !!el.checked; } catch (e) { on = false; }
      if (!on) continue;
      v = attr(el, 'value');
      if (v === null) v = 'on';
    } else if (ty === 'file') {
      continue;
    } else if (t === 'SELECT') {
      var opt = null;
      try { opt = el.querySelector('option[selected]') || el.querySelector('option'); } catch (e) { opt = null; }
      if (!opt) continue;
      v = attr(opt, 'value');
      if (v === null) { try { v = String(opt.textContent); } catch (e) { v = ''; } }
    } else if (t === 'TEXTAREA') {
      try { v = el.value; } catch (e) { v = null; }
      if (v === null || v === undefined) { try { v = String(el.textContent); } catch (e) { v = ''; } }
    } else {
      v = valueOf(el);
    }
    out.push(enc(name) + '=' + enc(String(v)));
  }
  return out.join('&');
}
function navigate(form, submitter) {
  var method = submitter ? attr(submitter, 'formmethod') : null;
  if (method === null) method = attr(form, 'method');
  if (lower(method === null ? 'get' : method) !== 'get') return;
  var here = '';
  try { here = String(G.location.href); } catch (e) { here = ''; }
  var action = submitter ? attr(submitter, 'formaction') : null;
  if (action === null) action = attr(form, 'action');
  if (action === null) action = here;
  var url;
  try { url = new G.URL(action, here).href; } catch (e) { url = String(action); }
  var cut = url.indexOf('#');
  if (cut >= 0) url = url.slice(0, cut);
  cut = url.indexOf('?');
  if (cut >= 0) url = url.slice(0, cut);
  url += '?' + formQuery(form, submitter);
  try { G.location.href = url; } catch (e) { /* refused */ }
}
function submit(form, submitter) {
  var cls = typeof G.SubmitEvent === 'function' ? 'SubmitEvent' : 'Event';
  if (!fire(form, cls, 'submit', { bubbles: true, cancelable: true, submitter: submitter || null })) return;
  navigate(form, submitter || null);
}
function patchForms() {
  if (formsPatched) return;
  var f;
  try { f = doc.querySelector('form'); } catch (e) { return; }
  if (!f) return;
  formsPatched = true;
  var p = f;
  for (var i = 0; p && i < LIMIT; i++) {
    try { if (Object.prototype.hasOwnProperty.call(p, 'submit')) break; p = Object.getPrototypeOf(p); } catch (e) { return; }
  }
  if (!p) return;
  try {
    Object.defineProperty(p, 'submit', { value: function submit() { if (tag(this) === 'FORM') navigate(this, null); },
      writable: true, enumerable: false, configurable: true });
  } catch (e) { /* kept */ }
  try {
    Object.defineProperty(p, 'requestSubmit', { value: function requestSubmit(s) {
      if (tag(this) === 'FORM') submit(this, s === undefined ? null : s); },
      writable: true, enumerable: false, configurable: true });
  } catch (e) { /* kept */ }
}

// ---- Editing

function valueSetter(el) {
  var p;
  try { p = Object.getPrototypeOf(el); } catch (e) { return null; }
  for (var i = 0; p && i < LIMIT; i++) {
    try {
      var d = Object.getOwnPropertyDescriptor(p, 'value');
      if (d) return typeof d.set === 'function' ? d.set : null;
      p = Object.getPrototypeOf(p);
    } catch (e) { return null; }
  }
  return null;
}
function edit(el, s, e, t, inputType) {
  var v = valueOf(el);
  if (t !== '') {
    var max = -1;
    try { max = Number(el.maxLength); } catch (x) { max = -1; }
    if (max > 0 && v.length - (e - s) + t.length > max) return;
  }
  var data = t === '' ? null : t;
  var opts = { bubbles: true, cancelable: true, composed: true, inputType: inputType, data: data };
  if (!fire(el, 'InputEvent', 'beforeinput', opts)) return;
  var nv = v.slice(0, s) + t + v.slice(e);
  var set = valueSetter(el);
  try { if (set) set.call(el, nv); else el.value = nv; } catch (x) { return; }
  setCaret(el, s + t.length, s + t.length);
  fire(el, 'InputEvent', 'input', { bubbles: true, cancelable: false, composed: true, inputType: inputType, data: data });
}
function enterInInput(el) {
  changeCheck(el);
  el.__kxV = valueOf(el);
  var form = formOf(el);
  if (!form) return;
  var b = null;
  try { b = form.querySelector(SUBMITTERS); } catch (e) { b = null; }
  if (b && !disabled(b)) {
    if (fireMouse(b, 'click', 0, 0, 0)) submit(form, b);
    return;
  }
  submit(form, null);
}
function tabMove(target, back) {
  var list;
  try { list = doc.querySelectorAll(TABBABLE); } catch (e) { return; }
  var n = Math.min(list.length >>> 0, LIMIT), c = [], at = -1;
  for (var i = 0; i < n; i++) {
    var el = list[i];
    if (disabled(el) || attr(el, 'tabindex') === '-1' || tag(el) === 'INPUT' && typeProp(el) === 'hidden') continue;
    if (el === target) at = c.length;
    c.push(el);
  }
  if (c.length === 0) return;
  var k = at < 0 ? (back ? c.length - 1 : 0) : (at + (back ? c.length - 1 : 1)) % c.length;
  var f = c[k];
  focusTo(f);
  if (editable(f)) setCaret(f, 0, valueOf(f).length);
}

// ---- Caret numbers for the shell

function px(v, d) {
  var n = parseFloat(v);
  return n === n ? n : d;
}
function measure(font, text) {
  if (!measurerTried) {
    measurerTried = true;
    try { measurer = doc.createElement('canvas').getContext('2d') || null; } catch (e) { measurer = null; }
  }
  if (!measurer) return -1;
  try {
    measurer.font = font;
    var w = measurer.measureText(text).width;
    return typeof w === 'number' && w >= 0 ? w : -1;
  } catch (e) { return -1; }
}
function caret() {
  var el = active();
  if (!el || !editable(el)) { slot(4, 0); return; }
  try {
    var cs = G.getComputedStyle(el);
    if (!cs) { slot(4, 0); return; }
    var r = el.getBoundingClientRect();
    var ce = caretOf(el)[1];
    var lines = valueOf(el).slice(0, ce).split('\n');
    var line = lines[lines.length - 1];
    if (lower(attr(el, 'type')) === 'password') line = Array(line.length + 1).join('\u2022');
    var c = line.length;
    var fs = px(cs.fontSize, 16);
    var family = cs.fontFamily;
    if (!family && typeof cs.getPropertyValue === 'function') family = cs.getPropertyValue('font-family');
    if (!family) family = 'sans-serif';
    var font = (cs.fontWeight || '400') + ' ' + (cs.fontSize || '16px') + ' ' + family;
    var w = c === 0 ? 0 : measure(font, line);
    if (!(w >= 0)) w = c * fs * 0.55;
    var h = Math.round(fs * 1.2);
    var x = r.left + px(cs.borderLeftWidth, 0) + px(cs.paddingLeft, 0) + w;
    var y = r.top + (r.height - h) / 2;
    if (tag(el) === 'TEXTAREA') {
      var lh = px(cs.lineHeight, NaN);
      if (!(lh === lh)) lh = fs * 1.2;
      y = r.top + px(cs.borderTopWidth, 0) + px(cs.paddingTop, 0) + (lines.length - 1) * lh + (lh - h) / 2;
    }
    if (x > r.right - 2) x = r.right - 2;
    var m = /rgba?\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)/.exec(String(cs.color));
    var colour = m ? Number(m[1]) * 65536 + Number(m[2]) * 256 + Number(m[3]) : 0;
    var sx = Number(G.scrollX), sy = Number(G.scrollY);
    if (!(sx === sx)) sx = 0;
    if (!(sy === sy)) { sy = Number(G.pageYOffset); if (!(sy === sy)) sy = 0; }
    slot(0, x + sx);
    slot(1, y + sy);
    slot(2, h);
    slot(3, colour);
    slot(4, 1);
  } catch (e) {
    slot(4, 0);
  }
}
function finish(code) {
  var a = active();
  if (a && editable(a)) {
    code |= 2;
    if (a.__kxV === undefined) a.__kxV = valueOf(a);
  }
  caret();
  report(code);
}

// ---- Click and key

function click(x, y) {
  doc = G.document;
  patchForms();
  var el = null;
  try { el = doc.elementFromPoint(x, y); } catch (e) { el = null; }
  if (!isElement(el)) { report(1); return; }
  var down = fireMouse(el, 'pointerdown', x, y, 1) && fireMouse(el, 'mousedown', x, y, 1);
  if (down) {
    var f = focusable(el);
    if (!f) { var lc = labelControl(el); f = lc && editable(lc) ? lc : null; }
    focusTo(f);
  }
  fireMouse(el, 'pointerup', x, y, 0);
  fireMouse(el, 'mouseup', x, y, 0);
  var tg = toggle(el);
  var ok = fireMouse(el, 'click', x, y, 0);
  if (tg) {
    afterToggle(tg, !ok);
  } else if (ok) {
    var sub = submitterOf(el);
    var form = sub ? formOf(sub) : null;
    if (sub && form) {
      submit(form, sub);
    } else if (!sub) {
      var ctl = labelControl(el);
      var inside = false;
      for (var i = 0, p = el; ctl && p && i < LIMIT; i++, p = parentElementOf(p)) if (p === ctl) { inside = true; break; }
      if (ctl && !inside) {
        var t2 = toggle(ctl);
        var ok2 = fireMouse(ctl, 'click', x, y, 0);
        if (t2) afterToggle(t2, !ok2);
      }
    }
  }
  finish(ok ? 1 : 0);
}

function key(k, ch, mods) {
  doc = G.document;
  patchForms();
  k = String(k);
  ch = String(ch);
  mods = mods | 0;
  var target = active() || body();
  var ed = !!target && editable(target);
  if (!fireKey(target, 'keydown', k, ch, mods)) { caret(); report(ed ? 2 : 0); return; }
  if (ch !== '' || k === 'Enter') {
    if (!fireKey(target, 'keypress', ch !== '' ? ch : 'Enter', ch, mods)) { caret(); report(ed ? 2 : 0); return; }
  }
  if (ed) {
    var se = caretOf(target), s = se[0], e = se[1], n = valueOf(target).length;
    if ((mods & 1) !== 0 && (k === 'a' || k === 'A')) {
      setCaret(target, 0, n);
    } else if (ch !== '' && (mods & 1) === 0) {
      edit(target, s, e, ch, 'insertText');
    } else if (k === 'Backspace') {
      if (s < e) edit(target, s, e, '', 'deleteContentBackward');
      else if (s > 0) edit(target, s - 1, s, '', 'deleteContentBackward');
    } else if (k === 'Delete') {
      if (s < e) edit(target, s, e, '', 'deleteContentForward');
      else if (s < n) edit(target, s, s + 1, '', 'deleteContentForward');
    } else if (k === 'ArrowLeft') {
      if (s < e) setCaret(target, s, s); else setCaret(target, s > 0 ? s - 1 : 0, s > 0 ? s - 1 : 0);
    } else if (k === 'ArrowRight') {
      if (s < e) setCaret(target, e, e); else setCaret(target, s < n ? s + 1 : n, s < n ? s + 1 : n);
    } else if (k === 'Home') {
      setCaret(target, 0, 0);
    } else if (k === 'End') {
      setCaret(target, n, n);
    } else if (k === 'Enter') {
      if (tag(target) === 'TEXTAREA') edit(target, s, e, '\n', 'insertLineBreak');
      else enterInInput(target);
    }
  }
  if (k === 'Tab') {
    if (ed) changeCheck(target);
    tabMove(active() || target, (mods & 2) !== 0);
  } else if (k === 'Escape' && ed) {
    changeCheck(target);
    try { target.blur(); } catch (x) { /* ignored */ }
  }
  fireKey(active() || body(), 'keyup', k, ch, mods);
  finish(0);
}

// A listener that calls these while a click or key is under way gets nothing done: input from
// the page itself never nests inside the user's.
var api = {
  click: function (x, y) {
    if (busy) return;
    busy = true;
    try { click(Number(x), Number(y)); } finally { busy = false; }
  },
  key: function (k, ch, mods) {
    if (busy) return;
    busy = true;
    try { key(k, ch, mods); } finally { busy = false; }
  },
  caret: function () {
    if (busy) return;
    busy = true;
    try { doc = G.document; caret(); } finally { busy = false; }
  }
};
try {
  Object.defineProperty(G, '__tamrel_in', { value: api, writable: true, enumerable: false, configurable: true });
} catch (e) {
  try { G.__tamrel_in = api; } catch (x) { /* gives up */ }
}
