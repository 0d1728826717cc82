// Bindings of an enclosing constructed function read and written from inner functions, as
// navier-stokes keeps its grid sizes: 3 x 10^6 reads and 10^6 writes through one level out.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function Grid(w, h) {
  var width = w, height = h, rowSize = w + 2, touched = 0;
  var cells = new Array((w + 2) * (h + 2));
  for (var i = 0; i < cells.length; i++) cells[i] = i & 7;
  function sweep() {
    var s = 0;
    for (var j = 1; j <= height; j++) {
      var row = j * rowSize;
      for (var i = 1; i <= width; i++) { s += cells[row + i]; touched++; }
    }
    return s;
  }
  this.run = function (n) { var t = 0; for (var k = 0; k < n; k++) t = (t + sweep()) % 1000003; return t + touched; };
}
out(new Grid(100, 100).run(100));
