#!/usr/bin/env python3
"""Makes the page from web/page.html: index.html with its scripts beside it, or one
self-contained HTML file with every script (and so the program and its files) inside.

The key table is the README's, so the page and the README never disagree."""

import argparse
import base64
import hashlib
import html
import json
import os
import re
import subprocess
import sys
import tempfile
import zlib


def fail(message):
    print(f'assemble_page: {message}', file=sys.stderr)
    sys.exit(1)


# The README's key table has a row for the window alone, which the page leaves out.
WINDOW_ONLY_ROW = 'In the window'


def inline_markdown(text):
    # Links lead to the README's sections: a "(see …)" of one goes, another leaves its text.
    text = re.sub(r'\s*\(see \[[^]]+\]\([^)]*\)\)', '', text)
    text = re.sub(r'\[([^]]+)\]\([^)]*\)', r'\1', text)
    text = html.escape(text, quote=False)
    text = re.sub(r'\*\*(.+?)\*\*', r'<b>\1</b>', text)
    text = re.sub(r'`(.+?)`', r'<code>\1</code>', text)
    return text


def keys_section(readme):
    """The README's "## Keys" section (a table and paragraphs) as HTML, the window's own keys left out."""
    match = re.search(r'^## Keys\n(.*?)(?=^## )', readme, re.S | re.M)
    if not match:
        fail('the README has no "## Keys" section')
    out, paragraph, rows = [], [], []

    def flush():
        if paragraph:
            out.append('<p>' + inline_markdown(' '.join(paragraph)) + '</p>')
            paragraph.clear()
        if rows:
            head, body = rows[0], rows[2:]
            out.append('<table><tr>' + ''.join(f'<th>{inline_markdown(c)}</th>' for c in head) + '</tr>')
            for row in body:
                if row and row[0].startswith(WINDOW_ONLY_ROW):
                    continue
                out.append('<tr>' + ''.join(f'<td>{inline_markdown(c)}</td>' for c in row) + '</tr>')
            out.append('</table>')
            rows.clear()

    for line in match.group(1).splitlines():
        if line.startswith('|'):
            if paragraph:
                flush()
            rows.append([cell.strip() for cell in line.strip().strip('|').split('|')])
        elif line.strip():
            if rows:
                flush()
            paragraph.append(line.strip())
        else:
            flush()
    flush()
    return '\n'.join(out)


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def inline_script(text, element_id=None, kind=None):
    if re.search(r'</script|<!--', text, re.I):
        fail('a script holds "</script" or "<!--" and cannot be put inline')
    attributes = (f' id="{element_id}"' if element_id else '') + (f' type="{kind}"' if kind else '')
    return f'<script{attributes}>\n{text}\n</script>'


def cp437_codes():
    """The code of each character the program writes for the PC's characters (as its
    snapshots' .txt files hold them): code 0 as U+0000, the rest as Python's cp437 has them but
    for the graphic characters of codes 1..31 and 127, which the first screen never needs."""
    codes = {chr(0): 0}
    codes.update((bytes([b]).decode('cp437'), b) for b in range(32, 256) if b != 127)
    return codes


def first_screen(native, data):
    """The screen the program shows first, in the form the page receives it from the program
    (video mode, cursor column and row, 0, then a character and an attribute per cell), from a
    headless run of the native program."""
    with tempfile.TemporaryDirectory(prefix='morveth-first-screen-') as folder:
        # The key script runs out at the title screen, which is an exit of its own (254).
        subprocess.run([native, '--headless', '--dir', data, '--keys', '<snap first>', '--snapshots', folder],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        try:
            state = read(os.path.join(folder, 'first.state'))
            rows = read(os.path.join(folder, 'first.txt')).split('\n')[:25]
            with open(os.path.join(folder, 'first.attr'), 'rb') as f:
                attributes = f.read()
        except OSError as e:
            fail(f'{native} wrote no text-screen snapshot of its first screen: {e}')
    cursor = re.fullmatch(r'mode=text\ncursor=(\d+),(\d+)\n', state)
    codes = cp437_codes()
    cells = bytearray()
    for row in rows:
        for ch in row:
            if ch not in codes:
                fail(f'the first screen holds {ch!r}, which has no code here')
            cells.append(codes[ch])
    if not cursor or len(cells) != 2000 or len(attributes) != 2000:
        fail("the native program's snapshot of its first screen is not an 80x25 text screen")
    screen = bytearray([0x03, int(cursor.group(1)) - 1, int(cursor.group(2)) - 1, 0])
    for code, attribute in zip(cells, attributes):
        screen += bytes([code, attribute])
    return base64.b64encode(bytes(screen)).decode('ascii')


def packed_program(program_js, wasm_path, inflate_js):
    """The program's script for the single file, its WebAssembly kept deflated (a third of its
    size). In the worker the browser inflates it (DecompressionStream, at once and off the
    page); on the page itself (a key-script run) pako inflates it, so that the run stays
    within the page's first task. The program's script runs once its WebAssembly is there."""
    with open(wasm_path, 'rb') as f:
        deflated = base64.b64encode(zlib.compress(f.read(), 9)).decode('ascii')
    return f"""{read(inflate_js)}
function morvethRunProgram() {{
var Module = self.Module;
{read(program_js)}
}}
(function () {{
  const deflated = Uint8Array.from(atob('{deflated}'), (c) => c.charCodeAt(0));
  const start = (bytes) => {{
    Module.wasmBinary = bytes;
    morvethRunProgram();
  }};
  if (typeof WorkerGlobalScope !== 'undefined' && typeof DecompressionStream === 'function') {{
    new Response(new Blob([deflated]).stream().pipeThrough(new DecompressionStream('deflate'))).arrayBuffer()
        .then((bytes) => start(new Uint8Array(bytes)))
        .catch((e) => setTimeout(() => {{ throw e; }}));  // the worker's error, which the page reports
  }} else {{
    start(pako.inflate(deflated));
  }}
}})();
"""


def write_offline_files(folder, page, page_text, files, icons, template):
    """The served page's web app manifest and its service worker, which keeps the page and
    `files` (names relative to `folder`) for use without the network."""
    digest = hashlib.sha256(page_text.encode())
    for name in files:
        with open(os.path.join(folder, name), 'rb') as f:
            digest.update(b'\0' + name.encode() + b'\0' + f.read())
    manifest = {
        'name': 'MORVETH', 'short_name': 'MORVETH', 'description': 'Fractal pictures for the VGA, in 256 colours',
        'start_url': page, 'scope': './', 'display': 'standalone',
        'background_color': '#181818', 'theme_color': '#181818',
        'icons': [{'src': icon, 'sizes': f'{size}x{size}', 'type': 'image/png'} for size, icon in icons],
    }
    write_whole(os.path.join(folder, 'manifest.webmanifest'), json.dumps(manifest, indent=2) + '\n')
    worker = read(template)
    for mark in ('@VERSION@', '@FILES@'):
        if worker.count(mark) != 1:
            fail(f'{template} needs {mark} once')
    worker = worker.replace('@VERSION@', digest.hexdigest()[:16])
    worker = worker.replace('@FILES@', json.dumps([page, 'manifest.webmanifest'] + files))
    write_whole(os.path.join(folder, 'service-worker.js'), worker)


# The served page's head gets its manifest, and its scripts the service worker's registration.
OFFLINE_HEAD = '<link rel="manifest" href="manifest.webmanifest">\n'
OFFLINE_SCRIPT = ("<script>\n'use strict';\n"
                  "if ('serviceWorker' in navigator && location.protocol !== 'file:') {\n"
                  "  navigator.serviceWorker.register('service-worker.js')"
                  ".catch((e) => console.log('the page cannot be kept for use offline: ' + e));\n"
                  "}\n</script>\n")


def write_whole(path, text):
    """Writes through a temporary file in the same folder, so the file is whole or absent."""
    folder = os.path.dirname(os.path.abspath(path))
    descriptor, partial = tempfile.mkstemp(dir=folder, prefix='.' + os.path.basename(path) + '.')
    try:
        with os.fdopen(descriptor, 'w', encoding='utf-8') as f:
            f.write(text)
        os.chmod(partial, 0o644)
        os.replace(partial, path)
    except BaseException:
        os.unlink(partial)
        raise


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--template', required=True)
    parser.add_argument('--readme', required=True)
    parser.add_argument('--page-js', required=True, nargs='+', help="the page's own scripts, in order")
    parser.add_argument('--program-side-js', required=True, help='program-side.js')
    parser.add_argument('--screen-js', required=True, help="the screen module's emscripten output")
    parser.add_argument('--program-js', required=True, help="the program's emscripten output")
    parser.add_argument('--icon', required=True, help="the program's icon as a PNG, for the page's own")
    parser.add_argument('--native', required=True, help='the native program, whose first screen the page shows at once')
    parser.add_argument('--data', required=True, help="the program's files, for the native program's run")
    parser.add_argument('--service-worker', help='served: the template of the service worker')
    parser.add_argument('--app-icon', action='append', default=[], metavar='SIZE=PNG',
                        help="served: an icon for the web app manifest (in the page's folder)")
    parser.add_argument('--single', action='store_true', help='one self-contained file')
    parser.add_argument('--program-wasm', help="with --single: the program's WebAssembly")
    parser.add_argument('--inflate-js', help="with --single: pako's inflate script (Debian's node-pako)")
    parser.add_argument('--out', required=True, help='the HTML file (and, served, the worker script beside it)')
    args = parser.parse_args()
    if args.single and not (args.program_wasm and args.inflate_js):
        fail('--single needs --program-wasm and --inflate-js')

    page = read(args.template)
    for mark in ('@KEYS@', '@SCRIPTS@', '@ICON@'):
        if page.count(mark) != 1:
            fail(f'{args.template} needs {mark} once')
    page = page.replace('@KEYS@', keys_section(read(args.readme)))
    with open(args.icon, 'rb') as f:
        page = page.replace('@ICON@', 'data:image/png;base64,' + base64.b64encode(f.read()).decode('ascii'))
    worker = read(args.program_side_js)
    recorded = f'<script id="first-screen" type="application/octet-stream">{first_screen(args.native, args.data)}</script>\n'
    if args.single:
        scripts = '\n'.join([
            inline_script(worker + '\n' + packed_program(args.program_js, args.program_wasm, args.inflate_js),
                          'program-side', 'text/plain'),
            inline_script(read(args.screen_js)),
            *(inline_script(read(p)) for p in args.page_js),
        ])
    else:
        scripts = '\n'.join(f'<script src="{os.path.basename(p)}"></script>' for p in (args.screen_js, *args.page_js))
        # In a worker it loads the program itself; on the page, page.js loads both.
        folder = os.path.dirname(os.path.abspath(args.out))
        write_whole(os.path.join(folder, 'program-side.js'),
                    worker + "\nif (typeof importScripts === 'function') "
                    f"importScripts('{os.path.basename(args.program_js)}');\n")
        if not args.service_worker:
            fail('the served page needs --service-worker')
        icons = []
        for icon in args.app_icon:
            size, _, path = icon.partition('=')
            icons.append((int(size), os.path.relpath(path, folder)))
        kept = [os.path.basename(p) for p in args.page_js] + ['program-side.js']
        for script in (args.program_js, args.screen_js):
            # Its WebAssembly beside it, unless the script holds it.
            wasm = os.path.splitext(os.path.basename(script))[0] + '.wasm'
            kept += [os.path.basename(script)] + ([wasm] if wasm in read(script) else [])
        kept += [path for _, path in icons]
        if page.count('</head>') != 1:
            fail(f'{args.template} needs one </head>')
        page = page.replace('</head>', OFFLINE_HEAD + '</head>')
        scripts = OFFLINE_SCRIPT + scripts
        write_offline_files(folder, os.path.basename(args.out), page.replace('@SCRIPTS@', recorded + scripts),
                            kept, icons, args.service_worker)
    write_whole(args.out, page.replace('@SCRIPTS@', recorded + scripts))


if __name__ == '__main__':
    main()
