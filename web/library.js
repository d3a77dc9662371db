// The calls the program makes into its page (src/platform/backends/web/page_calls.h). They hand
// over to the worker's side of the page, Module.page (program-side.js).
mergeInto(LibraryManager.library, {
  morveth_page_yield: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.yieldToBrowser(milliseconds, wakeUp);
    });
  },
  morveth_page_now: function () {
    return performance.now();
  },
  morveth_page_bell: function () {
    Module.page.bell();
  },
  morveth_page_snapshot: function (name, file, bytes, size) {
    Module.page.snapshot(UTF8ToString(name), UTF8ToString(file), HEAPU8.slice(bytes, bytes + size));
  },
  morveth_page_gif: function (bytes, size) {
    Module.page.gif(HEAPU8.slice(bytes, bytes + size));
  },
  morveth_page_finished: function (exitCode) {
    Module.page.finished(exitCode);
  },
});
