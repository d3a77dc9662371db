"""Headless Chromium driven over the DevTools protocol on a pipe: open a page, evaluate
JavaScript in it, send real key events, set files on a file input.

Each Browser has a fresh profile folder of its own (a reused one serves stale scripts), and the
machine's network is never touched."""

import argparse
import contextlib
import fcntl
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

CHROMIUM = os.environ.get('MORVETH_CHROMIUM', 'chromium')


class BrowserError(Exception):
    pass


class Browser:
    def __init__(self, extra_flags=()):
        self.profile = tempfile.mkdtemp(prefix='morveth-chromium-')
        to_browser_read, to_browser_write = os.pipe()
        from_browser_read, from_browser_write = os.pipe()
        flags = [
            CHROMIUM, '--headless', '--disable-gpu', '--user-data-dir=' + self.profile,
            '--remote-debugging-pipe', '--disable-background-networking',
            '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
            '--disable-extensions', '--mute-audio', *extra_flags, 'about:blank',
        ]
        if os.geteuid() == 0:
            flags.insert(1, '--no-sandbox')

        def give_pipes():  # Chromium reads fd 3 and writes fd 4; moved out of the way first
            high_read = fcntl.fcntl(to_browser_read, fcntl.F_DUPFD, 10)
            high_write = fcntl.fcntl(from_browser_write, fcntl.F_DUPFD, 10)
            os.dup2(high_read, 3)
            os.dup2(high_write, 4)

        self.process = subprocess.Popen(flags, pass_fds=(3, 4), preexec_fn=give_pipes,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.out = os.fdopen(to_browser_write, 'wb', buffering=0)
        self.inp = os.fdopen(from_browser_read, 'rb', buffering=0)
        self.buffer = b''
        self.next_id = 0
        self.events = []
        try:
            targets = self.call('Target.getTargets')['targetInfos']
            page = next(t for t in targets if t['type'] == 'page')
            self.session = self.call('Target.attachToTarget', targetId=page['targetId'],
                                     flatten=True)['sessionId']
            self.call('Page.enable', session=True)
            self.call('Runtime.enable', session=True)
        except BaseException:
            self.close()
            raise

    def close(self):
        try:
            self.call('Browser.close')
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.out.close()
        self.inp.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _read_message(self):
        while b'\0' not in self.buffer:
            chunk = self.inp.read(1 << 16)
            if not chunk:
                raise BrowserError('chromium closed its pipe')
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b'\0', 1)
        return json.loads(message)

    def call(self, method, session=False, **params):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params}
        if session:
            message['sessionId'] = self.session
        self.out.write(json.dumps(message).encode() + b'\0')
        while True:
            reply = self._read_message()
            if reply.get('id') == self.next_id:
                if 'error' in reply:
                    raise BrowserError(f"{method}: {reply['error'].get('message')}")
                return reply.get('result', {})
            if 'method' in reply:
                self.events.append(reply)

    def messages(self):
        """What the page wrote to its console, and its uncaught exceptions, so far."""
        self.evaluate('0')  # brings in the events that came before
        out = []
        for e in self.events:
            if e.get('method') == 'Runtime.consoleAPICalled':
                out.append(' '.join(str(a.get('value', a.get('description', ''))) for a in e['params']['args']))
            elif e.get('method') == 'Runtime.exceptionThrown':
                details = e['params']['exceptionDetails']
                out.append('exception: ' + details.get('exception', {}).get('description', details.get('text', '')))
        return out

    def open(self, url, timeout=60.0):
        """Loads `url` and returns when its load event has fired."""
        self.events.clear()
        result = self.call('Page.navigate', session=True, url=url)
        if result.get('errorText'):
            raise BrowserError(f"cannot open {url}: {result['errorText']}")
        end = time.monotonic() + timeout
        while not any(e.get('method') == 'Page.loadEventFired' for e in self.events):
            if time.monotonic() > end:
                raise BrowserError(f'{url} did not load')
            self.events.append(self._read_message())

    def evaluate(self, expression):
        result = self.call('Runtime.evaluate', session=True, expression=expression,
                           returnByValue=True, awaitPromise=True)
        if 'exceptionDetails' in result:
            raise BrowserError(f"{expression}: {result['exceptionDetails'].get('text')}")
        return result['result'].get('value')

    def wait_for(self, expression, timeout=60.0, interval=0.05):
        """Evaluates `expression` until it gives something true; returns it."""
        end = time.monotonic() + timeout
        while True:
            try:
                value = self.evaluate(expression)
            except BrowserError:
                value = None
            if value:
                return value
            if time.monotonic() > end:
                raise BrowserError(f'timed out waiting for {expression}')
            time.sleep(interval)

    def key(self, key, code, text=None, modifiers=0, key_code=0):
        """One key press and release, as the keyboard would send them."""
        down = {'type': 'keyDown' if text else 'rawKeyDown', 'key': key, 'code': code,
                'modifiers': modifiers, 'windowsVirtualKeyCode': key_code}
        if text:
            down['text'] = text
        self.call('Input.dispatchKeyEvent', session=True, **down)
        self.call('Input.dispatchKeyEvent', session=True, type='keyUp', key=key, code=code,
                  modifiers=modifiers, windowsVirtualKeyCode=key_code)

    def set_files(self, selector, paths):
        document = self.call('DOM.getDocument', session=True)['root']['nodeId']
        node = self.call('DOM.querySelector', session=True, nodeId=document,
                         selector=selector)['nodeId']
        self.call('DOM.setFileInputFiles', session=True, nodeId=node,
                  files=[os.path.abspath(p) for p in paths])


@contextlib.contextmanager
def page_address(page, serve):
    """The address to open `page` at: a file URL, or an HTTP one while the folder is served."""
    if not serve:
        yield 'file://' + os.path.abspath(page)
        return

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=os.path.dirname(os.path.abspath(page)))
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f'http://127.0.0.1:{server.server_port}/{os.path.basename(page)}'
    finally:
        server.shutdown()
        server.server_close()


def page_test_arguments(description, serve=True):
    """The command line every page test takes (--page, --native, --data and, where the page can be
    served, --serve), parsed; the rest is unittest's."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--page', required=True)
    parser.add_argument('--native', required=True)
    parser.add_argument('--data', required=True)
    if serve:
        parser.add_argument('--serve', action='store_true', help='open the page from a local HTTP server')
    return parser.parse_known_args()


def native_snapshots(native, data, script):
    """The files of the native program's headless run of `script`: {file name: bytes}."""
    with tempfile.TemporaryDirectory(prefix='morveth-native-') as folder:
        subprocess.run([native, '--headless', '--dir', data, '--keys', script, '--snapshots', folder],
                       capture_output=True, timeout=120)
        out = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), 'rb') as f:
                out[name] = f.read()
        return out
