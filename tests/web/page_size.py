#!/usr/bin/env python3
"""The single-file page stays light: at most 500 KB, and 250 KB gzipped (as a web server or a
mail would send it).

  page_size.py build-web/morveth.html"""

import gzip
import sys

LIMIT, GZIPPED_LIMIT = 500_000, 250_000


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: page_size.py PAGE')
    with open(sys.argv[1], 'rb') as f:
        page = f.read()
    gzipped = len(gzip.compress(page, 9))
    print(f'{sys.argv[1]}: {len(page)} bytes, {gzipped} gzipped (limits {LIMIT} and {GZIPPED_LIMIT})')
    return 0 if len(page) <= LIMIT and gzipped <= GZIPPED_LIMIT else 1


if __name__ == '__main__':
    sys.exit(main())
