#!/usr/bin/env python3
"""The page's Share link, its saved session, a screen or session taken in and its screenshot,
in headless Chromium: each lands on the screen the native program's --replay (or headless run)
of the same keys shows.

  sharing_test.py --page build-web/morveth.html --native build/morveth --data build-web/data [--serve]"""

import os
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Browser, page_address, page_test_arguments  # noqa: E402

ARGS = None
KEYS = {'\r': ('Enter', 'Enter', '\r', 13)}


def native(arguments, keys_to_snap='<snap s>'):
    """The files of snapshot "s" of a native headless run: {extension: bytes}, and its exit code."""
    with tempfile.TemporaryDirectory(prefix='morveth-native-') as folder:
        run = subprocess.run([ARGS.native, '--headless', '--dir', ARGS.data, '--snapshots', folder, *arguments,
                              '--keys', keys_to_snap], capture_output=True, timeout=120)
        out = {}
        for name in os.listdir(folder):
            if name.startswith('s.'):
                with open(os.path.join(folder, name), 'rb') as f:
                    out[name[2:]] = f.read()
        return out, run.returncode


def write(folder, name, data):
    path = os.path.join(folder, name)
    with open(path, 'wb') as f:
        f.write(data)
    return path


def text_chunks(png):
    """The tEXt chunks of a PNG file, {keyword: text}, read chunk by chunk."""
    texts, at = {}, 8
    while at + 12 <= len(png):
        length = int.from_bytes(png[at:at + 4], 'big')
        if png[at + 4:at + 8] == b'tEXt':
            keyword, _, text = png[at + 8:at + 8 + length].partition(b'\0')
            texts[keyword.decode('latin1')] = text.decode('latin1')
        at += 12 + length
    return texts


class Sharing(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.served = page_address(ARGS.page, ARGS.serve)
        cls.address = cls.served.__enter__()
        cls.browser = Browser(['--window-size=1200,1000'])
        cls.folder = tempfile.mkdtemp(prefix='morveth-sharing-')

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.served.__exit__(None, None, None)

    def open(self, url):
        self.browser.open('about:blank')  # a new load, even for a link that differs in its fragment
        self.browser.open(url)
        self.wait_for_state('waiting')

    def wait_for_state(self, state):
        self.browser.wait_for(f'document.documentElement.dataset.program === {state!r}', timeout=60)

    def type(self, text, then=('waiting', 'pausing')):
        """Real key events, one at a time as the program takes them; after the last, the program
        in one of the states `then`."""
        for i, ch in enumerate(text):
            states = then if i + 1 == len(text) else ('waiting', 'pausing')
            key, code, typed, key_code = KEYS.get(ch) or (ch, 'Key' + ch.upper(), ch, ord(ch.upper()))
            if ch.isdigit():
                key, code, typed, key_code = ch, 'Digit' + ch, ch, ord(ch)
            self.browser.key(key, code, text=typed, key_code=key_code)
            # Taken: waiting for the next key, or pausing while the palette turns.
            self.browser.wait_for(f'{list(states)!r}.includes(document.documentElement.dataset.program)', timeout=60)

    def status(self):
        return self.browser.evaluate("document.getElementById('status').textContent")

    def screen_is(self, snapshot):
        state = bytes(self.browser.evaluate(
            '(window.morvethPage && window.morvethPage.screenState) ? Array.from(window.morvethPage.screenState) : []')
            or [])
        return len(state) > 4 and state[0] == 0x13 and state[4:64004] == snapshot["vga"] and state[64004:] == snapshot["dac"]

    def assert_screen_is(self, snapshot):
        self.assertTrue(self.screen_is(snapshot), 'the page shows another screen')

    def share(self):
        self.browser.evaluate("document.getElementById('share').click()")
        return self.browser.wait_for("document.getElementById('share-link').value")

    def test_a_share_link_lands_on_the_screen_native_replay_shows(self):
        self.open(self.address)
        self.type('\rma2s')
        time.sleep(1.0)
        self.type('q', then=('waiting',))  # stops the palette where it is
        link = self.share()
        self.assertTrue(link.startswith(self.address.split('?')[0].split('#')[0] + '#keys='), link)
        keys = urllib.parse.unquote(link.split('#keys=', 1)[1])
        self.assertRegex(keys, r'^<Enter>ma2s<wait [0-9]+>q$')
        expected, code = native(['--replay', write(self.folder, 'shared.keys', keys.encode())])
        self.assertEqual(code, 254)
        self.open(link)
        self.assert_screen_is(expected)
        # And the program goes on with the page's keys.
        self.type('x')
        self.assertEqual(bytes(self.browser.evaluate('Array.from(window.morvethPage.screenState)'))[0], 0x03)

    def test_the_saved_session_runs_headless_to_the_same_screen(self):
        self.open(self.address)
        self.browser.evaluate("""(() => {
            window.savedSession = null;
            HTMLAnchorElement.prototype.click = function () {
                const name = this.download;
                fetch(this.href).then((r) => r.text()).then((text) => { window.savedSession = [name, text]; });
            };
        })()""")
        self.type('\rjd')
        time.sleep(0.3)
        self.type('3r')
        time.sleep(0.7)
        self.type('q', then=('waiting',))
        self.browser.evaluate("document.getElementById('save-session').click()")
        name, text = self.browser.wait_for('window.savedSession')
        self.assertEqual(name, 'morveth-session.keys')
        self.assertRegex(text, r'^<wait [0-9]+><Enter><wait [0-9]+>j<wait [0-9]+>d<wait [0-9]+>3<wait [0-9]+>r'
                               r'<wait [0-9]+>q\n$')
        path = write(self.folder, 'session.keys', text.encode())
        expected, code = native(['--replay', path])
        self.assertEqual(code, 254)
        self.assert_screen_is(expected)
        # Taken in, the session plays at its own speed, ends on that screen, and the keys are ours.
        self.browser.set_files('#open-session', [path])
        self.browser.wait_for("location.hash.startsWith('#play=')")
        end = time.monotonic() + 30
        while not self.screen_is(expected) and time.monotonic() < end:
            time.sleep(0.1)
        self.assert_screen_is(expected)
        self.wait_for_state('waiting')
        self.type('x')
        self.assertEqual(bytes(self.browser.evaluate('Array.from(window.morvethPage.screenState)'))[0], 0x03)

    def test_a_screen_of_ours_taken_in_opens_as_its_screen(self):
        with tempfile.TemporaryDirectory(prefix='morveth-native-') as folder:
            subprocess.run([ARGS.native, '--headless', '--dir', ARGS.data, '--snapshots', folder, '--keys',
                            '<Enter>jb4s<wait 777>q<snap shot>'], capture_output=True, timeout=120, check=False)
            png = os.path.join(folder, 'shot.png')
            expected, _ = native(['--replay', png])
            self.open(self.address)
            self.browser.set_files('#open-session', [png])
            self.browser.wait_for("location.hash.startsWith('#keys=')")
            self.wait_for_state('waiting')
            self.assert_screen_is(expected)
            # Anything else is refused with one line, and nothing is replayed.
            bad = write(self.folder, 'plain.png', b'\x89PNG\r\n\x1a\n' + b'\0' * 40)
            self.open(self.address)
            self.browser.set_files('#open-session', [bad])
            self.browser.wait_for("document.getElementById('status').textContent.includes('not a screen of ours')")
            self.assertEqual(self.browser.evaluate('location.hash'), '')

    def test_the_pages_screenshot_carries_the_keys_to_its_screen(self):
        folder = tempfile.mkdtemp(prefix='morveth-downloads-')
        self.browser.call('Browser.setDownloadBehavior', behavior='allow', downloadPath=folder)
        self.open(self.address)
        self.type('\rmf2s')
        time.sleep(0.5)
        self.type('q', then=('waiting',))
        self.browser.evaluate("document.getElementById('screenshot').click()")
        end = time.monotonic() + 20
        while not [n for n in os.listdir(folder) if n.endswith('.png')] and time.monotonic() < end:
            time.sleep(0.05)
        time.sleep(0.2)  # written whole
        names = [n for n in os.listdir(folder) if n.endswith('.png')]
        self.assertEqual(len(names), 1, names)
        with open(os.path.join(folder, names[0]), 'rb') as f:
            texts = text_chunks(f.read())
        self.assertTrue(texts.get('Software', '').startswith('morveth '), texts)
        self.assertRegex(texts.get('Title', ''), r'^Mandelbrot picture F \(Seaspirl\), palette 2, turned [0-9]+ steps down$')
        self.assertRegex(texts.get('morveth:keys', ''), r'^<Enter>mf2s<wait [0-9]+>q$')
        expected, code = native(['--replay', os.path.join(folder, names[0])])
        self.assertEqual(code, 254)
        self.assert_screen_is(expected)


def main():
    global ARGS
    ARGS, rest = page_test_arguments(__doc__)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
