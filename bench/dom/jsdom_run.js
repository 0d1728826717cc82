// Runs a page in jsdom (a reference program only) as bench/dom's third peer: its scripts run, and
// console.log lines go to standard output as they are. After the load event it prints
// "load_end ms", the time from the start of the page's parse to the end of its load event.
//   node bench/dom/jsdom_run.js PAGE.html
'use strict';
const fs = require('fs');
const path = require('path');
const { JSDOM, VirtualConsole } = require(path.join(__dirname, '../peers/jsdom/node_modules/jsdom'));

const file = process.argv[2];
const html = fs.readFileSync(file, 'utf8');
const vc = new VirtualConsole();
vc.on('log', (...a) => console.log(a.join(' ')));
vc.on('jsdomError', (e) => console.log('error ' + (e && e.message)));
const start = performance.now();
const dom = new JSDOM(html, { runScripts: 'dangerously', pretendToBeVisual: true, virtualConsole: vc,
                              url: 'file://' + path.resolve(file) });
dom.window.addEventListener('load', () => {
  setTimeout(() => {
    console.log('load_end ' + (performance.now() - start).toFixed(1));
    dom.window.close();
  }, 0);
});
