// Date.parse and toISOString rates, run alike by js_run, node --jitless and duk (tools/date_rate.sh).
// Each line: the case, operations per second, and a checksum that every engine must agree on.
var out = typeof print === 'function' ? print : console.log;
var N = typeof DATE_RATE_N === 'number' ? DATE_RATE_N : 200000;

function time(name, f) {
    var t0 = Date.now();
    var sum = f();
    var ms = Date.now() - t0;
    out(name + ' ' + Math.round(N / (ms > 0 ? ms : 1) * 1000) + ' ' + sum);
}

var iso = [], dateOnly = [], legacy = [], dates = [];
for (var i = 0; i < 64; i++) {
    var t = 1e12 + i * 987654321987;
    var d = new Date(t);
    dates.push(d);
    iso.push(d.toISOString());
    dateOnly.push(d.toISOString().slice(0, 10));
    legacy.push(d.toUTCString());
}

time('parse_iso_datetime', function () {
    var s = 0;
    for (var i = 0; i < N; i++) s += Date.parse(iso[i & 63]) % 1000003;
    return s;
});
time('parse_iso_date', function () {
    var s = 0;
    for (var i = 0; i < N; i++) s += Date.parse(dateOnly[i & 63]) % 1000003;
    return s;
});
time('parse_utc_string', function () {
    var s = 0;
    for (var i = 0; i < N; i++) s += Date.parse(legacy[i & 63]) % 1000003;
    return s;
});
time('to_iso_string', function () {
    var s = 0;
    for (var i = 0; i < N; i++) s += dates[i & 63].toISOString().charCodeAt(i % 24);
    return s;
});
