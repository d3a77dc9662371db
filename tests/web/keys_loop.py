#!/usr/bin/env python3
"""Runs the README's own command for a key-script run of the page, a fresh headless Chromium
each time,

  chromium --headless --disable-gpu --user-data-dir=FRESH --virtual-time-budget=10000 \\
    --dump-dom "file://.../morveth.html?keys=SCRIPT"

over and over through the table of key scripts, and counts the runs whose dumped page has
not the result the native program's headless run gives (every snapshot line and the exit
line): a miss.

  keys_loop.py --page build-web/morveth.html --native build/morveth --data build-web/data
               [--runs 1000] [--jobs N]

Prints one line per miss and a last line "N runs, M misses"; exits 1 on a miss, 64 on a
mistake on the command line, 69 when Chromium is not installed."""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import CHROMIUM  # noqa: E402
from key_scripts import native_report, read_table  # noqa: E402

RESULT = re.compile(r'<pre id="result">([^<]*)</pre>')


def one_run(page, script):
    """The result lines of one run of the documented command, or None when there is none."""
    profile = tempfile.mkdtemp(prefix='morveth-keys-loop-')
    try:
        command = [CHROMIUM, '--headless', '--disable-gpu', '--user-data-dir=' + profile,
                   '--virtual-time-budget=10000', '--dump-dom',
                   'file://' + urllib.parse.quote(os.path.abspath(page)) + '?keys=' + urllib.parse.quote(script, safe='')]
        if os.geteuid() == 0:
            command.insert(1, '--no-sandbox')
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120, text=True)
    except subprocess.TimeoutExpired:
        return None
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    match = RESULT.search(run.stdout)
    return match.group(1).splitlines() if match else None


def check(lines, expected):
    """What is wrong with a run's lines, or ''."""
    files, code = expected
    if lines is None:
        return 'no result line'
    if not lines or lines[-1] != f'exit {code}':
        return f'last line {lines[-1] if lines else "(none)"!r}, not "exit {code}"'
    got = {}
    for line in lines[:-1]:
        words = line.split()
        if len(words) != 4 or words[0] != 'snap':
            return f'an unexpected line {line!r}'
        got[words[2]] = words[3]
    if got != files:
        return f'{len(got)} snapshot files, natively {len(files)}' if len(got) != len(files) else 'other digests'
    return ''


class UsageParser(argparse.ArgumentParser):
    def error(self, message):
        print(f'keys_loop: {message}', file=sys.stderr)
        sys.exit(64)


def main():
    parser = UsageParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--page', required=True)
    parser.add_argument('--native', required=True)
    parser.add_argument('--data', required=True)
    parser.add_argument('--table', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), 'key_scripts.txt'))
    parser.add_argument('--runs', type=int, default=1000)
    parser.add_argument('--jobs', type=int, default=min(4, os.cpu_count() or 1), help='browsers at a time')
    args = parser.parse_args()
    if shutil.which(CHROMIUM) is None:
        print(f'keys_loop: {CHROMIUM} is not installed', file=sys.stderr)
        return 69
    table = read_table(args.table)
    expected = {script: native_report(args.native, args.data, script) for _, script in table}
    order = [table[i % len(table)] for i in range(args.runs)]
    misses = 0
    start = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        runs = [pool.submit(one_run, args.page, script) for _, script in order]
        for number, ((name, script), run) in enumerate(zip(order, runs), 1):
            problem = check(run.result(), expected[script])
            if problem:
                misses += 1
                print(f'miss in run {number} ({name}): {problem}')
    print(f'{args.runs} runs, {misses} misses ({time.monotonic() - start:.0f} s, {args.jobs} at a time)')
    return 1 if misses else 0


if __name__ == '__main__':
    sys.exit(main())
