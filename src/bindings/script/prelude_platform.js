// Blocks 2 to 4 of the prelude, each on its own so that a failure in one never stops the next:
// 2 workers, message ports, event sources, object URLs, the document timeline and caches;
// 3 geolocation, media devices, credentials and CSS.registerProperty; 4 createImageBitmap,
// MediaSource, the service-worker container and navigator.share. Their completions are still to
// come; the blocks stand empty.
(function () {
})();
(function () {
})();
(function () {
})();
