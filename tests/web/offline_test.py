#!/usr/bin/env python3
"""The served page offline: loaded once from a web server, it plays again with the server gone
(its service worker keeps it), a key-script run included; its web app manifest is read as
Chromium reads one to install the page.

  offline_test.py --page build-web/index.html --native build/morveth --data build-web/data"""

import functools
import hashlib
import http.server
import json
import os
import re
import shutil
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Browser, native_snapshots, page_test_arguments  # noqa: E402

ARGS = None


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def native_snapshot(script):
    return native_snapshots(ARGS.native, ARGS.data, script)


class OfflineTest(unittest.TestCase):
    def setUp(self):
        handler = functools.partial(Quiet, directory=os.path.dirname(os.path.abspath(ARGS.page)))
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.address = f'http://127.0.0.1:{self.server.server_port}/{os.path.basename(ARGS.page)}'
        self.browser = Browser()
        self.served = True
        # Without the browser's own cache, which would otherwise keep the files a while too.
        self.browser.call('Network.enable', session=True)
        self.browser.call('Network.setCacheDisabled', session=True, cacheDisabled=True)

    def tearDown(self):
        self.browser.close()
        self.stop_serving()

    def stop_serving(self):
        if self.served:
            self.server.shutdown()
            self.server.server_close()
            self.served = False

    def wait_for_state(self, state):
        self.browser.wait_for(f'document.documentElement.dataset.program === {state!r}', timeout=60)

    def load_once_then_go_offline(self):
        self.browser.open(self.address)
        self.wait_for_state('waiting')
        self.browser.wait_for('navigator.serviceWorker.controller !== null', timeout=60)
        self.browser.evaluate('navigator.serviceWorker.ready.then(() => true)')
        self.stop_serving()
        with self.assertRaises(OSError):  # the network is gone for the page
            import urllib.request
            urllib.request.urlopen(self.address, timeout=5)

    def test_plays_again_without_the_server(self):
        self.load_once_then_go_offline()
        self.browser.open(self.address)
        self.wait_for_state('waiting')
        for key, code, text, key_code in (('Enter', 'Enter', '\r', 13), ('m', 'KeyM', 'm', 77), ('a', 'KeyA', 'a', 65)):
            self.browser.key(key, code, text=text, key_code=key_code)
            self.wait_for_state('waiting')
        state = bytes(self.browser.evaluate('Array.from(window.morvethPage.screenState)'))
        snapshot = native_snapshot('<Enter>ma<snap picture>')
        self.assertEqual(state[0], 0x13)
        self.assertEqual(hashlib.sha256(state[4:64004]).hexdigest(),
                         hashlib.sha256(snapshot['picture.vga']).hexdigest())
        self.assertEqual(state[64004:], snapshot['picture.dac'])

    def test_a_key_script_run_without_the_server(self):
        self.load_once_then_go_offline()
        script = '<Enter>jb<snap b>xxx'
        self.browser.open(self.address + '?keys=' + urllib.parse.quote(script, safe=''))
        text = self.browser.wait_for(
            "(() => { const t = document.getElementById('result').textContent;"
            " return /^exit \\d+$/m.test(t) ? t : ''; })()", timeout=60)
        expected = native_snapshot(script)
        for name in ('b.state', 'b.vga', 'b.dac'):
            self.assertIn(f'snap b {name} {hashlib.sha256(expected[name]).hexdigest()}', text)
        self.assertTrue(text.rstrip().endswith('exit 0'), text)

    def test_a_new_build_takes_the_old_ones_place_once_its_page_is_gone(self):
        # The served files in a folder of their own, whose service worker then changes as a new
        # build's would.
        served = os.path.dirname(os.path.abspath(ARGS.page))
        with open(os.path.join(served, 'service-worker.js')) as f:
            worker = f.read()
        files = json.loads(re.search(r'const FILES = (\[.*\]);', worker).group(1))
        with tempfile.TemporaryDirectory(prefix='morveth-served-') as folder:
            for name in files + ['service-worker.js']:
                os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
                shutil.copy(os.path.join(served, name), os.path.join(folder, name))
            self.stop_serving()
            handler = functools.partial(Quiet, directory=folder)
            self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
            threading.Thread(target=self.server.serve_forever, daemon=True).start()
            self.served = True
            self.address = f'http://127.0.0.1:{self.server.server_port}/{os.path.basename(ARGS.page)}'
            self.browser.open(self.address)
            self.browser.wait_for('navigator.serviceWorker.controller !== null', timeout=60)
            old = self.browser.evaluate('caches.keys()')
            self.assertEqual(len(old), 1)
            with open(os.path.join(folder, 'service-worker.js'), 'w') as f:
                f.write(worker.replace(old[0], 'morveth-newbuild'))
            # Later by more than the server's one-second Last-Modified, or it answers "not modified".
            later = time.time() + 10
            os.utime(os.path.join(folder, 'service-worker.js'), (later, later))
            # As a browser looks for a new worker (on a later visit, at least once a day): it is
            # made, and waits while the page of the old one is open.
            self.browser.evaluate('navigator.serviceWorker.getRegistration().then((r) => r.update())')
            self.browser.wait_for('navigator.serviceWorker.getRegistration().then((r) => !!r.waiting)', timeout=60)
            self.assertEqual(self.browser.evaluate('caches.keys()').count(old[0]), 1)
            # Once no page of the old worker is open (its page left for a blank one, until the
            # browser has let the new one take over), the new one has put the old cache away.
            new_only = "caches.keys().then((k) => k.length === 1 && k[0] === 'morveth-newbuild')"
            for _ in range(60):
                self.browser.open('about:blank')
                time.sleep(0.5)
                self.browser.open(self.address)
                self.wait_for_state('waiting')
                if self.browser.evaluate(new_only):
                    break
            self.assertTrue(self.browser.evaluate(new_only), self.browser.evaluate('caches.keys()'))

    def test_the_manifest_makes_the_page_installable(self):
        self.browser.open(self.address)
        self.wait_for_state('waiting')
        self.browser.wait_for('navigator.serviceWorker.controller !== null', timeout=60)
        manifest = self.browser.call('Page.getAppManifest', session=True)
        self.assertEqual(manifest.get('errors'), [])
        self.assertIn('"MORVETH"', manifest.get('data', ''))
        errors = self.browser.call('Page.getInstallabilityErrors', session=True)['installabilityErrors']
        self.assertEqual([e['errorId'] for e in errors], [])


def main():
    global ARGS
    ARGS, rest = page_test_arguments(__doc__, serve=False)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
