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
  const picture = document.createElement('canvas');  // the picture at its own size
  const pictureContext = picture.getContext('2d');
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

  // The page as the program's side sees it when it runs here, and the last screen it handed over.
  window.morvethPage = {receive, screenState: null};

  function receive(m) {
    if (m.waiting) {
      setState(m.waiting);
    } else if (m.screen) {
      window.morvethPage.screenState = m.screen;
      const at = copyIn(m.screen);
      screen._morveth_show_state(at, m.screen.length);
      screen._free(at);
      requestFrame();
    } else if (m.bell) {
      bell();
    } else if ('fileAdded' in m) {
      say(m.error || 'Added "' + m.fileAdded + '" to the program\'s folder.');
    } else if ('print' in m) {
      console.log(m.print);
      if (keys !== null) say(m.print);
    } else if (m.snapshots) {
      report(m.snapshots);
    } else if ('finished' in m) {
      finished = true;
      setState('ended');
      say('The program ended with exit code ' + m.finished + '.');
      if (keys === null) return;
      reportDone.then(() => {
        lastLines.push('exit ' + m.finished);
        document.getElementById('result').textContent = lastLines.join('\n') + '\n';
      });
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
  let reportDone = Promise.resolve();

  function report(files) {
    reportDone = (async () => {
      for (const f of files) {
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', f.bytes));
        const hex = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
        lastLines.push('snap ' + f.name + ' ' + f.file + ' ' + hex);
      }
    })();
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
    if (picture.width !== width || picture.height !== height) {
      picture.width = width;
      picture.height = height;
      layout();
    }
    if (w > 0) {
      const pixels = screen._morveth_frame_pixels();
      const image = pictureContext.createImageData(w, h);
      for (let row = 0; row < h; ++row) {
        const start = pixels + ((y + row) * width + x) * 4;
        image.data.set(screen.HEAPU8.subarray(start, start + w * 4), row * w * 4);
      }
      pictureContext.putImageData(image, x, y);
      const kx = canvas.width / width;
      const ky = canvas.height / height;
      context.imageSmoothingEnabled = false;
      context.drawImage(picture, x, y, w, h, x * kx, y * ky, w * kx, h * ky);
    }
    clearTimeout(blinkTimer);
    if (blinks && !resting) {
      const rest = lastInput + BLINK_REST_MS - now;
      blinkTimer = setTimeout(requestFrame, Math.min(screen._morveth_next_blink(now), rest));
    }
  }

  // The picture at 4:3 in the space the page gives it, placed as the window places it: whole
  // multiples of its pixels by nearest neighbour, the rest of the way smoothly by the browser.
  function layout() {
    if (!picture.width) return;
    const ratio = window.devicePixelRatio || 1;
    const box = canvas.parentElement.getBoundingClientRect();
    const below = document.getElementById('controls').getBoundingClientRect().height;
    const width = Math.max(1, Math.floor(box.width * ratio));
    const height = Math.max(1, Math.floor((window.innerHeight - box.top - below - 16) * ratio));
    const at = screen._morveth_layout(width, height) >> 2;
    const [, , w, h] = screen.HEAP32.subarray(at, at + 4);
    const kx = Math.max(1, Math.floor(w / picture.width));
    const ky = Math.max(1, Math.floor(h / picture.height));
    if (canvas.width !== kx * picture.width || canvas.height !== ky * picture.height) {
      canvas.width = kx * picture.width;
      canvas.height = ky * picture.height;
      context.imageSmoothingEnabled = false;
      context.drawImage(picture, 0, 0, canvas.width, canvas.height);
    }
    canvas.style.width = w / ratio + 'px';
    canvas.style.height = h / ratio + 'px';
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
      if (!e.repeat) send({ctrlBreak: true});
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
      noteInput();
      const {key, code, modifiers} = button.dataset;
      keyEvent({key, code, repeat: false, preventDefault() {}, modifiers: Number(modifiers)}, true);
      keyEvent({key, code, repeat: false, preventDefault() {}, modifiers: Number(modifiers)}, false);
      canvas.focus();
    });
  }
  document.getElementById('ctrl-break').addEventListener('click', () => {
    noteInput();
    send({ctrlBreak: true});
    canvas.focus();
  });

  // --- the user's own files ---

  document.getElementById('files').addEventListener('change', async (e) => {
    for (const file of e.target.files) {
      const bytes = await file.arrayBuffer();
      send({file: {name: file.name, bytes}}, [bytes]);
    }
    e.target.value = '';
    canvas.focus();
  });

  window.addEventListener('resize', layout);
  canvas.focus();
  requestFrame();

  setState('starting');
  program = await startProgram();
  program.postMessage({start: keys !== null ? ['--keys', keys] : []});
})().catch((e) => cannotStart(e.message));

function cannotStart(why) {
  const fromDisk = location.protocol === 'file:' && !document.getElementById('program-side');
  document.getElementById('status').textContent = 'The program could not start: ' + why +
      (fromDisk ? ' (this page needs a web server; morveth.html opens from disk)' : '') + '.';
  document.documentElement.dataset.program = 'ended';
}
