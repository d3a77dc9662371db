#!/usr/bin/env python3
"""The page for a phone and a mouse, in headless Chromium: a walk through the program by taps
alone (390x844, touch) and by clicks alone (1280x960, mouse), each screen compared with the
native program's headless snapshot of the same keys; the phone layout and the buttons' sizes;
the text for screen readers in the accessibility tree; the colours and the sharpness of the
enlarged screen, from page screenshots; starting again after the end; the screenshot button's
download.

  touch_test.py --page build-web/morveth.html --native build/morveth --data build-web/data [--serve]"""

import base64
import glob
import json
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Browser, native_snapshots, page_address, page_test_arguments  # noqa: E402

ARGS = None

PHONE = {'width': 390, 'height': 844, 'deviceScaleFactor': 3, 'mobile': True}
DESKTOP = {'width': 1280, 'height': 960, 'deviceScaleFactor': 1, 'mobile': False}
FULL_HD = {'width': 1920, 'height': 1080, 'deviceScaleFactor': 1, 'mobile': False}


def native_run(script):
    return native_snapshots(ARGS.native, ARGS.data, script)


class PageOnADevice:
    """One browser showing the page as `device` shows it, touch or mouse."""

    def __init__(self, address, device, touch):
        self.browser = Browser()
        self.touch = touch
        try:
            self.browser.call('Emulation.setDeviceMetricsOverride', session=True, **device)
            self.browser.call('Emulation.setTouchEmulationEnabled', session=True, enabled=touch,
                              maxTouchPoints=5 if touch else 1)
            self.browser.call('Emulation.setEmitTouchEventsForMouse', session=True, enabled=touch)
            self.open(address)
        except BaseException:
            self.browser.close()
            raise

    def open(self, address):
        self.browser.open(address)
        self.wait_for_state('waiting')

    def close(self):
        self.browser.close()

    def evaluate(self, expression):
        return self.browser.evaluate(expression)

    def state(self):
        return self.evaluate('document.documentElement.dataset.program')

    def wait_for_state(self, state):
        self.browser.wait_for(f'document.documentElement.dataset.program === {state!r}', timeout=60)

    def box(self, selector):
        return self.evaluate(f"(() => {{ const r = document.querySelector({selector!r}).getBoundingClientRect();"
                             " return [r.x, r.y, r.width, r.height]; })()")

    def press_at(self, x, y, then='waiting'):
        """A tap or a click at (x, y) in CSS pixels of the view; then waits for the program's state
        `then` (None: does not wait)."""
        self.evaluate("document.documentElement.dataset.program = 'tapped'")
        if self.touch:
            self.tap(x, y)
        else:
            for kind in ('mousePressed', 'mouseReleased'):
                self.browser.call('Input.dispatchMouseEvent', session=True, type=kind, x=x, y=y, button='left',
                                  clickCount=1)
        if then:
            self.wait_for_state(then)

    def press(self, selector, then='waiting'):
        """A tap or a click on the middle of what `selector` finds, brought into view first."""
        self.evaluate(f"document.querySelector({selector!r}).scrollIntoView({{block: 'center'}})")
        x, y, w, h = self.box(selector)
        self.press_at(x + w / 2, y + h / 2, then)

    def tap(self, x, y):
        self.browser.call('Input.dispatchTouchEvent', session=True, type='touchStart', touchPoints=[{'x': x, 'y': y}])
        self.browser.call('Input.dispatchTouchEvent', session=True, type='touchEnd', touchPoints=[])

    def show(self, state):
        """Has the page show a screen's state (as the program hands it over) and draw it."""
        self.evaluate(f'window.morvethPage.receive({{screen: new Uint8Array({json.dumps(state)})}})')
        self.evaluate('new Promise((done) => requestAnimationFrame(() => setTimeout(done, 100)))')

    def screen(self):
        """The last screen the program handed to the page: (mode, cursor, memory)."""
        state = bytes(self.evaluate('Array.from(window.morvethPage.screenState)'))
        return state[0], (state[1], state[2]), state[4:]

    def text_rows(self):
        mode, _, memory = self.screen()
        assert mode == 0x03
        return [bytes(memory[r * 160:(r + 1) * 160:2]).decode('cp437') for r in range(25)]

    def tap_row(self, pattern, then='waiting'):
        """Taps the text row that matches `pattern`, at the left of its text."""
        rows = self.text_rows()
        row = next(i for i, r in enumerate(rows) if re.search(pattern, r))
        column = len(rows[row]) - len(rows[row].lstrip()) + 2
        x, y, w, h = self.box('#screen')
        self.press_at(x + (column + 0.5) * w / 80, y + (row + 0.5) * h / 25, then)

    def strip(self):
        return self.evaluate("[...document.querySelectorAll('#strip button')].map(b => b.textContent)")

    def tap_strip(self, label, then='waiting'):
        index = self.strip().index(label)
        x, y, w, h = self.evaluate(f"(() => {{ const r = document.querySelectorAll('#strip button')[{index}]"
                                   ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")
        self.press_at(x + w / 2, y + h / 2, then)


class WalkThrough(unittest.TestCase):
    """Title, main menu, Mandelbrot catalogue, picture A, palette 2, back, back, the Sierpinski
    triangle of level 3 typed on the strip, any key, Exit: by taps, then by clicks."""

    # What is done on the page, and the same as keys of a script.
    STEPS = [
        (('screen',), '<Enter>'),
        (('row', r'Mandelbrot \.+ M'), 'm'),
        (('row', r'A \.+ The whole'), 'a'),
        (('strip', '2'), '2'),
        (('strip', 'X'), 'x'),
        (('row', r'X \.+ Back'), 'x'),
        (('row', r'Sierpinski Triangle \.+ S'), 's'),
        (('strip', '3'), '3'),
        (('strip', 'Enter'), '<Enter>'),
        (('strip', '1'), '1'),
    ]

    @classmethod
    def setUpClass(cls):
        cls.served = page_address(ARGS.page, ARGS.serve)
        cls.address = cls.served.__enter__()
        script = ''.join(keys + f'<snap s{i}>' for i, (_, keys) in enumerate(cls.STEPS))
        cls.native = native_run(script)

    @classmethod
    def tearDownClass(cls):
        cls.served.__exit__(None, None, None)

    def assert_screen_is(self, page, name):
        mode, cursor, memory = page.screen()
        state = self.native[name + '.state'].decode()
        if mode == 0x13:
            self.assertIn('mode=graphics', state)
            self.assertEqual(memory[:64000], self.native[name + '.vga'])
            self.assertEqual(memory[64000:], self.native[name + '.dac'])
            return
        self.assertIn('mode=text', state)
        self.assertIn(f'cursor={cursor[0] + 1},{cursor[1] + 1}', state)
        self.assertEqual(bytes(memory[1::2]), self.native[name + '.attr'])
        rows = [bytes(memory[r * 160:(r + 1) * 160:2]).decode('cp437') for r in range(25)]
        self.assertEqual(rows, self.native[name + '.txt'].decode('utf-8').split('\n')[:25])

    def walk(self, device, touch):
        page = PageOnADevice(self.address, device, touch)
        try:
            for i, (action, keys) in enumerate(self.STEPS):
                with self.subTest(step=i, keys=keys):
                    if action[0] == 'screen':
                        x, y, w, h = page.box('#screen')
                        page.press_at(x + w / 2, y + h / 2)
                    elif action[0] == 'row':
                        page.tap_row(action[1])
                    else:
                        page.tap_strip(action[1])
                    self.assert_screen_is(page, f's{i}')
            page.tap_row(r'Exit \.+ X', then='ended')
            self.assertIn('exit code 0', page.evaluate("document.getElementById('status').textContent"))
            self.assertEqual(page.strip(), ['Ctrl-Break'])
        finally:
            page.close()

    def test_by_taps_on_a_phone(self):
        self.walk(PHONE, touch=True)

    def test_by_clicks_with_a_mouse(self):
        self.walk(DESKTOP, touch=False)


class OnePage(unittest.TestCase):
    device = PHONE
    touch = True

    @classmethod
    def setUpClass(cls):
        cls.served = page_address(ARGS.page, ARGS.serve)
        cls.address = cls.served.__enter__()
        cls.page = PageOnADevice(cls.address, cls.device, cls.touch)

    @classmethod
    def tearDownClass(cls):
        cls.page.close()
        cls.served.__exit__(None, None, None)

    def setUp(self):
        self.page.open(self.address)


class PhoneLayout(OnePage):
    def test_the_strip_holds_the_keys_of_each_screen(self):
        page = self.page
        self.assertEqual(page.strip(), ['Enter', 'Ctrl-Break'])  # the title screen: any key
        page.tap_strip('Enter')
        self.assertEqual(page.strip(), ['M', 'J', 'S', 'B', 'X', 'Ctrl-Break'])
        self.assertEqual(page.evaluate("document.querySelector('#strip-keys button').getAttribute('aria-label')"),
                         'M: Mandelbrot')
        page.tap_strip('J')
        self.assertEqual(page.strip(), list('ABCDEFGHIX') + ['Ctrl-Break'])
        page.tap_strip('B')
        self.assertEqual(page.strip(), list('1234SRX') + ['Ctrl-Break'])
        page.tap_strip('X')
        page.tap_strip('X')
        page.tap_strip('S')
        self.assertEqual(page.strip(), list('0123456789-') + ['\u232b', 'Enter', 'Ctrl-Break'])
        page.tap_strip('-')
        page.tap_strip('\u232b')
        page.tap_strip('4')
        self.assertEqual(page.text_rows()[2].rstrip(), 'Level => 4')
        page.tap_strip('Ctrl-Break', then='ended')
        self.assertIn('exit code 255', page.evaluate("document.getElementById('status').textContent"))

    def test_a_tap_between_the_menu_lines_types_nothing(self):
        page = self.page
        page.tap_strip('Enter')
        rows = page.text_rows()
        x, y, w, h = page.box('#screen')
        blank = next(i for i in range(5, 25) if not rows[i].strip())
        page.evaluate("document.documentElement.dataset.program = 'tapped'")
        page.tap(x + w / 2, y + (blank + 0.5) * h / 25)
        page.evaluate('new Promise((done) => setTimeout(done, 300))')
        self.assertEqual(page.state(), 'tapped')  # nothing sent to the program
        self.assertEqual(page.text_rows(), rows)

    def test_every_button_is_large_enough_and_nothing_scrolls_sideways(self):
        page = self.page
        page.tap_strip('Enter')
        page.tap_strip('S')  # the prompt: the most keys
        for width in (320, 360, 390, 430):
            with self.subTest(width=width):
                page.browser.call('Emulation.setDeviceMetricsOverride', session=True,
                                  **dict(PHONE, width=width))
                page.evaluate('new Promise((done) => requestAnimationFrame(() => setTimeout(done, 50)))')
                self.assertLessEqual(page.evaluate('document.documentElement.scrollWidth'), width)
                small = page.evaluate("""[...document.querySelectorAll('button, .button, #controls a')]
                    .filter(b => !b.hidden && b.offsetParent !== null)
                    .map(b => [b.textContent.trim(), b.getBoundingClientRect().width, b.getBoundingClientRect().height])
                    .filter(([, w, h]) => w < 44 || h < 44)""")
                self.assertEqual(small, [])
                x, y, w, h = page.box('#screen')
                self.assertGreaterEqual(x, 0)
                self.assertLessEqual(x + w, width)
                self.assertGreater(w, width - 24)  # the screen as wide as the phone
                self.assertAlmostEqual(w / h, 4 / 3, delta=0.01)
                # The strip right under the screen, in reach of a thumb on the screen's first view.
                _, strip_top, _, strip_height = page.box('#strip')
                self.assertLess(abs(strip_top - (y + h)), 12)
                self.assertLessEqual(strip_top + strip_height, PHONE['height'])
        page.browser.call('Emulation.setDeviceMetricsOverride', session=True, **PHONE)

    def test_held_upright_it_hints_at_turning(self):
        page = self.page
        self.assertFalse(page.evaluate("document.getElementById('turn-hint').hidden"))
        page.browser.call('Emulation.setDeviceMetricsOverride', session=True,
                          **dict(PHONE, width=PHONE['height'], height=PHONE['width']))
        page.evaluate('new Promise((done) => requestAnimationFrame(() => setTimeout(done, 50)))')
        self.assertTrue(page.evaluate("document.getElementById('turn-hint').hidden"))
        page.browser.call('Emulation.setDeviceMetricsOverride', session=True, **PHONE)

    def test_the_fullscreen_button_puts_the_screen_and_its_keys_on_the_display(self):
        page = self.page
        page.tap_strip('Enter')
        page.press('#fullscreen', then=None)
        page.browser.wait_for("document.fullscreenElement && document.fullscreenElement.id === 'play'")
        page.browser.wait_for("document.getElementById('fullscreen').textContent === 'Leave full screen'")
        page.evaluate('document.exitFullscreen()')
        page.browser.wait_for('document.fullscreenElement === null')


class ScreenReader(OnePage):
    device = DESKTOP
    touch = False

    def accessible_text(self):
        """The names of every node of the accessibility tree."""
        page = self.page
        page.browser.call('Accessibility.enable', session=True)
        nodes = page.browser.call('Accessibility.getFullAXTree', session=True)['nodes']
        return [n.get('name', {}).get('value', '') for n in nodes if not n.get('ignored')]

    def wait_for_text(self, text):
        self.page.browser.wait_for(f"document.getElementById('text-screen').textContent.includes({text!r})")

    def test_the_main_menu_and_a_catalogue_are_in_the_accessibility_tree(self):
        page = self.page
        page.tap_strip('Enter')
        self.wait_for_text('Press a selection')
        names = self.accessible_text()
        for line in ('MORVETH', 'Mandelbrot ........... M', 'Exit ................. X', 'Press a selection.'):
            self.assertTrue(any(n.strip() == line for n in names), line)
        self.assertIn("The program's screen", names)
        self.assertIn('M: Mandelbrot', names)
        self.assertIn('Ctrl-Break', names)
        page.tap_strip('M')
        self.wait_for_text('The whole Mandelbrot set')
        names = self.accessible_text()
        for line in ('A ..... The whole Mandelbrot set', 'X ..... Back to the main menu'):
            self.assertTrue(any(n.strip() == line for n in names), line)
        self.assertTrue(any('MANDELBROT  PICTURES' in n for n in names))
        self.assertTrue(any('\u2554\u2550' in n for n in names))  # the frame, from CP437 to Unicode

    def test_the_prompt_and_the_graphics_screen_are_said(self):
        page = self.page
        page.tap_strip('Enter')
        page.tap_strip('S')
        self.wait_for_text('Level =>')
        page.tap_strip('1')
        self.wait_for_text('Level => 1')
        page.tap_strip('Enter')
        self.wait_for_text('graphics screen')

    def test_the_page_explains_itself_with_its_own_keys(self):
        page = self.page
        self.assertEqual(page.evaluate("document.querySelector('h1').textContent"), 'MORVETH')
        self.assertIn('fractal', page.evaluate("document.querySelector('header p').textContent"))
        keys = page.evaluate("document.getElementById('keys').textContent")
        self.assertIn('On the web page', keys)
        self.assertIn('Main menu', keys)
        for window_only in ('In the window', 'Alt+Enter', 'PrintScreen', '(see', '](#'):
            self.assertNotIn(window_only, keys)
        self.assertIn('Open your own pictures and catalogues',
                      page.evaluate("document.querySelector('label[title]').textContent"))

    def test_every_button_has_a_name(self):
        unnamed = self.page.evaluate("""[...document.querySelectorAll('button, input, canvas')]
            .filter(b => !(b.getAttribute('aria-label') || b.textContent.trim() || (b.labels && b.labels.length)))
            .map(b => b.outerHTML)""")
        self.assertEqual(unnamed, [])


ANALYSE = """(async (data, box) => {
  const blob = await (await fetch('data:image/png;base64,' + data)).blob();
  const image = await createImageBitmap(blob, {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
  const canvas = new OffscreenCanvas(image.width, image.height);
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  const pixels = context.getImageData(0, 0, image.width, image.height).data;
  const [x0, y0, w, h] = box || [0, 0, image.width, image.height];
  const at = (x, y) => pixels[(y * image.width + x) * 4 + 1];
  const row = [], column = [], levels = new Set();
  for (let x = x0; x < x0 + w; ++x) row.push(at(x, y0 + (h >> 1)));
  for (let y = y0; y < y0 + h; ++y) column.push(at(x0 + (w >> 1), y));
  for (let i = 1; i < pixels.length; i += 4) levels.add(pixels[i]);
  return {width: image.width, height: image.height, row, column, levels: [...levels]};
})"""


def stripes(across):
    """A graphics screen of one-pixel black and white stripes, as the program hands it over."""
    vga = bytes(((x if across else y) & 1) for y in range(200) for x in range(320))
    dac = bytes([0, 0, 0, 63, 63, 63] + [0] * (768 - 6))
    return list(bytes([0x13, 0, 0, 0]) + vga + dac)


def shares(values, pixels):
    """Each screen pixel's size in device pixels along a line through `pixels` stripes: its pure
    device pixels and its share of the blended ones; and the widest run of blended ones."""
    size = [0.0] * pixels
    pure = [0] * pixels
    s, widest, run = 0, 0, 0
    level = 255 if values[0] == 255 else 0
    for v in values:
        if v in (0, 255):
            run = 0
            if v != level:
                s += 1
                level = v
            pure[s] += 1
            size[s] += 1
            continue
        run += 1
        widest = max(widest, run)
        mine = v / 255 if level == 255 else 1 - v / 255  # the share of the pixel left of the edge
        size[s] += mine
        if s + 1 < pixels:
            size[s + 1] += 1 - mine
    return size, pure, widest, s + 1


class Sharpness(unittest.TestCase):
    """The screen enlarged as the window's sharp scaler does, at the canvas's device pixels:
    measured from page screenshots of a screen of one-pixel stripes."""

    SIZES = [('1280x960', DESKTOP), ('390x844 at 3', PHONE), ('1920x1080', FULL_HD)]

    @classmethod
    def setUpClass(cls):
        cls.served = page_address(ARGS.page, ARGS.serve)
        cls.address = cls.served.__enter__()
        cls.table = []

    @classmethod
    def tearDownClass(cls):
        cls.served.__exit__(None, None, None)
        if cls.table and os.environ.get('MORVETH_SHARPNESS_TABLE'):
            with open(os.environ['MORVETH_SHARPNESS_TABLE'], 'w') as f:
                json.dump(cls.table, f, indent=1)

    def test_every_screen_pixel_the_same_size_and_edges_one_device_pixel(self):
        for name, device in self.SIZES:
            page = PageOnADevice(self.address, device, touch=device['mobile'])
            try:
                for across in (True, False):
                    with self.subTest(size=name, across=across):
                        page.show(stripes(across))
                        ratio = device['deviceScaleFactor']
                        x, y, w, h = (round(v * ratio) for v in page.box('#screen'))
                        canvas = page.evaluate("[document.getElementById('screen').width, "
                                               "document.getElementById('screen').height]")
                        self.assertEqual([w, h], canvas)  # one canvas pixel a device pixel
                        # The whole view, so that the screenshot itself scales nothing.
                        shot = page.browser.call('Page.captureScreenshot', session=True, format='png')
                        image = page.evaluate(f"{ANALYSE}({json.dumps(shot['data'])}, {json.dumps([x, y, w, h])})")
                        self.assertEqual(image['width'], device['width'] * ratio)
                        values = image['row'] if across else image['column']
                        pixels = 320 if across else 200
                        size, pure, widest, seen = shares(values, pixels)
                        self.assertEqual(seen, pixels)
                        inner = size[1:-1]  # the outermost two may be cut by the screenshot's edge
                        self.table.append({'size': name, 'axis': 'across' if across else 'down',
                                           'device pixels': len(values), 'smallest': round(min(inner), 2),
                                           'largest': round(max(inner), 2), 'widest edge': widest})
                        self.assertLessEqual(widest, 1)
                        self.assertLessEqual(max(inner) - min(inner), 1.0)
                        self.assertLessEqual(max(pure[1:-1]) - min(pure[1:-1]), 1)
            finally:
                page.close()


class Colours(OnePage):
    device = DESKTOP
    touch = False

    def test_the_screen_shows_the_dacs_colours(self):
        page = self.page
        vga = bytes(1 if x < 160 else 2 for y in range(200) for x in range(320))
        dac = bytes([0, 0, 0, 63, 0, 0, 0, 0, 63] + [0] * (768 - 9))  # 1 red, 2 blue
        page.show(list(bytes([0x13, 0, 0, 0]) + vga + dac))
        x, y, w, h = page.box('#screen')
        shot = page.browser.call('Page.captureScreenshot', session=True, format='png')
        colours = page.evaluate(f"""(async (data) => {{
            const image = await createImageBitmap(await (await fetch('data:image/png;base64,' + data)).blob());
            const canvas = new OffscreenCanvas(image.width, image.height);
            const context = canvas.getContext('2d');
            context.drawImage(image, 0, 0);
            const at = (x, y) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3));
            return [at({int(x + w / 4)}, {int(y + h / 2)}), at({int(x + w * 3 / 4)}, {int(y + h / 2)})];
        }})({json.dumps(shot['data'])})""")
        self.assertEqual(colours, [[255, 0, 0], [0, 0, 255]])


class AfterTheEnd(OnePage):
    device = DESKTOP
    touch = False

    def test_start_again_keeps_the_users_own_files(self):
        page = self.page
        folder = tempfile.mkdtemp(prefix='morveth-files-')
        try:
            own = os.path.join(folder, 'man.txt')
            with open(own, 'w') as f:
                f.write('\r\n My own pictures\r\n')
            page.browser.set_files('#files', [own])
            page.browser.wait_for("document.getElementById('status').textContent.includes('man.txt')")
            self.assertTrue(page.evaluate("document.getElementById('restart').hidden"))
            page.tap_strip('Enter')
            page.tap_strip('X', then='ended')
            self.assertFalse(page.evaluate("document.getElementById('restart').hidden"))
            page.press('#restart')
            self.assertTrue(page.evaluate("document.getElementById('restart').hidden"))
            self.assertIn('MORVETH', ''.join(page.text_rows()))
            page.tap_strip('Enter')
            page.tap_strip('M')
            self.assertIn('My own pictures', ''.join(page.text_rows()))
        finally:
            shutil.rmtree(folder)

    def test_the_screenshot_is_the_windows_as_a_download(self):
        page = self.page
        folder = tempfile.mkdtemp(prefix='morveth-downloads-')
        try:
            page.browser.call('Browser.setDownloadBehavior', behavior='allow', downloadPath=folder)
            page.tap_strip('Enter')
            page.press('#screenshot', then=None)  # the program is not told
            for _ in range(200):
                if glob.glob(os.path.join(folder, 'morveth-*.png')):
                    break
                page.evaluate('new Promise((done) => setTimeout(done, 50))')
            files = glob.glob(os.path.join(folder, 'morveth-*.png'))
            self.assertEqual(len(files), 1)
            self.assertRegex(os.path.basename(files[0]), r'^morveth-\d{8}-\d{6}\.png$')
            with open(files[0], 'rb') as f:
                png = f.read()
            self.assertEqual(png[:8], b'\x89PNG\r\n\x1a\n')
            self.assertEqual((int.from_bytes(png[16:20], 'big'), int.from_bytes(png[20:24], 'big')), (1600, 1200))
            # The main menu's text is there, in the text screen's light grey on black.
            image = page.evaluate(f"{ANALYSE}({json.dumps(base64.b64encode(png).decode())})")
            self.assertEqual(image['width'], 1600)
            self.assertIn(0, image['levels'])
            self.assertIn(170, image['levels'])
        finally:
            shutil.rmtree(folder)


def main():
    global ARGS
    ARGS, rest = page_test_arguments(__doc__)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
