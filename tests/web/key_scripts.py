#!/usr/bin/env python3
"""Runs every key script of a table twice, in the page (?keys=SCRIPT, in headless Chromium)
and in the native program (--headless), and compares what they report: the SHA-256 of every
snapshot file but the PNGs (and GIFs), and the exit code.

  key_scripts.py --page build-web/morveth.html --native build/morveth --data build-web/data
                 [--table key_scripts.txt] [--only NAME...] [--serve]

With --serve the page's folder is served over HTTP on this machine's loopback address and the
page is opened from there (for index.html, whose scripts are files beside it)."""

import argparse
import hashlib
import os
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Browser, page_address  # noqa: E402


def read_table(path):
    table = []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line.strip() or line.startswith('#'):
                continue
            name, _, script = line.partition(' ')
            table.append((name, script.strip()))
    return table


def native_report(native, data, script):
    """The lines the page should write, from a headless run of the native program."""
    with tempfile.TemporaryDirectory(prefix='morveth-native-') as snapshots:
        run = subprocess.run([native, '--headless', '--dir', data, '--keys', script,
                              '--snapshots', snapshots], capture_output=True, timeout=300)
        files = {}
        for name in os.listdir(snapshots):
            if not name.endswith(('.png', '.gif')):
                with open(os.path.join(snapshots, name), 'rb') as f:
                    files[name] = hashlib.sha256(f.read()).hexdigest()
    return files, run.returncode


def page_report(browser, address, script, timeout):
    browser.open(address + '?keys=' + urllib.parse.quote(script, safe=''))
    text = browser.wait_for(
        "(() => { const t = document.getElementById('result').textContent;"
        " return /^exit \\d+$/m.test(t) ? t : ''; })()", timeout=timeout)
    files, lines, code = {}, text.splitlines(), None
    for line in lines:
        words = line.split()
        if words[0] == 'snap' and len(words) == 4:
            files.setdefault(words[2], []).append(words[3])
        elif words[0] == 'exit' and len(words) == 2:
            code = int(words[1])
        else:
            raise AssertionError(f'an unexpected line in the report: {line!r}')
    return files, code


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--page', required=True)
    parser.add_argument('--native', required=True)
    parser.add_argument('--data', required=True)
    parser.add_argument('--table', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), 'key_scripts.txt'))
    parser.add_argument('--only', nargs='*', help='names of the scripts to run')
    parser.add_argument('--timeout', type=float, default=120)
    parser.add_argument('--serve', action='store_true', help='open the page from a local HTTP server')
    args = parser.parse_args()

    table = read_table(args.table)
    if args.only:
        table = [row for row in table if row[0] in args.only]
    failures = 0
    with Browser() as browser, page_address(args.page, args.serve) as address:
        for name, script in table:
            start = time.monotonic()
            expected, expected_code = native_report(args.native, args.data, script)
            got, code = page_report(browser, address, script, args.timeout)
            problems = []
            if code != expected_code:
                problems.append(f'exit {code}, natively {expected_code}')
            for file in sorted(set(expected) | set(got)):
                if file not in got:
                    problems.append(f'{file}: not reported')
                elif file not in expected:
                    problems.append(f'{file}: reported, but not written natively')
                elif got[file] != [expected[file]]:
                    problems.append(f'{file}: {", ".join(got[file])}, natively {expected[file]}')
            seconds = time.monotonic() - start
            if problems:
                failures += 1
                print(f'FAIL {name} ({seconds:.1f} s): {script}')
                for p in problems:
                    print(f'     {p}')
            else:
                print(f'ok   {name}: {len(got)} files, exit {code} ({seconds:.1f} s)')
    print(f'{len(table) - failures} of {len(table)} key scripts give the same files and exit code in the page')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
