#!/usr/bin/env python3
"""The page's "Record colours as GIF" button, in headless Chromium: picture A shown, the button
pressed, the palette cycled for a while, the button pressed again; the downloaded GIF's frames
are those of the native program's headless <gif NAME> of the same keys, step for step, and it
loops. Left to run, it stops by itself after a whole turn. Pressed with no picture on the
screen, it records nothing.

  gif_test.py --page build-web/morveth.html --native build/morveth --data build-web/data [--serve]"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Browser, page_address, page_test_arguments  # noqa: E402

ARGS = None
KEYS = {'\r': ('Enter', 'Enter', '\r', 13)}


def lzw_decode(data, minimum, count):
    """A GIF image's LZW data as `count` palette indices."""
    clear, end = 1 << minimum, (1 << minimum) + 1
    table, width, previous, out = None, minimum + 1, None, bytearray()
    bits = int.from_bytes(data, 'little')
    at, total = 0, len(data) * 8
    while at + width <= total:
        code = (bits >> at) & ((1 << width) - 1)
        at += width
        if code == clear:
            table = [bytes([i]) for i in range(clear)] + [b'', b'']
            width, previous = minimum + 1, None
            continue
        if code == end:
            break
        if previous is None:
            entry = table[code]
        elif code < len(table):
            entry = table[code]
            table.append(previous + entry[:1])
        else:
            entry = previous + previous[:1]
            table.append(entry)
        out += entry
        previous = entry
        if len(table) == (1 << width) and width < 12:
            width += 1
    return bytes(out[:count])


def read_gif(gif):
    """A GIF file read block by block: {size, aspect, loops, frames: [(indices, palette, delay)]}."""
    assert gif[:6] == b'GIF89a', gif[:6]
    width, height = int.from_bytes(gif[6:8], 'little'), int.from_bytes(gif[8:10], 'little')
    packed, at = gif[10], 13
    palette = None
    if packed & 0x80:
        size = 3 << ((packed & 7) + 1)
        palette, at = gif[at:at + size], at + size
    info = {'size': (width, height), 'aspect': gif[12], 'loops': False, 'frames': []}
    delay = 0

    def sub_blocks(at):
        data = bytearray()
        while gif[at]:
            data += gif[at + 1:at + 1 + gif[at]]
            at += 1 + gif[at]
        return bytes(data), at + 1

    while gif[at] != 0x3B:
        if gif[at] == 0x21:
            label = gif[at + 1]
            data, at = sub_blocks(at + 2)
            if label == 0xF9:
                delay = int.from_bytes(data[1:3], 'little')
            elif label == 0xFF and data.startswith(b'NETSCAPE2.0'):
                info['loops'] = True
        elif gif[at] == 0x2C:
            w, h = int.from_bytes(gif[at + 5:at + 7], 'little'), int.from_bytes(gif[at + 7:at + 9], 'little')
            flags, at = gif[at + 9], at + 10
            local = palette
            if flags & 0x80:
                size = 3 << ((flags & 7) + 1)
                local, at = gif[at:at + size], at + size
            minimum = gif[at]
            data, at = sub_blocks(at + 1)
            info['frames'].append((lzw_decode(data, minimum, w * h), bytes(local), delay))
        else:
            raise AssertionError(f'an unknown GIF block {gif[at]:#x} at {at}')
    return info


def collapsed(frames):
    """The frames' (indices, palette), a state shown twice in a row once."""
    out = []
    for indices, palette, _ in frames:
        if not out or out[-1] != (indices, palette):
            out.append((indices, palette))
    return out


class RecordButton(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.served = page_address(ARGS.page, ARGS.serve)
        cls.address = cls.served.__enter__()
        cls.browser = Browser(['--window-size=1200,1000'])
        cls.folder = tempfile.mkdtemp(prefix='morveth gif downloads-')
        cls.browser.call('Browser.setDownloadBehavior', behavior='allow', downloadPath=cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.served.__exit__(None, None, None)
        shutil.rmtree(cls.folder)

    def setUp(self):
        for name in os.listdir(self.folder):
            os.remove(os.path.join(self.folder, name))
        self.browser.open('about:blank')
        self.browser.open(self.address)
        self.wait_for(('waiting',))

    def wait_for(self, states):
        self.browser.wait_for(f'{list(states)!r}.includes(document.documentElement.dataset.program)', timeout=60)

    def type(self, text, then=('waiting', 'pausing')):
        for i, ch in enumerate(text):
            key, code, typed, key_code = KEYS.get(ch) or (ch, 'Key' + ch.upper(), ch, ord(ch.upper()))
            if ch.isdigit():
                key, code, typed, key_code = ch, 'Digit' + ch, ch, ord(ch)
            self.browser.key(key, code, text=typed, key_code=key_code)
            self.wait_for(then if i + 1 == len(text) else ('waiting', 'pausing'))

    def press_button(self):
        self.browser.evaluate("document.getElementById('record-gif').click()")
        self.browser.evaluate('new Promise((done) => setTimeout(done, 100))')

    def status(self):
        return self.browser.evaluate("document.getElementById('status').textContent")

    def downloaded(self):
        for _ in range(200):
            files = [f for f in glob.glob(os.path.join(self.folder, 'morveth-*')) if not f.endswith('.crdownload')]
            if files:
                return files
            time.sleep(0.05)
        return []

    def native_turn(self, keys):
        with tempfile.TemporaryDirectory(prefix='morveth-native-') as folder:
            subprocess.run([ARGS.native, '--headless', '--dir', ARGS.data, '--snapshots', folder, '--keys', keys],
                           check=True, capture_output=True, timeout=120)
            with open(os.path.join(folder, 'turn.gif'), 'rb') as f:
                return read_gif(f.read())

    def test_a_recording_is_the_native_runs_step_for_step(self):
        self.type('\rma2', then=('waiting',))
        self.press_button()
        self.assertEqual(self.browser.evaluate("document.getElementById('record-gif').getAttribute('aria-pressed')"),
                         'true')
        self.assertIn('Recording', self.status())
        self.type('s', then=('pausing', 'waiting'))
        time.sleep(1.5)
        self.press_button()
        files = self.downloaded()
        self.assertEqual(len(files), 1, files)
        self.assertRegex(os.path.basename(files[0]), r'^morveth-\d{8}-\d{6}\.gif$')
        self.assertIn(os.path.basename(files[0]), self.status())
        self.assertEqual(self.browser.evaluate("document.getElementById('record-gif').getAttribute('aria-pressed')"),
                         'false')
        self.type('x', then=('waiting',))
        with open(files[0], 'rb') as f:
            page = read_gif(f.read())
        # The picture was shown a while before it cycled, as on the page; the turn stops itself.
        native = self.native_turn('<Enter>ma2<gif turn><wait 500>s<wait 60000>xxxx')
        self.assertEqual(page['size'], (320, 200))
        self.assertEqual(page['aspect'], native['aspect'])
        self.assertNotEqual(page['aspect'], 0)
        self.assertTrue(page['loops'])
        recorded, turn = collapsed(page['frames']), collapsed(native['frames'])
        self.assertGreaterEqual(len(recorded), 3)  # the picture before it cycles, then its steps
        self.assertLess(len(recorded), len(turn))
        for step, (frame, expected) in enumerate(zip(recorded, turn)):
            with self.subTest(step=step):
                self.assertEqual(frame[0], expected[0], 'the pixels differ')
                self.assertEqual(frame[1], expected[1], 'the palette differs')
        self.assertTrue(all(delay > 0 for _, _, delay in page['frames'][:-1]))

    def test_a_whole_turn_stops_by_itself(self):
        self.type('\rma2', then=('waiting',))
        self.press_button()
        time.sleep(0.3)
        self.type('s', then=('pausing', 'waiting'))
        self.browser.wait_for("document.getElementById('record-gif').getAttribute('aria-pressed') === 'false'",
                              timeout=120)
        files = self.downloaded()
        self.assertEqual(len(files), 1, files)
        self.type('x', then=('waiting',))
        with open(files[0], 'rb') as f:
            page = read_gif(f.read())
        native = self.native_turn('<Enter>ma2<gif turn><wait 300>s<wait 60000>xxxx')
        self.assertEqual(len(native['frames']), 256)
        self.assertEqual(collapsed(page['frames']), collapsed(native['frames']))

    def test_no_picture_no_recording(self):
        self.press_button()
        self.assertIn('stored picture', self.status())
        self.assertEqual(self.browser.evaluate("document.getElementById('record-gif').getAttribute('aria-pressed')"),
                         'false')
        self.type('\r', then=('waiting',))
        self.assertEqual(self.downloaded(), [])


def main():
    global ARGS
    ARGS, rest = page_test_arguments(__doc__)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
