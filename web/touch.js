// Touch and mouse: the keys the screen shows, typed by a tap or a click. A tap on a menu line
// (a key beside a run of dots) types its key, a tap on a screen that waits for any key types
// Enter, and the strip under the screen holds the keys that fit what it shows, as the screen
// module reads them from the text (morveth_screen_offer). Also the full-screen button and, on a
// phone held upright, a hint to turn it when that gives a larger screen.
'use strict';

(function touchAndMouse() {
  const canvas = document.getElementById('screen');
  const strip = document.getElementById('strip-keys');
  const play = document.getElementById('play');
  const hint = document.getElementById('turn-hint');
  const fullscreenButton = document.getElementById('fullscreen');
  let page = null;
  let offer = {kind: 'none', keys: [], lines: []};
  let shown = '';  // the strip's keys as they are shown

  function readOffer() {
    const text = page.screen.UTF8ToString(page.screen._morveth_screen_offer());
    const [kind, ...lines] = text.split('\n');
    const next = {kind, keys: [], lines: []};
    for (const line of lines) {
      const f = line.split('\t');
      if (f[0] === 'K') next.keys.push({label: f[1], key: f[2], code: f[3], name: f[4]});
      if (f[0] === 'L') next.lines.push({row: Number(f[1]), key: f[2], label: f[3]});
    }
    return next;
  }

  function keyOf(line) {
    return offer.keys.find((k) => k.label === line.key.toUpperCase());
  }

  function showStrip() {
    const names = offer.keys.map((k) => k.code + ' ' + k.name).join('|');
    if (names === shown) return;
    shown = names;
    strip.replaceChildren(...offer.keys.map((k) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = k.label;
      button.dataset.code = k.code;
      if (k.name !== k.label) button.setAttribute('aria-label', k.label + ': ' + k.name);
      button.title = k.name;
      // The screen keeps the keyboard, so that typing goes on as before.
      button.addEventListener('mousedown', (e) => e.preventDefault());
      button.addEventListener('click', () => {
        page.typeKey(k.key, k.code);
        canvas.focus({preventScroll: true});
      });
      return button;
    }));
  }

  document.addEventListener('morveth-screen', (e) => {
    page = e.detail;
    offer = readOffer();
    showStrip();
  });
  document.addEventListener('morveth-ended', () => {
    offer = {kind: 'none', keys: [], lines: []};
    showStrip();
  });

  // The text row under a point of the canvas, or -1 off the text screen.
  function rowAt(event) {
    const box = canvas.getBoundingClientRect();
    if (offer.kind === 'graphics' || box.height <= 0) return -1;
    return Math.floor(((event.clientY - box.top) / box.height) * 25);
  }

  function lineAt(event) {
    const row = rowAt(event);
    return offer.lines.find((l) => l.row === row);
  }

  canvas.addEventListener('click', (e) => {
    if (!page) return;
    const line = lineAt(e);
    const key = line ? keyOf(line) : offer.kind === 'any' ? offer.keys[0] : null;
    if (key) page.typeKey(key.key, key.code);
  });
  canvas.addEventListener('mousemove', (e) => {
    canvas.style.cursor = lineAt(e) || offer.kind === 'any' ? 'pointer' : '';
  });

  // --- full screen, and the hint to turn the phone ---

  if (!document.fullscreenEnabled || !play.requestFullscreen) {
    fullscreenButton.hidden = true;
  }
  fullscreenButton.addEventListener('click', () => {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      play.requestFullscreen({navigationUI: 'hide'}).catch((e) => console.log('no full screen: ' + e));
    }
    canvas.focus({preventScroll: true});
  });
  document.addEventListener('fullscreenchange', () => {
    fullscreenButton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    turnHint();
  });

  // 4:3 in a width x height space: its width.
  const fit = (width, height) => Math.min(width, (height * 4) / 3);

  function turnHint() {
    const touch = window.matchMedia('(pointer: coarse)').matches;
    const [width, height] = [window.innerWidth, window.innerHeight];
    // The screen above one row of keys (44 pixels and their gaps), either way round.
    const room = (across, down) => fit(across - 16, down - 64);
    hint.hidden = !(touch && height > width && room(height, width) > room(width, height));
  }
  window.addEventListener('resize', turnHint);
  turnHint();
})();
