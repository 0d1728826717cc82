// Recursion: fib(27), about 630,000 calls.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
out(fib(27));
