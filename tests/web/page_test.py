#!/usr/bin/env python3
"""The page with real keyboard events, its buttons and its file picker, in headless Chromium.
What the page shows is compared with what the native program's headless run writes.

  page_test.py --page build-web/morveth.html --native build/morveth --data build-web/data [--serve]"""

import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Browser, CHROMIUM, native_snapshots, page_address, page_test_arguments  # noqa: E402

ARGS = None
CTRL = 2

# What a keyboard sends for a character: key, code, text, Windows key code.
SPECIAL = {
    '\r': ('Enter', 'Enter', '\r', 13),
    '\b': ('Backspace', 'Backspace', None, 8),
    ' ': (' ', 'Space', ' ', 32),
}


def key_of(ch):
    if ch in SPECIAL:
        return SPECIAL[ch]
    if ch.isalpha():
        return ch, 'Key' + ch.upper(), ch, ord(ch.upper())
    if ch.isdigit():
        return ch, 'Digit' + ch, ch, ord(ch)
    raise ValueError(f'no key for {ch!r}')


def native_snapshot(script, data=None):
    return native_snapshots(ARGS.native, data or ARGS.data, script)


def png_pixels(data):
    """(width, height, channels, rows of bytes) of an 8-bit RGB or RGBA PNG, as Chromium writes
    its screenshots."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    at, idat = 8, b''
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, 'an unexpected kind of PNG'
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    channels = 3 if colour == 2 else 4
    raw, stride, rows, previous = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.served = page_address(ARGS.page, ARGS.serve)
        cls.address = cls.served.__enter__()
        cls.browser = Browser(['--window-size=1200,1000'])

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.served.__exit__(None, None, None)

    def setUp(self):
        self.browser.open(self.address)
        self.wait_for_state('waiting')

    def state(self):
        return self.browser.evaluate('document.documentElement.dataset.program')

    def wait_for_state(self, state):
        self.browser.wait_for(f'document.documentElement.dataset.program === {state!r}', timeout=60)

    def type(self, text, then='waiting'):
        """Types `text` with real key events, one key at a time as the program takes them; after
        the last one, waits for the program's state `then`."""
        for i, ch in enumerate(text):
            key, code, typed, key_code = key_of(ch)
            self.browser.key(key, code, text=typed, key_code=key_code)
            self.wait_for_state('waiting' if i + 1 < len(text) else then)

    def screen(self):
        """The last screen the program handed to the page: (mode, cursor, memory)."""
        state = bytes(self.browser.evaluate('Array.from(window.morvethPage.screenState)'))
        return state[0], (state[1], state[2]), state[4:]

    def level_line(self):
        """The third line of the text screen, where the Sierpinski level is typed, without its blanks."""
        mode, _, memory = self.screen()
        self.assertEqual(mode, 0x03)
        return bytes(memory[2 * 80 * 2:3 * 80 * 2:2]).decode('cp437').rstrip()

    def status(self):
        return self.browser.evaluate("document.getElementById('status').textContent")

    def assert_graphics_screen_is(self, snapshot, name):
        mode, _, memory = self.screen()
        self.assertEqual(mode, 0x13)
        self.assertEqual(hashlib.sha256(memory[:64000]).hexdigest(),
                         hashlib.sha256(snapshot[name + '.vga']).hexdigest())
        self.assertEqual(memory[64000:], snapshot[name + '.dac'])

    def test_the_screen_shown_at_once_is_the_programs_first(self):
        first = self.browser.evaluate('Array.from(window.morvethPage.firstScreen || [])')
        self.assertEqual(len(first), 4 + 4000)
        self.assertEqual(first, self.browser.evaluate('Array.from(window.morvethPage.screenState)'))

    def test_focus_is_on_the_screen_on_load_and_on_click(self):
        self.assertEqual(self.browser.evaluate('document.activeElement.id'), 'screen')
        self.browser.evaluate("document.getElementById('files').focus()")
        self.assertNotEqual(self.browser.evaluate('document.activeElement.id'), 'screen')
        box = self.browser.evaluate("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                                    " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        for kind in ('mousePressed', 'mouseReleased'):
            self.browser.call('Input.dispatchMouseEvent', session=True, type=kind, x=box[0], y=box[1],
                              button='left', clickCount=1)
        self.assertEqual(self.browser.evaluate('document.activeElement.id'), 'screen')

    def test_typing_at_the_level_prompt(self):
        self.type('\rs12\b')
        mode, cursor, memory = self.screen()
        self.assertEqual(mode, 0x03)
        line = bytes(memory[2 * 80 * 2:2 * 80 * 2 + 2 * 12:2]).decode('ascii')
        self.assertEqual(line, 'Level => 1  ')
        self.assertEqual(cursor, (10, 2))
        self.type(' 4\r')
        self.assert_graphics_screen_is(native_snapshot('<Enter>s12<Backspace> 4<Enter><snap level>'), 'level')
        self.type('\rx', then='ended')
        self.assertIn('exit code 0', self.status())

    def test_the_line_editors_keys_as_buttons(self):
        self.type('\rs3\r\rs')
        self.browser.evaluate("document.querySelector('button[data-code=KeyF]').click()")
        self.wait_for_state('waiting')
        self.assertEqual(self.level_line(), 'Level => 3')
        self.assertEqual(self.browser.evaluate('document.activeElement.id'), 'screen')
        self.type('\r')
        self.assert_graphics_screen_is(native_snapshot('<Enter>s3<Enter><Enter>s<Ctrl-F><Enter><snap level>'), 'level')

    def test_a_held_key_repeats_at_the_pcs_rate(self):
        self.type('\rs')
        self.browser.call('Input.dispatchKeyEvent', session=True, type='keyDown', key='7', code='Digit7', text='7',
                          windowsVirtualKeyCode=55)
        time.sleep(0.8)  # the first repeat after 500 ms, then one every 92 ms
        self.browser.call('Input.dispatchKeyEvent', session=True, type='keyUp', key='7', code='Digit7',
                          windowsVirtualKeyCode=55)
        self.wait_for_state('waiting')
        typed = self.level_line()[len('Level => '):]
        self.assertRegex(typed, r'^7{2,10}$')
        time.sleep(0.3)
        self.assertEqual(self.level_line()[len('Level => '):], typed)  # nothing more once it is let go

    def test_ctrl_pause_is_ctrl_break(self):
        self.type('\r')
        self.browser.key('Cancel', 'Pause', modifiers=CTRL, key_code=3)
        self.wait_for_state('ended')
        self.assertIn('exit code 255', self.status())
        _, _, memory = self.screen()
        self.assertIn(b'^C', bytes(memory[::2]))

    def test_the_ctrl_break_button(self):
        self.type('\rs3')
        self.browser.evaluate("document.getElementById('ctrl-break').click()")
        self.wait_for_state('ended')
        self.assertIn('exit code 255', self.status())
        self.assertEqual(self.browser.evaluate('document.activeElement.id'), 'screen')

    def test_a_second_ctrl_break_ends_the_run_at_once(self):
        # Both before the program can look at its keys again: the second ends its worker.
        self.type('\r')
        state = self.browser.evaluate("(() => { const button = document.getElementById('ctrl-break');"
                                      " button.click(); button.click();"
                                      " return document.documentElement.dataset.program; })()")
        self.assertEqual(state, 'ended')
        self.assertIn('exit code 255', self.status())

    def test_a_nul_in_the_key_script_is_refused_as_in_a_key_file(self):
        script = '<Enter>\0x'
        with tempfile.TemporaryDirectory(prefix='morveth-nul-') as folder:
            keys = os.path.join(folder, 'keys')
            with open(keys, 'wb') as f:
                f.write(script.encode())
            native = subprocess.run([ARGS.native, '--headless', '--dir', ARGS.data, '--keys-file', keys,
                                     '--snapshots', folder], capture_output=True, timeout=120)
        self.assertEqual(native.returncode, 64)
        self.browser.open(self.address + '?keys=' + urllib.parse.quote(script, safe=''))
        text = self.browser.wait_for("(() => { const t = document.getElementById('result').textContent;"
                                     " return /^exit \\d+$/m.test(t) ? t : ''; })()")
        self.assertIn('exit 64', text.splitlines())

    def test_a_file_the_browser_cannot_read_is_named_and_the_rest_are_added(self):
        self.browser.evaluate("""(() => {
            const input = document.getElementById('files');
            const unreadable = {name: 'huge.qor',
                                arrayBuffer: () => Promise.reject(new DOMException('it cannot be read', 'NotReadableError'))};
            Object.defineProperty(input, 'files', {value: [unreadable, new File(['x'], 'after.txt')], configurable: true});
            input.dispatchEvent(new Event('change'));
        })()""")
        self.browser.wait_for("document.getElementById('status').textContent.includes('after.txt')")
        self.assertIn('Cannot read "huge.qor": it cannot be read.', self.status())

    def test_the_users_own_files_take_the_place_of_the_programs(self):
        folder = tempfile.mkdtemp(prefix='morveth-files-')
        try:
            data = os.path.join(folder, 'data')
            shutil.copytree(ARGS.data, data)
            os.remove(os.path.join(data, 'MAN.TXT'))
            with open(os.path.join(data, 'man.txt'), 'w') as f:
                f.write('\r\n My own pictures\r\n\r\n A ... a Julia set\r\n')
            shutil.copy(os.path.join(ARGS.data, 'Jul2.qor'), os.path.join(data, 'MAN.QOR'))
            for name in ('Man.qor',):
                os.remove(os.path.join(data, name))
            self.browser.set_files('#files', [os.path.join(data, 'man.txt'), os.path.join(data, 'MAN.QOR')])
            self.browser.wait_for("document.getElementById('status').textContent.includes('MAN.QOR')")
            self.type('\rm')
            _, _, memory = self.screen()
            self.assertIn(b'My own pictures', bytes(memory[::2]))
            self.type('a')
            self.assert_graphics_screen_is(native_snapshot('<Enter>ma<snap own>', data), 'own')
        finally:
            shutil.rmtree(folder)

    def test_a_file_name_that_is_no_plain_name_is_refused(self):
        self.browser.evaluate("""(() => {
            const input = document.getElementById('files');
            const list = new DataTransfer();
            list.items.add(new File(['x'], '..'));
            input.files = list.files;
            input.dispatchEvent(new Event('change'));
        })()""")
        self.browser.wait_for("document.getElementById('status').textContent.startsWith('cannot add')")


class Screenshot(unittest.TestCase):
    def test_a_screenshot_of_the_page_just_opened_shows_the_title_screen(self):
        # Chromium's own screenshot, taken as soon as the page has loaded: several times, as a
        # screen that came late would miss some of them.
        for _ in range(5):
            with tempfile.TemporaryDirectory(prefix='morveth-screenshot-') as folder, \
                    page_address(ARGS.page, ARGS.serve) as address:
                shot = os.path.join(folder, 'shot.png')
                command = [CHROMIUM, '--headless', '--disable-gpu', '--user-data-dir=' + os.path.join(folder, 'profile'),
                           '--window-size=1280,960', '--screenshot=' + shot, address]
                if os.geteuid() == 0:
                    command.insert(1, '--no-sandbox')
                subprocess.run(command, capture_output=True, timeout=120)
                with open(shot, 'rb') as f:
                    width, _, channels, rows = png_pixels(f.read())
            # The title's letters are light grey (the VGA's 170, 170, 170) on black.
            grey = sum(1 for row in rows for x in range(width)
                       if row[x * channels:x * channels + 3] == b'\xaa\xaa\xaa')
            self.assertGreater(grey, 2000)


class ServedPageFromDisk(unittest.TestCase):
    def test_says_it_needs_a_web_server(self):
        if not ARGS.serve:
            self.skipTest('for the page with its scripts beside it')
        with Browser() as browser:
            browser.open('file://' + os.path.abspath(ARGS.page))
            browser.wait_for("document.documentElement.dataset.program === 'ended'")
            self.assertIn('needs a web server', browser.evaluate("document.getElementById('status').textContent"))


def main():
    global ARGS
    ARGS, rest = page_test_arguments(__doc__)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
