#!/usr/bin/env python3
"""Walk-built pictures of 250 to 400 squares, and a runner that times the
count of every path (`trazor -c -a`) on each.

  count_walks.py generate          writes bench/families/counted/ again
  count_walks.py run BUILD [opts] [FAMILY ...]
                                   times every picture (BUILD: the build folder
                                   or the trazor binary) of the counted family,
                                   or of the families named; see --help

The pictures are those of bench/puzzles' walked ones (make_puzzles.walked,
30 x 37 squares at most): from seeded walks of 250 to 450 steps, 0, 10 or
25 percent of them random, the first 40 that keep 250 to 400 squares. Walks
that mostly step to the square with the fewest free neighbours fill rooms,
some of them 15 squares wide and more, and leave corridors and rings.

For every picture the runner prints its size, how many digits the count has,
the time and the peak memory of the run; and at the end how many were
counted in under a second.
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no cache files in the source tree
import families  # noqa: E402
import make_puzzles  # noqa: E402

FOLDER = os.path.join(families.FAMILY_DIR, 'counted')
PICTURES = 40
FLOOR = (250, 400)
TARGET_MS = 1000


def counted_pictures():
    """(name, lines) of every picture, in order."""
    found = 0
    for seed in range(1000):
        rng = random.Random(seed)
        length = rng.choice((250, 300, 350, 400, 450))
        wander = rng.choice((0, 10, 25))
        lines = make_puzzles.walked(1000 + seed, length, wander)
        squares = sum(line.count('.') for line in lines) + 1
        if FLOOR[0] <= squares <= FLOOR[1]:
            yield 'counted-%03d' % seed, lines
            found += 1
            if found == PICTURES:
                return


def generate(folder):
    os.makedirs(folder, exist_ok=True)
    for name, lines in counted_pictures():
        with open(os.path.join(folder, name + '.txt'), 'wb') as out:
            for line in lines:
                out.write(b''.join(make_puzzles.GLYPH[c] for c in line) + b'\n')


def timed_count(trazor, path, timeout):
    """(milliseconds, peak KB, standard output) of `trazor -c -a path`;
    milliseconds None past the timeout."""
    begin = time.perf_counter()
    child = subprocess.Popen([trazor, '-c', '-a', path], stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    killed = []
    timer = threading.Timer(timeout, lambda: (killed.append(True), child.kill()))
    timer.start()
    out = child.stdout.read().decode('latin-1')
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = status  # already waited for
    timer.cancel()
    ms = (time.perf_counter() - begin) * 1000
    return (None if killed else ms), usage.ru_maxrss, out


def run(args):
    trazor = os.path.join(args.build, 'trazor') if os.path.isdir(args.build) else args.build
    if not os.access(trazor, os.X_OK):
        sys.exit('count_walks.py: no program at %s' % trazor)
    for family in args.families or ['counted']:
        run_family(trazor, family, args.timeout)


def run_family(trazor, family, timeout):
    print('\n%s, trazor -c -a (timeout %g s)' % (family, timeout))
    head = '%-18s %6s %5s %7s %10s %9s' % ('picture', 'size', 'floor', 'digits', 'ms', 'peak MB')
    print(head)
    print('-' * len(head))
    times, fast = [], 0
    for name, path in families.family_files(family):
        picture = families.read_picture(path)
        ms, peak_kb, out = timed_count(trazor, path, timeout)
        words = out.split()
        digits = '-' if ms is None or len(words) != 2 else str(len(words[1]))
        shown = '>%d' % (timeout * 1000) if ms is None else '%.1f' % ms
        print('%-18s %6s %5d %7s %10s %9.1f' % (name, '%dx%d' % picture.size(),
                                               len(picture.open_squares()), digits, shown,
                                               peak_kb / 1024))
        times.append(float('inf') if ms is None else ms)
        fast += ms is not None and ms < TARGET_MS
    median = statistics.median_low(times)
    print('median %s ms; counted in under %d ms: %d of %d' % (
        '%.1f' % median if median != float('inf') else '>%d' % (timeout * 1000),
        TARGET_MS, fast, len(times)))


def main(argv):
    if argv[:1] == ['generate']:
        generate(FOLDER)
        return
    parser = argparse.ArgumentParser(prog='count_walks.py run',
                                     description='Times trazor -c -a on the counted pictures.')
    parser.add_argument('build', help='the build folder, or the trazor binary')
    parser.add_argument('--timeout', type=float, default=10, help='seconds per picture')
    parser.add_argument('families', nargs='*', help='counted (the default), walked, pocket, '
                        'walls, puzzles')
    if argv[:1] != ['run']:
        parser.print_usage()
        sys.exit(2)
    run(parser.parse_intermixed_args(argv[1:]))


if __name__ == '__main__':
    main(sys.argv[1:])
