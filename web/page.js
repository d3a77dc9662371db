// The page around the program: the canvas, the keyboard, the buttons, the file picker and the
// report of a key-script run. The program runs in a Web Worker (program-side.js); this side
// shows what it hands over, with the help of the small screen module (morveth-screen.js).
'use strict';

// All in one function (and cannotStart below), so that the page's names never meet the
// program's own globals, which are on this page for a key-script run.
(async function runPage() {
  const keys = new URLSearchParams(location.search).get('keys');  // null: the program itself
  const canvas = document.getElementById('screen');
  const status = document.getElementById('status');
  const context = canvas.getContext('2d');
  const screen = await MorvethScreen();

  let frameRequested = false;
  let blinkTimer = 0;
  // The text screen blinks as the VGA's did while the page is in use; BLINK_REST_MS after the
  // last key or click the blink rests with the cursor shown, as a desktop's text cursor does,
  // so that a page left alone costs no more than a blank one.
  const BLINK_REST_MS = 10000;
  let lastInput = performance.now();
  let finished = false;
  let audio = null;

  // --- the program: in a worker, or for a key-script run on this page ---

  function loadScript(source) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.onload = resolve;
      script.onerror = () => reject(new Error('cannot load ' + source));
      script.src = source;
      document.body.appendChild(script);
    });
  }

  async function startProgram() {
    const inline = document.getElementById('program-side');
    if (keys === null) {
      const worker = inline ? new Worker(URL.createObjectURL(new Blob([inline.textContent], {type: 'text/javascript'})))
                            : new Worker('program-side.js');
      worker.onmessage = (event) => receive(event.data);
      worker.onerror = (event) => {
        event.preventDefault();
        cannotStart(event.message || 'its script did not load');
      };
      return worker;
    }
    if (inline) {
      const script = document.createElement('script');
      script.textContent = inline.textContent;
      document.body.appendChild(script);
    } else {
      await loadScript('program-side.js');
      await loadScript('morveth.js');
    }
    return window.morvethProgram;
  }

  // What the program does now, for whoever watches the page (its tests): starting, working,
  // waiting (for a key) or pausing, ended.
  function setState(state) {
    document.documentElement.dataset.program = state;
  }

  // The page as the program's side sees it when it runs here, and the last screen it handed
  // over; and what the page's other scripts (touch.js, a11y.js) use: the screen module, a key
  // typed as the keyboard would type it. They hear of each new screen by a "morveth-screen"
  // event, and of the program's end by "morveth-ended".
  window.morvethPage = {receive, screenState: null, screen, typeKey, ctrlBreak};

  function receive(m) {
    if (m.waiting) {
      breakPending = false;  // the program has looked at its keys since
      setState(m.waiting);
    } else if (m.screen) {
      window.morvethPage.screenState = m.screen;
      const at = copyIn(m.screen);
      screen._morveth_show_state(at, m.screen.length);
      screen._free(at);
      requestFrame();
      document.dispatchEvent(new CustomEvent('morveth-screen', {detail: window.morvethPage}));
    } else if (m.bell) {
      bell();
    } else if ('gifRecording' in m) {
      gifRecorded(m.gifRecording, null);
    } else if (m.gif) {
      gifRecorded(false, m.gif);
    } else if ('fileAdded' in m) {
      say(withUnreadable(m.error || 'Added "' + m.fileAdded + '" to the program\'s folder.'));
    } else if ('print' in m) {
      console.log(m.print);
      if (keys !== null) say(m.print);
    } else if (m.snapshots) {
      report(m.snapshots);
    } else if ('sessionKeys' in m) {
      sessionKeysArrived(m);
    } else if ('screenTexts' in m) {
      for (const answer of textsAsked.splice(0)) answer(m.screenTexts);
    } else if ('finished' in m) {
      finished = true;
      breakPending = false;
      setState('ended');
      say('The program ended with exit code ' + m.finished + '.');
      document.dispatchEvent(new CustomEvent('morveth-ended', {detail: window.morvethPage}));
      if (keys === null) {
        restartButton.hidden = false;
        return;
      }
      lastLines.push('exit ' + m.finished);
      document.getElementById('result').textContent = lastLines.join('\n') + '\n';
    }
  }

  let program = null;  // the worker, or the program's side here

  function send(message, transfer) {
    if (finished || !program) return;
    setState('working');
    program.postMessage(message, transfer || []);
  }

  function copyIn(bytes) {
    const at = screen._malloc(Math.max(1, bytes.length));
    screen.HEAPU8.set(bytes, at);
    return at;
  }

  function newString(text) {
    const size = screen.lengthBytesUTF8(text) + 1;
    const at = screen._malloc(size);
    screen.stringToUTF8(text, at, size);
    return at;
  }

  function say(text) {
    status.textContent = text;
  }

  // --- a key-script run: the SHA-256 of every snapshot file ---

  const lastLines = [];

  // Computed here, not by crypto.subtle, whose answer comes later: the run, from the page's
  // script to its result line, is then one task, which virtual time cannot outrun.
  function report(files) {
    for (const f of files) lastLines.push('snap ' + f.name + ' ' + f.file + ' ' + sha256Hex(f.bytes));
  }

  // The screen the program shows first, recorded when the page was made, is there from the
  // page's first frame on (a screenshot of the page just opened shows it); the program's own
  // takes its place when it comes.
  function showFirstScreen() {
    const recorded = document.getElementById('first-screen');
    if (!recorded || keys !== null) return;
    const bytes = Uint8Array.from(atob(recorded.textContent.trim()), (c) => c.charCodeAt(0));
    window.morvethPage.firstScreen = bytes.slice();
    receive({screen: bytes});
  }

  // --- the picture ---

  function requestFrame() {
    if (frameRequested) return;
    frameRequested = true;
    requestAnimationFrame(drawFrame);
  }

  function drawFrame() {
    frameRequested = false;
    const now = performance.now();
    const resting = now - lastInput >= BLINK_REST_MS;
    const at = screen._morveth_frame(now, resting ? 1 : 0) >> 2;
    const [width, height, x, y, w, h, blinks] = screen.HEAP32.subarray(at, at + 7);
    if (w > 0 && width === canvas.width && height === canvas.height) {
      const pixels = screen._morveth_frame_pixels();
      const bytes = new Uint8ClampedArray(screen.HEAPU8.buffer, pixels, width * height * 4);
      const image = new ImageData(bytes, width, height);
      context.putImageData(image, 0, 0, x, y, w, h);
    }
    clearTimeout(blinkTimer);
    if (blinks && !resting) {
      const rest = lastInput + BLINK_REST_MS - now;
      blinkTimer = setTimeout(requestFrame, Math.min(screen._morveth_next_blink(now), rest));
    }
  }

  // The screen at 4:3 in the space the page gives it, placed as the window places it, and made
  // by the window's sharp scaler at the canvas's own size in device pixels, so that the browser
  // scales nothing: every pixel of the screen the same size within one device pixel.
  const frameBox = document.getElementById('frame');
  const play = document.getElementById('play');
  const strip = document.getElementById('strip');
  const controls = document.getElementById('controls');

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const full = document.fullscreenElement === play;
    const top = full ? 0 : frameBox.getBoundingClientRect().top + window.scrollY;
    // Below it the strip, and with a mouse, where there is the height for them, the page's
    // buttons too (on a phone the screen is as large as it can be, the buttons a scroll away).
    const roomy = window.innerHeight >= 600 && !window.matchMedia('(pointer: coarse)').matches;
    const buttons = !full && roomy ? controls.getBoundingClientRect().height : 0;
    const below = strip.getBoundingClientRect().height + buttons + (full ? 0 : 8);
    const width = Math.max(1, Math.floor(frameBox.clientWidth * ratio));
    const height = Math.max(1, Math.floor((window.innerHeight - top - below) * ratio));
    const at = screen._morveth_layout(width, height) >> 2;
    const [placeX, , placeW, placeH] = screen.HEAP32.subarray(at, at + 4);
    // Sizes the browser can lay out exactly: it places things in 64ths of a CSS pixel, so at a
    // ratio of 3 a canvas 842 device pixels high would be 841.97 and drawn blurred.
    const step = exactStep(ratio);
    const w = Math.max(step, placeW - (placeW % step));
    const h = Math.max(step, placeH - (placeH % step));
    const x = placeX + ((placeW - w) >> 1);
    canvas.style.width = w / ratio + 'px';
    canvas.style.height = h / ratio + 'px';
    canvas.style.marginLeft = x / ratio + 'px';
    canvas.style.marginTop = '0';
    // Its corner on a device pixel too, or the browser would draw it blended between two.
    const corner = canvas.getBoundingClientRect();
    const onPixel = (at) => (Math.ceil(at * ratio - 0.05) - at * ratio) / ratio;
    canvas.style.marginLeft = x / ratio + onPixel(corner.left) + 'px';
    canvas.style.marginTop = onPixel(corner.top + window.scrollY) + 'px';
    expected = [w, h];
    setOutput(observed && near(observed, expected) ? observed : expected);
  }

  // The fewest device pixels that are a whole number of 64ths of a CSS pixel at `ratio`.
  function exactStep(ratio) {
    for (let n = 1; n <= 64; ++n) {
      const units = (n * 64) / ratio;
      if (Math.abs(units - Math.round(units)) < 1e-6) return n;
    }
    return 1;
  }

  // The canvas's size in device pixels as the browser lays it out, where it says so (and does
  // not merely repeat its size in CSS pixels, as it may when it only pretends to be a phone).
  let expected = null;
  let observed = null;
  const near = (a, b) => Math.abs(a[0] - b[0]) <= 1 && Math.abs(a[1] - b[1]) <= 1;
  function setOutput([width, height]) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    screen._morveth_set_output(width, height);
    requestFrame();
  }
  try {
    new ResizeObserver((entries) => {
      const size = entries[entries.length - 1].devicePixelContentBoxSize;
      if (!size) return;
      observed = [size[0].inlineSize, size[0].blockSize];
      if (expected && near(observed, expected)) setOutput(observed);
    }).observe(canvas, {box: 'device-pixel-content-box'});
  } catch (e) {
    console.log('the canvas in device pixels from its layout alone: ' + e);
  }

  // --- sound ---

  function bell() {
    try {
      audio = audio || new AudioContext();
      if (audio.state === 'suspended') audio.resume();
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = screen._morveth_bell_hertz();
      gain.gain.value = 0.1;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + screen._morveth_bell_milliseconds() / 1000);
    } catch (e) {
      console.log('no sound: ' + e);
    }
  }

  // --- the keyboard ---

  function modifiers(e) {
    if ('modifiers' in e) return e.modifiers;  // a button's key
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
        (e.getModifierState && e.getModifierState('AltGraph') ? 16 : 0);
  }

  function keyCodes(n) {
    const at = screen._morveth_key_codes();
    return screen.HEAPU8.slice(at, at + n);
  }

  // A key as the keyboard would type it (touch.js's strip and taps).
  function typeKey(key, code, modifiers) {
    noteInput();
    const e = {key, code, repeat: false, preventDefault() {}, modifiers: modifiers || 0};
    keyEvent(e, true);
    keyEvent(e, false);
  }

  // A second Ctrl-Break before the program has looked at its keys again ends the run at once,
  // whatever it is doing, as a second SIGINT does natively: its worker is ended. (A key-script
  // run on this page never waits for one.)
  let breakPending = false;

  function ctrlBreak() {
    noteInput();
    if (breakPending && !finished && typeof Worker !== 'undefined' && program instanceof Worker) {
      program.terminate();
      receive({finished: 255});
      return;
    }
    breakPending = true;
    send({ctrlBreak: true});
  }

  function keyEvent(e, down) {
    const key = newString(e.key);
    const code = newString(e.code);
    const n = down ? screen._morveth_key_down(key, code, modifiers(e), e.repeat ? 1 : 0, performance.now())
                   : screen._morveth_key_up(key, code);
    screen._free(key);
    screen._free(code);
    scheduleRepeat();
    if (n === 0) return;
    e.preventDefault();
    if (n === -1) {
      if (!e.repeat) ctrlBreak();
    } else if (n > 0 && !(down && e.repeat)) {  // a held key repeats at the PC's rate, not the browser's
      send({keys: keyCodes(n), repeat: false});
    }
  }

  let repeatTimer = 0;

  function scheduleRepeat() {
    clearTimeout(repeatTimer);
    const wait = screen._morveth_key_next_repeat(performance.now());
    if (wait >= 0) repeatTimer = setTimeout(repeatKey, wait);
  }

  function repeatKey() {
    const n = screen._morveth_key_repeat(performance.now());
    if (n > 0) send({keys: keyCodes(n), repeat: true});
    scheduleRepeat();
  }

  function noteInput() {
    const resting = performance.now() - lastInput >= BLINK_REST_MS;
    lastInput = performance.now();
    if (resting) requestFrame();
  }

  canvas.addEventListener('keydown', (e) => {
    noteInput();
    keyEvent(e, true);
  });
  canvas.addEventListener('keyup', (e) => keyEvent(e, false));
  canvas.addEventListener('blur', () => {
    screen._morveth_key_blur();
    clearTimeout(repeatTimer);
  });
  canvas.addEventListener('mousedown', () => {
    noteInput();
    canvas.focus();
  });
  // Buttons for keys that a browser may keep for itself: the key they stand for, as if typed.
  for (const button of document.querySelectorAll('button.key')) {
    button.addEventListener('click', () => {
      const {key, code, modifiers} = button.dataset;
      typeKey(key, code, Number(modifiers));
      canvas.focus();
    });
  }
  // The GIF button: a recording of the palette as it turns, from one press to the next or for
  // one whole turn, downloaded named as a screenshot is.
  const gifButton = document.getElementById('record-gif');
  gifButton.addEventListener('click', () => {
    send({gif: true});
    canvas.focus();
  });
  function gifRecorded(recording, bytes) {
    gifButton.setAttribute('aria-pressed', String(recording));
    if (recording) return say('Recording the colours; press the button again to stop.');
    if (!bytes) return say('A GIF is recorded while a stored picture is shown.');
    if (!bytes.length) return say('No GIF: the recording saw no picture, or it could not be encoded.');
    const now = new Date();
    const name = screen.UTF8ToString(screen._morveth_screenshot_name(now.getFullYear(), now.getMonth() + 1,
        now.getDate(), now.getHours(), now.getMinutes(), now.getSeconds())).replace(/\.png$/, '.gif');
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'image/gif'}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    say('Saved the colours as ' + name + '.');
  }
  document.getElementById('ctrl-break').addEventListener('click', () => {
    ctrlBreak();
    canvas.focus();
  });

  // --- the user's own files ---

  const ownFiles = [];  // kept for a new start of the program

  // The files of the last pick that the browser could not read, named in each report of it.
  let unreadable = [];

  function withUnreadable(text) {
    return [text, ...unreadable].filter((part) => part).join(' ');
  }

  async function addUserFiles(files) {
    unreadable = [];
    for (const file of files) {
      let bytes;
      try {
        bytes = await file.arrayBuffer();
      } catch (e) {
        unreadable.push('Cannot read "' + file.name + '": ' + (e.message || e.name) + '.');
        say(withUnreadable(''));
        continue;
      }
      ownFiles.push({name: file.name, bytes: bytes.slice(0)});
      send({file: {name: file.name, bytes}}, [bytes]);
    }
  }

  document.getElementById('files').addEventListener('change', async (e) => {
    await addUserFiles(e.target.files);
    e.target.value = '';
    canvas.focus();
  });

  // --- starting again after the end: a new worker, with the user's own files ---

  const restartButton = document.getElementById('restart');
  restartButton.addEventListener('click', async () => {
    restartButton.hidden = true;
    if (program && program.terminate) program.terminate();
    program = null;
    finished = false;
    say('');
    setState('starting');
    program = await startProgram();
    for (const file of ownFiles) {
      const bytes = file.bytes.slice(0);
      program.postMessage({file: {name: file.name, bytes}}, [bytes]);
    }
    program.postMessage({start: []});
    canvas.focus();
  });

  // --- sharing: a link to the screen, the session's keys, a screen or a session taken in ---
  //
  // A link's fragment holds the keys that lead to its screen: #keys=SCRIPT replays them at once
  // and the program goes on; #play=SCRIPT plays a recorded session at its own speed. (?keys= is
  // the headless run for the tests, and stays as it is.)

  function startArguments() {
    if (keys !== null) return ['--keys', keys];
    const fragment = /^#(keys|play)=(.*)$/s.exec(location.hash);
    if (!fragment) return [];
    try {
      return [fragment[1] === 'keys' ? '--replay' : '--play', decodeURIComponent(fragment[2])];
    } catch (e) {
      say('The link\'s keys are not readable: ' + e.message + '.');
      return [];
    }
  }

  // Asked of the program's side directly: the program is not woken for it.
  function askKeys(session, purpose) {
    if (program && !finished) program.postMessage({sessionKeys: session, purpose});
  }

  // For the screenshot button: the text chunks of the screen shown, [[keyword, text]…]; none
  // once the program has ended.
  const textsAsked = [];
  window.morvethPage.screenTexts = () => new Promise((resolve) => {
    if (!program || finished) return resolve([]);
    textsAsked.push((lines) => resolve(lines.split('\n').filter((l) => l).map((l) => l.split('\t'))));
    program.postMessage({screenTexts: true});
  });

  function sessionKeysArrived(m) {
    if (m.purpose === 'session') {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([m.sessionKeys + '\n'], {type: 'text/plain'}));
      link.download = 'morveth-session.keys';
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      say('Saved the session\'s keys as morveth-session.keys.');
      return;
    }
    if (!m.sessionKeys) {
      say('This screen is too many keys away to share as a link.');
      return;
    }
    const url = location.href.replace(/[?#].*$/s, '') + '#keys=' + encodeURIComponent(m.sessionKeys);
    const field = document.getElementById('share-link');
    field.value = url;
    field.hidden = false;
    field.select();
    if (navigator.clipboard) {
      navigator.clipboard.writeText(url).then(() => say('A link to this screen, copied.'),
                                              () => say('A link to this screen:'));
    } else {
      say('A link to this screen:');
    }
  }

  // The keys of a screen of ours (the morveth:keys text of its PNG), or null.
  function keysOfPng(bytes) {
    const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
    if (bytes.length < 8 || signature.some((b, i) => bytes[i] !== b)) return null;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const latin1 = new TextDecoder('latin1');
    let found = null;
    for (let at = 8; at + 12 <= bytes.length;) {
      const length = view.getUint32(at);
      const type = latin1.decode(bytes.subarray(at + 4, at + 8));
      if (length > bytes.length - at - 12 || type === 'IDAT') break;
      if (type === 'tEXt') {
        const data = bytes.subarray(at + 8, at + 8 + length);
        const nul = data.indexOf(0);
        if (nul > 0 && latin1.decode(data.subarray(0, nul)) === 'morveth:keys') {
          if (found !== null) return null;  // two are no answer
          found = latin1.decode(data.subarray(nul + 1));
        }
      }
      at += 12 + length;
    }
    return found;
  }

  // A screenshot of ours opens as its screen; any other file as a recorded session.
  async function takeIn(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const png = bytes.length >= 4 && bytes[0] === 0x89 && bytes[1] === 0x50;
    const script = png ? keysOfPng(bytes) : new TextDecoder('latin1').decode(bytes);
    if (script === null) {
      say('"' + file.name + '" is not a screen of ours: it has no morveth:keys text.');
      return;
    }
    location.hash = (png ? 'keys=' : 'play=') + encodeURIComponent(script);
    location.reload();
  }

  document.getElementById('share').addEventListener('click', () => askKeys(0, 'share'));
  document.getElementById('save-session').addEventListener('click', () => askKeys(1, 'session'));
  document.getElementById('open-session').addEventListener('change', (e) => {
    if (e.target.files.length) takeIn(e.target.files[0]);
    e.target.value = '';
  });
  canvas.addEventListener('dragover', (e) => e.preventDefault());
  canvas.addEventListener('drop', (e) => {
    e.preventDefault();
    if (e.dataTransfer.files.length) takeIn(e.dataTransfer.files[0]);
  });

  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  layout();
  canvas.focus();
  requestFrame();
  showFirstScreen();

  setState('starting');
  program = await startProgram();
  program.postMessage({start: startArguments()});
})().catch((e) => cannotStart(e.message));

function cannotStart(why) {
  const fromDisk = location.protocol === 'file:' && !document.getElementById('program-side');
  document.getElementById('status').textContent = 'The program could not start: ' + why +
      (fromDisk ? ' (this page needs a web server; morveth.html opens from disk)' : '') + '.';
  document.documentElement.dataset.program = 'ended';
}

// SHA-256 (FIPS 180-4) of a byte array, in hexadecimal.
function sha256Hex(bytes) {
  const k = new Uint32Array(64);
  const primes = [];
  for (let n = 2; primes.length < 64; ++n) {
    if (primes.every((p) => n % p)) primes.push(n);
  }
  const fraction = (x) => ((x - Math.floor(x)) * 0x100000000) >>> 0;
  primes.forEach((p, i) => (k[i] = fraction(Math.cbrt(p))));
  const h = Uint32Array.from(primes.slice(0, 8), (p) => fraction(Math.sqrt(p)));
  const length = bytes.length;
  const padded = new Uint8Array(((length + 72) >> 6) << 6);
  padded.set(bytes);
  padded[length] = 0x80;
  const view = new DataView(padded.buffer);
  view.setUint32(padded.length - 8, Math.floor(length / 0x20000000));
  view.setUint32(padded.length - 4, (length << 3) >>> 0);
  const w = new Uint32Array(64);
  const rotate = (x, n) => (x >>> n) | (x << (32 - n));
  for (let block = 0; block < padded.length; block += 64) {
    for (let i = 0; i < 16; ++i) w[i] = view.getUint32(block + 4 * i);
    for (let i = 16; i < 64; ++i) {
      const s0 = rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18) ^ (w[i - 15] >>> 3);
      const s1 = rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19) ^ (w[i - 2] >>> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    let [a, b, c, d, e, f, g, hh] = h;
    for (let i = 0; i < 64; ++i) {
      const t1 = hh + (rotate(e, 6) ^ rotate(e, 11) ^ rotate(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const t2 = (rotate(a, 2) ^ rotate(a, 13) ^ rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      [hh, g, f, e, d, c, b, a] = [g, f, e, (d + t1) >>> 0, c, b, a, (t1 + t2) >>> 0];
    }
    [a, b, c, d, e, f, g, hh].forEach((x, i) => (h[i] += x));
  }
  return Array.from(h, (x) => x.toString(16).padStart(8, '0')).join('');
}
