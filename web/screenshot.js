// The screenshot button: the screen as the window's PrintScreen saves it (1600x1200, named after
// the local time), made by the screen module and offered as a download.
'use strict';

(function screenshotButton() {
  const button = document.getElementById('screenshot');
  let screen = null;
  document.addEventListener('morveth-screen', (e) => {
    screen = e.detail.screen;
  });

  button.addEventListener('click', () => {
    if (!screen) return;
    const at = screen._morveth_screenshot() >> 2;
    const [width, height] = screen.HEAP32.subarray(at, at + 2);
    const pixels = screen._morveth_screenshot_pixels();
    const picture = document.createElement('canvas');
    picture.width = width;
    picture.height = height;
    const bytes = new Uint8ClampedArray(screen.HEAPU8.buffer, pixels, width * height * 4).slice();
    picture.getContext('2d').putImageData(new ImageData(bytes, width, height), 0, 0);
    const now = new Date();
    const name = screen.UTF8ToString(screen._morveth_screenshot_name(
        now.getFullYear(), now.getMonth() + 1, now.getDate(), now.getHours(), now.getMinutes(), now.getSeconds()));
    picture.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
    document.getElementById('screen').focus({preventScroll: true});
  });
})();
