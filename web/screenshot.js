// The screenshot button: the screen as the window's PrintScreen saves it (1600x1200, named after
// the local time), made by the screen module and offered as a download.
'use strict';

// The PNG with tEXt chunks after its header (IHDR, the first chunk), as the program's own
// screenshots carry them: what the screen shows and the keys that lead to it.
function withTexts(png, texts) {
  const crcTable = Array.from({length: 256}, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const parts = [png.subarray(0, 33)];
  for (const [keyword, text] of texts) {
    const data = Uint8Array.from(keyword + '\0' + text, (ch) => ch.charCodeAt(0) & 0xff);  // Latin-1
    const chunk = new Uint8Array(12 + data.length);
    const view = new DataView(chunk.buffer);
    view.setUint32(0, data.length);
    chunk.set([0x74, 0x45, 0x58, 0x74], 4);  // tEXt
    chunk.set(data, 8);
    let crc = 0xffffffff;
    for (const byte of chunk.subarray(4, 8 + data.length)) crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
    view.setUint32(8 + data.length, (crc ^ 0xffffffff) >>> 0);
    parts.push(chunk);
  }
  parts.push(png.subarray(33));
  return new Blob(parts, {type: 'image/png'});
}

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
    const texts = window.morvethPage && window.morvethPage.screenTexts ? window.morvethPage.screenTexts()
                                                                       : Promise.resolve([]);
    picture.toBlob(async (png) => {
      const blob = withTexts(new Uint8Array(await png.arrayBuffer()), await texts);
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
