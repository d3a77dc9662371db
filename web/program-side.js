// The program's side of the page: runs morveth.js (the program, built from the C++) and
// carries messages between it and page.js. It runs in a Web Worker, so that a long drawing
// never holds up the page; a key-script run, which never waits, runs on the page itself, so
// that it ends within the page's own (virtual) time.
//
// From the page: {start: arguments}, {keys: codes, repeat}, {ctrlBreak: true},
// {file: {name, bytes}}, {sessionKeys: 0 or 1, purpose} (the keys to the screen, or the
// session's, answered as {sessionKeys: script, purpose} without waking the program),
// {screenTexts: true} (a screenshot's text chunks, answered as {screenTexts: lines}). To the page, whenever the program waits: {screen: bytes} when the
// screen changed, then {waiting: 'waiting'} (for a key) or {waiting: 'pausing'}; and
// {bell: true}, {fileAdded: name, error}, {print: line}, {snapshots: [...]},
// {finished: exitCode}.
'use strict';

var Module = (function () {
  const inWorker = typeof WorkerGlobalScope !== 'undefined';
  const toPage = inWorker ? (message, transfer) => postMessage(message, transfer || [])
                          : (message) => self.morvethPage.receive(message);

  let wakeUp = null;
  let wakeTimer = 0;
  let ready = false;
  const snapshots = [];  // the files of a key-script run's snapshots: {name, file, bytes}
  const early = [];   // messages that came before the program was loaded

  function resume() {
    if (!wakeUp) return;
    const wake = wakeUp;
    wakeUp = null;
    clearTimeout(wakeTimer);
    wake();
  }

  // Into the program's memory; 0 when there is no room.
  function copyIn(bytes) {
    const at = Module._malloc(Math.max(1, bytes.length));
    if (at) Module.HEAPU8.set(bytes, at);
    return at;
  }

  function newString(text) {
    const size = Module.lengthBytesUTF8(text) + 1;
    const at = Module._malloc(size);
    Module.stringToUTF8(text, at, size);
    return at;
  }

  function postScreen() {
    const size = Module._morveth_screen_changed();
    if (!size) return;
    const at = Module._morveth_screen_bytes();
    const bytes = Module.HEAPU8.slice(at, at + size);
    toPage({screen: bytes}, [bytes.buffer]);
  }

  function addFile(name, bytes) {
    const at = copyIn(bytes);
    if (!at) {
      toPage({fileAdded: name, error: 'cannot add "' + name + '": not enough memory for ' + bytes.length + ' bytes'});
      return;
    }
    const nameAt = newString(name);
    const error = Module._morveth_add_file(nameAt, at, bytes.length);
    toPage({fileAdded: name, error: error ? Module.UTF8ToString(error) : ''});
    Module._free(at);
    Module._free(nameAt);
  }

  // A key script with a NUL in it goes in as bytes, as a key file's would: an argument would
  // end at the NUL.
  function startArguments(args) {
    if (args[0] !== '--keys' || !args[1].includes('\0')) return args;
    const bytes = new TextEncoder().encode(args[1]);
    const at = copyIn(bytes);
    Module._morveth_set_key_script(at, bytes.length);
    Module._free(at);
    return ['--keys-from-page'];
  }

  function handle(message) {
    if (message.start) {
      Module.callMain(startArguments(message.start));
      return;
    }
    if (message.screenTexts) {
      toPage({screenTexts: Module.UTF8ToString(Module._morveth_screen_texts())});
      return;
    }
    if ('sessionKeys' in message) {
      const script = Module.UTF8ToString(Module._morveth_session_keys(message.sessionKeys));
      toPage({sessionKeys: script, purpose: message.purpose});
      return;
    }
    if (message.keys) {
      const at = copyIn(message.keys);
      if (at) Module._morveth_push_keys(at, message.keys.length, message.repeat ? 1 : 0);
      Module._free(at);
    } else if (message.ctrlBreak) {
      Module._morveth_push_break();
    } else if (message.gif) {
      const state = Module._morveth_toggle_gif();
      if (state !== 0) toPage({gifRecording: state > 0});
    } else if (message.file) {
      addFile(message.file.name, new Uint8Array(message.file.bytes));
    }
    resume();
  }

  const receive = (message) => (ready ? handle(message) : early.push(message));
  if (inWorker) {
    self.onmessage = (event) => receive(event.data);
  } else {
    self.morvethProgram = {postMessage: receive};
  }

  return {
    noInitialRun: true,
    print: (line) => toPage({print: line}),
    printErr: (line) => toPage({print: line}),
    onRuntimeInitialized() {
      ready = true;
      for (const message of early.splice(0)) handle(message);
    },
    page: {
      yieldToBrowser(milliseconds, wake) {
        postScreen();
        toPage({waiting: milliseconds < 0 ? 'waiting' : 'pausing'});
        wakeUp = wake;
        if (milliseconds >= 0) wakeTimer = setTimeout(resume, milliseconds);
      },
      bell() {
        toPage({bell: true});
      },
      snapshot(name, file, bytes) {
        snapshots.push({name, file, bytes});
      },
      gif(bytes) {
        toPage({gif: bytes});
      },
      finished(exitCode) {
        postScreen();
        if (snapshots.length) toPage({snapshots: snapshots.splice(0)});
        toPage({finished: exitCode});
      },
    },
  };
})();
