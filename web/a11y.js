// For screen readers: the text screen's 25 rows, as Unicode, in an off-screen live region that
// changes row by row as the screen does, so that a reader says the menus, the catalogue lines
// and the prompts as they appear. The graphics screen is one line saying what it is.
'use strict';

(function textForScreenReaders() {
  const region = document.getElementById('text-screen');
  const GRAPHICS = 'A picture on the graphics screen. Keys 1 to 4 change its palette, S and R cycle ' +
      'the colours, X goes back.';
  const rows = [];
  for (let i = 0; i < 25; ++i) rows.push(region.appendChild(document.createElement('div')));

  function show(lines) {
    rows.forEach((row, i) => {
      const line = lines[i] || '';
      if (row.textContent !== line) row.textContent = line;
    });
  }

  document.addEventListener('morveth-screen', (e) => {
    const screen = e.detail.screen;
    const text = screen.UTF8ToString(screen._morveth_screen_rows());
    show(text ? text.split('\n') : [GRAPHICS]);
  });
})();
